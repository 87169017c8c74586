#pragma once

// The viewer's search and pager pieces that need no services: a text found
// in a line whatever its letter case, the column that shows a match, and
// the pager keys that stand for the viewer's own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dos/text.h"

namespace rorodir {

// Finds a text in lines, letters compared by their code page 437 upper case
// (the pick list's rule). Built once per search, used on every line read.
class CaseFreeFinder {
 public:
  explicit CaseFreeFinder(std::string_view text);
  // The first place in line where the text stands; npos when it does not,
  // and always for an empty text.
  size_t Find(std::string_view line) const;
  // Whether the text stands at place `at` of line.
  bool StandsAt(std::string_view line, size_t at) const;
  size_t size() const { return folded_.size(); }

 private:
  // The raw bytes that fold to the text's first and last byte, for the
  // look at sixteen places at once; false when more than three do.
  bool wide_ = false;
  std::array<uint8_t, 3> firstBytes_{};
  std::array<uint8_t, 3> lastBytes_{};
  Text folded_;
  std::array<uint8_t, 256> fold_{};
  // How far a window may move on, by the raw byte under its last cell.
  std::array<size_t, 256> skip_{};
};

// The first column to show so that a match at `column` (1-based) of
// `length` characters stands within `width` columns: firstColumn when it
// already does, else the first of the sideways steps (1, 11, 21, ...) that
// shows its end, or that shows its start when it is wider than that.
int FirstColumnShowing(int firstColumn, int column, int length, int width);

// The scan code of the viewer key a pager key does the work of (Space, f,
// b, j, k, g, G); none for any other character.
std::optional<uint8_t> PagerKeyTwin(uint8_t character);

}  // namespace rorodir
