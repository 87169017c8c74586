#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/page_lines.h"
#include "e2e/run_checks.h"
#include "support/case_name.h"
#include "support/fake_machine.h"
#include "support/pty_harness.h"

namespace rorodir::e2e {
namespace {

bool PageShown(PtySession& pty) { return pty.WaitForText(1, 21, kTitleLine); }

// The full-screen state is undone: the alternate screen was used and left,
// and the terminal's modes are what they were before the run.
void ExpectTerminalRestored(const PtySession& pty) {
  EXPECT_TRUE(pty.altScreenEntered());
  EXPECT_FALSE(pty.altScreenActive());
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
  ExpectKeypadModesOff(pty);
}

TEST(Terminal, QuitLeavesTheTerminalAsItWas) {
  PtySession pty;
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  // QUIT is the last entry of the first menu.
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine));
  pty.SendKey(VTERM_KEY_END);
  pty.SendKey(VTERM_KEY_ENTER);
  ExitStatus status = pty.WaitForExit();
  ASSERT_TRUE(status.exited) << status.Describe();
  EXPECT_EQ(status.code, 0);
  ExpectTerminalRestored(pty);
  EXPECT_TRUE(pty.CursorVisible());
}

TEST(Terminal, CtrlCEndsBySigIntAndTheTerminalRestored) {
  PtySession pty;
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  pty.SendBytes("\x03");
  ExitStatus status = pty.WaitForExit();
  ASSERT_TRUE(status.finished) << status.Describe();
  EXPECT_EQ(status.signal, SIGINT) << status.Describe();
  ExpectTerminalRestored(pty);
  EXPECT_TRUE(pty.CursorVisible());
}

// The terminal's cursor is hidden while the program draws (menus, the
// progress display, the viewer) and shown only where a line is typed: the
// directory after OTHER and the viewer's line number.
TEST(Terminal, TheCursorShowsOnlyWhereALineIsTyped) {
  TempFolder driveC, start;
  WriteQuake2Maps(driveC.path(), 3);
  PtySession pty(ProgramOptions(start.path(), driveC.path()));
  ChooseItem(pty, "GAME", 1);
  ASSERT_TRUE(pty.WaitFor([&] { return pty.RowText(3).find("PRINT") != std::string::npos; }));
  EXPECT_FALSE(pty.CursorVisible());
  ChooseItem(pty, "PRINT", 1);
  ChooseItem(pty, "CUSTOMIZE QUAKE2 MAPS.LST", 1);
  ChooseItem(pty, "VIEW MAPS ON SCREEN", 0);
  ChooseItem(pty, "SELECT QUAKE or QUAKE2 DIRECTORY", 4);  // OTHER
  ASSERT_TRUE(pty.WaitForText(3, 2, "WHERE IS QUAKE or QUAKE2 DIRECTORY? ")) << pty.ScreenDump();
  EXPECT_TRUE(pty.WaitFor([&] { return pty.CursorVisible(); })) << "no cursor at the typed line";
  pty.TypeText("C:\\QUAKE2");
  EXPECT_TRUE(pty.CursorVisible());
  EXPECT_EQ(pty.Cursor(), (PtySession::Position{3, 47}));
  pty.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(pty.WaitForText(24, 31, "PRESS ESC TO EXIT", milliseconds(10000))) << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitFor([&] { return pty.RowText(3).find(" RORODIR.TXT ") != std::string::npos; }))
      << pty.ScreenDump();
  EXPECT_FALSE(pty.CursorVisible());
  pty.SendText("l", VTERM_MOD_ALT);
  ASSERT_TRUE(pty.WaitForScreenText("Line number? ")) << pty.ScreenDump();
  EXPECT_TRUE(pty.WaitFor([&] { return pty.CursorVisible(); })) << "no cursor at the line number";
  pty.SendKey(VTERM_KEY_ENTER);
  EXPECT_TRUE(pty.WaitFor([&] { return !pty.CursorVisible(); })) << "the cursor stayed after the line";
  pty.SendKey(VTERM_KEY_ESCAPE);
  const ExitStatus status = pty.WaitForExit(milliseconds(10000));
  EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
  EXPECT_TRUE(pty.CursorVisible());
}

