#pragma once

// What a run could not do: each failed work step with its reason, in the
// order the steps ran, and hints for the user. Batch and terminal runs say
// them alike on standard error once the run is over (after the terminal is
// given back); any failure makes the exit status 1.

#include <string>
#include <string_view>
#include <vector>

#include "app/state/tolerant_step.h"

namespace rorodir {

class FailedSteps {
 public:
  // `step` says what was not done, UTF-8, in host terms:
  // "report /srv/quake2/RORODIR.TXT (C:\QUAKE2\RORODIR.TXT) not written".
  // The line becomes "rorodir: STEP: REASON". Nothing when `failure` holds
  // none.
  void Note(const std::string& step, const StepFailure& failure);
  // A failure given whole, without the program's name.
  void Note(const std::string& line);
  // A line that helps the user but is no failure: the status stays.
  void Hint(const std::string& line);

  bool any() const { return failures_ > 0; }
  // "rorodir: ...\n" per line, in order; nothing of a host path or a
  // program's message can act on the terminal.
  std::string Text() const;

 private:
  std::vector<std::string> lines_;
  int failures_ = 0;
};

// "/srv/quake2/RORODIR.TXT (C:\QUAKE2\RORODIR.TXT)", UTF-8: the host path,
// as a Linux user knows the place, with the DOS path (code page 437) beside
// it; the DOS path alone when no host path is known, the host path alone
// when no DOS path is.
std::string PlaceText(std::string_view dosPath, std::string_view hostPath);

// Bytes from outside shown safely in a message: controls and bytes past
// ASCII that are not UTF-8 become '?'.
std::string Printable(std::string_view text);

}  // namespace rorodir
