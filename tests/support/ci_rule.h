#pragma once

// A test that needs a tool the machine may lack (a CUPS scheduler, the
// locale sources) skips where that tool is missing, but fails under CI=true:
// there a skip would hide a missing install step.

#include <stdlib.h>

#include <string_view>

#include <gtest/gtest.h>

namespace rorodir {

inline bool UnderCi() {
  const char* ci = ::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace rorodir

// Ends the test (from a void function, e.g. SetUp): a failure under CI=true,
// a skip otherwise.
#define RORODIR_SKIP_OR_FAIL_UNDER_CI(why)                                \
  do {                                                                    \
    if (::rorodir::UnderCi()) {                                           \
      GTEST_FAIL() << why << " (CI=true: a missing tool is a failure)";  \
    } else {                                                              \
      GTEST_SKIP() << why;                                                \
    }                                                                     \
  } while (false)
