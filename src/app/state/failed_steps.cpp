/*
 * Keeps failures and hints in one list, in call order, and counts the failures alone. Lines are
 * stored raw; Text() passes them through Printable on the way out.
 */
#include "app/state/failed_steps.h"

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
  // A newline inside a stored line turns into '?', so each entry stays one line of output.
  for (const std::string& line : lines_) out += "rorodir: " + Printable(line) + "\n";
  return out;
}

std::string PlaceText(std::string_view dosPath, std::string_view hostPath) {
  if (hostPath.empty()) return Cp437ToUtf8(dosPath);
  std::string out(hostPath);
  if (!dosPath.empty()) out += " (" + Cp437ToUtf8(dosPath) + ")";
  return out;
}

std::string Printable(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const std::optional<char32_t> ch = DecodeUtf8(text, pos);
    // DecodeUtf8 moves pos, so start to pos spans the bytes just read; 0x80 to 0x9F are controls
    // even as valid UTF-8.
    if (!ch || *ch < 0x20 || (*ch >= 0x7F && *ch < 0xA0)) {
      out += '?';
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace rorodir
