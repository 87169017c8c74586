#pragma once

#include <functional>

#include "platform/dos_error.h"

namespace rorodir {

// The DOS error number f fails with, or 0 when it succeeds.
inline int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DosError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace rorodir
