#include "platform/terminal/restore.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rorodir {
namespace {

// Reached from signal handlers, so plain globals of fixed size.
termios gModes{};
termios gProgramModes{};
int gModesFd = -1;
char gBytes[256];
size_t gLength = 0;
int gOutputFd = -1;
volatile sig_atomic_t gArmed = 0;
volatile sig_atomic_t gResumed = 0;
volatile sig_atomic_t gStalled = 0;
// The shared description made non-blocking (no description of our own
// could be opened), and its flags before.
int gSharedFd = -1;
int gSharedFlags = 0;

void SetSharedNonBlocking(bool on) {
  if (gSharedFd >= 0) fcntl(gSharedFd, F_SETFL, on ? gSharedFlags | O_NONBLOCK : gSharedFlags);
}

long MillisecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

void WriteRestoreBytes() { WriteToTerminal(gOutputFd, gBytes, gLength); }

// TCSANOW: the bytes written before were processed as they went in, and a
// drain could wait on a terminal that takes nothing.
void PutModes(const termios& modes) {
  if (gModesFd >= 0) tcsetattr(gModesFd, TCSANOW, &modes);
}

void OnSuspend(int) {
  const int saved = errno;
  const bool armed = gArmed;
  if (armed) {
    WriteRestoreBytes();
    PutModes(gModes);
    SetSharedNonBlocking(false);
  }
  // Stop as the default action would. A process group that nobody could
  // continue is not stopped: the kernel drops the signal.
  signal(SIGTSTP, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(SIGTSTP);
  sigprocmask(SIG_BLOCK, &only, nullptr);
  InstallSuspendHandler();
  if (armed && gArmed) {
    SetSharedNonBlocking(true);
    PutModes(gProgramModes);
  }
  gResumed = 1;
  errno = saved;
}

}  // namespace

void SaveTerminalModes(int fd) {
  if (tcgetattr(fd, &gModes) == 0) gModesFd = fd;
}

int OpenTerminalOutput(int fd) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  // Opening the device again gives a description that nobody else shares,
  // so its non-blocking mode stays ours.
  const int own = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own >= 0) {
    if (isatty(own)) return own;
    close(own);
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return fd;
  gSharedFlags = flags & ~O_NONBLOCK;
  gSharedFd = fd;
  SetSharedNonBlocking(true);
  return fd;
}

TerminalWrite WriteToTerminal(int fd, const char* bytes, size_t length) {
  timespec lastProgress{};
  clock_gettime(CLOCK_MONOTONIC, &lastProgress);
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<size_t>(n);
      clock_gettime(CLOCK_MONOTONIC, &lastProgress);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return TerminalWrite::kFailed;
    const long left = gStalled ? 0 : kTerminalStallMilliseconds - MillisecondsSince(lastProgress);
    if (left <= 0) {
      gStalled = 1;
      return TerminalWrite::kStalled;
    }
    pollfd out{fd, POLLOUT, 0};
    poll(&out, 1, static_cast<int>(left));
  }
  return TerminalWrite::kDone;
}

void ArmTerminalRestore(int fd, std::string_view bytes) {
  // Armed again while running (a new size): no signal may find the bytes
  // half copied, nor the restore off meanwhile.
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  gArmed = 0;
  gLength = std::min(bytes.size(), sizeof gBytes);
  std::memcpy(gBytes, bytes.data(), gLength);
  gOutputFd = fd;
  gArmed = 1;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void DisarmTerminalRestore() { gArmed = 0; }

void RestoreTerminalNow() {
  if (!gArmed) return;
  gArmed = 0;
  const int saved = errno;
  WriteRestoreBytes();
  PutModes(gModes);
  SetSharedNonBlocking(false);
  errno = saved;
}

void EnterProgramModes() {
  if (gModesFd < 0) return;
  termios modes = gModes;
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_lflag |= NOFLSH;  // Ctrl+C keeps the keys typed before it
  // Not the controlling terminal (setsid): Ctrl+C would signal the session
  // that has it, or nobody. It comes in as 03h instead.
  const pid_t session = tcgetsid(gModesFd);
  if (session < 0 || session != getsid(0)) modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  gProgramModes = modes;
  PutModes(modes);
}

void InstallSuspendHandler() {
  // Where job control is off the signal stays ignored.
  struct sigaction old {};
  if (sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = &OnSuspend;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

bool TakeResumeNotice() {
  if (!gResumed) return false;
  gResumed = 0;
  return true;
}

}  // namespace rorodir
