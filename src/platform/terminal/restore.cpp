#include "platform/terminal/restore.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

void WriteRestoreBytes() {
  size_t done = 0;
  while (done < gLength) {
    ssize_t n = write(gOutputFd, gBytes + done, gLength - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void OnSuspend(int) {
  const int saved = errno;
  const bool armed = gArmed;
  if (armed) {
    WriteRestoreBytes();
    if (gModesFd >= 0) tcsetattr(gModesFd, TCSADRAIN, &gModes);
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
  if (armed && gArmed && gModesFd >= 0) tcsetattr(gModesFd, TCSADRAIN, &gProgramModes);
  gResumed = 1;
  errno = saved;
}

}  // namespace

void SaveTerminalModes(int fd) {
  if (tcgetattr(fd, &gModes) == 0) gModesFd = fd;
}

void ArmTerminalRestore(int fd, std::string_view bytes) {
  gArmed = 0;
  gLength = std::min(bytes.size(), sizeof gBytes);
  std::memcpy(gBytes, bytes.data(), gLength);
  gOutputFd = fd;
  gArmed = 1;
}

void DisarmTerminalRestore() { gArmed = 0; }

void RestoreTerminalNow() {
  if (!gArmed) return;
  gArmed = 0;
  const int saved = errno;
  WriteRestoreBytes();
  if (gModesFd >= 0) tcsetattr(gModesFd, TCSADRAIN, &gModes);
  errno = saved;
}

void EnterProgramModes() {
  if (gModesFd < 0) return;
  termios modes = gModes;
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_lflag |= NOFLSH;  // Ctrl+C keeps the keys typed before it
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  gProgramModes = modes;
  tcsetattr(gModesFd, TCSADRAIN, &modes);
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
