// The first question's menu in the real terminal, as a user meets it.

#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_harness.h"
#include "e2e/run_checks.h"
#include "e2e/screen_checks.h"
#include "platform/fake_machine.h"

namespace rorodir {
namespace {

using e2e::kBlack;
using e2e::kBlue;
using e2e::kCyan;
using e2e::kLightGrey;
using e2e::kWhite;
using e2e::PtyOptions;
using e2e::PtySession;
using e2e::ScreenChecks;
using e2e::WaitUntilShown;

// The whole GAME menu, rows 3-7 and columns 5-15: frame, title, items, the
// bar on list row `barRow` (1-3) and the search text on the bottom line.
void GameMenu(ScreenChecks& check, int barRow, const std::string& search = "") {
  check.Text(3, 5, "┌─ GAME ──┐");
  check.Text(4, 5, "│ QUAKE   │");
  check.Text(5, 5, "│ QUAKE2  │");
  check.Text(6, 5, "│ QUIT    │");
  std::string bottom = "└" + search;
  for (size_t i = search.size(); i < 9; ++i) bottom += "─";
  check.Text(7, 5, bottom + "┘");
  check.Colours(3, 5, 6, kWhite, kBlack);
  check.Colours(3, 7, 12, kCyan, kBlack);
  check.Colours(3, 13, 15, kWhite, kBlack);
  for (int row = 4; row <= 6; ++row) {
    check.Colours(row, 5, 5, kWhite, kBlack);
    check.Colours(row, 6, 14, kLightGrey, row - 3 == barRow ? kBlue : kBlack);
    check.Colours(row, 15, 15, kWhite, kBlack);
  }
  check.Colours(7, 5, 15, kWhite, kBlack);
}

class GameMenuTest : public ::testing::Test {
 protected:
  GameMenuTest() : session(Options()) {}

  PtyOptions Options() {
    PtyOptions options;
    options.workingDirectory = start.path();
    return options;
  }
  // Waits for the whole menu; "" once it stands as expected.
  std::string MenuShown(int barRow, const std::string& search = "") {
    return WaitUntilShown(session, [&](ScreenChecks& check) { GameMenu(check, barRow, search); });
  }

  TempFolder start;
  PtySession session;
};

TEST_F(GameMenuTest, FramedWithTitleAndBarOnTheFirstItem) {
  EXPECT_EQ(MenuShown(1), "") << session.ScreenDump();
}

TEST_F(GameMenuTest, DownMovesTheBar) {
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  session.SendKey(VTERM_KEY_DOWN);
  EXPECT_EQ(MenuShown(2), "") << session.ScreenDump();
}

TEST_F(GameMenuTest, TypedSearchShowsOnTheBottomFrameLine) {
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  session.SendText("qu");
  EXPECT_EQ(MenuShown(1, "QU"), "") << session.ScreenDump();
}

TEST_F(GameMenuTest, QuitEndsWithStatusZeroAndTheTerminalRestored) {
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  session.SendKey(VTERM_KEY_DOWN);
  session.SendKey(VTERM_KEY_DOWN);
  ASSERT_EQ(MenuShown(3), "") << session.ScreenDump();
  session.SendKey(VTERM_KEY_ENTER);
  e2e::ExpectNormalEnd(session);
}

TEST_F(GameMenuTest, EscEndsLikeQuit) {
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  const e2e::ExitStatus status = session.WaitForExit();
  ASSERT_TRUE(status.finished) << session.ScreenDump();
  EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
  EXPECT_FALSE(session.altScreenActive());
}

// tmux sends Home and End as ESC [ 1 ~ and ESC [ 4 ~ while TERM (here
// xterm-256color) says otherwise.
TEST_F(GameMenuTest, TmuxHomeAndEndUnderAnotherTerm) {
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  session.SendBytes("\x1b[4~");
  ASSERT_EQ(MenuShown(3), "") << session.ScreenDump();
  session.SendBytes("\x1b[1~");
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  session.SendBytes("\x1b[4~\r");  // QUIT
  e2e::ExpectNormalEnd(session);
}

// A sequence no key table knows is one unknown key: the menu's tone, the
// type-ahead search ended, nothing else; never an Esc that ends the program.
class UnknownSequenceTest : public GameMenuTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnknownSequenceTest, OnlyBeepsAndEndsTheSearch) {
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  session.SendText("qui");
  ASSERT_EQ(MenuShown(3, "QUI"), "") << session.ScreenDump();
  session.SendBytes(GetParam());
  ASSERT_TRUE(session.WaitFor([&] { return session.bells() == 1; })) << session.ScreenDump();
  EXPECT_EQ(MenuShown(3), "") << session.ScreenDump();
  session.Drain(e2e::milliseconds(150));  // the tone's two ticks
  EXPECT_TRUE(session.running());
  EXPECT_EQ(session.bells(), 1);
  session.SendKey(VTERM_KEY_ENTER);
  e2e::ExpectNormalEnd(session);
}

INSTANTIATE_TEST_SUITE_P(Sequences, UnknownSequenceTest,
                         ::testing::Values("\x1b[I", "\x1b[99~", "\x1b[97;5u", "\x1b[1;8D", "\x1b[23~",
                                           "\x1b[24~", "\x1b[1;2H"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The program never asks for bracketed paste; markers that come anyway
// are dropped and the text between them is typed.
TEST_F(GameMenuTest, BracketedPasteIsTypedText) {
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  session.SendBytes("\x1b[200~qui\x1b[201~");
  ASSERT_EQ(MenuShown(3, "QUI"), "") << session.ScreenDump();
  session.SendKey(VTERM_KEY_ENTER);
  e2e::ExpectNormalEnd(session);
}

// A pasted page of keys that each sound the menu's tone (Tab does) must
// not keep the program busy: 15 keys wait, the rest are dropped with one
// more tone, and the menu answers again within a couple of seconds.
TEST_F(GameMenuTest, ALongPasteIsCutToTheKeyBuffer) {
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  session.SendBytes(std::string(3000, '\t'));
  ASSERT_TRUE(session.WaitFor([&] { return session.bells() >= 16; })) << session.bells();
  session.Drain(e2e::milliseconds(300));
  EXPECT_EQ(session.bells(), 16);
  session.SendBytes("\x1b[4~\r");  // QUIT
  e2e::ExpectNormalEnd(session);
}

}  // namespace
}  // namespace rorodir
