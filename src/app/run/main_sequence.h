#pragma once

#include "app/state/app_state.h"
#include "dos/services.h"

namespace rorodir {

enum class SequenceEnd {
  kNormal,     // the normal exit ran: start directory back, screen cleared
  kImmediate,  // QUIT (or Esc) in a question: screen and directory as they were
};

enum class RunKind {
  kTerminal,
  // Every question answered beforehand, nothing shown: no progress display,
  // no viewer.
  kBatch,
};

// The whole run, start-up to exit. A DosError thrown out of here comes from
// the question phase (before tolerant mode) and ends the program. The work
// steps that failed are in state.failedSteps, for both kinds of run.
SequenceEnd RunMainSequence(Services& services, AppState& state,
                            RunKind kind = RunKind::kTerminal);

// Start-up: text mode, start directory, the three title lines.
void RunStartUp(Services& services, AppState& state);
// The normal exit: files closed, the start drive and directory restored, the screen cleared.
void RunNormalExit(Services& services, AppState& state);

}  // namespace rorodir
