#pragma once

// Giving the terminal back from anywhere, a signal handler included: the
// modes saved before the program changed them and escape strings that undo
// the full-screen state, both prepared in advance.

#include <cstddef>
#include <string_view>

namespace rorodir {

// Saves the modes of the terminal on fd (standard input).
void SaveTerminalModes(int fd);

// The descriptor the program writes the terminal on fd (standard output)
// through, non-blocking so that no write can wait for ever: a description
// of its own where the terminal can be opened again, else fd itself,
// non-blocking until the restore. fd when neither can be had.
int OpenTerminalOutput(int fd);

// How long the terminal may take no byte at all before the program gives
// it up: a terminal stopped by flow control, or one nobody reads.
inline constexpr int kTerminalStallMilliseconds = 1000;

enum class TerminalWrite { kDone, kStalled, kFailed };
// Writes all of bytes to fd, waiting while the terminal takes them; kStalled
// when it took nothing for kTerminalStallMilliseconds (after one stall,
// later writes wait no more), kFailed on an error (errno tells).
// Async-signal-safe.
TerminalWrite WriteToTerminal(int fd, const char* bytes, size_t length);
// The bytes that leave the full-screen state (attributes off, cursor shown,
// keypad mode off, alternate screen left), written to fd (standard output)
// on restore. Longer than 256 bytes is cut. May be called again at any
// time (with the signals held off meanwhile).
void ArmTerminalRestore(int fd, std::string_view bytes);
// Nothing more to undo (the terminal was given back the ordinary way).
void DisarmTerminalRestore();
// Writes the bytes and puts the saved modes back, when armed.
// Async-signal-safe.
void RestoreTerminalNow();

// The program's modes on the terminal saved last: characters one by one
// without echo, CR as it comes, no flow control (Ctrl+S and Ctrl+Q are
// keys); output newlines untranslated. The signal keys stay signals where
// the terminal is the program's controlling terminal; on any other they
// would signal someone else, so they come in as bytes.
void EnterProgramModes();
// Ctrl+Z: gives the terminal back while the program is stopped and takes it
// again on continuing; the next frame must then draw everything afresh.
void InstallSuspendHandler();
// True once after each return from a stop.
bool TakeResumeNotice();

}  // namespace rorodir
