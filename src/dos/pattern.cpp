#include "dos/pattern.h"

#include <algorithm>

#include "platform/cp437.h"

namespace rorodir {
namespace {

// One field of the layout from text[i]: up to the point; * fills the rest
// of it with ?. i is left at the point or the end.
void LayField(std::string_view text, size_t& i, char* out, size_t width) {
  size_t at = 0;
  for (; i < text.size() && text[i] != '.'; ++i) {
    if (text[i] == '*') {
      while (at < width) out[at++] = '?';
    } else if (at < width) {
      out[at++] = static_cast<char>(kCp437Upper[static_cast<uint8_t>(text[i])]);
    }
  }
}

std::array<char, 11> FcbLayout(std::string_view text) {
  std::array<char, 11> out;
  out.fill(' ');
  size_t i = 0;
  LayField(text, i, out.data(), 8);
  if (i < text.size()) ++i;  // the point
  LayField(text, i, out.data() + 8, 3);
  return out;
}

}  // namespace

bool MatchesDosPattern(std::string_view pattern, std::string_view shortName) {
  return DosPattern(pattern).Matches(shortName);
}

DosPattern::DosPattern(std::string_view pattern)
    : layout_(FcbLayout(pattern)),
      anyBase_(std::all_of(layout_.begin(), layout_.begin() + 8, [](char c) { return c == '?'; })) {}

bool DosPattern::Matches(std::string_view shortName) const {
  if (anyBase_) {
    // As *.EXT: only the extension counts, laid out as LayField would,
    // compared as it goes.
    const size_t dot = shortName.find('.');
    size_t i = dot == std::string_view::npos ? shortName.size() : dot + 1;
    for (size_t k = 8; k < 11; ++k) {
      char c = ' ';
      if (i < shortName.size() && shortName[i] != '.') {
        if (shortName[i] == '*') {
          c = '?';  // and so for the rest of the field
        } else {
          c = static_cast<char>(kCp437Upper[static_cast<uint8_t>(shortName[i++])]);
        }
      }
      if (layout_[k] != '?' && layout_[k] != c) return false;
    }
    return true;
  }
  const std::array<char, 11> n = FcbLayout(shortName);
  for (size_t i = 0; i < 11; ++i) {
    if (layout_[i] != '?' && layout_[i] != n[i]) return false;
  }
  return true;
}

}  // namespace rorodir
