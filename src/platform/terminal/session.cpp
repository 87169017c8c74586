#include "platform/terminal/session.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/signal_guard.h"
#include "platform/terminal/restore.h"
#include "platform/terminal/size.h"

namespace rorodir {
TerminalSession::TerminalSession() : input_(STDIN_FILENO) {
  const char* term = std::getenv("TERM");
  CheckTerminalUsable(term);
  resizeFd_ = InstallResizeNotifier();
  SaveTerminalModes(STDIN_FILENO);
  InstallSignalGuard(&RestoreTerminalNow);
  InstallSuspendHandler();
  StartKeys();
  StartOutput();
  // Only once the restore is armed: no way out may leave the modes behind.
  // Ctrl+C stays a signal, so it works even while the program is busy.
  EnterProgramModes();
}

TerminalSession::~TerminalSession() {
  Close();
  if (resizeFd_ >= 0) close(resizeFd_);
}

void TerminalSession::Close() {
  if (closed_) return;
  PresentLastPage();
  closed_ = true;
  FinishOutput();
}

void TerminalSession::Idle(std::chrono::microseconds limit) {
  if (closed_) {
    const timespec t = ToTimespec(limit);
    nanosleep(&t, nullptr);
    return;
  }
  Present();
  pollfd resize{resizeFd_, POLLIN, 0};
  const timespec timeout = ToTimespec(limit);
  ppoll(&resize, resizeFd_ >= 0 ? 1 : 0, &timeout, nullptr);
}

}  // namespace rorodir
