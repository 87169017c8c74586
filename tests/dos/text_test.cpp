/*
 * Checks the text helpers: upper case in the DOS character set, comparison by bytes, rounding of
 * halves to even, and the text forms of time and date. Where a second way to the result exists,
 * the tests compare the two, as with the in-place upper case and the C library's rounding.
 */
#include "dos/text.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace rorodir {
namespace {

TEST(UpperCase, LettersAndTheSevenAccentedOnes) {
  EXPECT_EQ(UpperCase("e1m1.bsp"), "E1M1.BSP");
  // Lower and upper form of each letter in code page 437, for instance 0x84 to 0x8E for a with two
  // dots.
  const std::pair<uint8_t, uint8_t> accented[] = {{0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A},
                                                   {0x82, 0x90}, {0xA4, 0xA5}, {0x86, 0x8F},
                                                   {0x87, 0x80}};
  for (auto [lower, upper] : accented) EXPECT_EQ(UpperCaseChar(lower), upper);
  // Goes through all byte values so that a change to any other byte fails as well. The counter is
  // an int because a uint8_t would wrap at 255 and the loop would not end.
  for (int c = 0; c < 256; ++c) {
    const bool changes = (c >= 'a' && c <= 'z') || c == 0x84 || c == 0x94 || c == 0x81 ||
                         c == 0x82 || c == 0xA4 || c == 0x86 || c == 0x87;
    EXPECT_EQ(UpperCaseChar(static_cast<uint8_t>(c)) != c, changes) << c;
  }
}

// In place as in a copy: every byte, at every offset within eight, and
// the letters' neighbours, with and without accented letters after them.
TEST(UpperCase, InPlaceAsACopy) {
  Text every;
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  std::vector<Text> cases = {"", "a", "e1m1.bsp", "long map name 00009.bsp", "`az{@AZ[`az{@AZ[",
                             "abcdefgh\x84ijklmnop", "caf\x82", "\xff\x7f\x80zzzzzzzzzz",
                             "abcdefghij\x84k", "zzzzzzzzz"};
  // Dropping 0 to 7 leading bytes shifts each value against any grouping by eight and also varies
  // the length, from 256 down to 249.
  for (size_t offset = 0; offset < 8; ++offset) cases.push_back(every.substr(offset));
  for (const Text& text : cases) {
    Text inPlace = text;
    UpperCaseInPlace(inPlace);
    EXPECT_EQ(inPlace, UpperCase(text)) << text;
  }
}

TEST(CompareText, ByteOrderWithShorterFirst) {
  // Decided at the fifth character, where the dot (0x2E) is below the digit 0 (0x30), not by
  // length.
  EXPECT_LT(CompareText("E1M1.BSP", "E1M10.BSP"), 0);
  EXPECT_LT(CompareText("QUAKE", "QUAKE2"), 0);
  EXPECT_GT(CompareText("\x80", "z"), 0);  // unsigned bytes
  EXPECT_EQ(CompareText("A", "A"), 0);
  EXPECT_GT(CompareText("a", "B"), 0);     // case counts
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(2.4999), 2);
  EXPECT_EQ(RoundHalfEven(0.5), 0);
}

// The same as the C library's rounding to nearest, sign of zero included,
// at the edges where a double stops having fraction bits.
TEST(RoundHalfEven, AsNearbyintEverywhere) {
  // At 2^52 doubles become whole numbers. Just below, 2^52 - 0.5 is a tie that goes up to the even
  // 2^52, while 2^52 - 1.5 goes down to 2^52 - 2.
  const double cases[] = {0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 1.5, -1.5, 2.5, 1e-310, -1e-310,
                          0x1p52 - 0.5, 0x1p52 - 1.5, -(0x1p52 - 0.5), 0x1p52, 0x1p52 + 1, 0x1p53 + 2,
                          4503599627370495.5, 1e300, -1e300, 32767.5, -32768.5,
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (double value : cases) {
    const double got = RoundHalfEven(value), want = std::nearbyint(value);
    EXPECT_EQ(got, want) << value;
    // Needed besides the comparison above, since -0.0 equals 0.0: -0.3 must round to -0.0.
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << value;
  }
  // Kept out of the table because NaN is not equal to itself.
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

struct TimeCase {
  // Hour, minute, second and hundredths. From 50 hundredths on the second goes up and carries, so
  // 14:59:59.50 becomes 15:00:00 and the last half second of the day wraps to 00:00:00.
  DosTime time;
  const char* text;
};

class TimeTextTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeTextTest, RoundsTheSeconds) {
  EXPECT_EQ(TimeText(GetParam().time), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeTextTest,
                         ::testing::Values(TimeCase{{14, 5, 9, 0}, "14:05:09"},
                                           TimeCase{{14, 5, 9, 49}, "14:05:09"},
                                           TimeCase{{14, 5, 9, 50}, "14:05:10"},
                                           TimeCase{{14, 59, 59, 50}, "15:00:00"},
                                           TimeCase{{23, 59, 59, 49}, "23:59:59"},
                                           TimeCase{{23, 59, 59, 50}, "00:00:00"},
                                           TimeCase{{0, 0, 0, 0}, "00:00:00"}), CaseName{});

TEST(DateText, MonthDayYear) {
  // The value is given as year, month, day, while the text puts the month first and pads month and
  // day to two digits.
  EXPECT_EQ(DateText({2026, 12, 21}), "12-21-2026");
  EXPECT_EQ(DateText({1999, 1, 2}), "01-02-1999");
}

}  // namespace
}  // namespace rorodir