// However the run is ended, where the cursor was hidden and where it was
// shown, it is visible again afterwards.
struct CursorEndCase {
  const char* name;
  bool atTheTypedLine;
  const char* bytes;  // typed, or
  int signal;         // sent
};

void PrintTo(const CursorEndCase& c, std::ostream* out) { *out << c.name; }

class CursorAtTheEnd : public ::testing::TestWithParam<CursorEndCase> {};

TEST_P(CursorAtTheEnd, IsVisibleAgain) {
  const CursorEndCase& c = GetParam();
  TempFolder start;
  PtySession pty(ProgramOptions(start.path()));
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  if (c.atTheTypedLine) {
    ChooseItem(pty, "GAME", 1);
    ChooseItem(pty, "PRINT", 1);
    ChooseItem(pty, "CUSTOMIZE QUAKE2 MAPS.LST", 1);
    ChooseItem(pty, "VIEW MAPS ON SCREEN", 1);
    ChooseItem(pty, "SELECT QUAKE or QUAKE2 DIRECTORY", 4);  // OTHER
    ASSERT_TRUE(pty.WaitFor([&] { return pty.CursorVisible(); })) << pty.ScreenDump();
  } else {
    ASSERT_TRUE(pty.WaitFor([&] { return !pty.CursorVisible(); })) << pty.ScreenDump();
  }
  if (*c.bytes) pty.SendBytes(c.bytes);
  if (c.signal) pty.SendSignal(c.signal);
  const ExitStatus status = pty.WaitForExit();
  ASSERT_TRUE(status.finished) << status.Describe();
  EXPECT_TRUE(pty.CursorVisible());
  ExpectTerminalRestored(pty);
}

INSTANTIATE_TEST_SUITE_P(Ways, CursorAtTheEnd,
                         ::testing::Values(CursorEndCase{"CtrlCAtAMenu", false, "\x03", 0},
                                           CursorEndCase{"CtrlCAtTheTypedLine", true, "\x03", 0},
                                           CursorEndCase{"SigtermAtAMenu", false, "", SIGTERM},
                                           CursorEndCase{"SigtermAtTheTypedLine", true, "", SIGTERM},
                                           CursorEndCase{"SighupAtAMenu", false, "", SIGHUP},
                                           CursorEndCase{"EscAtAMenu", false, "\x1b", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop shows the cursor to the shell; going on, it is hidden again, and
// shown again at the typed line.
TEST(Terminal, AfterAStopTheCursorIsHiddenAgain) {
  for (const bool atTheTypedLine : {false, true}) {
    TempFolder start;
    PtySession pty(ProgramOptions(start.path()));
    ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
    if (atTheTypedLine) {
      ChooseItem(pty, "GAME", 1);
      ChooseItem(pty, "PRINT", 1);
      ChooseItem(pty, "CUSTOMIZE QUAKE2 MAPS.LST", 1);
      ChooseItem(pty, "VIEW MAPS ON SCREEN", 1);
      ChooseItem(pty, "SELECT QUAKE or QUAKE2 DIRECTORY", 4);  // OTHER
      ASSERT_TRUE(pty.WaitForText(3, 2, "WHERE IS QUAKE or QUAKE2 DIRECTORY? ")) << pty.ScreenDump();
    }
    ASSERT_TRUE(pty.WaitFor([&] { return pty.CursorVisible() == atTheTypedLine; })) << atTheTypedLine;
    // Outside a job-control shell the stop itself is dropped: the terminal
    // is given back and taken again at once.
    pty.SendSignal(SIGTSTP);
    ASSERT_TRUE(pty.WaitFor([&] { return pty.altScreenExits() == 1 && pty.altScreenActive(); }))
        << pty.altScreenExits();
    pty.SendKey(VTERM_KEY_DOWN);  // a key: the next frame comes
    EXPECT_TRUE(pty.WaitFor([&] { return pty.CursorVisible() == atTheTypedLine; })) << atTheTypedLine;
    pty.SendBytes("\x03");
    EXPECT_EQ(pty.WaitForExit().signal, SIGINT);
    EXPECT_TRUE(pty.CursorVisible());
  }
}

// Every signal whose default action ends the process, crash signals and
// PIPE and XFSZ sent from outside included: the terminal comes back and
// the exit status still names the signal.
class SignalEnd : public ::testing::TestWithParam<int> {};

TEST_P(SignalEnd, RestoresTheTerminalAndReportsTheSignal) {
  PtySession pty;
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  pty.SendSignal(GetParam());
  ExitStatus status = pty.WaitForExit();
  ASSERT_TRUE(status.finished);
  EXPECT_FALSE(status.exited) << status.Describe();
  EXPECT_EQ(status.signal, GetParam()) << status.Describe();
  ExpectTerminalRestored(pty);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalEnd,
    ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGALRM, SIGUSR1, SIGUSR2,
                      SIGXCPU, SIGXFSZ, SIGPIPE, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSTKFLT,
                      SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGRTMIN, SIGRTMAX),
    [](const auto& info) {
      if (info.param >= SIGRTMIN) return std::string(info.param == SIGRTMIN ? "RTMIN" : "RTMAX");
      return std::string(sigabbrev_np(info.param));
    });

// The terminal goes away under the program (its window closed, the ssh
// link gone): the program ends as on SIGHUP, even when SIGHUP was ignored
// by whoever started it (nohup), instead of spinning on a dead terminal.
class VanishedTerminal : public ::testing::TestWithParam<bool> {};

TEST_P(VanishedTerminal, EndsAsOnHangUp) {
  PtyOptions options;
  options.ignoreHangUp = GetParam();
  PtySession pty(options);
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine));
  pty.HangUp();
  ExitStatus status = pty.WaitForExit();
  ASSERT_TRUE(status.finished) << status.Describe();
  EXPECT_FALSE(status.exited) << status.Describe();
  EXPECT_EQ(status.signal, SIGHUP) << status.Describe();
}

