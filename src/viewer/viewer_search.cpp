/*
 * Matches text without regard to letter case, works out the sideways scroll that brings a match
 * into view, and maps pager characters to scan codes. A CaseFreeFinder prepares its tables once in
 * the constructor; Find uses them to pick likely places and leaves the full comparison to
 * StandsAt.
 */
#include "viewer/viewer_search.h"

#include <algorithm>
#include <cstring>

#include "platform/keyboard.h"

namespace rorodir {

CaseFreeFinder::CaseFreeFinder(std::string_view text) {
  for (int b = 0; b < 256; ++b) fold_[static_cast<size_t>(b)] = UpperCaseChar(static_cast<uint8_t>(b));
  folded_.reserve(text.size());
  for (char c : text) folded_.push_back(static_cast<char>(fold_[static_cast<uint8_t>(c)]));
  // Horspool's rule on the folded text, looked up by raw byte.
  const size_t m = folded_.size();
  std::array<size_t, 256> byFolded;
  byFolded.fill(std::max<size_t>(m, 1));
  // For LINE the skips are L 3, I 2, N 1 and 4 for the rest. The last place is left out, so no
  // skip is 0 and Find's loop moves on.
  for (size_t j = 0; j + 1 < m; ++j) byFolded[static_cast<uint8_t>(folded_[j])] = m - 1 - j;
  for (size_t b = 0; b < 256; ++b) skip_[b] = byFolded[fold_[b]];
  if (m == 0) return;
  const auto rawBytesOf = [&](uint8_t folded, std::array<uint8_t, 3>& out) {
    size_t count = 0;
    for (int b = 0; b < 256; ++b) {
      if (fold_[static_cast<size_t>(b)] != folded) continue;
      if (count == out.size()) return false;
      out[count++] = static_cast<uint8_t>(b);
    }
    // Unused slots repeat the first byte, so Find can compare with all three without knowing the
    // count.
    for (size_t k = count; k < out.size(); ++k) out[k] = out[0];
    return count > 0;
  };
  wide_ = rawBytesOf(static_cast<uint8_t>(folded_.front()), firstBytes_) &&
          rawBytesOf(static_cast<uint8_t>(folded_.back()), lastBytes_);
}

bool CaseFreeFinder::StandsAt(std::string_view line, size_t at) const {
  const size_t m = folded_.size();
  if (m == 0 || at > line.size() || line.size() - at < m) return false;
  for (size_t j = 0; j < m; ++j) {
    if (fold_[static_cast<uint8_t>(line[at + j])] != static_cast<uint8_t>(folded_[j])) return false;
  }
  return true;
}

size_t CaseFreeFinder::Find(std::string_view line) const {
  const size_t m = folded_.size();
  const size_t n = line.size();
  if (m == 0 || n < m) return std::string_view::npos;
  const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
  size_t i = 0;
  if (wide_) {
    // Sixteen places at a time: those whose first and last bytes fit are
    // compared whole.
    using Bytes = uint8_t __attribute__((vector_size(16)));
    // The last tail byte read is at i + m - 1 + 15, so this test keeps both loads inside the line.
    // With m = 4 and n = 20 one round covers places 0 to 15, and the loop below takes place 16.
    for (; i + m - 1 + 16 <= n; i += 16) {
      Bytes head;
      Bytes tail;
      std::memcpy(&head, bytes + i, sizeof head);
      std::memcpy(&tail, bytes + i + m - 1, sizeof tail);
      const auto fits = ((head == firstBytes_[0]) | (head == firstBytes_[1]) | (head == firstBytes_[2])) &
                        ((tail == lastBytes_[0]) | (tail == lastBytes_[1]) | (tail == lastBytes_[2]));
      uint64_t halves[2];
      std::memcpy(halves, &fits, sizeof halves);
      if ((halves[0] | halves[1]) == 0) continue;
      for (size_t k = 0; k < 16; ++k) {
        if (fits[k] != 0 && StandsAt(line, i + k)) return i + k;
      }
    }
  }
  const uint8_t last = static_cast<uint8_t>(folded_[m - 1]);
  for (; i <= n - m;) {
    const uint8_t b = bytes[i + m - 1];
    if (fold_[b] == last && StandsAt(line, i)) return i;
    i += skip_[b];
  }
  return std::string_view::npos;
}

int FirstColumnShowing(int firstColumn, int column, int length, int width) {
  if (width < 1) return firstColumn;
  const int end = column + std::max(length, 1) - 1;
  if (column >= firstColumn && end <= firstColumn + width - 1) return firstColumn;
  // The division rounds up, as one step too few would hide the end. Width 80 and a match in
  // columns 95 to 98 give (18 + 9) / 10 = 2 steps, so columns 21 to 100 show.
  const int steps = end > width ? (end - width + 9) / 10 : 0;
  int first = 1 + 10 * steps;
  // With width 5 and a match in columns 12 to 31, first would be 31, past the start, so it falls
  // back to 11.
  if (first > column) first = 1 + 10 * ((column - 1) / 10);
  return first;
}

std::optional<uint8_t> PagerKeyTwin(uint8_t character) {
  switch (character) {
    case ' ':
    case 'f': return scan::kPgDn;
    case 'b': return scan::kPgUp;
    case 'j': return scan::kDown;
    case 'k': return scan::kUp;
    case 'g': return scan::kHome;
    case 'G': return scan::kEnd;
    default: return std::nullopt;
  }
}

}  // namespace rorodir
