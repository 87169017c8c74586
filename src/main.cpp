#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/main_sequence.h"
#include "dos/services.h"
#include "platform/dos_error.h"
#include "platform/linux_machine.h"

namespace {

// Exit statuses: 0 the normal and the immediate exit, 1 a failure that
// ended the run, 2 a usage error or no usable terminal; Ctrl+C gives 130
// (signal guard).
constexpr int kFailed = 1;
constexpr int kNoTerminal = 2;

void Say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  using namespace rorodir;
  // Only the character set comes from the environment: numbers keep their
  // decimal point whatever LC_NUMERIC says.
  std::setlocale(LC_CTYPE, "");
  // The arguments are checked before the terminal is touched.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  if (parsed.error) {
    std::fputs(UsageErrorText(*parsed.error).c_str(), stderr);
    return kUsageStatus;
  }
  const CommandLine& commandLine = parsed.commandLine;
  if (commandLine.action == CommandLine::Action::kHelp) {
    std::fputs(HelpText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kFailed;
  }
  if (commandLine.action == CommandLine::Action::kVersion) {
    std::fputs(VersionText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kFailed;
  }
  std::unique_ptr<LinuxMachine> host;
  try {
    host = std::make_unique<LinuxMachine>();
  } catch (const TerminalUnavailable& e) {
    Say(std::string("rorodir: ") + e.what());
    return kNoTerminal;
  } catch (const DosError& e) {
    Say(ErrorExitMessage(e.number(), e.what()));
    return kFailed;
  } catch (const std::exception& e) {
    Say(std::string("rorodir: ") + e.what());
    return kFailed;
  }
  try {
    Services services(host->machine());
    AppState state;
    state.given = commandLine.answers;
    state.listPacks = commandLine.listPacks;
    state.listTitles = commandLine.listTitles;
    RunMainSequence(services, state);
  } catch (const DosError& e) {
    // Only the question phase lets one out: the work phase is tolerant.
    host->RestoreTerminal();
    Say(ErrorExitMessage(e.number(), e.what()));
    return kFailed;
  } catch (const std::exception& e) {
    host->RestoreTerminal();
    Say(std::string("rorodir: ") + e.what());
    return kFailed;
  } catch (...) {
    host->RestoreTerminal();
    Say("rorodir: unexpected failure");
    return kFailed;
  }
  host->RestoreTerminal();
  return 0;
}
