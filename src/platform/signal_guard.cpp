#include "platform/signal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace rorodir {
namespace {

// A signal handler can reach only globals; these are the only ones.
SignalRestore gRestore = nullptr;
volatile sig_atomic_t gRestoring = 0;
int gResizeWriteEnd = -1;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void OnEndingSignal(int signal) {
  if (!gRestoring) {
    gRestoring = 1;
    if (gRestore) gRestore();
  }
  if (signal == SIGINT) _exit(130);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached: the default action ends the process
}

void OnResize(int) {
  const int saved = errno;
  if (gResizeWriteEnd >= 0) {
    const char byte = 'w';
    [[maybe_unused]] ssize_t n = write(gResizeWriteEnd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

void InstallSignalGuard(SignalRestore restore) {
  gRestore = restore;
  struct sigaction action {};
  action.sa_handler = &OnEndingSignal;
  sigemptyset(&action.sa_mask);
  // A second ending signal waits until the first has restored the terminal.
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  for (int s : kEndingSignals) {
    // A signal ignored from the start (nohup) stays ignored, as the user asked.
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
  for (int s : kCrashSignals) sigaction(s, &action, nullptr);
}

int InstallResizeNotifier() {
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
  gResizeWriteEnd = ends[1];
  struct sigaction action {};
  action.sa_handler = &OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  return ends[0];
}

bool TakeResizeNotice(int readEnd) {
  if (readEnd < 0) return false;
  bool any = false;
  char buffer[64];
  while (read(readEnd, buffer, sizeof buffer) > 0) any = true;
  return any;
}

}  // namespace rorodir
