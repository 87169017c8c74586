#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>

#include <string_view>

// The signals that end the program, the temporary files they take with
// them, and the resize signal.

namespace rorodir {

// Called from a signal handler: async-signal-safe code only.
using SignalRestore = void (*)();

// One handler for every signal whose default action ends the process:
// HUP, INT, QUIT, TERM, ALRM, USR1, USR2, XCPU, VTALRM, PROF, POLL, PWR,
// STKFLT, the real-time signals, PIPE and XFSZ sent by another process,
// and the crash signals (SEGV, ABRT, BUS, FPE, ILL, TRAP, SYS). It removes
// the armed temporary files, calls `restore` once (a signal inside
// `restore` skips it), then ends the process the way the signal would
// have, so the exit status tells the truth: a caller (a shell loop, a
// script) sees Ctrl+C as SIGINT and stops too. PIPE and XFSZ raised by this process's own write into a
// closed pipe or past a file-size limit are let go, so that the write
// fails with EPIPE or EFBIG as a write error. A signal that is ignored when
// this is called (nohup) stays ignored, crash signals excepted. Install it
// before the terminal is set up, so that no way out leaves it raw.
void InstallSignalGuard(SignalRestore restore);

// Up to this many temporary files may be armed at once.
inline constexpr int kTemporarySlots = 8;

// A temporary file that an ending signal removes. The path is copied in
// advance, so the handler only unlinks; the file must be created with the
// slot disarmed and the signals blocked (BlockEndingSignals), then armed.
class TemporaryRemoval {
 public:
  // Takes a free slot for the path (relative to folderFd, which must stay
  // open while the slot is armed); none() when all are taken or the path
  // is too long.
  explicit TemporaryRemoval(std::string_view path, int folderFd = AT_FDCWD);
  ~TemporaryRemoval() { Disarm(); }
  TemporaryRemoval(const TemporaryRemoval&) = delete;
  TemporaryRemoval& operator=(const TemporaryRemoval&) = delete;
  bool none() const { return slot_ < 0; }
  void Arm();
  // The file is gone or has its final name: nothing left to remove.
  void Disarm();

 private:
  int slot_ = -1;
};

// Blocks every signal the guard handles, crash signals included, for its
// lifetime, so that a file and its slot come into being together. Keep it
// to a few system calls: a fault while blocked ends the process without
// the restore.
class BlockEndingSignals {
 public:
  BlockEndingSignals();
  ~BlockEndingSignals();
  BlockEndingSignals(const BlockEndingSignals&) = delete;
  BlockEndingSignals& operator=(const BlockEndingSignals&) = delete;

 private:
  sigset_t old_;
};

// Unlinks every armed temporary file. Async-signal-safe.
void RemoveArmedTemporaries();

// Ends the process as SIGHUP would (the restore first, then the signal's own
// status, 129), even when SIGHUP is ignored: for a terminal that has gone
// away, which the program cannot outlive usefully.
[[noreturn]] void EndAsHangUp();

// Ctrl+C read from the terminal as a byte: ends the process by SIGINT
// (the restore first), even when SIGINT is ignored.
[[noreturn]] void EndAsInterrupt();

// A child process that leads a process group of its own (a print job's
// spooler) and must not outlive the program: while this lives, a way out
// through the guard kills the group. One at a time; start the child and
// construct this with the signals blocked (BlockEndingSignals), so that
// none can come between.
class ChildEnding {
 public:
  explicit ChildEnding(pid_t group);
  ~ChildEnding();
  ChildEnding(const ChildEnding&) = delete;
  ChildEnding& operator=(const ChildEnding&) = delete;
};

// SIGWINCH writes one byte into a pipe and does nothing else. Returns the
// pipe's read end (non-blocking, close-on-exec); the main loop polls it.
// -1 when no pipe could be made.
int InstallResizeNotifier();
// Reads whatever is in the pipe; true when a resize came since last time.
bool TakeResizeNotice(int readEnd);

}  // namespace rorodir
