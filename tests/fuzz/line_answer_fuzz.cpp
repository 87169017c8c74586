// Line-input answers of both kinds over arbitrary bytes, each checked
// against a plain model: the text answer by its rule, the number by the
// longest decimal number at the start, converted by the C library.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dos/console.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

std::string_view AfterBlanks(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && Blank(line[i])) ++i;
  return line.substr(i);
}

std::string ModelText(std::string_view line) {
  std::string_view rest = AfterBlanks(line);
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    return std::string(rest.substr(0, rest.find('"')));
  }
  return std::string(rest.substr(0, rest.find(',')));
}

// The longest prefix of the form [+-] digits [. digits] [e [+-] digits]
// with at least one digit before the exponent; "" when there is none.
std::string ModelNumberText(std::string_view line) {
  const std::string_view rest = AfterBlanks(line);
  size_t i = 0;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
  size_t digits = 0;
  while (i < rest.size() && Digit(rest[i])) ++i, ++digits;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && Digit(rest[i])) ++i, ++digits;
  }
  if (digits == 0) return "";
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    size_t j = i + 1;
    if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
    const size_t start = j;
    while (j < rest.size() && Digit(rest[j])) ++j;
    if (j > start) i = j;
  }
  return std::string(rest.substr(0, i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (rorodir::TextAnswer(line) != ModelText(line)) std::abort();

  const double number = rorodir::NumberAnswer(line);
  const std::string model = ModelNumberText(line);
  // The fuzzer runs in the "C" locale, where strtod reads a point.
  const double expected = model.empty() ? 0.0 : std::strtod(model.c_str(), nullptr);
  if (std::isnan(number)) std::abort();
  if (std::fabs(expected) >= DBL_MIN || std::isinf(expected) || expected == 0.0) {
    // Both correctly rounded: the very same value, infinities included
    // (a zero may differ in its sign only).
    if (number != expected) std::abort();
  } else if (number != expected && number != 0.0) {
    // Below the normal range the answer may also be 0.
    std::abort();
  }
  return 0;
}
