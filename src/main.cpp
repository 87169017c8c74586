#include <malloc.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/batch_json.h"
#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/main_sequence.h"
#include "dos/services.h"
#include "platform/dos_error.h"
#include "platform/linux_machine.h"

namespace {

// Exit statuses: 0 the normal and the immediate exit, 1 a failure that
// ended the run (or, in a batch run, a file or print job that failed), 2 a
// usage error or no usable terminal; Ctrl+C and the other ending signals
// end it by the signal itself (signal guard).
constexpr int kFailed = 1;
constexpr int kNoTerminal = 2;

void Say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// A full disk or a closed standard output is said, not only counted in the
// status, so that `rorodir --help >/dev/full` does not fail in silence.
int Print(const std::string& text) {
  errno = 0;
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  const int error = errno;
  Say(std::string("rorodir: write error on standard output") +
      (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
  return kFailed;
}

// Runs the sequence; a failure that ends it is said on standard error
// after `restore` has given the terminal back.
template <typename Restore>
int RunGuarded(rorodir::Machine& machine, rorodir::AppState& state, rorodir::RunKind kind,
               Restore&& restore) {
  using namespace rorodir;
  try {
    Services services(machine);
    RunMainSequence(services, state, kind);
  } catch (const DosError& e) {
    // Only the question phase lets one out: the work phase is tolerant.
    restore();
    Say(ErrorExitMessage(e));
    return kFailed;
  } catch (const std::bad_alloc&) {
    restore();
    Say("rorodir: out of memory");
    return kFailed;
  } catch (const std::exception& e) {
    restore();
    Say(std::string("rorodir: ") + e.what());
    return kFailed;
  } catch (...) {
    restore();
    Say("rorodir: unexpected failure");
    return kFailed;
  }
  restore();
  return 0;
}

// Builds the host machine; a failure is said on standard error and gives
// the exit status, 0 when the machine stands.
template <typename Host>
int BuildHost(std::unique_ptr<Host>& host) {
  using namespace rorodir;
  try {
    host = std::make_unique<Host>();
  } catch (const TerminalUnavailable& e) {
    Say(std::string("rorodir: ") + e.what());
    return kNoTerminal;
  } catch (const DosError& e) {
    Say(ErrorExitMessage(e));
    return kFailed;
  } catch (const std::bad_alloc&) {
    Say("rorodir: out of memory");
    return kFailed;
  } catch (const std::exception& e) {
    Say(std::string("rorodir: ") + e.what());
    return kFailed;
  }
  return 0;
}

// True when some work step failed: each is named on standard error, in
// the same words for a batch run and one in the terminal.
bool SayFailedSteps(const rorodir::AppState& state) {
  std::fputs(state.failedSteps.Text().c_str(), stderr);
  return state.failedSteps.any();
}

rorodir::AppState StateFor(const rorodir::CommandLine& commandLine) {
  rorodir::AppState state;
  state.given = commandLine.answers;
  state.givenHostDir = commandLine.hostGameDir;
  state.listPacks = commandLine.listPacks;
  state.listTitles = commandLine.listTitles;
  state.modName = commandLine.modName;
  state.recordMaps = commandLine.json;
  return state;
}

int RunBatch(const rorodir::CommandLine& commandLine) {
  using namespace rorodir;
  std::unique_ptr<BatchMachine> host;
  if (const int status = BuildHost(host)) return status;
  AppState state = StateFor(commandLine);
  if (const int status = RunGuarded(host->machine(), state, RunKind::kBatch, [] {})) return status;
  // --quiet: a run that went well prints nothing, as cron wants it.
  std::string out;
  if (commandLine.json) {
    out = BatchJson(state, host->machine().disk);
  } else if (!commandLine.quiet || state.failedSteps.any()) {
    out = BatchSummary(state);
  }
  const int printed = out.empty() ? 0 : Print(out);
  return SayFailedSteps(state) || printed != 0 ? kFailed : 0;
}

int RunInTerminal(const rorodir::CommandLine& commandLine) {
  using namespace rorodir;
  std::unique_ptr<LinuxMachine> host;
  if (const int status = BuildHost(host)) return status;
  AppState state = StateFor(commandLine);
  const int status =
      RunGuarded(host->machine(), state, RunKind::kTerminal, [&] { host->RestoreTerminal(); });
  // The screens said nothing of it; the terminal is the shell's again.
  if (SayFailedSteps(state) && status == 0) return kFailed;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace rorodir;
  // Only the character set comes from the environment: numbers keep their
  // decimal point whatever LC_NUMERIC says.
  std::setlocale(LC_CTYPE, "");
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
  // The arguments are checked before the terminal is touched.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  if (parsed.error) {
    std::fputs(UsageErrorText(*parsed.error).c_str(), stderr);
    return kUsageStatus;
  }
  const CommandLine& commandLine = parsed.commandLine;
  switch (commandLine.action) {
    case CommandLine::Action::kHelp:
      return Print(HelpText());
    case CommandLine::Action::kVersion:
      return Print(VersionText());
    case CommandLine::Action::kRun:
      break;
  }
  return commandLine.batch ? RunBatch(commandLine) : RunInTerminal(commandLine);
}
