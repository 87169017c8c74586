/*
 * Turns raw line text into what fits a row of the viewer, and converts typed numbers, file
 * positions and line starts into ranges their users can hold. The text and number functions keep
 * no state. LineStarts does: it fills a 32-bit table until a position no longer fits, then moves
 * everything to a 64-bit one for good.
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
      // Pads to the next tab stop: with stops of 8, 3 characters get 5 blanks, and 8 get 8.
      out.append(stop - out.size() % stop, ' ');
    } else {
      out.push_back(c);
    }
  }
  // A tab is appended whole, so the last one may overshoot the limit.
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
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

int16_t LineNumberFromAnswer(double answer) {
  if (std::isnan(answer)) return 0;
  const double rounded = RoundHalfEven(answer);
  // Clamped before the cast, since converting an out-of-range double to an integer is undefined.
  if (rounded <= std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  if (rounded >= std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(rounded);
}

ScrollBarFigures ScrollBarFiguresFor(int64_t position, int64_t total) {
  while (total > std::numeric_limits<int32_t>::max()) {
    total /= 2;
    position /= 2;
  }
  position = std::clamp<int64_t>(position, 0, std::max<int64_t>(total, 0));
  return {static_cast<int32_t>(position), static_cast<int32_t>(total)};
}

LineStarts::LineStarts(int highestLine) : room_(static_cast<size_t>(std::max(highestLine, 0)) + 1) {
  narrow_.reserve(room_);
}

void LineStarts::Set(int line, int64_t position) {
  // A non-empty wide_ marks the 64-bit mode, which Get tests too.
  if (wide_.empty() && position > static_cast<int64_t>(UINT32_MAX)) {
    wide_.reserve(std::max(room_, narrow_.size()));
    wide_.assign(narrow_.begin(), narrow_.end());
    // Without this entry, an empty narrow_ would leave wide_ empty and the position would go to
    // the 32-bit table.
    if (wide_.empty()) wide_.push_back(0);
    std::vector<uint32_t>().swap(narrow_);
  }
  // The line must not be negative, or the cast makes a huge index.
  const size_t at = static_cast<size_t>(line);
  if (!wide_.empty()) {
    if (at >= wide_.size()) wide_.resize(at + 1, 0);
    wide_[at] = position;
  } else {
    if (at >= narrow_.size()) narrow_.resize(at + 1, 0);
    narrow_[at] = static_cast<uint32_t>(position);
  }
}

int64_t LineStarts::Get(int line) const {
  const size_t at = static_cast<size_t>(line);
  if (!wide_.empty()) return at < wide_.size() ? wide_[at] : 0;
  return at < narrow_.size() ? narrow_[at] : 0;
}

}  // namespace rorodir
