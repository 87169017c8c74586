// Every test program knows where the source tree and the built program are,
// whether ctest or a developer starts it; a value already set wins.
#include <cstdlib>

namespace {
const bool kEnvironmentSet = [] {
  ::setenv("RORODIR_SOURCE", RORODIR_TEST_SOURCE_DIR, 0);
  ::setenv("RORODIR_BINARY", RORODIR_TEST_BINARY, 0);
  return true;
}();
}  // namespace
