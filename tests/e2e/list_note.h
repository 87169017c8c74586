#pragma once

#include <string>
#include <string_view>

namespace rorodir::e2e {

// Standard error without the map list's note on the maps the game's menu
// could not start: no failure, and the demo tree's own names give one.
inline std::string WithoutListNote(const std::string& err) {
  std::string out;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string_view line(err.data() + at, end - at);
    if (line.find(" no line in maps.lst, as the game's menu could not start ") == std::string_view::npos) {
      out.append(line);
    }
    at = end;
  }
  return out;
}

}  // namespace rorodir::e2e
