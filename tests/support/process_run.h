#pragma once

// A program run without a terminal: standard input from a string (or
// /dev/null), standard output and error captured, a time limit after which
// the child is killed. For the command line, the batch run and the tools
// of the install checks.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rorodir::e2e {

struct ProcessOptions {
  // The program and its arguments; argv[0] "" means $RORODIR_BINARY.
  std::vector<std::string> argv;
  std::string workingDirectory;  // "" keeps the test's
  // Added to the child's environment, which otherwise holds only PATH,
  // HOME and XDG_DATA_DIRS naming no folder, LANG and LC_ALL=C.UTF-8 and the
  // sanitizer options: no TERM.
  std::map<std::string, std::string> environment;
  std::optional<std::string> input;  // nullopt: /dev/null
  std::chrono::milliseconds limit{20000};
};

struct ProcessResult {
  bool finished = false;  // false: killed at the time limit
  bool exited = false;
  int code = -1;
  int signal = 0;
  std::string out;
  std::string err;
  std::string Describe() const;  // status and both outputs, for failure messages
};

ProcessResult RunProcess(const ProcessOptions& options);

}  // namespace rorodir::e2e
