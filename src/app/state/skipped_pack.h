#pragma once

#include <string>

namespace rorodir {

// A pack left out of the list, and why, for the user to be told.
struct SkippedPack {
  std::string hostPath;
  std::string reason;  // "more than 65,536 entries ...", the host's words
};

}  // namespace rorodir
