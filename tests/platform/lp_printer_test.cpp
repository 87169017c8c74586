/*
 * Checks LpPrinter from the outside, with small shell scripts standing in for lp. A script leaves
 * what it saw as files in a temporary folder, and the test reads them back once EndJob returns.
 * PrintBytes only hands over bytes; success or failure shows at EndJob, which throws a DosError
 * for a failed job. The failure table runs one shared test body over missing, failing, killed and
 * slow programs, and checks the error, its wording and the signal state left behind.
 */
#include "platform/lp_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos_error.h"
#include "support/fake_machine.h"
#include "support/scoped_env.h"

namespace rorodir {
namespace {

using std::chrono::milliseconds;

// For tests where time is not the subject, so that a slow machine does not turn them into
// time-outs.
constexpr milliseconds kGenerous{10000};

std::string AllByteValues() {
  std::string bytes;
  // The counter is an int because an unsigned char would wrap before 256 and loop forever. The
  // first byte is NUL, so anything treating the job as a C string would lose it.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// Far more than a pipe holds, so feeding must wait for the reader.
std::string LargeJob() {
  std::string bytes(1 << 20, '\0');
  // The fixed seed gives the same bytes on every run, the first being 0xD3. The top byte is used
  // because the low byte of this generator repeats every 256 steps, which could hide a lost or
  // repeated block.
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

bool SigpipeIn(const sigset_t& set) { return sigismember(&set, SIGPIPE) == 1; }

class LpPrinterTest : public ::testing::Test {
 protected:
  // A fake lp: a shell script in the temporary folder.
  std::string FakeLp(const std::string& name, const std::string& body) {
    std::string path = folder.WriteFile("bin/" + name, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // Records what it was given, then talks on both of its outputs.
  std::string RecordingLp(const std::string& name = "lp") {
    const std::string d = folder.path();
    // cat returns only at end of input, so the later files appear once the whole job is in. Inside
    // $(...) $$ is still the script's own pid, so readlink names the script's outputs, not the
    // substitution's pipe. /dev/tty is tried in a subshell because a failed exec redirection would
    // end the script. The fail file is looked at last, so a failing run still leaves its records.
    return FakeLp(name,
                  "printf '%s\\n' \"$@\" > '" + d + "/argv'\n"
                  "cat > '" + d + "/stdin'\n"
                  "printf '%s|%s' \"$PRINTER\" \"$LPDEST\" > '" + d + "/env'\n"
                  "out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
                  "printf '%s|%s' \"$out\" \"$err\" > '" + d + "/outputs'\n"
                  "if (exec 3</dev/tty) 2>/dev/null; then echo tty; else echo none; fi > '" + d + "/tty'\n"
                  "echo 'lp: noise on stdout'\n"
                  "echo 'lp: noise on stderr' >&2\n"
                  "[ -e '" + d + "/fail' ] && exit 1\n"
                  "exit 0");
  }

  bool Has(const std::string& name) const {
    return std::filesystem::exists(folder.path() + "/" + name);
  }
  std::string Read(const std::string& name) const { return folder.ReadFile(name); }

  TempFolder folder;
};

TEST_F(LpPrinterTest, EveryByteArrivesUnchangedInOneJobWithTheTitle) {
  LpPrinter printer({RecordingLp()}, kGenerous);
  const std::string bytes = AllByteValues() + AllByteValues();
  // The 512 bytes go in as pieces of 100, 300 and 112, so the pieces must be joined in order, with
  // nothing added between them.
  printer.PrintBytes(bytes.substr(0, 100));
  printer.PrintBytes(bytes.substr(100, 300));
  printer.PrintBytes(bytes.substr(400));
  printer.EndJob();
  EXPECT_EQ(Read("stdin"), bytes);
  // No -d: the destination is lp's own choice.
  EXPECT_EQ(Read("argv"), "-t\nRORODIR.TXT\n");
}

TEST_F(LpPrinterTest, JobLargerThanThePipeArrivesWhole) {
  LpPrinter printer({RecordingLp()}, kGenerous);
  const std::string bytes = LargeJob();
  printer.PrintBytes(bytes);
  printer.EndJob();
  // Not EXPECT_EQ, which would print a megabyte of binary on failure.
  EXPECT_TRUE(Read("stdin") == bytes);
}

TEST_F(LpPrinterTest, DefaultPrinterRunsLpFromPathWithTheEnvironmentAsItIs) {
  RecordingLp("lp");
  // The fake's folder comes first so that it wins over an installed lp; the rest of PATH stays
  // because the script itself needs cat and readlink.
  ScopedEnv path("PATH", folder.path() + "/bin:" + (::getenv("PATH") ? ::getenv("PATH") : ""));
  ScopedEnv printerVar("PRINTER", "office");
  ScopedEnv lpdest("LPDEST", "basement");
  LpPrinter printer;
  printer.PrintBytes("report\f\r\n");
  printer.EndJob();
  EXPECT_EQ(Read("stdin"), "report\f\r\n");
  EXPECT_EQ(Read("argv"), "-t\nRORODIR.TXT\n");
  EXPECT_EQ(Read("env"), "office|basement");
}

TEST_F(LpPrinterTest, NoLpOnPathIsDeviceUnavailable) {
  folder.MakeFolder("empty");
  // PATH holds nothing but the empty folder, so an installed lp cannot be found.
  ScopedEnv path("PATH", folder.path() + "/empty");
  LpPrinter printer;
  printer.PrintBytes("report");
  try {
    printer.EndJob();
    FAIL() << "EndJob succeeded without lp";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), error::kDeviceUnavailable);
  }
}

TEST_F(LpPrinterTest, LpOutputNeverReachesTheTerminal) {
  LpPrinter printer({RecordingLp()}, kGenerous);
  // Catch anything written to this process's own outputs meanwhile.
  std::string captured = folder.WriteFile("captured", "");
  // Text still buffered would otherwise be flushed into the capture file and fail the test.
  std::fflush(stdout);
  std::fflush(stderr);
  int savedOut = ::dup(1);
  int savedErr = ::dup(2);
  int sink = ::open(captured.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(sink, 0);
  ::dup2(sink, 1);
  ::dup2(sink, 2);
  ::close(sink);
  printer.PrintBytes("report");
  // Only noted here: a failure reported now would print into the capture file, and leaving early
  // would keep this process's outputs redirected.
  bool threw = false;
  try {
    printer.EndJob();
  } catch (...) {
    threw = true;
  }
  ::dup2(savedOut, 1);
  ::dup2(savedErr, 2);
  ::close(savedOut);
  ::close(savedErr);
  ASSERT_FALSE(threw);
  EXPECT_EQ(Read("captured"), "");
  // Standard error is kept in memory, for the reason of a failure.
  EXPECT_EQ(Read("outputs").rfind("/dev/null|/memfd:", 0), 0u) << Read("outputs");
  EXPECT_EQ(Read("tty"), "none\n");
}

TEST_F(LpPrinterTest, EmptyJobRunsNothing) {
  LpPrinter printer({FakeLp("lp", "touch '" + folder.path() + "/ran'")}, kGenerous);
  printer.EndJob();
  printer.PrintBytes("");
  printer.EndJob();
  EXPECT_FALSE(Has("ran"));
}

TEST_F(LpPrinterTest, FailedJobIsDiscardedAndTheNextStandsAlone) {
  LpPrinter printer({RecordingLp()}, kGenerous);
  folder.WriteFile("fail", "");
  printer.PrintBytes("first");
  EXPECT_THROW(printer.EndJob(), DosError);
  std::filesystem::remove(folder.path() + "/fail");
  printer.PrintBytes("second");
  printer.EndJob();
  // Each run truncates this file, so bytes carried over from the failed job would show as
  // "firstsecond".
  EXPECT_EQ(Read("stdin"), "second");
}

// Gone, or a zombie no one has reaped yet.
bool ProcessEnded(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  // The name in parentheses may itself hold spaces or parentheses, so the last one counts. In
  // "4711 (sleep) Z" it is at 11 and the state letter at 13.
  size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST_F(LpPrinterTest, TimeOutEndsLpAndWhatItStarted) {
  const std::string d = folder.path();
  // The script waits on a background sleep, so ending the script alone would leave the sleeper
  // running.
  LpPrinter printer({FakeLp("lp", "cat >/dev/null; sleep 30 & echo $! > '" + d + "/sleeper'; wait")},
                    milliseconds(300));
  printer.PrintBytes("report");
  EXPECT_THROW(printer.EndJob(), DosError);
  const int sleeper = std::atoi(Read("sleeper").c_str());
  // An empty file reads as 0, and ProcessEnded would call that pid gone.
  ASSERT_GT(sleeper, 0);
  bool ended = false;
  // Polls for about 5 seconds, well short of the sleeper's 30, so it cannot pass by finishing on
  // its own.
  for (int i = 0; i < 500 && !(ended = ProcessEnded(sleeper)); ++i) ::usleep(10000);
  EXPECT_TRUE(ended) << "pid " << sleeper << " still runs";
}

struct FailureCase {
  const char* name;
  const char* lpBody;  // nullptr: no such program
  // A small job fits in the pipe even if no one reads it; only a large one shows a program that
  // stops reading.
  bool largeJob;
  milliseconds timeLimit;
  int expected;
  const char* reason;  // {lp} stands for the program
};

class LpPrinterFailureTest : public LpPrinterTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LpPrinterFailureTest, FailsWithTheDeviceErrorAndDiscardsTheJob) {
  const FailureCase& c = GetParam();
  std::string program = c.lpBody ? FakeLp("lp", c.lpBody) : folder.path() + "/bin/missing";
  LpPrinter printer({program}, c.timeLimit);
  printer.PrintBytes(c.largeJob ? LargeJob() : std::string("report\f\r\n"));
  try {
    printer.EndJob();
    FAIL() << "EndJob succeeded";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), c.expected);
    std::string reason = c.reason;
    if (const size_t at = reason.find("{lp}"); at != std::string::npos) reason.replace(at, 4, program);
    EXPECT_EQ(e.reason(), reason);
  }
  // Still alive, and no SIGPIPE left blocked or pending behind.
  sigset_t mask, pending;
  // With a null set this call changes nothing and only reports the mask.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  sigpending(&pending);
  EXPECT_FALSE(SigpipeIn(mask));
  EXPECT_FALSE(SigpipeIn(pending));
  // The job went with the failure: nothing is left to send.
  EXPECT_NO_THROW(printer.EndJob());
}

// Where a program both fails and leaves input unread, its exit status is the reason expected. The
// time limit must hold while the job is still being fed as well as after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LpPrinterFailureTest,
    ::testing::Values(
        FailureCase{"Missing", nullptr, false, kGenerous, error::kDeviceUnavailable,
                    "{lp}: No such file or directory"},
        // lp's own first line says why, as lp words it.
        FailureCase{"SaysWhy",
                    "echo 'lp: Error - no default destination available.' >&2; echo more >&2; "
                    "cat >/dev/null; exit 1",
                    false, kGenerous, error::kDeviceFault,
                    "lp: Error - no default destination available."},
        FailureCase{"ExitsNonZero", "cat >/dev/null; exit 1", false, kGenerous, error::kDeviceFault,
                    "{lp} ended with status 1"},
        FailureCase{"ExitsNonZeroUnread", "exit 1", true, kGenerous, error::kDeviceFault,
                    "{lp} ended with status 1"},
        // Success without reading everything still lost part of the job.
        FailureCase{"ExitsZeroUnread", "head -c 10 >/dev/null; exit 0", true, kGenerous,
                    error::kDeviceFault, "{lp} did not read the whole job"},
        FailureCase{"Killed", "cat >/dev/null; kill -KILL $$", false, kGenerous, error::kDeviceFault,
                    "{lp} was killed by signal 9"},
        FailureCase{"TooSlow", "cat >/dev/null; sleep 30", false, milliseconds(200),
                    error::kDeviceTimeout, "{lp} did not finish within 200 ms"},
        FailureCase{"TooSlowToRead", "sleep 30", true, milliseconds(200), error::kDeviceTimeout,
                    "{lp} did not finish within 200 ms"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir
