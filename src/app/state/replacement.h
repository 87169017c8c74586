#pragma once

#include "app/state/tolerant_step.h"
#include "dos/files.h"

namespace rorodir {

// Closes a file that replaces an old one. The new file takes the old one's
// place only when every step that wrote it, and every step it is made from
// (`source`), completed; otherwise its temporary goes, the old file stays,
// and the reason is noted in `own`. The new file's identity when it was
// put in place.
inline std::optional<FileIdentity> FinishReplacement(FileServices& files, int number,
                                                     const StepFailure& source, StepFailure& own) {
  own.Note(source);
  if (own.failed) {
    files.Discard(number);
    return std::nullopt;
  }
  return files.Close(number);
}

// The first half of FinishReplacement, so that two files reach the disk in
// one wait: the new file is written out and its number freed (or, when a
// step failed, dropped as FinishReplacement would); FileServices::CloseSealed
// later puts it in place.
inline void SealReplacement(FileServices& files, int number, const StepFailure& source, StepFailure& own) {
  own.Note(source);
  if (own.failed) {
    files.Discard(number);
    return;
  }
  files.Seal(number);
}

}  // namespace rorodir
