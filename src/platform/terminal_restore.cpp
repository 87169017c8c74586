/*
 * Puts the terminal back as it was, even from a signal handler. The modes are saved before
 * anything changes them, and the closing bytes are prepared when armed, so the restore itself only
 * writes and sets modes. It acts once per arming.
 */
#include "platform/terminal_restore.h"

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
int gModesFd = -1;
char gBytes[256];
size_t gLength = 0;
int gOutputFd = -1;
volatile sig_atomic_t gArmed = 0;

}  // namespace

void SaveTerminalModes(int fd) {
  if (tcgetattr(fd, &gModes) == 0) gModesFd = fd;
}

void ArmTerminalRestore(int fd, std::string_view bytes) {
  // Disarmed while the buffer changes: a signal here must not send half-copied bytes.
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
  // A handler must leave errno as the interrupted code had it.
  const int saved = errno;
  size_t done = 0;
  while (done < gLength) {
    ssize_t n = write(gOutputFd, gBytes + done, gLength - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (gModesFd >= 0) tcsetattr(gModesFd, TCSADRAIN, &gModes);
  errno = saved;
}

}  // namespace rorodir
