/*
 * Collects failure and hint lines in one list, so that they print in the order they were added,
 * while a separate count tracks failures alone.
 */
#include "app/failed_steps.h"

#include "app/command_line.h"
#include "platform/cp437.h"

namespace rorodir {

void FailedSteps::Note(const std::string& step, const StepFailure& failure) {
  if (!failure.failed) return;
  Note(step + (failure.reason.empty() ? "" : ": " + failure.reason));
}

void FailedSteps::Note(const std::string& line) {
  lines_.push_back(line);
  ++failures_;
}

void FailedSteps::Hint(const std::string& line) { lines_.push_back(line); }

std::string FailedSteps::Text() const {
  std::string out;
  // Lines are stored as given and pass through Printable only here, so the line end is added after
  // it.
  for (const std::string& line : lines_) out += "rorodir: " + Printable(line) + "\n";
  return out;
}

std::string PlaceText(std::string_view dosPath, std::string_view hostPath) {
  std::string out = Cp437ToUtf8(dosPath);
  if (!hostPath.empty()) out += " (" + std::string(hostPath) + ")";
  return out;
}

}  // namespace rorodir
