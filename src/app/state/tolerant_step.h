#pragma once

#include <new>
#include <string>

#include "platform/dos_error.h"

namespace rorodir {

// The first error a group of work-phase steps met; the run names it when
// it is over (see FailedSteps). Noting never fails: short of memory the
// number alone may be all that is kept.
struct StepFailure {
  bool failed = false;
  int number = 0;
  std::string message;   // DOS's words
  std::string reason;    // what the user is told (ErrorReason)
  std::string hostPath;  // the host path the error named, if any
  void Note(const DosError& e) noexcept {
    if (failed) return;
    failed = true;
    number = e.number();
    try {
      message = e.what();
      reason = ErrorReason(e);
      hostPath = e.hostPath();
    } catch (const std::bad_alloc&) {
    }
  }
  // A failure that is no DosError (memory, a list's limits), with the
  // number DOS would have raised for it.
  void Note(int errorNumber, const char* text) noexcept {
    if (failed) return;
    failed = true;
    number = errorNumber;
    try {
      message = text;
      reason = message + " (error " + std::to_string(errorNumber) + ")";
    } catch (const std::bad_alloc&) {
    }
  }
  void Note(const std::string& text) noexcept { Note(0, text.c_str()); }
  void Note(const ToleratedFailure& f) noexcept {
    if (f.dosError) {
      Note(*f.dosError);
    } else {
      Note(f.number, f.text);
    }
  }
  // Another group's failure, as that group noted it.
  void Note(const StepFailure& other) noexcept {
    if (failed || !other.failed) return;
    failed = true;
    number = other.number;
    try {
      message = other.message;
      reason = other.reason;
      hostPath = other.hostPath;
    } catch (const std::bad_alloc&) {
    }
  }
};

// Runs one step. A failure tolerant mode tolerates (a DosError, or a list
// or arithmetic error as DOS would have raised one) ends it and is noted
// in `failure` when given, and in `spoiled` when given and it is no
// absence (no such drive, folder or file); anything else passes. True when
// the step completed.
template <typename Step>
bool RunNotingFailure(Step&& step, StepFailure* failure, StepFailure* spoiled = nullptr) {
  return RunTolerating(step, [&](const ToleratedFailure& f) {
    if (failure) failure->Note(f);
    if (spoiled && !f.absent) spoiled->Note(f);
  });
}

// Runs one work-phase step; a failing service, or a list or arithmetic
// error (see RunTolerating), abandons the step silently and the sequence
// goes on. The error is noted in `failure` when one is given.
template <typename Step>
void RunTolerantStep(Step&& step, StepFailure* failure = nullptr) {
  RunNotingFailure(step, failure);
}

// Runs a step whose outcome the files written later are made from. A
// drive, folder or file that is not there fails it as any tolerant step
// (noted in `failure` when given); any other failure (out of memory, no
// descriptor left, an I/O error, a length or range error) is noted in
// `spoiled` as well, and those files are then not replaced.
template <typename Step>
void RunFeedingStep(Step&& step, StepFailure& spoiled, StepFailure* failure = nullptr) {
  RunNotingFailure(step, failure, &spoiled);
}

}  // namespace rorodir