// Also while the page waits for a larger terminal.
TEST_P(VanishedTerminal, EndsAsOnHangUpAtTheSizeNotice) {
  PtyOptions options;
  options.rows = 24;
  options.ignoreHangUp = GetParam();
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForScreenText("at least 80 x 25")) << pty.ScreenDump();
  pty.HangUp();
  ExitStatus status = pty.WaitForExit();
  ASSERT_TRUE(status.finished) << status.Describe();
  EXPECT_EQ(status.signal, SIGHUP) << status.Describe();
}

INSTANTIATE_TEST_SUITE_P(HangUp, VanishedTerminal, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ignored" : "Default"; });

// Started from a shell that ignores SIGHUP, as `trap '' HUP` sets it up.
TEST(Terminal, GoneUnderAShellIgnoringHangUpEndsAsOnHangUp) {
  PtyOptions options;
  const char* binary = ::getenv("RORODIR_BINARY");
  options.program = "/bin/sh";
  options.arguments = {"-c", "trap '' HUP; exec \"$0\"", binary ? binary : ""};
  PtySession pty(options);
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine));
  pty.HangUp();
  const ExitStatus status = pty.WaitForExit();
  ASSERT_TRUE(status.finished) << status.Describe();
  EXPECT_EQ(status.signal, SIGHUP) << status.Describe();
}

TEST(Terminal, SmallTerminalShowsTheNoticeUntilResized) {
  PtyOptions options;
  options.rows = 24;
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitFor([&] { return pty.ScreenContains("at least 80 x 25"); })) << pty.ScreenDump();
  EXPECT_NE(pty.BytesSince(0).find("\033[8;25;80t"), std::string::npos);  // asked to grow
  EXPECT_FALSE(pty.ScreenContains(kTitleLine));  // never a clipped page
  pty.Resize(25, 80);
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  EXPECT_TRUE(pty.WaitForText(25, 65, kAuthorLine)) << pty.ScreenDump();
  EXPECT_FALSE(pty.ScreenContains("at least 80 x 25"));
}

struct SmallCase {
  int rows;
  int columns;
  std::vector<std::string> lines;  // the notice, top to bottom, centred
};

class SmallTerminal : public ::testing::TestWithParam<SmallCase> {};

