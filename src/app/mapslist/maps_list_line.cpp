#include "app/mapslist/maps_list_line.h"

#include <algorithm>

namespace rorodir {
namespace {

// The game reads two tokens a line, double quotes grouping one; any byte
// its signed char puts at or below a blank (controls, bytes from 80h on)
// ends an unquoted token, so such a name would shift every later entry.
bool SplitsUnquoted(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<signed char>(c) <= ' '; });
}

constexpr size_t kLongestReadName = 63;

}  // namespace

bool GameReadsWhole(const Text& name) {
  if (name.empty() || name.size() > kLongestReadName) return false;
  const bool quote = name.find('"') != Text::npos;
  return !quote || (!SplitsUnquoted(name) && name.front() != '"');
}

void AppendMapsListLine(Text& line, std::string_view name, std::string_view title) {
  const bool splits = SplitsUnquoted(name);
  const auto token = [&] {
    if (splits) line += '"';
    line += name;
    if (splits) line += '"';
  };
  token();
  line += ' ';
  if (title.empty()) {
    token();
  } else {
    line += '"';
    line += title;
    line += '"';
  }
}

}  // namespace rorodir
