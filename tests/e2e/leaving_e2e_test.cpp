// Terminals that give the shell back the very screen the program drew on:
// entries without an alternate screen, and GNU screen, which ignores it
// unless told otherwise. Whatever way the run ends, the shell's prompt must
// land on an empty row below the page, never inside it. And screen outside
// a UTF-8 locale shows line drawing as letters: the page uses plain ones.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "e2e/page_lines.h"
#include "support/process_run.h"
#include "support/pty_harness.h"
#include "e2e/run_checks.h"
#include "support/fake_machine.h"

namespace rorodir::e2e {
namespace {

constexpr const char* kNoAlternateEntry = "rorodir-noalt";
constexpr const char* kScreenSession = "4242.pts-7.testhost";

// A terminfo folder of the test's own holding xterm-256color without
// smcup and rmcup, so that no test depends on the entries the machine has.
std::string MakeTerminfoWithoutAlternateScreen(const TempFolder& folder) {
  const std::string source = folder.WriteFile(
      "noalt.src", std::string(kNoAlternateEntry) +
                       "|xterm-256color without an alternate screen,\n\tsmcup@, rmcup@, use=xterm-256color,\n");
  const std::string database = folder.MakeFolder("terminfo");
  ProcessOptions tic;
  tic.argv = {"/usr/bin/tic", "-x", "-o", database, source};
  const ProcessResult r = RunProcess(tic);
  EXPECT_TRUE(r.finished && r.exited && r.code == 0) << r.Describe();
  EXPECT_TRUE(std::filesystem::exists(database + "/r/" + kNoAlternateEntry)) << r.Describe();
  return database;
}

enum class Way { kEsc, kQuit, kCtrlC, kSigterm, kSighup };

struct LeaveCase {
  const char* name;
  const char* term;  // kNoAlternateEntry: the test's own entry
  bool underScreen;  // STY set, the emulator ignoring the alternate screen
  int rows;
  Way way;
};

void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }

class LeavingWithoutAnAlternateScreen : public ::testing::TestWithParam<LeaveCase> {
 protected:
  TempFolder start;
  TempFolder terminfo;
};

TEST_P(LeavingWithoutAnAlternateScreen, PutsTheCursorOnAnEmptyRowBelowThePage) {
  const LeaveCase& c = GetParam();
  PtyOptions options = ProgramOptions(start.path());
  options.rows = c.rows;
  options.environment["TERM"] = c.term;
  if (std::string(c.term) == kNoAlternateEntry)
    options.environment["TERMINFO"] = MakeTerminfoWithoutAlternateScreen(terminfo);
  if (c.underScreen) {
    options.environment["STY"] = kScreenSession;
    options.ignoreAlternateScreen = true;
  }
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForText(1, 21, kTitleLine)) << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine)) << pty.ScreenDump();
  switch (c.way) {
    case Way::kEsc:
      pty.SendKey(VTERM_KEY_ESCAPE);
      break;
    case Way::kQuit:  // the last entry of the first menu
      pty.SendKey(VTERM_KEY_DOWN);
      pty.SendKey(VTERM_KEY_DOWN);
      pty.SendKey(VTERM_KEY_ENTER);
      break;
    case Way::kCtrlC:
      pty.SendBytes("\x03");
      break;
    case Way::kSigterm:
      pty.SendSignal(SIGTERM);
      break;
    case Way::kSighup:
      pty.SendSignal(SIGHUP);
      break;
  }
  const ExitStatus status = pty.WaitForExit();
  ASSERT_TRUE(status.finished) << pty.ScreenDump();
  if (c.way == Way::kEsc || c.way == Way::kQuit) {
    EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
  } else {
    EXPECT_FALSE(status.exited) << status.Describe();
  }
  EXPECT_FALSE(pty.altScreenActive());
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
  const PtySession::Position cursor = pty.Cursor();
  EXPECT_EQ(cursor.column, 1) << pty.ScreenDump();
  // The page stays as drawn; the prompt's row and all below it are empty.
  EXPECT_EQ(cursor.row, c.rows) << pty.ScreenDump();
  for (int row = cursor.row; row <= c.rows; ++row)
    EXPECT_EQ(pty.RowText(row), std::string(80, ' ')) << "row " << row << "\n" << pty.ScreenDump();
  EXPECT_TRUE(pty.ScreenContains(kTitleLine)) << pty.ScreenDump();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingWithoutAnAlternateScreen,
    ::testing::Values(LeaveCase{"OwnEntryEsc", kNoAlternateEntry, false, 25, Way::kEsc},
                      LeaveCase{"OwnEntryQuit", kNoAlternateEntry, false, 25, Way::kQuit},
                      LeaveCase{"OwnEntryCtrlC", kNoAlternateEntry, false, 25, Way::kCtrlC},
                      LeaveCase{"OwnEntrySigterm", kNoAlternateEntry, false, 25, Way::kSigterm},
                      LeaveCase{"OwnEntryTallerTerminalQuit", kNoAlternateEntry, false, 30, Way::kQuit},
                      LeaveCase{"OwnEntryTallerTerminalSighup", kNoAlternateEntry, false, 30, Way::kSighup},
                      LeaveCase{"Vt100Quit", "vt100", false, 25, Way::kQuit},
                      LeaveCase{"Vt100CtrlC", "vt100", false, 25, Way::kCtrlC},
                      LeaveCase{"ScreenEsc", "screen", true, 25, Way::kEsc},
                      LeaveCase{"ScreenCtrlC", "screen", true, 25, Way::kCtrlC},
                      LeaveCase{"ScreenSigterm", "screen", true, 25, Way::kSigterm}),
    [](const auto& info) { return std::string(info.param.name); });

