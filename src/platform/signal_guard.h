#pragma once

// The signals that end the program, and the resize signal.

namespace rorodir {

// Called from a signal handler: async-signal-safe code only.
using SignalRestore = void (*)();

// One handler for SIGINT, SIGTERM, SIGHUP, SIGQUIT and the crash signals
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL): it calls `restore` once (a
// signal inside `restore` skips it), then ends the process the way the
// signal would have, so the exit status tells the truth. SIGINT (Ctrl+C)
// instead exits with status 130. An ending signal that is ignored when
// this is called (nohup) stays ignored. Install it before the curses library
// starts, so that the library leaves these signals alone.
void InstallSignalGuard(SignalRestore restore);

// SIGWINCH writes one byte into a pipe and does nothing else. Returns the
// pipe's read end (non-blocking, close-on-exec); the main loop polls it.
// -1 when no pipe could be made.
int InstallResizeNotifier();
// Reads whatever is in the pipe; true when a resize came since last time.
bool TakeResizeNotice(int readEnd);

}  // namespace rorodir
