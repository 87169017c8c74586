#include "platform/signal_guard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/terminal_restore.h"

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
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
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

INSTANTIATE_TEST_SUITE_P(Signals, SignalGuard,
                         ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS,
                                           SIGFPE, SIGILL),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(SignalGuardInterrupt, CtrlCExitsWith130AfterRestoring) {
  Outcome out = RunChild([] { raise(SIGINT); });
  ASSERT_TRUE(WIFEXITED(out.status));
  EXPECT_EQ(WEXITSTATUS(out.status), 130);
  EXPECT_NE(out.written.find("<restored>"), std::string::npos);
  EXPECT_EQ(out.after.c_lflag, out.before.c_lflag);
}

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
