#include "platform/signal_guard.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rorodir {
namespace {

// A signal handler can reach only globals; these are the only ones.
SignalRestore gRestore = nullptr;
volatile sig_atomic_t gRestoring = 0;
int gResizeWriteEnd = -1;
volatile sig_atomic_t gChildGroup = 0;

struct TemporarySlot {
  char path[PATH_MAX];
  int folder;
  volatile sig_atomic_t taken;
  volatile sig_atomic_t armed;
};
TemporarySlot gTemporaries[kTemporarySlots];

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGALRM,
                                  SIGUSR1, SIGUSR2,   SIGXCPU, SIGVTALRM, SIGPROF,
                                  SIGPOLL, SIGPWR,    SIGSTKFLT};
// Raised by the kernel at this process's own write: let go, the write fails.
constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

template <typename Each>
void ForEachHandled(Each each) {
  for (int s : kEndingSignals) each(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
  for (int s : kWriteSignals) each(s);
}

void EndBy(int signal) {
  if (gChildGroup > 0) kill(-gChildGroup, SIGKILL);
  RemoveArmedTemporaries();
  if (!gRestoring) {
    gRestoring = 1;
    if (gRestore) gRestore();
  }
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

void OnSignal(int signal, siginfo_t* info, void*) {
  const bool writeSignal = signal == SIGPIPE || signal == SIGXFSZ;
  // The kernel reports the signal of a failing write as sent by this
  // process itself; the write then returns its error.
  if (writeSignal && info && info->si_code == SI_USER && info->si_pid == getpid()) return;
  EndBy(signal);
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
  action.sa_sigaction = &OnSignal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  // A second ending signal waits until the first has restored the terminal.
  ForEachHandled([&](int s) { sigaddset(&action.sa_mask, s); });
  ForEachHandled([&](int s) {
    // A signal ignored from the start (nohup) stays ignored, as the user asked.
    struct sigaction old {};
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    sigaction(s, &action, nullptr);
  });
  for (int s : kCrashSignals) sigaction(s, &action, nullptr);
}

TemporaryRemoval::TemporaryRemoval(std::string_view path, int folderFd) {
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < kTemporarySlots; ++i) {
    TemporarySlot& slot = gTemporaries[i];
    if (slot.taken) continue;
    slot.taken = 1;
    slot.armed = 0;
    slot.folder = folderFd;
    std::memcpy(slot.path, path.data(), path.size());
    slot.path[path.size()] = '\0';
    slot_ = i;
    return;
  }
}

void TemporaryRemoval::Arm() {
  if (slot_ >= 0) gTemporaries[slot_].armed = 1;
}

void TemporaryRemoval::Disarm() {
  if (slot_ < 0) return;
  gTemporaries[slot_].armed = 0;
  gTemporaries[slot_].taken = 0;
  slot_ = -1;
}

void RemoveArmedTemporaries() {
  const int saved = errno;
  for (TemporarySlot& slot : gTemporaries) {
    if (slot.armed) {
      slot.armed = 0;
      unlinkat(slot.folder, slot.path, 0);
    }
  }
  errno = saved;
}

BlockEndingSignals::BlockEndingSignals() {
  sigset_t all;
  sigemptyset(&all);
  ForEachHandled([&](int s) { sigaddset(&all, s); });
  // A crash signal sent by another process must wait too; a real fault in
  // these few instructions cannot happen.
  for (int s : kCrashSignals) sigaddset(&all, s);
  sigprocmask(SIG_BLOCK, &all, &old_);
}

BlockEndingSignals::~BlockEndingSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

namespace {

// No other ending signal may cut into the restore; EndBy unblocks the
// signal itself before it ends the process with it.
[[noreturn]] void EndFromProgram(int signal) {
  sigset_t ending;
  sigemptyset(&ending);
  ForEachHandled([&](int s) { sigaddset(&ending, s); });
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  EndBy(signal);
  _exit(128 + signal);  // not reached
}

}  // namespace

void EndAsHangUp() { EndFromProgram(SIGHUP); }

void EndAsInterrupt() { EndFromProgram(SIGINT); }

ChildEnding::ChildEnding(pid_t group) { gChildGroup = group; }

ChildEnding::~ChildEnding() { gChildGroup = 0; }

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
