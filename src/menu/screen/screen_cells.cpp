#include "menu/screen/screen_cells.h"

#include <algorithm>

#include "platform/video.h"

namespace rorodir {

bool OnPage(int row, int column) {
  return row >= 1 && row <= Video::kRows && column >= 1 && column <= Video::kColumns;
}

void WriteClipped(Services& services, int row, int column, std::string_view text) {
  if (row < 1 || row > Video::kRows) return;
  const long first = std::max<long>(column, 1);
  const long last = std::min<long>(static_cast<long>(column) + static_cast<long>(text.size()) - 1,
                                   Video::kColumns);
  if (first > last) return;
  // At most 80 characters that end by column 80: the console writes them on
  // this row without its move-to-next-row rule.
  services.console.SetCursor(row, static_cast<int>(first));
  services.console.WriteText(text.substr(static_cast<size_t>(first - column),
                                         static_cast<size_t>(last - first + 1)));
}

}  // namespace rorodir