// The whole notice, each line whole and centred, however small the
// terminal (down to 20 x 5).
TEST_P(SmallTerminal, ShowsTheWholeNoticeCentred) {
  const SmallCase& c = GetParam();
  PtyOptions options;
  options.rows = c.rows;
  options.columns = c.columns;
  PtySession pty(options);
  const int top = (c.rows - static_cast<int>(c.lines.size())) / 2 + 1;
  const auto shown = [&] {
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const std::string& line = c.lines[i];
      const int left = (c.columns - static_cast<int>(line.size())) / 2 + 1;
      const std::string row = pty.RowText(top + static_cast<int>(i));
      const std::string blanks(static_cast<size_t>(left - 1), ' ');
      if (row != blanks + line + std::string(c.columns - left + 1 - line.size(), ' ')) return false;
    }
    // Nothing else: no piece of the page around the notice.
    for (int row = 1; row <= c.rows; ++row) {
      if (row >= top && row < top + static_cast<int>(c.lines.size())) continue;
      if (pty.RowText(row).find_first_not_of(' ') != std::string::npos) return false;
    }
    return true;
  };
  ASSERT_TRUE(pty.WaitFor(shown)) << pty.ScreenDump();
  pty.SendBytes("\x03");
  EXPECT_EQ(pty.WaitForExit().signal, SIGINT);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SmallTerminal,
    ::testing::Values(SmallCase{5, 20,
                                {"Please make this", "terminal at least", "80 x 25.",
                                 "It is 20 x 5 now.", "Ctrl+C leaves."}},
                      SmallCase{8, 24,
                                {"Please make this", "terminal at least", "80 x 25.",
                                 "It is 24 x 8 now.", "Ctrl+C leaves."}},
                      SmallCase{24, 80,
                                {"Please make this terminal at least 80 x 25.",
                                 "It is 80 x 24 now.", "Ctrl+C leaves."}}),
    [](const auto& info) {
      return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
    });

TEST(Terminal, CtrlCLeavesTheSizeNotice) {
  PtyOptions options;
  options.rows = 24;
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForScreenText("at least 80 x 25")) << pty.ScreenDump();
  pty.SendBytes("\x03");
  ExitStatus status = pty.WaitForExit();
  ASSERT_TRUE(status.finished) << status.Describe();
  EXPECT_EQ(status.signal, SIGINT) << status.Describe();
  ExpectTerminalRestored(pty);
}

// A stop at the notice gives the shell's screen back; going on, the notice
// is drawn in full-screen mode again, never over the shell's screen.
TEST(Terminal, AStopAtTheNoticeComesBackInFullScreen) {
  PtyOptions options;
  options.rows = 24;
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForScreenText("at least 80 x 25")) << pty.ScreenDump();
  ASSERT_TRUE(pty.altScreenActive());
  pty.SendSignal(SIGTSTP);
  ASSERT_TRUE(pty.WaitFor([&] { return pty.altScreenExits() == 1 && pty.altScreenActive(); }))
      << pty.altScreenExits();
  EXPECT_TRUE(pty.WaitForScreenText("at least 80 x 25")) << pty.ScreenDump();
  pty.SendBytes("\x03");
  EXPECT_EQ(pty.WaitForExit().signal, SIGINT);
  ExpectTerminalRestored(pty);
}

// Under a shell with job control, Ctrl+Z really stops the run: meanwhile
// the terminal is the shell's again, in its normal modes with echo, on the
// shell's own screen; fg brings the page back whole and keys act.
TEST(Terminal, DuringAStopUnderAJobControlShellTheTerminalIsNormal) {
  PtyOptions options;
  options.program = "/bin/sh";  // dash: job control, no line editor of its own
  options.arguments = {"-i"};
  options.environment["PS1"] = "$ ";
  options.environment["ENV"] = "";
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForScreenText("$ ")) << pty.ScreenDump();
  pty.SendBytes(std::string("'") + RORODIR_TEST_BINARY + "'\r");
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  pty.SendBytes("\x1a");
  ASSERT_TRUE(pty.WaitFor([&] { return !pty.altScreenActive() && pty.ScreenContains("Stopped"); }))
      << pty.ScreenDump();
  pty.Drain(e2e::milliseconds(100));
  const termios stopped = pty.TermiosNow();
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), stopped), "");
  EXPECT_TRUE(stopped.c_lflag & ECHO);
  EXPECT_TRUE(stopped.c_lflag & ICANON);
  EXPECT_TRUE(stopped.c_lflag & ISIG);
  EXPECT_TRUE(pty.CursorVisible());
  ExpectKeypadModesOff(pty);
  // What is typed now is echoed by the terminal itself.
  pty.SendBytes("echo typed-while-stopped\r");
  EXPECT_TRUE(pty.WaitForScreenText("echo typed-while-stopped")) << pty.ScreenDump();
  pty.SendBytes("fg\r");
  ASSERT_TRUE(pty.WaitFor([&] { return pty.altScreenActive(); })) << pty.ScreenDump();
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  EXPECT_TRUE(pty.WaitFor([&] { return !pty.CursorVisible(); })) << "the cursor shows on the page after fg";
  pty.SendBytes("\x1b");  // Esc: QUIT
  ASSERT_TRUE(pty.WaitFor([&] { return !pty.altScreenActive(); })) << pty.ScreenDump();
  // The shell's prompt once the program has ended and handed the terminal
  // back (what is typed before that may still be the program's).
  ASSERT_TRUE(pty.WaitFor([&] {
    const auto cursor = pty.Cursor();
    return cursor.column == 3 && pty.Text(cursor.row, 1, 2) == "$ " && cursor.row > 5;
  })) << pty.ScreenDump();
  pty.SendBytes("exit $?\r");
  const ExitStatus status = pty.WaitForExit();
  EXPECT_TRUE(status.exited) << status.Describe();
  EXPECT_EQ(status.code, 0) << pty.ScreenDump();
}

