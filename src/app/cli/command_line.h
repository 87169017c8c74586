#pragma once

// The program's arguments: pure text in, a CommandLine or a usage error
// out, so that it is tested without a terminal and checked before one is
// touched.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/state/app_state.h"

namespace rorodir {

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kFind };
  Action action = Action::kRun;
  bool batch = false;
  bool listPacks = false;   // --packs
  bool listTitles = false;  // --titles
  bool listDetails = false; // --details: RORODIR.LST beside the report
  Text modName;             // --mod, code page 437; "" for none
  bool quiet = false;       // --quiet: no summary when every step succeeded
  bool json = false;        // --json: the catalogue as JSON instead of the summary
  GivenAnswers answers;
  // --report and --maps-list-file: absolute host paths (UTF-8); --report=-
  // sends the report to standard output instead.
  std::optional<std::string> reportFile;
  bool reportToOutput = false;
  std::optional<std::string> mapsListFile;
  // --dir as a host path code page 437 cannot write (UTF-8); answers.gameDir
  // then holds it with a ? for each such character.
  std::optional<std::string> hostGameDir;
};

struct ParsedCommandLine {
  CommandLine commandLine;
  // Set on a usage error: one line naming the option, value or what is
  // missing, without the program's name.
  std::optional<std::string> error;
  // The error is a batch run's missing --dir: the installs found may
  // follow it as ready values.
  bool batchWithoutDir = false;
};

// One option. To add one, add a row to the table in command_line.cpp.
struct OptionSpec {
  std::string_view name;       // long name without "--"
  char shortName;              // 0 when there is none
  std::string_view valueName;  // "yes|no", "PATH"; empty for an option without a value
  std::string_view help;       // one line for --help
  // Stores the value; an error text when the value is not valid.
  std::optional<std::string> (*apply)(CommandLine& commandLine, std::string_view value);
};

std::span<const OptionSpec> Options();

// arguments: argv[1..], read with getopt_long: --name=value or --name
// value, any unambiguous beginning of a long name, grouped short options,
// "--" ends the options. --help and --version act where they stand:
// whatever follows them is not read. Not reentrant: getopt keeps its place
// in the C library.
ParsedCommandLine ParseCommandLine(std::span<const std::string_view> arguments);

std::string HelpText();
// "rorodir 1.0.0\n", then the copyright, the licence and the warranty.
std::string VersionText();
// The two lines on standard error for a usage error.
std::string UsageErrorText(std::string_view error);

inline constexpr int kUsageStatus = 2;

}  // namespace rorodir
