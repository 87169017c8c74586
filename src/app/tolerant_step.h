#pragma once

#include <optional>
#include <string>

#include "platform/dos_error.h"

namespace rorodir {

// The first error a group of work-phase steps met; the run names it when
// it is over (see FailedSteps).
struct StepFailure {
  bool failed = false;
  int number = 0;
  std::string message;   // DOS's words
  std::string reason;    // what the user is told (ErrorReason)
  std::string hostPath;  // the host path the error named, if any
  void Note(const DosError& e) {
    if (failed) return;
    failed = true;
    number = e.number();
    message = e.what();
    reason = ErrorReason(e);
    hostPath = e.hostPath();
  }
  // A failure that is no DosError (memory, a list's limits).
  void Note(const std::string& text) {
    if (failed) return;
    failed = true;
    message = reason = text;
  }
};

// Runs one work-phase step; a failing service, or a list or arithmetic
// error (see RunTolerating), abandons the step silently and the sequence
// goes on. The error is noted in `failure` when one is given.
template <typename Step>
void RunTolerantStep(Step&& step, StepFailure* failure = nullptr) {
  if (!failure) {
    RunTolerating(step);
    return;
  }
  std::optional<DosError> caught;
  const bool done = RunTolerating([&] {
    try {
      step();
    } catch (const DosError& e) {
      caught = e;
      throw;
    }
  });
  if (done) return;
  if (caught) {
    failure->Note(*caught);
  } else {
    failure->Note("out of resources");
  }
}

}  // namespace rorodir
