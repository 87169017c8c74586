#include "platform/signal_guard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <fcntl.h>
#include <limits.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

#include "platform/terminal/restore.h"
#include "support/resource_limits.h"

namespace rorodir {
namespace {

// In a child: a terminal put into raw mode with the restore armed, then a
// signal. The parent sees the restore bytes, the modes back, and how the
// child ended.
struct Outcome {
  int status = 0;
  std::string written;
  termios before{};
  termios after{};
};

template <typename Child>
Outcome RunChild(Child child) {
  Outcome out;
  int master = -1, slave = -1;
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  tcgetattr(slave, &out.before);
  pid_t pid = fork();
  if (pid == 0) {
    ForbidCoreFiles();
    close(master);
    SaveTerminalModes(slave);
    termios raw = out.before;
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    ArmTerminalRestore(slave, "<restored>");
    InstallSignalGuard(&RestoreTerminalNow);
    child();
    _exit(0);
  }
  waitpid(pid, &out.status, 0);
  tcgetattr(slave, &out.after);
  // The parent holds the slave open, so reads never see an end: poll.
  char buffer[256];
  pollfd p{master, POLLIN, 0};
  while (out.written.find("<restored>") == std::string::npos && poll(&p, 1, 200) > 0) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.written.append(buffer, size_t(n));
  }
  close(master);
  close(slave);
  return out;
}

class SignalGuard : public ::testing::TestWithParam<int> {};

TEST_P(SignalGuard, RestoresThenDiesOfTheSameSignal) {
  const int sig = GetParam();
  Outcome out = RunChild([sig] { raise(sig); });
  ASSERT_TRUE(WIFSIGNALED(out.status)) << "status " << out.status;
  EXPECT_EQ(WTERMSIG(out.status), sig);
  EXPECT_NE(out.written.find("<restored>"), std::string::npos);
  EXPECT_EQ(out.after.c_lflag, out.before.c_lflag);
  EXPECT_EQ(out.after.c_iflag, out.before.c_iflag);
  EXPECT_EQ(out.after.c_oflag, out.before.c_oflag);
}

// Every signal whose default action ends the process, Ctrl+C's SIGINT
// among them. PIPE and XFSZ raised by the process itself, not by a failing
// write, end it too.
std::vector<int> EndingSignals() {
  std::vector<int> all = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGALRM,   SIGUSR1, SIGUSR2,
                          SIGXCPU, SIGXFSZ, SIGPIPE, SIGVTALRM, SIGPROF, SIGPOLL,
                          SIGPWR,  SIGSTKFLT, SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,
                          SIGILL,  SIGTRAP, SIGSYS};
  for (int s = SIGRTMIN; s <= SIGRTMAX; s += SIGRTMAX - SIGRTMIN) all.push_back(s);
  return all;
}

