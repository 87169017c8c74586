#include "platform/linux_machine.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace rorodir {
namespace {

std::string WorkingDirectory() {
  std::string buffer(4096, '\0');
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

}  // namespace

LinuxMachine::LinuxMachine()
    : disk_(DriveTableFromEnvironment([](const char* name) { return std::getenv(name); }),
            WorkingDirectory()),
      terminal_(std::make_unique<TerminalSession>()),
      clock_(*terminal_),
      machine_{*terminal_, *terminal_, clock_, disk_, printer_} {}

std::string ErrorExitMessage(int number, std::string_view message) {
  std::string out = "rorodir: error " + std::to_string(number);
  if (!message.empty()) out += ": " + std::string(message);
  return out;
}

}  // namespace rorodir