TEST(Terminal, ShrinkingShowsTheNoticeAndGrowingBringsThePageBack) {
  PtySession pty;
  ASSERT_TRUE(PageShown(pty));
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine));
  pty.Resize(20, 70);
  ASSERT_TRUE(pty.WaitFor([&] {
    return pty.ScreenContains("at least 80 x 25") && pty.ScreenContains("It is 70 x 20 now.");
  })) << pty.ScreenDump();
  EXPECT_FALSE(pty.ScreenContains(kTitleLine));
  pty.Resize(25, 80);
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  EXPECT_TRUE(pty.WaitForText(25, 65, kAuthorLine)) << pty.ScreenDump();
}

TEST(Terminal, LargerTerminalShowsThePageTopLeftAndNothingElse) {
  PtyOptions options;
  options.rows = 30;
  options.columns = 100;
  PtySession pty(options);
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine)) << pty.ScreenDump();
  for (int row = 1; row <= 30; ++row) EXPECT_EQ(pty.Text(row, 81, 20), std::string(20, ' ')) << row;
  for (int row = 26; row <= 30; ++row) EXPECT_EQ(pty.RowText(row), std::string(100, ' ')) << row;
}

TEST(Terminal, ACharacterOutsideTheCodePageRingsOneBell) {
  PtySession pty;
  ASSERT_TRUE(PageShown(pty));
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine));
  pty.SendText("\u20ac");  // the euro sign: not in code page 437
  EXPECT_TRUE(pty.WaitFor([&] { return pty.bells() > 0; }));
  pty.Drain(milliseconds(100));
  EXPECT_EQ(pty.bells(), 1);
}

// Without colours the page looks as on the monochrome adapter: the title
// (blue on black) is underlined.
TEST(Terminal, MonochromeTerminalShowsAttributesWithoutColours) {
  PtyOptions options;
  options.environment["TERM"] = "vt100";
  PtySession pty(options);
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  Cell cell = pty.CellAt(1, 21);
  EXPECT_TRUE(cell.underline);
  EXPECT_EQ(cell.foreground, Cell::kDefaultColour);
  EXPECT_EQ(cell.background, Cell::kDefaultColour);
  pty.SendSignal(SIGTERM);
  EXPECT_EQ(pty.WaitForExit().signal, SIGTERM);
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
}

TEST(Terminal, EightColourTerminalKeepsTheTitleBlueOnBlack) {
  PtyOptions options;
  options.environment["TERM"] = "xterm";
  PtySession pty(options);
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  EXPECT_EQ(pty.CellAt(1, 21).foreground, 4);
  EXPECT_EQ(pty.CellAt(1, 21).background, 0);
}

// A locale that is not UTF-8: line drawing through the terminal's own set
// (which the emulator shows as box characters) or ASCII, never raw bytes.
TEST(Terminal, NonUtf8LocaleShowsNoGarbage) {
  PtyOptions options;
  options.environment["LANG"] = "C";
  options.environment["LC_ALL"] = "C";
  PtySession pty(options);
  ASSERT_TRUE(PageShown(pty)) << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      char32_t ch = pty.CellAt(row, column).character;
      bool ascii = ch >= 0x20 && ch < 0x7F;
      bool lineDrawing = (ch >= 0x2500 && ch <= 0x259F) || ch == 0x25C6 || ch == 0xB7;
      EXPECT_TRUE(ascii || lineDrawing) << row << "," << column << ": U+" << std::hex << uint32_t(ch);
    }
  }
}

