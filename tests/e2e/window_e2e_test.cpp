// Windows as the real terminal shows them: the box-drawing characters of
// frame styles 1 and 2 and the colour of the attribute shadow.

#include <gtest/gtest.h>

#include <string>

#include "e2e/screen_checks.h"
#include "support/fake_machine.h"
#include "support/pty_harness.h"

namespace rorodir {
namespace {

using e2e::kBlack;
using e2e::kBlue;
using e2e::kLightGrey;
using e2e::kYellow;
using e2e::PtyOptions;
using e2e::PtySession;
using e2e::ScreenChecks;
using e2e::WaitUntilShown;

// The first question of the program: a style 1 window at rows 3-7, columns
// 5-15 with a type 2 shadow of attribute 7.
void GameWindow(ScreenChecks& check) {
  check.Text(3, 5, "┌─ GAME ──┐");
  for (int row = 4; row <= 6; ++row) {
    check.Text(row, 5, "│");
    check.Text(row, 15, "│");
  }
  check.Text(7, 5, "└─────────┘");
  // Columns 16-17 of rows 4-8 and columns 7-16 of row 8.
  for (int row = 4; row <= 8; ++row) check.Colours(row, 16, 17, kLightGrey, kBlack);
  check.Colours(8, 7, 16, kLightGrey, kBlack);
}

TEST(WindowE2e, GameMenuHasSingleLinesAndAGreyShadow) {
  TempFolder start;
  PtyOptions options;
  options.workingDirectory = start.path();
  PtySession session(options);
  EXPECT_EQ(WaitUntilShown(session, GameWindow), "") << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  const e2e::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.exited) << status.Describe();
}

// The program itself only ever opens style 1 windows, so the double-line
// window is drawn by the tests' helper program, in the pseudo-terminal,
// through the real terminal classes.
// The child's window (rows 5-12, columns 20-50, style 2, type 2 shadow of
// attribute 7) over a page of '#' in yellow on blue.
void DoubleWindow(ScreenChecks& check) {
  check.Text(5, 20, "╔══════════ DOUBLE ═══════════╗");
  for (int row = 6; row <= 11; ++row) check.Text(row, 20, "║" + std::string(29, ' ') + "║");
  check.Text(12, 20, "╚═════════════════════════════╝");
  // The shadow keeps the text under it and shows it light grey on black;
  // next to it the text keeps its yellow on blue.
  for (int row = 6; row <= 13; ++row) {
    check.Text(row, 51, "##");
    check.Colours(row, 51, 52, kLightGrey, kBlack);
    check.Colours(row, 53, 53, kYellow, kBlue);
  }
  check.Text(13, 22, std::string(31, '#'));
  check.Colours(13, 22, 52, kLightGrey, kBlack);
  check.Colours(13, 21, 21, kYellow, kBlue);
  check.Colours(14, 30, 30, kYellow, kBlue);
  check.Text(24, 1, std::string(80, '#'));
  check.Colours(24, 1, 80, kYellow, kBlue);
}

TEST(WindowE2e, DoubleLineWindowOverTextWithAttributeShadow) {
  PtyOptions options;
  options.program = RORODIR_TEST_CHILD;
  options.arguments = {"double-window"};
  PtySession session(options);
  EXPECT_EQ(WaitUntilShown(session, DoubleWindow), "") << session.ScreenDump();
  session.SendBytes("x");
  const e2e::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.exited) << status.Describe();
  EXPECT_EQ(status.code, 0);
}

}  // namespace
}  // namespace rorodir
