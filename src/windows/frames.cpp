#include "windows/frames.h"

#include <algorithm>
#include <array>
#include <string>

#include "menu/screen/screen_cells.h"
#include "menu/screen/screen_services.h"

namespace rorodir {
namespace {

// Corners top-left, bottom-left, top-right, bottom-right; sides left, right;
// edges top, bottom.
constexpr std::array<std::array<uint8_t, 8>, 20> kFrames = {{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xC0, 0xBF, 0xD9, 0xB3, 0xB3, 0xC4, 0xC4},
    {0xC9, 0xC8, 0xBB, 0xBC, 0xBA, 0xBA, 0xCD, 0xCD},
    {0xD6, 0xD3, 0xB7, 0xBD, 0xBA, 0xBA, 0xC4, 0xC4},
    {0xD5, 0xD4, 0xB8, 0xBE, 0xB3, 0xB3, 0xCD, 0xCD},
    {0xD6, 0xD3, 0xBF, 0xD9, 0xBA, 0xB3, 0xC4, 0xC4},
    {0xDA, 0xC0, 0xB7, 0xBD, 0xB3, 0xBA, 0xC4, 0xC4},
    {0xD5, 0xC0, 0xB8, 0xD9, 0xB3, 0xB3, 0xCD, 0xC4},
    {0xDA, 0xD4, 0xBF, 0xBE, 0xB3, 0xB3, 0xC4, 0xCD},
    {0xD5, 0xD4, 0xBB, 0xBC, 0xB3, 0xBA, 0xCD, 0xCD},
    {0xC9, 0xC8, 0xB8, 0xBE, 0xBA, 0xB3, 0xCD, 0xCD},
    {0xD6, 0xC8, 0xB7, 0xBC, 0xBA, 0xBA, 0xC4, 0xCD},
    {0xC9, 0xD3, 0xBB, 0xBD, 0xBA, 0xBA, 0xCD, 0xC4},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
    {0xDC, 0xDF, 0xDC, 0xDF, 0xDD, 0xDE, 0xDC, 0xDF},
    {0xDC, 0xDF, 0xDC, 0xDF, 0xDB, 0xDB, 0xDC, 0xDF},
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xC4, 0xC4},
    {0xB3, 0xB3, 0xB3, 0xB3, 0xB3, 0xB3, 0x20, 0x20},
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xCD, 0xCD},
    {0xBA, 0xBA, 0xBA, 0xBA, 0xBA, 0xBA, 0x20, 0x20},
}};

constexpr uint8_t kNoFrame = 255;

void Put(Services& services, int row, int column, char c) {
  WriteClipped(services, row, column, std::string_view(&c, 1));
}

// Writes text on a row, keeping only what falls between columns low and high.
void PutBetween(Services& services, int row, int column, std::string_view text, int low,
                int high) {
  const long first = std::max<long>(column, low);
  const long last = std::min<long>(static_cast<long>(column) + static_cast<long>(text.size()) - 1, high);
  if (first > last) return;
  WriteClipped(services, row, static_cast<int>(first),
               text.substr(static_cast<size_t>(first - column), static_cast<size_t>(last - first + 1)));
}

}  // namespace

Text FrameChars(uint8_t style) {
  const auto& f = kFrames[style < kFrames.size() ? style : 0];
  return Text(f.begin(), f.end());
}

// Choices for what callers never pass:
// - every cell off the 80 x 25 page is skipped; the rest is drawn;
// - a one-column frame keeps its top-right corner out of the next column:
//   its top row is the top-left corner alone;
// - with a close box, a title at places 1-3 starts no further left than
//   column left + 5, just after the close box, rather than over it;
// - a close box and a horizontal title stay on the edge between the two
//   corners (narrow frames show the part that fits there; a negative room
//   counts as 0, leaving the two blanks);
// - title places 9-255 draw no title.
void DrawFrame(Services& services, const WindowRecord& window, std::string_view title) {
  if (window.frameStyle == kNoFrame) return;
  const Text f = FrameChars(window.frameStyle);
  const uint8_t saved = services.console.CurrentAttribute();
  SetAttribute(services, window.frameAttr);

  const int top = window.top;
  const int left = window.left;
  const int bottom = window.bottom;
  const int right = window.right;

  Text topRow(1, f[0]);
  if (right > left) {
    topRow.append(static_cast<size_t>(right - left - 1), f[6]);
    topRow.push_back(f[2]);
  }
  WriteClipped(services, top, left, topRow);
  for (int row = top + 1; row <= bottom - 1; ++row) Put(services, row, right, f[5]);
  Put(services, bottom, right, f[3]);
  for (int column = right - 1; column >= left + 1; --column) Put(services, bottom, column, f[7]);
  Put(services, bottom, left, f[1]);
  for (int row = bottom - 1; row >= top + 1; --row) Put(services, row, left, f[4]);

  const bool closeBox = window.closeBox != 0;
  if (closeBox) {
    const char box[] = {'[', static_cast<char>(0xFE), ']', static_cast<char>(0xC4)};
    PutBetween(services, top, left + 1, std::string_view(box, 4), left + 1, right - 1);
  }

  const int place = window.titlePos;
  if (place >= 1 && place <= 8) {
    SetAttribute(services, window.titleAttr);
    if (place <= 6) {
      int room = right - left - 5;
      if (closeBox && place <= 3) room -= 4;
      room = std::max(room, 0);
      Text t = " ";
      t.append(title.substr(0, static_cast<size_t>(room)));
      t.push_back(' ');
      const int length = static_cast<int>(t.size());
      const int width = right - left + 1;
      const int row = place <= 3 ? top : bottom;
      int column = 0;
      switch (place) {
        case 1: case 4: column = left + 1; break;
        case 2: case 5: column = left + (width - length) / 2; break;
        default: column = right - length; break;
      }
      if (closeBox && place <= 3) column = std::max(column, left + 5);
      PutBetween(services, row, column, t, left + 1, right - 1);
    } else {
      const int room = std::max(bottom - top - 1, 0);
      const std::string_view t = title.substr(0, std::min(title.size(), static_cast<size_t>(room)));
      const int length = static_cast<int>(t.size());
      const int first = top + 1 + (room - length) / 2;
      const int column = place == 7 ? left : right;
      for (int i = 0; i < length; ++i) Put(services, first + i, column, t[static_cast<size_t>(i)]);
    }
  }
  SetAttribute(services, saved);
}

}  // namespace rorodir
