#pragma once

// Version numbers in texts, matched by hand: <regex> draws false
// maybe-uninitialized warnings from GCC under the sanitizers.

#include <cctype>
#include <string>
#include <string_view>

namespace rorodir {

// The length of the "N.N.N" that starts text, or 0.
inline size_t DottedVersionLength(std::string_view text) {
  size_t at = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != '.') return 0;
      ++at;
    }
    const size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    if (at == start) return 0;
  }
  return at;
}

inline bool IsDottedVersion(std::string_view text) {
  return !text.empty() && DottedVersionLength(text) == text.size();
}

}  // namespace rorodir
