#include "app/report/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace rorodir {

Text NumberText(double value, int significantDigits) {
  if (significantDigits < 1) significantDigits = 1;
  if (significantDigits > 17) significantDigits = 17;
  if (!std::isfinite(value)) value = 0;
  // Rounded to the significant digits first, so that a carry (9.9999999 to
  // 10) moves the point the right way. to_chars, not printf: the point is a
  // point in every locale.
  char buffer[64];
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer - 1, std::fabs(value),
                    std::chars_format::scientific, significantDigits - 1);
  *written.ptr = '\0';
  std::string digits;
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  const bool zero = digits.find_first_not_of('0') == std::string::npos;

  std::string whole;
  std::string fraction;
  if (zero) {
    whole.push_back('0');
  } else if (exponent >= 0) {
    const size_t wholeDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() < wholeDigits) digits.append(wholeDigits - digits.size(), '0');
    whole = digits.substr(0, wholeDigits);
    fraction = digits.substr(wholeDigits);
  } else {
    fraction.assign(static_cast<size_t>(-exponent - 1), '0');
    fraction += digits;
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();

  Text text(1, !zero && value < 0 ? '-' : ' ');
  text += whole;
  if (!fraction.empty()) {
    text.push_back('.');
    text += fraction;
  }
  text.push_back(' ');
  return text;
}

double FreeMegabytes(int64_t freeBytes) {
  // Hundredths of a megabyte are units of 10,000 bytes; one division keeps an
  // exact half exact.
  return RoundHalfEven(static_cast<double>(freeBytes) / 10000.0) / 100.0;
}

}  // namespace rorodir
