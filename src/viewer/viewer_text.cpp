/*
 * Reshapes values for display: tabs become blanks, a line is cut to the visible columns, a
 * floating-point answer becomes a line number and a position is scaled for the scroll bar. The
 * functions share no state.
 */
#include "viewer/viewer_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "viewer/text_viewer.h"

namespace rorodir {

Text ExpandTabsUpTo(std::string_view text, int16_t tabSize, size_t limit) {
  // -1 is the documented "leave them"; 0 and other negatives would divide
  // by zero or step backwards, so they leave tabs alone as well.
  if (tabSize < 1) return Text(text.substr(0, std::min(limit, text.size())));
  const size_t stop = static_cast<size_t>(tabSize);
  Text out;
  out.reserve(std::min(limit, text.size()));
  for (char c : text) {
    if (out.size() >= limit) break;
    if (c == '\t') {
      // The column is counted in the output, so earlier tabs are included: after "ab" with stops
      // of 8, six blanks follow. This can overshoot limit, hence the cut below.
      out.append(stop - out.size() % stop, ' ');
    } else {
      out.push_back(c);
    }
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

Text ExpandTabs(std::string_view text, int16_t tabSize) {
  return ExpandTabsUpTo(text, tabSize, std::numeric_limits<size_t>::max());
}

Text VisibleSlice(std::string_view line, int firstColumn, int width) {
  if (width < 1) return {};
  const size_t from = static_cast<size_t>(std::max(firstColumn, 1) - 1);
  Text out;
  if (from < line.size()) out = Text(line.substr(from, static_cast<size_t>(width)));
  // Padding makes the result exactly width characters, even for a line that ends left of
  // firstColumn.
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

int64_t LineNumberFromAnswer(double answer) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  if (std::isnan(answer)) return 0;
  // Converting a double beyond the range of int64_t is undefined, so the clamp comes before the
  // cast.
  const double rounded = std::clamp(RoundHalfEven(answer), -kLimit, kLimit);
  return static_cast<int64_t>(rounded);
}

ScrollBarFigures ScrollBarFiguresFor(int64_t position, int64_t total) {
  // Halving both keeps their ratio: 3 of 6 billion becomes 750 million of 1.5 billion after two
  // rounds.
  while (total > std::numeric_limits<int32_t>::max()) {
    total /= 2;
    position /= 2;
  }
  position = std::clamp<int64_t>(position, 0, std::max<int64_t>(total, 0));
  return {static_cast<int32_t>(position), static_cast<int32_t>(total)};
}

}  // namespace rorodir
