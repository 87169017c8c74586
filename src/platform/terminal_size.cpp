/*
 * Builds the notice for a terminal that is too small, cutting its lines to the rows and columns
 * there are and centring each one.
 */
#include "platform/terminal_size.h"

#include <algorithm>

namespace rorodir {

std::vector<NoticeLine> SizeNotice(int rows, int columns) {
  std::vector<std::string> lines{
      "Please make this terminal at least 80 x 25.",
      "It is " + std::to_string(columns) + " x " + std::to_string(rows) + " now.",
      "Ctrl+C leaves.",
  };
  if (rows <= 0 || columns <= 0) return {};
  if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<size_t>(rows));
  std::vector<NoticeLine> out;
  // Rows and columns count from 0: at 60 columns by 20 rows the three lines start at row 8.
  const int top = (rows - static_cast<int>(lines.size())) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string text = lines[i].substr(0, static_cast<size_t>(columns));
    const int column = (columns - static_cast<int>(text.size())) / 2;
    out.push_back({top + static_cast<int>(i), std::max(0, column), text});
  }
  return out;
}

}  // namespace rorodir
