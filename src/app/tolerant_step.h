#pragma once

#include <optional>
#include <string>

#include "platform/dos_error.h"

namespace rorodir {

// The first error a group of work-phase steps met; a batch run names it.
struct StepFailure {
  bool failed = false;
  int number = 0;
  std::string message;
  void Note(int errorNumber, const std::string& text) {
    if (failed) return;
    failed = true;
    number = errorNumber;
    message = text;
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
    failure->Note(caught->number(), caught->what());
  } else {
    failure->Note(0, "out of resources");
  }
}

}  // namespace rorodir
