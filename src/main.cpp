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

#include "app/cli/batch_json.h"
#include "app/cli/batch_summary.h"
#include "app/cli/command_line.h"
#include "app/run/failure_notes.h"
#include "app/run/found_installs.h"
#include "app/run/main_sequence.h"
#include "app/state/app_state.h"
#include "dos/services.h"
#include "platform/dos_error.h"
#include "platform/game_installs.h"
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
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  const int error = errno;
  Say(std::string("rorodir: write error on standard output") +
      (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
  return kFailed;
}

// Says on standard error the failure that ended the program; returns the
// exit status it gives.
int SayEndingFailure(const std::exception_ptr& failure) {
  using namespace rorodir;
  try {
    std::rethrow_exception(failure);
  } catch (const DosError& e) {
    Say(ErrorExitMessage(e));
  } catch (const std::bad_alloc&) {
    Say("rorodir: out of memory");
  } catch (const std::exception& e) {
    Say(std::string("rorodir: ") + e.what());
  } catch (...) {
    Say("rorodir: unexpected failure");
  }
  return kFailed;
}

// Runs the sequence; a failure that ends it (only the question phase lets
// one out: the work phase is tolerant) is said after `restore` has given
// the terminal back.
template <typename Restore>
int RunGuarded(rorodir::Machine& machine, rorodir::AppState& state, rorodir::RunKind kind,
               Restore&& restore) {
  using namespace rorodir;
  try {
    Services services(machine);
    RunMainSequence(services, state, kind);
  } catch (...) {
    restore();
    return SayEndingFailure(std::current_exception());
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
  } catch (...) {
    return SayEndingFailure(std::current_exception());
  }
  return 0;
}

// True when some work step failed: each is named on standard error, in
// the same words for a batch run and one in the terminal.
// With quiet, a run that failed nothing keeps its hints to itself too.
bool SayFailedSteps(const rorodir::AppState& state, bool quiet = false) {
  if (quiet && !state.failedSteps.any()) return false;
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
  state.reportFile = commandLine.reportFile;
  state.reportToOutput = commandLine.reportToOutput;
  state.mapsListFile = commandLine.mapsListFile;
  state.listDetails = commandLine.listDetails;
  // RORODIR.LST is made from the records too.
  state.recordMaps = commandLine.json || commandLine.listDetails;
  state.readMapFacts = (commandLine.json && commandLine.listTitles) || commandLine.listDetails;
  return state;
}

rorodir::InstallPlaces PlacesHere() {
  return rorodir::InstallPlacesFromEnvironment([](const char* name) { return std::getenv(name); });
}

// --find: the installs found, one a line; 1 when there is none.
int RunFind(const rorodir::CommandLine& commandLine) {
  using namespace rorodir;
  const std::optional<GameKind> game = GameOfName(GameText(commandLine.answers.gameName.value_or(Game::kNone)));
  const std::string found = FoundInstallsText(FindInstalls(PlacesHere()), game);
  if (found.empty()) {
    const char* what = !game ? "Quake or Quake 2" : *game == GameKind::kQuake ? "Quake" : "Quake 2";
    Say(std::string("rorodir: no ") + what +
        " install found (searched Steam's libraries, ~/GOG Games, the games folders of "
        "XDG_DATA_DIRS, ~/.yq2 and ~/.quakespasm)");
    return kFailed;
  }
  return Print(found);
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
  int printed = 0;
  if (state.reportToOutput) {
    // Standard output is the report's alone: the summary goes before the
    // failed steps on standard error.
    if (state.reportBytes) printed = Print(*state.reportBytes);
    std::fputs(out.c_str(), stderr);
  } else if (!out.empty()) {
    printed = Print(out);
  }
  return SayFailedSteps(state, commandLine.quiet) || printed != 0 ? kFailed : 0;
}

int RunInTerminal(const rorodir::CommandLine& commandLine) {
  using namespace rorodir;
  std::unique_ptr<LinuxMachine> host;
  if (const int status = BuildHost(host)) return status;
  AppState state = StateFor(commandLine);
  state.installPlaces = PlacesHere();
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
  PrepareHostProcess();
  // The arguments are checked before the terminal is touched.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParsedCommandLine parsed = ParseCommandLine(arguments);
  if (parsed.error) {
    std::string error = *parsed.error;
    if (parsed.batchWithoutDir) {
      const std::optional<GameKind> game =
          GameOfName(GameText(parsed.commandLine.answers.gameName.value_or(Game::kNone)));
      error += ReadyDirValues(FindInstalls(PlacesHere()), game);
    }
    std::fputs(UsageErrorText(error).c_str(), stderr);
    return kUsageStatus;
  }
  const CommandLine& commandLine = parsed.commandLine;
  switch (commandLine.action) {
    case CommandLine::Action::kHelp:
      return Print(HelpText());
    case CommandLine::Action::kVersion:
      return Print(VersionText());
    case CommandLine::Action::kFind:
      return RunFind(commandLine);
    case CommandLine::Action::kRun:
      break;
  }
  return commandLine.batch ? RunBatch(commandLine) : RunInTerminal(commandLine);
}
