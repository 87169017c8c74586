// The command line of the built program: help, version and usage errors
// without a terminal, and usage errors that leave a real terminal alone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <filesystem>

#include "app/cli/command_line.h"
#include "support/case_name.h"
#include "support/process_run.h"
#include "support/pty_harness.h"
#include "e2e/run_checks.h"
#include "support/fake_machine.h"

namespace rorodir::e2e {
namespace {

// Runs the built program with chosen command lines and checks exit status, standard output and
// standard error together: 0 with the text on standard output for help and version, 2 with a
// message for a usage error, 1 when standard output cannot be written. The table cases for help
// and usage go through RunProgram, which puts an element in front as argv[0], so that a case lists
// just the arguments. The output failures go through sh, which sets up the redirect, and the last
// two tests drive a pseudo-terminal. Tests that produce a report give the program a temporary
// folder as drive C:, so none depends on files left by another.
ProcessResult RunProgram(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "");
  ProcessOptions options;
  options.argv = std::move(arguments);
  return RunProcess(options);
}

struct InfoCase {
  std::vector<std::string> arguments;
  // The whole of standard output, compared byte for byte, so one extra line fails the case.
  std::string expected;
};

class InfoTest : public ::testing::TestWithParam<InfoCase> {};

// No terminal at all: standard input is /dev/null, output a pipe, no TERM.
TEST_P(InfoTest, PrintsAndExitsZeroWithoutATerminal) {
  const ProcessResult r = RunProgram(GetParam().arguments);
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  EXPECT_EQ(r.out, GetParam().expected);
  EXPECT_EQ(r.err, "");
}

// The first help or version option decides: -hV gives the help, -Vh the version, and after -V the
// unknown --bogus is not reported. Long options may be cut to an unambiguous start, and a
// shortened --di still takes the next argument, /x, as its value.
INSTANTIATE_TEST_SUITE_P(Cases, InfoTest,
                         ::testing::Values(InfoCase{{"--help"}, HelpText()},
                                           InfoCase{{"-h"}, HelpText()},
                                           InfoCase{{"--version"}, VersionText()},
                                           InfoCase{{"-V"}, VersionText()},
                                           InfoCase{{"--dir=/x", "-V", "--bogus"}, VersionText()},
                                           InfoCase{{"-hV"}, HelpText()},
                                           InfoCase{{"-Vh"}, VersionText()},
                                           InfoCase{{"--vers"}, VersionText()},
                                           InfoCase{{"--di", "/x", "--he"}, HelpText()}), CaseName{});

TEST(Version, IsTheProjectVersion) {
  const std::string out = RunProgram({"--version"}).out;
  // Compared with the build's own version macro, not with VersionText(), which would agree with
  // itself even if its number were wrong. Only the first line counts, as more text may follow it.
  EXPECT_EQ(out.substr(0, out.find('\n')), std::string("rorodir ") + RORODIR_TEST_VERSION);
}

struct UsageCase {
  std::vector<std::string> arguments;
  // A part of the message is enough; the rest of the wording may change without touching the
  // table.
  std::string named;  // what the message must name
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, NamesItOnStandardErrorWithStatusTwo) {
  const ProcessResult r = RunProgram(GetParam().arguments);
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 2) << r.Describe();
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(GetParam().named), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("rorodir --help"), std::string::npos) << r.err;
}

// Order matters here too: in -xh the unknown x comes before h, so it is an error and no help is
// printed. After "--" even -h is a plain argument. --v fits both --view and --version, while
// --vers above fits one. The incomplete batch run must name just the answers it lacks, --print and
// --maps-list.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageTest,
    ::testing::Values(UsageCase{{"--bogus"}, "'--bogus'"}, UsageCase{{"-q"}, "'-q'"},
                      UsageCase{{"quake2"}, "'quake2'"},
                      UsageCase{{"--game=doom"}, "'doom' for --game"},
                      UsageCase{{"--print=maybe"}, "'maybe' for --print"},
                      UsageCase{{"--maps-list=2"}, "'2' for --maps-list"},
                      UsageCase{{"--view"}, "--view needs a value"},
                      UsageCase{{"--v"}, "ambiguous option '--v' (--view, --version)"},
                      UsageCase{{"-xh"}, "unknown option '-x'"},
                      UsageCase{{"--", "-h"}, "unexpected argument '-h'"},
                      UsageCase{{"--dir="}, "--dir"},
                      UsageCase{{"--batch", "--game=quake2", "--dir=C:\\Q2"},
                                "--batch needs --print, --maps-list"},
                      UsageCase{{"--batch", "--game=quake2", "--print=no", "--maps-list=no",
                                 "--dir=C:\\Q2", "--view=yes"},
                                "--view=yes"}), CaseName{});

// Standard output that cannot be written (a full disk, a closed file):
// the status is 1 and standard error says why; a batch run still writes
// its files.
struct StdoutCase {
  // Becomes part of the test's name, so it must be unique in the table and hold letters and digits
  // only.
  const char* name;
  const char* redirect;  // of standard output, in sh
  std::vector<std::string> arguments;
  const char* reason;    // in the message
};

