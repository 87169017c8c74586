#pragma once

// The viewer's pure pieces: tab expansion, the visible slice of a line, the
// typed line number and the scroll bar's figures. No services involved.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/text.h"

namespace rorodir {

// As ExpandTabs, but stops once limit characters are produced (the rest of
// the expanded line is dropped), so a line of many tabs under a large tab
// size cannot grow without bound. A tabSize below 1 leaves tabs as they are.
Text ExpandTabsUpTo(std::string_view text, int16_t tabSize, size_t limit);

// Characters firstColumn (1-based) onwards, at most width of them, padded
// with blanks to exactly width (nothing when width is below 1).
Text VisibleSlice(std::string_view line, int firstColumn, int width);

// The line-number answer rounded half-to-even and held to +-2^53 (every
// line a file can have, every number a double holds exactly); no number
// (or not a number at all) is 0.
int64_t LineNumberFromAnswer(double answer);

// File positions may pass 2 GB; the scroll bar takes 32-bit figures. Halves
// both until the total fits, keeping their ratio, and holds position to
// 0..total.
struct ScrollBarFigures {
  int32_t position;
  int32_t total;
};
ScrollBarFigures ScrollBarFiguresFor(int64_t position, int64_t total);

}  // namespace rorodir

