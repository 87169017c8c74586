#pragma once

#include "platform/dos_error.h"

namespace rorodir {

// Runs one work-phase step; a failing service abandons the step silently
// and the sequence goes on. Only DosError is swallowed.
template <typename Step>
void RunTolerantStep(Step&& step) {
  try {
    step();
  } catch (const DosError&) {
  }
}

}  // namespace rorodir
