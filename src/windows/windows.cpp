#include "windows/windows.h"

#include <algorithm>

#include "menu/screen/screen_cells.h"
#include "menu/screen/screen_services.h"
#include "platform/video.h"
#include "windows/frames.h"

namespace rorodir {
namespace {

constexpr char kFullBlock = static_cast<char>(0xDB);
constexpr char kLowerHalf = static_cast<char>(0xDC);
constexpr char kUpperHalf = static_cast<char>(0xDF);

// The page is always 80 x 25 here, so save and restore and the attribute
// shadow agree on one geometry.
constexpr size_t kScreenBytes = Video::kPageBytes;

// Blanks a rectangle of the page; rows and columns off the page are
// dropped, and an empty rectangle (bottom above top, right left of left)
// changes nothing.
void Blank(Services& services, int top, int left, int bottom, int right, uint8_t attribute) {
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, Video::kRows);
  right = std::min(right, Video::kColumns);
  auto& page = services.machine.video.page();
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      const size_t offset = static_cast<size_t>((row - 1) * 160 + (column - 1) * 2);
      page[offset] = ' ';
      page[offset + 1] = attribute;
    }
  }
}

void ShadeCell(Services& services, int row, int column, uint8_t attribute) {
  if (!OnPage(row, column)) return;
  services.machine.video.page()[static_cast<size_t>((row - 1) * 160 + (column - 1) * 2 + 1)] = attribute;
}

// Types 1-4: the two-column strip row by row (left cell, then right), then
// the one-row strip from left to right.
void AttributeShadow(Services& services, const WindowRecord& w) {
  const int type = w.shadowType;
  const bool leftSide = type == 1 || type == 3;
  const bool below = type == 1 || type == 2;
  const int stripColumn = leftSide ? w.left - 2 : w.right + 1;
  const int firstRow = below ? w.top + 1 : w.top - 1;
  const int lastRow = below ? w.bottom + 1 : w.bottom - 1;
  for (int row = firstRow; row <= lastRow; ++row) {
    ShadeCell(services, row, stripColumn, w.shadowAttr);
    ShadeCell(services, row, stripColumn + 1, w.shadowAttr);
  }
  const int runRow = below ? w.bottom + 1 : w.top - 1;
  const int firstColumn = leftSide ? w.left - 1 : w.left + 2;
  const int lastColumn = leftSide ? w.right - 2 : w.right + 1;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    ShadeCell(services, runRow, column, w.shadowAttr);
  }
}

// Types 5-8: a cap, a column of full blocks, then a run of half blocks that
// overwrites the shared corner.
void BlockShadow(Services& services, const WindowRecord& w) {
  const int type = w.shadowType;
  const bool leftSide = type == 5 || type == 7;
  const bool below = type == 5 || type == 6;
  const int column = leftSide ? w.left - 1 : w.right + 1;
  const uint8_t saved = services.console.CurrentAttribute();
  SetAttribute(services, w.shadowAttr);
  const char cap = below ? kLowerHalf : kUpperHalf;
  WriteClipped(services, below ? w.top : w.bottom, column, std::string_view(&cap, 1));
  const int firstRow = below ? w.top + 1 : w.top - 1;
  const int lastRow = below ? w.bottom + 1 : w.bottom - 1;
  for (int row = firstRow; row <= lastRow; ++row) {
    WriteClipped(services, row, column, std::string_view(&kFullBlock, 1));
  }
  const int width = w.right - w.left + 1;
  if (width > 0) {
    const Text run(static_cast<size_t>(width), below ? kUpperHalf : kLowerHalf);
    WriteClipped(services, below ? w.bottom + 1 : w.top - 1, leftSide ? w.left - 1 : w.left + 1, run);
  }
  SetAttribute(services, saved);
}

}  // namespace

ScreenImage SaveScreen(Services& services) {
  const auto& page = services.machine.video.page();
  return ScreenImage(page.begin(), page.begin() + kScreenBytes);
}

void OpenWindow(Services& services, const WindowRecord& window, std::string_view title,
                ScreenImage& saved) {
  saved = SaveScreen(services);
  DrawFrame(services, window, title);
  Blank(services, window.top + 1, window.left + 1, window.bottom - 1, window.right - 1,
        window.fillAttr);
  DrawShadow(services, window);
}

void CloseWindow(Services& services, const ScreenImage& saved) {
  auto& page = services.machine.video.page();
  const size_t n = std::min(saved.size(), kScreenBytes);
  std::copy_n(saved.begin(), n, page.begin());
}

void ClearArea(Services& services, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
               uint8_t attribute) {
  Blank(services, top, left, bottom, right, attribute);
}

// Every shadow cell off the 80 x 25 page is dropped (never wrapped into the
// next row, never outside the page); types 9-255 cast no shadow.
void DrawShadow(Services& services, const WindowRecord& window) {
  if (window.shadowType >= 1 && window.shadowType <= 4) {
    AttributeShadow(services, window);
  } else if (window.shadowType >= 5 && window.shadowType <= 8) {
    BlockShadow(services, window);
  }
}

}  // namespace rorodir