// GNU screen in a locale that is not UTF-8 passes the line-drawing set on as
// letters: frames, arrows and marks come as plain characters, and the set is
// never selected. Elsewhere the same locale keeps the terminal's line drawing.
struct LineDrawingCase {
  const char* name;
  const char* sty;  // "" unset
  bool lineDrawing;
};

void PrintTo(const LineDrawingCase& c, std::ostream* out) { *out << c.name; }

class LineDrawingOutsideUtf8 : public ::testing::TestWithParam<LineDrawingCase> {};

TEST_P(LineDrawingOutsideUtf8, IsUsedOnlyWhereItShowsAsLines) {
  const LineDrawingCase& c = GetParam();
  TempFolder start;
  PtyOptions options = ProgramOptions(start.path());
  options.environment["TERM"] = "screen";
  options.environment["LANG"] = "C";
  options.environment["LC_ALL"] = "C";
  if (*c.sty) options.environment["STY"] = c.sty;
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForText(1, 21, kTitleLine)) << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine)) << pty.ScreenDump();
  int lines = 0, others = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const char32_t ch = pty.CellAt(row, column).character;
      if (ch >= 0x20 && ch < 0x7F) continue;
      if ((ch >= 0x2500 && ch <= 0x259F) || ch == 0x25C6 || ch == 0xB7) ++lines;
      else ++others;
    }
  }
  EXPECT_EQ(others, 0) << pty.ScreenDump();
  // Shift Out (screen's smacs) selects the line-drawing set.
  const bool selected = pty.BytesSince(0).find('\x0e') != std::string::npos;
  EXPECT_EQ(selected, c.lineDrawing);
  if (c.lineDrawing) {
    EXPECT_GT(lines, 0) << pty.ScreenDump();
  } else {
    EXPECT_EQ(lines, 0) << pty.ScreenDump();
    // The menu's frame in plain characters.
    EXPECT_TRUE(pty.ScreenContains("+-")) << pty.ScreenDump();
  }
  pty.SendKey(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(pty.WaitForExit().exited);
}

INSTANTIATE_TEST_SUITE_P(Sessions, LineDrawingOutsideUtf8,
                         ::testing::Values(LineDrawingCase{"UnderGnuScreen", kScreenSession, false},
                                           LineDrawingCase{"ScreenTermElsewhere", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir::e2e