std::string SignalName(int s) {
  if (s >= SIGRTMIN) return s == SIGRTMIN ? "RTMIN" : "RTMAX";
  return sigabbrev_np(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalGuard, ::testing::ValuesIn(EndingSignals()),
                         [](const auto& info) { return SignalName(info.param); });

TEST(SignalGuardInterrupt, AFaultInsideTheRestoreStillEnds) {
  Outcome out = RunChild([] {
    InstallSignalGuard([] {
      RestoreTerminalNow();
      raise(SIGSEGV);  // a crash while restoring: no second restore
    });
    raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(out.status));
  EXPECT_EQ(WTERMSIG(out.status), SIGSEGV);
  EXPECT_NE(out.written.find("<restored>"), std::string::npos);
}

TEST(SignalGuardInterrupt, DisarmedRestoreWritesNothing) {
  Outcome out = RunChild([] {
    DisarmTerminalRestore();
    raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(out.status));
  EXPECT_EQ(out.written.find("<restored>"), std::string::npos);
}

TEST(SignalGuardInterrupt, ASignalIgnoredFromTheStartStaysIgnored) {
  Outcome out = RunChild([] {
    signal(SIGHUP, SIG_IGN);
    InstallSignalGuard(&RestoreTerminalNow);
    raise(SIGHUP);
    RestoreTerminalNow();
    _exit(7);
  });
  ASSERT_TRUE(WIFEXITED(out.status)) << out.status;
  EXPECT_EQ(WEXITSTATUS(out.status), 7);
}

// A terminal that has gone away ends the program as SIGHUP does, the
// restore first, also when SIGHUP was ignored from the start (nohup).
class HangUpEnd : public ::testing::TestWithParam<bool> {};

TEST_P(HangUpEnd, RestoresThenDiesOfSigHup) {
  const bool ignored = GetParam();
  Outcome out = RunChild([ignored] {
    if (ignored) {
      signal(SIGHUP, SIG_IGN);
      InstallSignalGuard(&RestoreTerminalNow);
    }
    EndAsHangUp();
  });
  ASSERT_TRUE(WIFSIGNALED(out.status)) << "status " << out.status;
  EXPECT_EQ(WTERMSIG(out.status), SIGHUP);
  EXPECT_NE(out.written.find("<restored>"), std::string::npos);
  EXPECT_EQ(out.after.c_lflag, out.before.c_lflag);
}

INSTANTIATE_TEST_SUITE_P(HangUp, HangUpEnd, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ignored" : "Default"; });

// Ctrl+C read as a byte ends the program by SIGINT, also where SIGINT
// itself is ignored.
class InterruptEnd : public ::testing::TestWithParam<bool> {};

TEST_P(InterruptEnd, RestoresThenDiesOfSigInt) {
  const bool ignored = GetParam();
  Outcome out = RunChild([ignored] {
    if (ignored) {
      signal(SIGINT, SIG_IGN);
      InstallSignalGuard(&RestoreTerminalNow);
    }
    EndAsInterrupt();
  });
  ASSERT_TRUE(WIFSIGNALED(out.status)) << "status " << out.status;
  EXPECT_EQ(WTERMSIG(out.status), SIGINT);
  EXPECT_NE(out.written.find("<restored>"), std::string::npos);
  EXPECT_EQ(out.after.c_lflag, out.before.c_lflag);
}

INSTANTIATE_TEST_SUITE_P(Interrupt, InterruptEnd, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ignored" : "Default"; });

TEST(ResizeNotifier, ASignalBecomesOneNotice) {
  int fd = InstallResizeNotifier();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(TakeResizeNotice(fd));
  raise(SIGWINCH);
  raise(SIGWINCH);
  EXPECT_TRUE(TakeResizeNotice(fd));
  EXPECT_FALSE(TakeResizeNotice(fd));
  signal(SIGWINCH, SIG_DFL);
}

}  // namespace
}  // namespace rorodir

namespace rorodir {
namespace {

// A write past a file-size limit or into a pipe with no reader fails with
// its error; the signal the kernel raises for it ends nothing.
TEST(SignalGuardWrites, AFailingWriteReturnsItsErrorAndTheProgramGoesOn) {
  Outcome out = RunChild([] {
    if (!LimitFileSize(10)) _exit(98);
    char name[] = "/tmp/rorodir-xfsz-XXXXXX";
    const int fd = mkstemp(name);
    unlink(name);
    const std::string bytes(100, 'x');
    const ssize_t first = write(fd, bytes.data(), bytes.size());
    const bool pastLimit = write(fd, bytes.data(), bytes.size()) < 0 && errno == EFBIG;
    int ends[2];
    if (pipe(ends) != 0) _exit(97);
    close(ends[0]);
    const bool noReader = write(ends[1], "x", 1) < 0 && errno == EPIPE;
    _exit(first == 10 && pastLimit && noReader ? 0 : 1);
  });
  ASSERT_TRUE(WIFEXITED(out.status)) << "status " << out.status;
  EXPECT_EQ(WEXITSTATUS(out.status), 0);
  EXPECT_EQ(out.written.find("<restored>"), std::string::npos);
}

// Sent by another process, PIPE and XFSZ end the program like the others.
class SignalGuardFromOutside : public ::testing::TestWithParam<int> {};

TEST_P(SignalGuardFromOutside, EndsTheProgramAfterRestoring) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    ForbidCoreFiles();
    SaveTerminalModes(slave);
    ArmTerminalRestore(slave, "<restored>");
    InstallSignalGuard(&RestoreTerminalNow);
    (void)!write(ready[1], "r", 1);
    for (int i = 0; i < 500; ++i) usleep(10000);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(pid, GetParam());
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
  char buffer[64] = {};
  pollfd p{master, POLLIN, 0};
  ASSERT_GT(poll(&p, 1, 2000), 0);
  EXPECT_NE(std::string(buffer, size_t(std::max<ssize_t>(0, read(master, buffer, sizeof buffer))))
                .find("<restored>"),
            std::string::npos);
  for (int fd : {ready[0], ready[1], master, slave}) close(fd);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalGuardFromOutside, ::testing::Values(SIGPIPE, SIGXFSZ),
                         [](const auto& info) { return SignalName(info.param); });

// Armed temporaries go with the process; disarmed ones and free slots stay.
TEST(TemporaryRemoval, AnEndingSignalUnlinksTheArmedFilesOnly) {
  char folder[] = "/tmp/rorodir-slots-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string armed = std::string(folder) + "/armed";
  const std::string disarmed = std::string(folder) + "/disarmed";
  for (const std::string& path : {armed, disarmed}) close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
  Outcome out = RunChild([&] {
    TemporaryRemoval one(armed);
    one.Arm();
    TemporaryRemoval two(disarmed);
    two.Arm();
    two.Disarm();
    raise(SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(out.status) && WTERMSIG(out.status) == SIGTERM);
  EXPECT_NE(access(armed.c_str(), F_OK), 0);
  EXPECT_EQ(access(disarmed.c_str(), F_OK), 0);
  unlink(disarmed.c_str());
  rmdir(folder);
}

// A signal sent between a file's creation and the arming of its slot waits
// for the slot, crash signals too: the file still goes.
class SignalWhileArming : public ::testing::TestWithParam<int> {};

TEST_P(SignalWhileArming, WaitsAndTakesTheFileWithIt) {
  char folder[] = "/tmp/rorodir-arming-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/temporary";
  const int sig = GetParam();
  Outcome out = RunChild([&] {
    TemporaryRemoval removal(path);
    BlockEndingSignals block;
    close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
    kill(getpid(), sig);  // as another process would send it
    removal.Arm();
  });
  EXPECT_TRUE(WIFSIGNALED(out.status) && WTERMSIG(out.status) == sig) << out.status;
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  unlink(path.c_str());
  rmdir(folder);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileArming,
                         ::testing::Values(SIGTERM, SIGSEGV, SIGBUS, SIGSYS, SIGABRT),
                         [](const auto& info) { return SignalName(info.param); });

TEST(TemporaryRemoval, SlotsRunOutAndComeBack) {
  std::vector<std::unique_ptr<TemporaryRemoval>> taken;
  for (int i = 0; i < kTemporarySlots; ++i) {
    taken.push_back(std::make_unique<TemporaryRemoval>("/tmp/x" + std::to_string(i)));
    EXPECT_FALSE(taken.back()->none());
  }
  EXPECT_TRUE(TemporaryRemoval("/tmp/one-too-many").none());
  EXPECT_TRUE(TemporaryRemoval(std::string(PATH_MAX, 'x')).none());
  taken.pop_back();
  EXPECT_FALSE(TemporaryRemoval("/tmp/again").none());
}

}  // namespace
}  // namespace rorodir
