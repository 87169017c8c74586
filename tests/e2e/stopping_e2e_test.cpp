// The program can always be stopped in the real terminal: a terminal
// stopped with Ctrl+S, one nobody reads any more, a Ctrl+C that comes as a
// byte because the terminal is not the program's controlling terminal, and
// a print job's lp that must go with the program. Every wait is bounded; a
// program that hangs fails the wait instead of the test run.

#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/page_lines.h"
#include "support/process_run.h"
#include "e2e/run_checks.h"
#include "support/fake_machine.h"
#include "support/pty_harness.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

// Far beyond the second the program gives a stalled terminal: reaching it
// means the program hung.
constexpr milliseconds kEndWait{10000};

bool GameMenuShown(PtySession& pty) {
  return pty.WaitFor([&] { return pty.RowText(3).find("GAME") != std::string::npos; });
}

bool FlowControlOn(const termios& modes) { return modes.c_iflag & (IXON | IXOFF); }

TEST(StoppedTerminal, CtrlSFreezesNothingAndSigtermStillEnds) {
  TempFolder start;
  PtySession pty(ProgramOptions(start.path()));
  ASSERT_TRUE(GameMenuShown(pty)) << pty.ScreenDump();
  ASSERT_TRUE(FlowControlOn(pty.termiosBefore()));
  EXPECT_FALSE(FlowControlOn(pty.TermiosNow()));
  pty.SendBytes("\x13");  // Ctrl+S, the terminal's XOFF
  const size_t mark = pty.Mark();
  pty.SendKey(VTERM_KEY_DOWN);
  EXPECT_TRUE(pty.WaitFor([&] { return pty.Mark() != mark; })) << "the next frame never came";
  pty.SendSignal(SIGTERM);
  const ExitStatus status = pty.WaitForExit(kEndWait);
  ASSERT_TRUE(status.finished) << "still running after SIGTERM";
  EXPECT_EQ(status.signal, SIGTERM) << status.Describe();
  EXPECT_FALSE(pty.altScreenActive());
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
}

// Input flow control (IXOFF) on in the saved modes: the program turns it
// off with the rest while it runs, and gives it back when it ends.
TEST(StoppedTerminal, InputFlowControlIsOffWhileRunningAndBackAfter) {
  TempFolder start;
  PtyOptions options = ProgramOptions(start.path());
  const char* binary = std::getenv("RORODIR_BINARY");
  ASSERT_NE(binary, nullptr);
  options.program = "/bin/sh";
  options.arguments = {"-c", "stty ixon ixoff && exec \"$0\"", binary};
  PtySession pty(options);
  ASSERT_TRUE(GameMenuShown(pty)) << pty.ScreenDump();
  const termios running = pty.TermiosNow();
  EXPECT_EQ(running.c_iflag & IXOFF, 0u);
  EXPECT_EQ(running.c_iflag & IXON, 0u);
  pty.SendSignal(SIGTERM);
  const ExitStatus status = pty.WaitForExit(kEndWait);
  ASSERT_TRUE(status.finished) << "still running after SIGTERM";
  const termios after = pty.TermiosNow();
  EXPECT_NE(after.c_iflag & IXOFF, 0u);
  EXPECT_NE(after.c_iflag & IXON, 0u);
}

// The terminal's buffer filled by redraws that nobody reads (each resize
// draws the whole page), then the program left alone or sent SIGTERM.
struct UnreadCase {
  const char* name;
  int signal;  // sent once the buffer is full; 0: none
};

class UnreadTerminal : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadTerminal, EndsAndGivesTheModesBack) {
  TempFolder start;
  PtySession pty(ProgramOptions(start.path()));
  ASSERT_TRUE(GameMenuShown(pty)) << pty.ScreenDump();
  for (int i = 0; i < 60 && pty.running(); ++i) {
    if (i % 2) pty.Resize(25, 80);
    else pty.Resize(30, 100);
    std::this_thread::sleep_for(milliseconds(10));
  }
  if (GetParam().signal) pty.SendSignal(GetParam().signal);
  const ExitStatus status = pty.WaitForExitUnread(kEndWait);
  ASSERT_TRUE(status.finished) << "still writing into a full terminal";
  EXPECT_FALSE(status.exited) << status.Describe();
  // A terminal that stopped reading is given up as on a hang-up; a SIGTERM
  // that came first ends the program itself.
  if (GetParam().signal)
    EXPECT_TRUE(status.signal == GetParam().signal || status.signal == SIGHUP) << status.Describe();
  else
    EXPECT_EQ(status.signal, SIGHUP) << status.Describe();
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadTerminal,
                         ::testing::Values(UnreadCase{"LeftAlone", 0}, UnreadCase{"Sigterm", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under setsid the terminal is nobody's controlling terminal: Ctrl+C is no
// signal but the byte 03h, at the first menu and at the size notice.
struct SetsidCase {
  const char* name;
  int rows;
  const char* shown;
};

class CtrlCWithoutControllingTerminal : public ::testing::TestWithParam<SetsidCase> {};

TEST_P(CtrlCWithoutControllingTerminal, EndsBySigIntAndTheTerminalRestored) {
  TempFolder start;
  PtyOptions options = ProgramOptions(start.path());
  const char* binary = std::getenv("RORODIR_BINARY");
  ASSERT_NE(binary, nullptr);
  // setsid(1) would report the program's end by a signal as an exit: a
  // parent of its own passes the signal on.
  options.program = "/usr/bin/perl";
  options.arguments = {"-e",
                       "use POSIX; my $pid = fork; if (!$pid) { POSIX::setsid(); exec @ARGV; POSIX::_exit(127); }"
                       " waitpid($pid, 0); my $s = $? & 127; if ($s) { $SIG{INT} = $SIG{TERM} = 'DEFAULT';"
                       " kill $s, $$; } exit($? >> 8);",
                       binary};
  options.rows = GetParam().rows;
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForScreenText(GetParam().shown)) << pty.ScreenDump();
  pty.SendBytes("\x03");
  const ExitStatus status = pty.WaitForExit(kEndWait);
  ASSERT_TRUE(status.finished) << "Ctrl+C did not end it\n" << pty.ScreenDump();
  EXPECT_EQ(status.signal, SIGINT) << status.Describe();
  EXPECT_TRUE(pty.altScreenEntered());
  EXPECT_FALSE(pty.altScreenActive());
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
}

INSTANTIATE_TEST_SUITE_P(Places, CtrlCWithoutControllingTerminal,
                         ::testing::Values(SetsidCase{"AtTheFirstMenu", 25, "GAME"},
                                           SetsidCase{"AtTheSizeNotice", 24, "at least 80 x 25"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An lp that takes the job and then never ends: the program, waiting for
// it, is ended by Ctrl+C or SIGTERM, and lp must not stay behind.
struct PrintWaitCase {
  const char* name;
  const char* keys;
  int signal;
  int code;      // exit status, or
  int killedBy;  // the signal that ended it
};

class EndedDuringThePrintWait : public ::testing::TestWithParam<PrintWaitCase> {};

// Gone, or a zombie nobody has reaped yet: either way it runs no more.
bool ProcessEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  if (!(stat >> pidText >> name >> state)) return true;
  return state == "Z" || state == "X";
}

TEST_P(EndedDuringThePrintWait, TakesLpWithIt) {
  const PrintWaitCase& c = GetParam();
  TempFolder driveC, start, programs;
  WriteQuake2Maps(driveC.path(), 3);
  const std::string pidFile = programs.path() + "/lp.pid";
  // Takes the job, says who it is, and waits for ever.
  const std::string lp = programs.WriteFile(
      "lp", "#!/bin/sh\ncat >/dev/null\necho $$ >\"$LP_PID_FILE.tmp\" && "
            "mv \"$LP_PID_FILE.tmp\" \"$LP_PID_FILE\"\nexec sleep 60\n");
  fs::permissions(lp, fs::perms::owner_all);
  PtyOptions options = ProgramOptions(start.path(), driveC.path());
  options.environment["PATH"] = programs.path() + ":/usr/bin:/bin";
  options.environment["LP_PID_FILE"] = pidFile;
  PtySession pty(options);
  ChooseItem(pty, "GAME", 1);
  ChooseItem(pty, "PRINT", 0);
  ChooseItem(pty, "CUSTOMIZE QUAKE2 MAPS.LST", 1);
  ChooseItem(pty, "VIEW MAPS ON SCREEN", 1);
  ChooseItem(pty, "SELECT QUAKE or QUAKE2 DIRECTORY", 1);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(pty.WaitFor([&] { return fs::exists(pidFile); }, kEndWait))
      << "lp never ran\n" << pty.ScreenDump();
  pid_t lpPid = 0;
  std::ifstream(pidFile) >> lpPid;
  ASSERT_GT(lpPid, 0);
  if (*c.keys) pty.SendBytes(c.keys);
  if (c.signal) pty.SendSignal(c.signal);
  const ExitStatus status = pty.WaitForExit(kEndWait);
  ASSERT_TRUE(status.finished) << pty.ScreenDump();
  if (c.killedBy) {
    EXPECT_EQ(status.signal, c.killedBy) << status.Describe();
  } else {
    EXPECT_TRUE(status.exited && status.code == c.code) << status.Describe();
  }
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
  bool ended = false;
  for (int i = 0; i < 500 && !(ended = ProcessEnded(lpPid)); ++i) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_TRUE(ended) << "lp (" << lpPid << ") outlived the program";
  if (!ended) ::kill(lpPid, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Ways, EndedDuringThePrintWait,
                         ::testing::Values(PrintWaitCase{"CtrlC", "\x03", 0, 0, SIGINT},
                                           PrintWaitCase{"Sigterm", "", SIGTERM, 0, SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

// A batch run ended by a signal while it waits for lp (which sends it, so
// the moment is known): the caller sees that signal, Ctrl+C's SIGINT as
// well, the files already written stay whole and no temporary is left.
class BatchEndedBySignal : public ::testing::TestWithParam<int> {};

TEST_P(BatchEndedBySignal, TheCallerSeesTheSignalAndTheFilesStayWhole) {
  TempFolder driveC, start, programs;
  WriteQuake2Maps(driveC.path(), 3);
  const std::string lp = programs.WriteFile(
      "lp", "#!/bin/sh\ncat >/dev/null\nkill -s " + std::string(sigabbrev_np(GetParam())) +
                " $PPID\nexec sleep 60\n");
  fs::permissions(lp, fs::perms::owner_all);
  ProcessOptions batch;
  batch.argv = {"", "--batch", "--game=quake2", "--print=yes", "--maps-list=yes", "--dir=C:\\QUAKE2"};
  batch.workingDirectory = start.path();
  batch.environment["RORODIR_DRIVE_C"] = driveC.path();
  batch.environment["PATH"] = programs.path() + ":/usr/bin:/bin";
  batch.limit = kEndWait;
  const ProcessResult r = RunProcess(batch);
  ASSERT_TRUE(r.finished) << r.Describe();
  EXPECT_FALSE(r.exited) << r.Describe();
  EXPECT_EQ(r.signal, GetParam()) << r.Describe();
  const fs::path game = fs::path(driveC.path()) / "quake2";
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(game)) {
    if (e.is_regular_file() && e.path().parent_path().filename() != "maps") names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"RORODIR.TXT", "maps.lst"}));
  std::ifstream report(game / "RORODIR.TXT", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("THERE ARE 3 MAPS"), std::string::npos) << bytes;
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchEndedBySignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace rorodir::e2e
