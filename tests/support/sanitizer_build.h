#pragma once

// Whether this test program runs under AddressSanitizer (and with it
// UndefinedBehaviorSanitizer). Their run-time checks want file descriptors
// of their own (a pipe tells them whether memory can be read), so a test
// that leaves the process none would see their false alarms.

#include <gtest/gtest.h>

namespace rorodir {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

}  // namespace rorodir

// For a test that takes every descriptor away: it runs in the plain build.
#define RORODIR_SKIP_WITHOUT_SPARE_DESCRIPTORS()                                               \
  do {                                                                                         \
    if (::rorodir::kSanitizerBuild)                                                            \
      GTEST_SKIP() << "the sanitizers need descriptors of their own; the plain build runs it"; \
  } while (false)
