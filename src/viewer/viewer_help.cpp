/*
 * Draws a box of key descriptions over the viewer, waits for one key and puts the screen back. The
 * box is sized from the key table, so a new row in kKeys changes its height, and if need be its
 * width, without other edits, as long as it fits 25 rows by 80 columns. Screen, cursor and colour
 * are taken before anything is drawn and given back at the end.
 */
#include "viewer/viewer_help.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "menu/screen/screen_services.h"
#include "platform/dos_error.h"
#include "windows/windows.h"

namespace rorodir {
namespace {

constexpr std::array<std::string_view, 12> kKeys = {
    "Down  j            a line down",
    "Up  k              a line up",
    "PgDn  Space  f     a page down",
    "PgUp  b            a page up",
    "Home  g            the first line",
    "End  G             the end",
    "Alt+L              go to a line",
    "Ctrl+Left/Right    ten columns sideways",
    "/  ?               search forward, back",
    "n  N               again, forward, back",
    "h  F1              these keys",
    "Esc  q  Q          leave the viewer",
};
constexpr std::string_view kTitle = "KEYS";

// Centred over the viewer window, moved as little as it takes to stay on
// the page.
int Place(int low, int high, int size, int pageSize) {
  // Rows 1 to 25 with a size of 14 start at 1 + 11 / 2 = 6. Rows 20 to 25 are too few and give 16,
  // which the clamp pulls back to 12 so that the box ends on row 25. The inner max keeps the upper
  // bound from falling below 1, which std::clamp does not allow.
  const int start = low + (high - low + 1 - size) / 2;
  return std::clamp(start, 1, std::max(pageSize - size + 1, 1));
}

}  // namespace

void ShowViewerHelp(Services& services, const WindowRecord& viewer) {
  size_t widest = kTitle.size() + 2;
  for (std::string_view line : kKeys) widest = std::max(widest, line.size());
  // A blank column each side inside the frame.
  const int width = static_cast<int>(widest) + 4;
  const int height = static_cast<int>(kKeys.size()) + 2;
  WindowRecord box = viewer;
  box.top = static_cast<uint8_t>(Place(viewer.top, viewer.bottom, height, 25));
  box.left = static_cast<uint8_t>(Place(viewer.left, viewer.right, width, 80));
  box.bottom = static_cast<uint8_t>(std::min(box.top + height - 1, 25));
  box.right = static_cast<uint8_t>(std::min(box.left + width - 1, 80));
  // The viewer's title place may be none; the list keeps its name.
  if (box.titlePos == 0) box.titlePos = 2;

  Console& console = services.console;
  const int cursorRow = console.CursorRow();
  const int cursorColumn = console.CursorColumn();
  const uint8_t colour = console.CurrentAttribute();
  ScreenImage saved = SaveScreen(services);
  RunTolerating([&] { OpenWindow(services, box, kTitle, saved); });
  RunTolerating([&] { SetAttribute(services, box.fillAttr); });
  for (size_t i = 0; i < kKeys.size(); ++i) {
    const int row = box.top + 1 + static_cast<int>(i);
    // The bottom row belongs to the frame, so a list too tall for the page is cut here.
    if (row >= box.bottom) break;
    RunTolerating([&] {
      services.console.SetCursor(row, box.left + 2);
      services.console.WriteText(kKeys[i].substr(0, static_cast<size_t>(std::max(width - 4, 0))));
    });
  }
  console.WaitForKey();
  RunTolerating([&] { CloseWindow(services, saved); });
  RunTolerating([&] {
    console.SetCursor(cursorRow, cursorColumn);
    SetAttribute(services, colour);
  });
}

}  // namespace rorodir