class UnwritableStdout : public ::testing::TestWithParam<StdoutCase> {};

TEST_P(UnwritableStdout, IsAFailureNamedOnStandardError) {
  const StdoutCase& c = GetParam();
  TempFolder driveC;
  WriteQuake2Maps(driveC.path(), 2);
  ProcessOptions options;
  // sh takes the element after the script as $0, here the binary, and the case's arguments as
  // "$@". They are never parsed as shell text, so the backslash in C:\QUAKE2 survives; only the
  // redirect is. With exec the program replaces the shell, so the status read below is its own.
  options.argv = {"/bin/sh", "-c", std::string("exec \"$0\" \"$@\" ") + c.redirect,
                  ::getenv("RORODIR_BINARY")};
  options.argv.insert(options.argv.end(), c.arguments.begin(), c.arguments.end());
  options.environment["RORODIR_DRIVE_C"] = driveC.path();
  const ProcessResult r = RunProcess(options);
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 1) << r.Describe();
  EXPECT_EQ(r.err, std::string("rorodir: write error on standard output: ") + c.reason + "\n");
  if (c.arguments[0] == "--batch") {
    EXPECT_TRUE(std::filesystem::exists(driveC.path() + "/quake2/RORODIR.TXT"));
  }
}

// Answers all that --batch asks for. With the map list declined, the report is the one file to
// look for afterwards.
const std::vector<std::string> kBatchArguments = {"--batch", "--game=quake2", "--print=no",
                                                  "--maps-list=no", "--dir=C:\\QUAKE2"};

// /dev/full refuses each write with ENOSPC, and >&- starts the program with descriptor 1 closed.
// BatchClosed is the harder case: the system hands the lowest free descriptor to the next file
// opened, so a file still open as 1 would swallow the summary and the expected error would not
// come.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableStdout,
    ::testing::Values(
        StdoutCase{"HelpFull", ">/dev/full", {"--help"}, "No space left on device"},
        StdoutCase{"VersionFull", ">/dev/full", {"-V"}, "No space left on device"},
        StdoutCase{"BatchFull", ">/dev/full", kBatchArguments, "No space left on device"},
        StdoutCase{"HelpClosed", ">&-", {"--help"}, "Bad file descriptor"},
        StdoutCase{"BatchClosed", ">&-", kBatchArguments, "Bad file descriptor"}),
    [](const auto& info) { return std::string(info.param.name); });

// In the terminal the answers given skip their questions and the others
// come as always, in their order.
TEST(AnswersInTerminal, OnlyTheQuestionsNotAnsweredAreAsked) {
  TempFolder driveC, start;
  WriteQuake2Maps(driveC.path(), 3);
  PtyOptions options = ProgramOptions(start.path(), driveC.path());
  // Mixes the accepted forms on purpose: a value after "=" or as the next argument, and values in
  // either case.
  options.arguments = {"--game=Quake2", "--maps-list", "NO", "--dir=c:\\quake2"};
  PtySession pty(options);
  // A GAME menu would wait for its key, and PRINT would never come.
  for (const char* title : {"PRINT", "VIEW MAPS ON SCREEN"}) {
    ASSERT_TRUE(pty.WaitFor([&] { return pty.RowText(3).find(title) != std::string::npos; }))
        << pty.ScreenDump();
    pty.SendKey(VTERM_KEY_DOWN);  // NO
    pty.SendKey(VTERM_KEY_ENTER);
    // Waits until the title has gone, so the key is known to have been taken before the next menu,
    // or the end of the run, is looked for.
    ASSERT_TRUE(pty.WaitFor([&] { return pty.RowText(3).find(title) == std::string::npos; }))
        << pty.ScreenDump();
  }
  ExpectNormalEnd(pty, std::chrono::milliseconds(10000));
  EXPECT_TRUE(std::filesystem::exists(driveC.path() + "/quake2/RORODIR.TXT"));
  EXPECT_FALSE(std::filesystem::exists(driveC.path() + "/quake2/baseq2/maps.lst"));
}

// In a real terminal a usage error comes before anything is drawn: no
// full-screen mode, no modes changed, only the message.
TEST(UsageInTerminal, TouchesNothingButStandardError) {
  PtyOptions options;
  options.arguments = {"--game=quake3"};
  PtySession pty(options);
  const ExitStatus status = pty.WaitForExit();
  ASSERT_TRUE(status.finished) << pty.ScreenDump();
  EXPECT_TRUE(status.exited && status.code == 2) << status.Describe();
  EXPECT_FALSE(pty.altScreenEntered());
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
  std::string expected;
  // The terminal turns each line feed written into carriage return and line feed, so the expected
  // text gets the same: "a\n" is read back as "a\r\n".
  for (char c : UsageErrorText("invalid value 'quake3' for --game (quake|quake2)")) {
    if (c == '\n') expected += '\r';
    expected += c;
  }
  // Everything since the start of the session must equal the message, so a single escape sequence
  // before or after it fails the test.
  EXPECT_EQ(pty.BytesSince(0), expected);
}

}  // namespace
}  // namespace rorodir::e2e
