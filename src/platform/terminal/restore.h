#pragma once

// Giving the terminal back from anywhere, a signal handler included: the
// modes saved before the program changed them and escape strings that undo
// the full-screen state, both prepared in advance.

#include <string_view>

namespace rorodir {

// Saves the modes of the terminal on fd (standard input).
void SaveTerminalModes(int fd);
// The bytes that leave the full-screen state (attributes off, cursor shown,
// keypad mode off, alternate screen left), written to fd (standard output)
// on restore. Longer than 255 bytes is cut.
void ArmTerminalRestore(int fd, std::string_view bytes);
// Nothing more to undo (the terminal was given back the ordinary way).
void DisarmTerminalRestore();
// Writes the bytes and puts the saved modes back, when armed.
// Async-signal-safe.
void RestoreTerminalNow();

// The program's modes on the terminal saved last: characters one by one
// without echo, CR as it comes, signal keys still signals; output newlines
// untranslated.
void EnterProgramModes();
// Ctrl+Z: gives the terminal back while the program is stopped and takes it
// again on continuing; the next frame must then draw everything afresh.
void InstallSuspendHandler();
// True once after each return from a stop.
bool TakeResumeNotice();

}  // namespace rorodir
