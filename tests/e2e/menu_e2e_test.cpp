// The first question's menu in the real terminal, as a user meets it.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/run_checks.h"
#include "e2e/screen_checks.h"
#include "support/fake_machine.h"
#include "support/pty_harness.h"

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

// A key's sequence that arrives in two pieces, the second within the Esc
// delay, is that key: not an Esc (which would leave) and typed letters.
TEST(SplitKeySequence, IsOneKeyWithinTheEscDelay) {
  TempFolder start;
  PtyOptions options;
  options.workingDirectory = start.path();
  // A long delay, so that the pause between the pieces is well inside it
  // however busy the machine is.
  options.environment["ESCDELAY"] = "3000";
  PtySession session(options);
  ASSERT_EQ(WaitUntilShown(session, [](ScreenChecks& check) { GameMenu(check, 1); }), "")
      << session.ScreenDump();
  session.SendBytes("\x1b");
  session.Drain(e2e::milliseconds(150));
  session.SendBytes("OB");  // Down in the keypad mode the program sets
  EXPECT_EQ(WaitUntilShown(session, [](ScreenChecks& check) { GameMenu(check, 2); }), "")
      << session.ScreenDump();
  session.SendBytes("\x1b[B");
  EXPECT_EQ(WaitUntilShown(session, [](ScreenChecks& check) { GameMenu(check, 3); }), "")
      << session.ScreenDump();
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

// Home and End as each kind of terminal sends them, under a TERM that may
// say otherwise (tmux sends ESC [ 1 ~ and ESC [ 4 ~ under xterm-256color):
// the bar moves, and only QUIT ends the program.
struct HomeEndCase {
  const char* name;
  const char* term;
  const char* home;
  const char* end;
};

class HomeEndTest : public ::testing::TestWithParam<HomeEndCase> {};

TEST_P(HomeEndTest, MoveTheBarAndNeverEndTheProgram) {
  const HomeEndCase& c = GetParam();
  TempFolder start;
  PtyOptions options;
  options.workingDirectory = start.path();
  options.environment["TERM"] = c.term;
  PtySession session(options);
  // The bar: the one item row of the menu on a blue ground.
  const auto barOn = [&](int barRow) {
    return session.WaitFor([&] {
      if (session.RowText(3).find("GAME") == std::string::npos) return false;
      for (int row = 4; row <= 6; ++row) {
        if ((session.CellAt(row, 8).background == kBlue) != (row == barRow)) return false;
      }
      return true;
    });
  };
  ASSERT_TRUE(barOn(4)) << session.ScreenDump();
  session.SendBytes(c.end);
  ASSERT_TRUE(barOn(6)) << session.ScreenDump();
  session.SendBytes(c.home);
  ASSERT_TRUE(barOn(4)) << session.ScreenDump();
  session.SendBytes(c.end);
  ASSERT_TRUE(barOn(6)) << session.ScreenDump();
  EXPECT_TRUE(session.running());
  EXPECT_EQ(session.bells(), 0);
  session.SendBytes("\r");  // QUIT
  const e2e::ExitStatus status = session.WaitForExit();
  ASSERT_TRUE(status.finished) << session.ScreenDump();
  EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
  EXPECT_EQ(e2e::TermiosDifference(session.termiosBefore(), session.TermiosNow()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, HomeEndTest,
    ::testing::Values(HomeEndCase{"TmuxUnderXterm256color", "xterm-256color", "\x1b[1~", "\x1b[4~"},
                      HomeEndCase{"RxvtUnderXterm256color", "xterm-256color", "\x1b[7~", "\x1b[8~"},
                      HomeEndCase{"XtermNormalMode", "xterm-256color", "\x1b[H", "\x1b[F"},
                      HomeEndCase{"XtermApplicationMode", "xterm-256color", "\x1bOH", "\x1bOF"},
                      HomeEndCase{"TmuxUnderScreen", "screen", "\x1b[1~", "\x1b[4~"},
                      HomeEndCase{"XtermUnderScreen", "screen", "\x1bOH", "\x1bOF"},
                      HomeEndCase{"XtermUnderLinux", "linux", "\x1b[H", "\x1b[F"},
                      HomeEndCase{"RxvtUnderLinux", "linux", "\x1b[7~", "\x1b[8~"},
                      HomeEndCase{"XtermUnderRxvt", "rxvt", "\x1bOH", "\x1bOF"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sequence no key table knows is one unknown key: the menu's tone, the
// type-ahead search ended, nothing else; never an Esc that ends the program.
struct UnknownCase {
  const char* name;
  const char* bytes;
};

class UnknownSequenceTest : public GameMenuTest, public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(UnknownSequenceTest, OnlyBeepsAndEndsTheSearch) {
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  session.SendText("qui");
  ASSERT_EQ(MenuShown(3, "QUI"), "") << session.ScreenDump();
  session.SendBytes(GetParam().bytes);
  ASSERT_TRUE(session.WaitFor([&] { return session.bells() == 1; })) << session.ScreenDump();
  EXPECT_EQ(MenuShown(3), "") << session.ScreenDump();
  session.Drain(e2e::milliseconds(150));  // the tone's two ticks
  EXPECT_TRUE(session.running());
  EXPECT_EQ(session.bells(), 1);
  session.SendKey(VTERM_KEY_ENTER);
  e2e::ExpectNormalEnd(session);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, UnknownSequenceTest,
    ::testing::Values(UnknownCase{"FocusIn", "\x1b[I"}, UnknownCase{"FocusOut", "\x1b[O"},
                      UnknownCase{"NoSuchTildeKey", "\x1b[99~"}, UnknownCase{"CsiU", "\x1b[97;5u"},
                      UnknownCase{"CtrlAltShiftLeft", "\x1b[1;8D"}, UnknownCase{"F11", "\x1b[23~"},
                      UnknownCase{"F12", "\x1b[24~"}, UnknownCase{"ShiftHome", "\x1b[1;2H"},
                      UnknownCase{"ShiftUp", "\x1b[1;2A"}, UnknownCase{"CtrlDelete", "\x1b[3;5~"},
                      UnknownCase{"AltRight", "\x1b[1;3C"}, UnknownCase{"RxvtShiftInsert", "\x1b[2$"},
                      UnknownCase{"RxvtCtrlUp", "\x1bOa"}, UnknownCase{"AltPunctuation", "\x1b."}),
    [](const auto& info) { return std::string(info.param.name); });

// The program never asks for bracketed paste; markers that come anyway
// are dropped and the text between them is typed.
TEST_F(GameMenuTest, BracketedPasteIsTypedText) {
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  session.SendBytes("\x1b[200~qui\x1b[201~");
  ASSERT_EQ(MenuShown(3, "QUI"), "") << session.ScreenDump();
  session.SendKey(VTERM_KEY_ENTER);
  e2e::ExpectNormalEnd(session);
}

// A pasted page of keys that each sound the menu's tone (Tab does), with
// Esc behind it: every key waits and is read, the tone never holds the
// program up, the burst rings once, and the Esc ends the menu at once (the
// program, from the first question). Bounded waits only: how fast is the
// benchmarks' business.
TEST_F(GameMenuTest, AnEscBehindALongPasteEndsTheMenu) {
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  // Held while the paste goes in, so that all of it waits when it reads: a
  // busy machine would otherwise let it read part of it early, a burst of
  // its own.
  session.SendSignal(SIGSTOP);
  session.Drain(e2e::milliseconds(20));
  std::string paste;
  for (int i = 0; i < 3000; ++i) paste += i % 10 == 9 ? 'q' : '\t';
  session.SendBytes(paste + "\x1b");
  session.SendSignal(SIGCONT);
  e2e::ExpectNormalEnd(session, e2e::milliseconds(1000));
  EXPECT_EQ(session.bells(), 1);
}

// Ctrl+Z (or a stop signal from outside) gives the terminal back; when
// the program goes on, the whole page is drawn again and keys act. Here
// nobody could continue a stopped run, so it goes on at once.
TEST_F(GameMenuTest, AfterASuspendThePageComesBackWhole) {
  ASSERT_EQ(MenuShown(1), "") << session.ScreenDump();
  session.SendBytes("\x1a");
  session.SendKey(VTERM_KEY_DOWN);
  ASSERT_EQ(MenuShown(2), "") << session.ScreenDump();
  EXPECT_TRUE(session.altScreenActive());
  EXPECT_EQ(session.altScreenExits(), 1);
  session.SendSignal(SIGTSTP);
  session.SendKey(VTERM_KEY_DOWN);
  ASSERT_EQ(MenuShown(3), "") << session.ScreenDump();
  EXPECT_EQ(session.altScreenExits(), 2);
  session.SendKey(VTERM_KEY_ENTER);
  e2e::ExpectNormalEnd(session);
}

}  // namespace
}  // namespace rorodir
