#pragma once

// The one place that wires the concrete Linux parts into a Machine.

#include <memory>
#include <string>
#include <string_view>

#include "platform/disk.h"
#include "platform/linux_clock.h"
#include "platform/lp_printer.h"
#include "platform/machine.h"
#include "platform/terminal_session.h"

namespace rorodir {

class LinuxMachine {
 public:
  // The drives from the environment around the working directory, the lp
  // printer, the local clock and the terminal, which goes full-screen.
  // TerminalUnavailable when the terminal will not do.
  LinuxMachine();

  Machine& machine() { return machine_; }
  // Gives the terminal back: call before printing anything. Idempotent.
  void RestoreTerminal() { terminal_->Close(); }

 private:
  Disk disk_;
  LpPrinter printer_;
  std::unique_ptr<TerminalSession> terminal_;
  LinuxClock clock_;
  Machine machine_;
};

// The line on standard error when a failure ends the program before
// tolerant mode: "rorodir: error 53: File not found".
std::string ErrorExitMessage(int number, std::string_view message);

}  // namespace rorodir