struct Refusal {
  const char* name;
  PtyOptions options;
  const char* message;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class NoUsableTerminal : public ::testing::TestWithParam<Refusal> {};

TEST_P(NoUsableTerminal, ExitsWithStatus2AndSaysWhy) {
  PtySession pty(GetParam().options);
  ExitStatus status = pty.WaitForExit();
  ASSERT_TRUE(status.exited) << status.Describe();
  EXPECT_EQ(status.code, 2);
  EXPECT_TRUE(pty.WaitFor([&] { return pty.ScreenContains(GetParam().message); })) << pty.ScreenDump();
  EXPECT_FALSE(pty.altScreenEntered());
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
}

PtyOptions With(void (*change)(PtyOptions&)) {
  PtyOptions options;
  change(options);
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoUsableTerminal,
    ::testing::Values(
        Refusal{"StdinNotATerminal", With([](PtyOptions& o) { o.stdinNotTerminal = true; }),
                "rorodir: standard input is not a terminal; without one, run with --batch"},
        Refusal{"StdoutNotATerminal", With([](PtyOptions& o) { o.stdoutNotTerminal = true; }),
                "rorodir: standard output is not a terminal; without one, run with --batch"},
        Refusal{"TermDumb", With([](PtyOptions& o) { o.environment["TERM"] = "dumb"; }),
                "\"dumb\" cannot show a full screen"},
        Refusal{"TermUnset", With([](PtyOptions& o) { o.unset.push_back("TERM"); }),
                "rorodir: TERM is not set"},
        Refusal{"TermUnknown", With([](PtyOptions& o) { o.environment["TERM"] = "no-such-terminal"; }),
                "\"no-such-terminal\" is unknown to terminfo"}),
    [](const auto& info) { return std::string(info.param.name); });

// Terminals without an alternate screen keep what was drawn last: after a
// normal end that is the cleared page, not the viewer's last frame under
// the shell's prompt.
class NoAlternateScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(NoAlternateScreen, TheNormalEndLeavesTheScreenCleared) {
  TempFolder driveC;
  TempFolder start;
  WriteQuake2Maps(driveC.path(), 3);
  PtyOptions options = ProgramOptions(start.path(), driveC.path());
  options.environment["TERM"] = GetParam();
  PtySession pty(options);
  ChooseItem(pty, "GAME", 1);                              // QUAKE2
  ChooseItem(pty, "PRINT", 1);                             // NO
  ChooseItem(pty, "CUSTOMIZE QUAKE2 MAPS.LST", 1);         // NO
  ChooseItem(pty, "VIEW MAPS ON SCREEN", 0);               // YES
  ChooseItem(pty, "SELECT QUAKE or QUAKE2 DIRECTORY", 1);  // C:\QUAKE2
  ASSERT_TRUE(pty.WaitForText(24, 31, "PRESS ESC TO EXIT", milliseconds(10000)))
      << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitFor([&] { return pty.RowText(3).find(" RORODIR.TXT ") != std::string::npos; }))
      << pty.ScreenDump();
  pty.SendKey(VTERM_KEY_ESCAPE);

  const ExitStatus status = pty.WaitForExit(milliseconds(15000));
  ASSERT_TRUE(status.finished) << pty.ScreenDump();
  EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
  EXPECT_FALSE(pty.altScreenEntered());
  EXPECT_TRUE(pty.CursorVisible());
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(pty.RowText(row).find_first_not_of(' '), std::string::npos)
        << "row " << row << "\n" << pty.ScreenDump();
  }
  // The prompt starts at the top of the cleared screen.
  EXPECT_EQ(pty.Cursor(), (PtySession::Position{1, 1})) << pty.ScreenDump();
}

INSTANTIATE_TEST_SUITE_P(Terms, NoAlternateScreen, ::testing::Values("vt100", "linux", "ansi"), CaseName{});

}  // namespace
}  // namespace rorodir::e2e
