// The child processes of the end-to-end tests, started in the
// pseudo-terminal to draw through the real terminal classes what the
// program itself never draws:   rorodir_test_child MODE
//   renderer-page   every code, colour and blink on one page; echoes keys
//                   until 'q'
//   double-window   a double-line window with an attribute shadow until a
//                   key

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "dos/services.h"
#include "menu/screen/screen_services.h"
#include "platform/linux_machine.h"
#include "platform/terminal/session.h"
#include "windows/windows.h"

namespace rorodir {
namespace {

// The test page: all 256 codes in rows 1-16, columns 1-16 (code (row-1)*16
// + column-1, grey on black); an 'X' in every foreground 0-15 (column 21 +
// foreground) on every background 0-7 (row 1 + background); a blinking
// 'B' at row 9, column 21. Keys read go to row 22 as "c<n> " or "x<n> ".
void DrawTestPage(Video& video) {
  auto& page = video.page();
  auto put = [&](int row, int column, uint8_t ch, uint8_t attr) {
    const int at = (row - 1) * 160 + (column - 1) * 2;
    page[at] = ch;
    page[at + 1] = attr;
  };
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) put(row, column, ' ', 0x07);
  for (int code = 0; code < 256; ++code) put(1 + code / 16, 1 + code % 16, uint8_t(code), 0x07);
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg) put(1 + bg, 21 + fg, 'X', uint8_t(bg << 4 | fg));
  put(9, 21, 'B', 0x87);
  video.PlaceCursor(20, 40);
}

int DrawPageAndEchoKeys() {
  TerminalSession terminal;
  DrawTestPage(terminal);
  std::string echoed;
  int read = 0;
  while (true) {
    if (!terminal.KeyWaiting()) continue;
    KeyStroke key = *terminal.ReadKey();
    if (key == KeyStroke{'q', 0}) break;
    if (key == KeyStroke{'b', 0}) terminal.Bell();
    echoed += (key.extended() ? "x" + std::to_string(key.scanCode)
                              : "c" + std::to_string(key.character)) + " ";
    // Row 22 the first 80 characters of the echo, row 23 the count of keys.
    for (size_t i = 0; i < echoed.size() && i < 80; ++i)
      terminal.page()[21 * 160 + i * 2] = uint8_t(echoed[i]);
    const std::string count = std::to_string(++read) + " keys";
    for (size_t i = 0; i < count.size(); ++i) terminal.page()[22 * 160 + i * 2] = uint8_t(count[i]);
  }
  terminal.Close();
  return 0;
}

// A style 2 window with an attribute shadow over a page of '#' in yellow
// on blue, until a key.
int DrawDoubleWindow() {
  LinuxMachine machine;
  Services services(machine.machine());
  services.console.SetTextMode();
  // A page of '#' in yellow on blue, so that the shadow shows.
  SetAttribute(services, 0x1E);
  for (int row = 1; row <= 24; ++row) {
    services.console.SetCursor(row, 1);
    services.console.WriteText(std::string(80, '#'));
  }
  WindowRecord window;
  window.top = 5;
  window.left = 20;
  window.bottom = 12;
  window.right = 50;
  window.frameStyle = 2;
  window.titlePos = 2;
  window.shadowType = 2;
  window.shadowAttr = 7;
  window.fillAttr = 7;
  window.frameAttr = 15;
  window.titleAttr = 3;
  ScreenImage saved;
  OpenWindow(services, window, "DOUBLE", saved);
  services.console.WaitForKey();
  CloseWindow(services, saved);
  machine.RestoreTerminal();
  return 0;
}

}  // namespace
}  // namespace rorodir

int main(int argc, char** argv) {
  // As the program does: the terminal's UTF-8 locale shows code page 437.
  std::setlocale(LC_CTYPE, "");
  const std::string_view mode = argc == 2 ? argv[1] : "";
  if (mode == "renderer-page") return rorodir::DrawPageAndEchoKeys();
  if (mode == "double-window") return rorodir::DrawDoubleWindow();
  std::fprintf(stderr, "usage: rorodir_test_child renderer-page|double-window\n");
  return 2;
}
