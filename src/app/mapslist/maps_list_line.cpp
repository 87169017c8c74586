#include "app/mapslist/maps_list_line.h"

#include <algorithm>
#include <cstdint>
#include <string>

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

std::string_view WhyMenuCannotStart(std::string_view fileName, const Text& name) {
  const std::string_view stem = fileName.substr(0, fileName.size() - std::min<size_t>(fileName.size(), 4));
  if (std::any_of(fileName.begin(), fileName.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; })) {
    return "its name is not ASCII";
  }
  if (std::any_of(stem.begin(), stem.end(),
                  [](char c) { return static_cast<uint8_t>(c) <= ' ' || c == '"' || c == ';' || c == 0x7f; })) {
    return "its name holds a blank, quote, semicolon or control character";
  }
  if (name.size() > kLongestReadName) return "its name is 64 characters or more";
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  lower += ".bsp";
  if (lower == fileName) return {};
  std::string fileLower(fileName);
  for (char& c : fileLower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (fileLower == lower) return "its file name is not in lower case";
  return "the menu would ask for another file";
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
