// The first question's menu in the real terminal, as a user meets it.

#include <gtest/gtest.h>

#include "e2e/pty_harness.h"
#include "platform/fake_machine.h"

namespace rorodir {
namespace {

using e2e::Cell;
using e2e::PtyOptions;
using e2e::PtySession;

// ANSI colour numbers as the terminal shows them.
constexpr int kBlack = 0;
constexpr int kBlue = 4;
constexpr int kCyan = 6;
constexpr int kLightGrey = 7;

class GameMenuTest : public ::testing::Test {
 protected:
  GameMenuTest() : session(Options()) {}

  PtyOptions Options() {
    PtyOptions options;
    options.workingDirectory = start.path();
    return options;
  }
  bool MenuShown() {
    // The frame's last cell is drawn last.
    return session.WaitForText(3, 7, " GAME ") && session.WaitForText(6, 7, "QUIT") &&
           session.WaitForText(7, 15, "┘");
  }
  // The interior of the row a highlight bar would cover.
  bool Highlighted(int row) {
    for (int column = 6; column <= 14; ++column) {
      const Cell cell = session.CellAt(row, column);
      if (cell.foreground != kLightGrey || cell.background != kBlue) return false;
    }
    return true;
  }

  TempFolder start;
  PtySession session;
};

TEST_F(GameMenuTest, FramedWithTitleAndBarOnTheFirstItem) {
  ASSERT_TRUE(MenuShown()) << session.ScreenDump();
  EXPECT_EQ(session.Text(3, 5, 11), "┌─ GAME ──┐");
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(session.Text(row, 5, 1), "│") << row;
    EXPECT_EQ(session.Text(row, 15, 1), "│") << row;
  }
  EXPECT_EQ(session.Text(7, 5, 11), "└─────────┘");
  EXPECT_EQ(session.Text(4, 6, 9), " QUAKE   ");
  EXPECT_EQ(session.Text(5, 6, 9), " QUAKE2  ");
  EXPECT_EQ(session.Text(6, 6, 9), " QUIT    ");
  for (int column = 7; column <= 12; ++column) {
    EXPECT_EQ(session.CellAt(3, column).foreground, kCyan) << column;
    EXPECT_EQ(session.CellAt(3, column).background, kBlack) << column;
  }
  EXPECT_TRUE(Highlighted(4)) << session.ScreenDump();
  EXPECT_FALSE(Highlighted(5));
  EXPECT_EQ(session.CellAt(5, 7).foreground, kLightGrey);
  EXPECT_EQ(session.CellAt(5, 7).background, kBlack);
}

TEST_F(GameMenuTest, DownMovesTheBar) {
  ASSERT_TRUE(MenuShown()) << session.ScreenDump();
  session.SendKey(VTERM_KEY_DOWN);
  EXPECT_TRUE(session.WaitFor([&] { return Highlighted(5) && !Highlighted(4); }))
      << session.ScreenDump();
}

TEST_F(GameMenuTest, TypedSearchShowsOnTheBottomFrameLine) {
  ASSERT_TRUE(MenuShown()) << session.ScreenDump();
  session.SendText("qu");
  EXPECT_TRUE(session.WaitForText(7, 6, "QU")) << session.ScreenDump();
  EXPECT_TRUE(Highlighted(4));
}

TEST_F(GameMenuTest, QuitEndsWithStatusZeroAndTheTerminalRestored) {
  ASSERT_TRUE(MenuShown()) << session.ScreenDump();
  session.SendKey(VTERM_KEY_DOWN);
  session.SendKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(session.WaitFor([&] { return Highlighted(6); })) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ENTER);
  const e2e::ExitStatus status = session.WaitForExit();
  ASSERT_TRUE(status.finished) << session.ScreenDump();
  EXPECT_TRUE(status.exited) << status.Describe();
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(session.altScreenEntered());
  EXPECT_FALSE(session.altScreenActive());
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(e2e::TermiosDifference(session.termiosBefore(), session.TermiosNow()), "");
}

TEST_F(GameMenuTest, EscEndsLikeQuit) {
  ASSERT_TRUE(MenuShown()) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  const e2e::ExitStatus status = session.WaitForExit();
  ASSERT_TRUE(status.finished) << session.ScreenDump();
  EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
  EXPECT_FALSE(session.altScreenActive());
}

}  // namespace
}  // namespace rorodir
