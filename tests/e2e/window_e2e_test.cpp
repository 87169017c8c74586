// Windows as the real terminal shows them: the box-drawing characters of
// frame styles 1 and 2 and the colour of the attribute shadow.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <string>

#include "dos/services.h"
#include "e2e/pty_harness.h"
#include "menu/screen_services.h"
#include "platform/fake_machine.h"
#include "platform/linux_machine.h"
#include "windows/windows.h"

namespace rorodir {
namespace {

using e2e::Cell;
using e2e::PtyOptions;
using e2e::PtySession;

// ANSI colour numbers as the terminal shows them.
constexpr int kBlack = 0;
constexpr int kBlue = 4;
constexpr int kYellow = 11;
constexpr int kLightGrey = 7;

constexpr char kChildVariable[] = "RORODIR_WINDOW_E2E_CHILD";

::testing::AssertionResult ColoursAre(const PtySession& session, int row, int column,
                                      int foreground, int background) {
  const Cell cell = session.CellAt(row, column);
  if (cell.foreground == foreground && cell.background == background) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "row " << row << " column " << column << ": "
                                       << cell.foreground << " on " << cell.background;
}

// The first question of the program: a style 1 window at rows 3-7, columns
// 5-15 with a type 2 shadow of attribute 7.
TEST(WindowE2e, GameMenuHasSingleLinesAndAGreyShadow) {
  TempFolder start;
  PtyOptions options;
  options.workingDirectory = start.path();
  PtySession session(options);
  // The page arrives top to bottom: the bottom edge comes after the rest.
  ASSERT_TRUE(session.WaitForText(3, 7, " GAME ")) << session.ScreenDump();
  ASSERT_TRUE(session.WaitForText(7, 5, "└─────────┘")) << session.ScreenDump();
  EXPECT_EQ(session.Text(3, 5, 2), "┌─");
  EXPECT_EQ(session.Text(3, 13, 3), "──┐");
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(session.Text(row, 5, 1), "│") << row;
    EXPECT_EQ(session.Text(row, 15, 1), "│") << row;
  }
  // Columns 16-17 of rows 4-8 and columns 7-16 of row 8.
  for (int row = 4; row <= 8; ++row) {
    EXPECT_TRUE(ColoursAre(session, row, 16, kLightGrey, kBlack));
    EXPECT_TRUE(ColoursAre(session, row, 17, kLightGrey, kBlack));
  }
  for (int column = 7; column <= 16; ++column) {
    EXPECT_TRUE(ColoursAre(session, 8, column, kLightGrey, kBlack));
  }
  session.SendKey(VTERM_KEY_ESCAPE);
  const e2e::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.exited) << status.Describe();
}

// The program itself only ever opens style 1 windows, so the double-line
// window is drawn by this test program itself, re-run in the pseudo-terminal
// (the child side below), through the real terminal classes.
std::string ThisProgram() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

TEST(WindowE2e, DoubleLineWindowOverTextWithAttributeShadow) {
  PtyOptions options;
  options.program = ThisProgram();
  ASSERT_FALSE(options.program.empty());
  options.arguments = {"--gtest_filter=DISABLED_WindowE2eChild.*", "--gtest_also_run_disabled_tests",
                       "--gtest_color=no"};
  options.environment[kChildVariable] = "1";
  PtySession session(options);
  // The whole page comes in one refresh, top to bottom: row 24 is its end.
  ASSERT_TRUE(session.WaitForText(5, 31, " DOUBLE ")) << session.ScreenDump();
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Text(24, 1, 80) == std::string(80, '#') &&
           session.CellAt(24, 80).background == kBlue;
  })) << session.ScreenDump();
  EXPECT_EQ(session.Text(5, 20, 3), "╔══");
  EXPECT_EQ(session.Text(5, 48, 3), "══╗");
  for (int row = 6; row <= 11; ++row) {
    EXPECT_EQ(session.Text(row, 20, 1), "║") << row;
    EXPECT_EQ(session.Text(row, 50, 1), "║") << row;
    EXPECT_EQ(session.Text(row, 21, 29), std::string(29, ' ')) << row;
  }
  EXPECT_EQ(session.Text(12, 20, 31), "╚═════════════════════════════╝");
  // The shadow keeps the text under it and shows it light grey on black;
  // next to it the text keeps its yellow on blue.
  for (int row = 6; row <= 13; ++row) {
    EXPECT_EQ(session.Text(row, 51, 2), "##") << row;
    EXPECT_TRUE(ColoursAre(session, row, 51, kLightGrey, kBlack));
    EXPECT_TRUE(ColoursAre(session, row, 52, kLightGrey, kBlack));
    EXPECT_TRUE(ColoursAre(session, row, 53, kYellow, kBlue));
  }
  for (int column = 22; column <= 52; ++column) {
    EXPECT_EQ(session.Text(13, column, 1), "#") << column;
    EXPECT_TRUE(ColoursAre(session, 13, column, kLightGrey, kBlack));
  }
  EXPECT_TRUE(ColoursAre(session, 13, 21, kYellow, kBlue));
  EXPECT_TRUE(ColoursAre(session, 14, 30, kYellow, kBlue));
  session.SendBytes("x");
  const e2e::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.exited) << status.Describe();
  EXPECT_EQ(status.code, 0);
}

// The child side: runs only inside the test above.
TEST(DISABLED_WindowE2eChild, DrawsADoubleLineWindowUntilAKey) {
  if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP();
  // As the program does: the terminal's UTF-8 locale shows code page 437.
  std::setlocale(LC_ALL, "");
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
}

}  // namespace
}  // namespace rorodir
