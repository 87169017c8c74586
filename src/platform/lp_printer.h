#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace rorodir {

// The first printer port as a print job for the CUPS client lp. The bytes
// gather in memory; EndJob runs `lp -t RORODIR.TXT` directly (no shell),
// feeds the job on its standard input and waits for it. lp picks the
// destination itself (PRINTER, LPDEST or the user's default), so the
// environment goes through unchanged. lp's output never reaches the
// terminal: its standard output is /dev/null, its standard error is kept
// in memory for the failure's reason, and it runs in a session of its
// own, without a controlling terminal.
class LpPrinter : public Printer {
 public:
  static constexpr const char* kJobTitle = "RORODIR.TXT";
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{30000};

  LpPrinter();
  // command: the program (searched on PATH unless it holds a slash) and
  // any arguments before the title; timeLimit bounds feeding and waiting.
  LpPrinter(std::vector<std::string> command, std::chrono::milliseconds timeLimit);

  void PrintBytes(std::string_view bytes) override;
  // The job is gone afterwards, whether it was printed or not. DosError:
  // device unavailable when lp cannot be run, device fault when it fails
  // or is killed (the reason: lp's first line of error), device timeout
  // when it outlasts the time limit.
  void EndJob() override;

 private:
  void Submit(const std::string& job) const;

  std::vector<std::string> command_;
  std::chrono::milliseconds timeLimit_;
  std::string job_;
};

}  // namespace rorodir
