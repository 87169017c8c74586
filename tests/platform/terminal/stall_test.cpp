#include "platform/terminal/restore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace rorodir {
namespace {

// A terminal nobody reads: a pipe whose write end is full.
struct FullPipe {
  int fds[2] = {-1, -1};
  FullPipe() {
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    // Neither end may block: the reader drains what is there and goes.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(fds[1], block.data(), block.size()) > 0) {
    }
  }
  ~FullPipe() {
    for (const int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
};

// Once the terminal has stalled, later writes wait no more: a reader that
// comes back a little later is not waited for. A run in a child, as the
// stall is the process's own to remember.
TEST(TerminalStall, IsRememberedSoLaterWritesDoNotWaitAgain) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FullPipe pipe;
    if (pipe.fds[1] < 0) ::_exit(10);
    if (WriteToTerminal(pipe.fds[1], "a", 1) != TerminalWrite::kStalled) ::_exit(11);
    // Room comes a moment later; a write that waited would take it.
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      char sink[4096];
      while (::read(pipe.fds[0], sink, sizeof sink) > 0) {
      }
    });
    const TerminalWrite second = WriteToTerminal(pipe.fds[1], "b", 1);
    reader.join();
    if (second != TerminalWrite::kStalled) ::_exit(12);
    // With room, a write still goes through: the terminal is not given up
    // for good, only not waited for.
    if (WriteToTerminal(pipe.fds[1], "c", 1) != TerminalWrite::kDone) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no pipe, 11 no first stall, 12 waited again, 13 refused with room";
}

}  // namespace
}  // namespace rorodir
