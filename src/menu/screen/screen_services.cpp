#include "menu/screen/screen_services.h"

#include <cmath>

#include "menu/screen/screen_cells.h"
#include "platform/video.h"

namespace rorodir {

void SplitAttribute(uint8_t attr, uint8_t& fg, uint8_t& bg) {
  fg = static_cast<uint8_t>((attr % 16) + 16 * (attr >> 7));
  bg = static_cast<uint8_t>((attr / 16) % 8);
}

void SetAttribute(Services& services, uint8_t attr) {
  uint8_t fg = 0;
  uint8_t bg = 0;
  SplitAttribute(attr, fg, bg);
  services.console.SetColour(fg, bg);
}

void PaintAttribute(Services& services, uint8_t row, uint8_t column, uint16_t count,
                    uint8_t attr) {
  // The run is linear over the page's cells (past column 80 it goes on in
  // the next row); cells before the first or after the last are dropped.
  constexpr long kCells = Video::kRows * Video::kColumns;
  auto& page = services.machine.video.page();
  const long start = (static_cast<long>(row) - 1) * Video::kColumns + (static_cast<long>(column) - 1);
  for (long cell = std::max(start, 0L); cell < start + count && cell < kCells; ++cell) {
    page[static_cast<size_t>(cell * 2 + 1)] = attr;
  }
}

void DrawScrollBar(Services& services, uint8_t column, uint8_t firstRow, uint8_t lastRow,
                   int32_t position, int32_t total, uint8_t trackAttr, uint8_t thumbAttr) {
  const uint8_t saved = services.console.CurrentAttribute();
  const int h = lastRow - firstRow + 1;
  int thumb = firstRow;
  // A total of 0 or less would make the quotient meaningless: the thumb then
  // stays on the first row.
  if (total > 0) {
    const double quotient = static_cast<double>(position) / static_cast<double>(total);
    double at = firstRow + std::floor(h * quotient - static_cast<double>(0.05f));
    if (at < firstRow) at = firstRow;
    if (at > lastRow) at = lastRow;
    thumb = static_cast<int>(at);
  }
  SetAttribute(services, trackAttr);
  const char track[] = {static_cast<char>(177)};
  const char block[] = {static_cast<char>(219)};
  for (int row = firstRow; row <= lastRow; ++row) {
    WriteClipped(services, row, column, std::string_view(track, 1));
  }
  SetAttribute(services, thumbAttr);
  WriteClipped(services, thumb, column, std::string_view(block, 1));
  SetAttribute(services, saved);
}

}  // namespace rorodir
