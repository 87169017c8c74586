#pragma once

#include "platform/dos_error.h"

namespace rorodir {

// Runs one work-phase step; a failing service, or a list or arithmetic
// error (see RunTolerating), abandons the step silently and the sequence
// goes on.
template <typename Step>
void RunTolerantStep(Step&& step) {
  RunTolerating(step);
}

}  // namespace rorodir
