#include "dos/text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace rorodir {

// One upper-casing for names on the disk and for texts.
uint8_t UpperCaseChar(uint8_t c) { return DosUpperChar(c); }

Text UpperCase(std::string_view text) { return DosUpper(text); }

void UpperCaseInPlace(Text& text) {
  char* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  // Eight plain ASCII bytes at a time: the bit 20h of each of a-z goes.
  // No byte's sum below carries into the next, as every byte is under 80h.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x80 * kOnes;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    if (x & kHigh) break;
    const uint64_t fromA = x + (0x80 - 'a') * kOnes;      // high bit: at least 'a'
    const uint64_t pastZ = x + (0x80 - 'z' - 1) * kOnes;  // high bit: past 'z'
    x ^= ((fromA ^ pastZ) & kHigh) >> 2;
    std::memcpy(p + i, &x, 8);
  }
  for (; i < n; ++i) {
    const uint8_t b = static_cast<uint8_t>(p[i]);
    if (b >= 'a' && b <= 'z') {
      p[i] = static_cast<char>(b - ('a' - 'A'));
    } else if (b >= 0x80) {
      p[i] = static_cast<char>(UpperCaseChar(b));
    }
  }
}

int CompareText(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int x = static_cast<uint8_t>(a[i]);
    const int y = static_cast<uint8_t>(b[i]);
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

double RoundHalfEven(double value) {
  // As nearbyint does, without the maths library (one shared library less
  // to load at start): from 2^52 on a double has no fraction bits, so adding
  // and taking away 2^52 rounds, halves to even under the default rounding.
  if (!(std::fabs(value) < 0x1p52)) return value;  // whole already, or not a number
  const double shift = std::copysign(0x1p52, value);
  return std::copysign((value + shift) - shift, value);
}

Text DateText(const DosDate& date) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", date.month % 100, date.day % 100,
                date.year % 10000);
  return buf;
}

Text TimeText(const DosTime& time) {
  int total = (time.hour * 60 + time.minute) * 60 + time.second;
  if (time.hundredths >= 50) ++total;
  total %= 24 * 3600;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
  return buf;
}

}  // namespace rorodir
