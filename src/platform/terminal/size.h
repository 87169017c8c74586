#pragma once

// The 80 x 25 rule: the page is drawn only on a terminal that holds it.

#include <string>
#include <vector>

namespace rorodir {

inline constexpr int kPageRows = 25;
inline constexpr int kPageColumns = 80;

inline bool PageFits(int terminalRows, int terminalColumns) {
  return terminalRows >= kPageRows && terminalColumns >= kPageColumns;
}

// xterm's request to resize the window to 25 rows of 80 columns.
inline constexpr const char* kResizeRequest = "\033[8;25;80t";

// The notice shown instead of the page on a terminal of rows x columns
// that is too small: lines centred as a block, wrapped at blanks to the
// width (the whole notice fits down to 20 x 5).
// Positions are 0-based terminal cells.
struct NoticeLine {
  int row;
  int column;
  std::string text;
};
std::vector<NoticeLine> SizeNotice(int terminalRows, int terminalColumns);

}  // namespace rorodir
