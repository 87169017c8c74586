#pragma once

// The one place that wires the concrete Linux parts into a Machine.

#include <memory>
#include <string>
#include <string_view>

#include "platform/disk/disk.h"
#include "platform/dos_error.h"
#include "platform/linux_clock.h"
#include "platform/lp_printer.h"
#include "platform/machine.h"
#include "platform/terminal/session.h"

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

// A machine for a run without a terminal (cron, a pipe, CI): the page is
// never shown and no key is ever read; drives, clock and printer are the
// real ones. The signal guard is installed all the same.
class BatchMachine {
 public:
  BatchMachine();
  Machine& machine() { return machine_; }

 private:
  // Nothing may wait for a key here: waiting would never end, so it fails.
  class NoKeyboard : public Keyboard {
   public:
    bool KeyWaiting() override;
    std::optional<KeyStroke> ReadKey() override;
  };
  class Sleep : public IdleWait {
   public:
    void Idle(std::chrono::microseconds limit) override;
  };

  Disk disk_;
  LpPrinter printer_;
  Video video_;
  NoKeyboard keyboard_;
  Sleep sleep_;
  LinuxClock clock_;
  Machine machine_;
};

// The line on standard error when a failure ends the program before
// tolerant mode: "rorodir: No such file or directory (error 53)", the
// host's words where it gave some, else DOS's.
std::string ErrorExitMessage(const DosError& error);

// Settles what the process takes from its host once, before any work: the
// time zone, and how the heap keeps large blocks.
void PrepareHostProcess();

}  // namespace rorodir
