#include "platform/linux_machine.h"

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/signal_guard.h"
#include "platform/terminal/restore.h"

namespace rorodir {
namespace {

std::string WorkingDirectory() {
  std::string buffer(4096, '\0');
  // getcwd reports ERANGE when the path doesn't fit, so the buffer doubles (4096, 8192, ...) until
  // it does; other errors throw.
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) {
      throw std::runtime_error(std::string("cannot read the working directory: ") +
                               std::strerror(errno));
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

DriveTable DrivesFromEnvironment() {
  return DriveTableFromEnvironment([](const char* name) { return std::getenv(name); });
}

}  // namespace

// Members initialise in declaration order, so terminal_ exists before clock_ dereferences it, and
// a working directory failure throws before the terminal is touched.
LinuxMachine::LinuxMachine()
    : disk_(DrivesFromEnvironment(), WorkingDirectory()),
      terminal_(std::make_unique<TerminalSession>()),
      clock_(*terminal_),
      machine_{*terminal_, *terminal_, clock_, disk_, printer_} {}

BatchMachine::BatchMachine()
    : disk_(DrivesFromEnvironment(), WorkingDirectory()),
      clock_(sleep_),
      machine_{video_, keyboard_, clock_, disk_, printer_} {
  // No terminal to give back, but the guard still ends the run the way the
  // signal asks (and does what else it must on the way out).
  InstallSignalGuard(&RestoreTerminalNow);
}

bool BatchMachine::NoKeyboard::KeyWaiting() {
  throw std::logic_error("a run without a terminal waited for a key");
}

std::optional<KeyStroke> BatchMachine::NoKeyboard::ReadKey() {
  throw std::logic_error("a run without a terminal read a key");
}

void BatchMachine::Sleep::Idle(std::chrono::microseconds limit) {
  // Splits the limit because tv_nsec must stay below one second: 2500000 microseconds become 2 s
  // and 500000000 ns.
  const timespec t{static_cast<time_t>(limit.count() / 1000000),
                   static_cast<long>(limit.count() % 1000000) * 1000};
  // A handled signal can cut the sleep short, which WaitForNextTick tolerates by rereading the
  // clock.
  nanosleep(&t, nullptr);
}

std::string ErrorExitMessage(const DosError& error) { return "rorodir: " + ErrorReason(error); }

void PrepareHostProcess() {
  // The host's own zone, named once: without TZ the C library reads the
  // zone file again at each time conversion, and a ZIP pack converts one
  // time per entry.
  ::setenv("TZ", ":/etc/localtime", 0);
#ifdef __GLIBC__
  // A large folder's listing is built through a few large temporaries.
  // From the heap, and kept there, each is made in the room of the ones
  // before: mapped apart, each would be new pages, and a page's first
  // touch costs more than the work done in it.
  ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

}  // namespace rorodir
