/*
 * Checks how a number becomes report text and how a byte count becomes megabytes. One table of
 * number cases serves two tests: a parameterized one in the locale the program runs in, and one
 * that walks the table again under a decimal comma. A second table feeds byte counts to
 * FreeMegabytes, and one check chains both functions, from byte count to finished text.
 */
#include "app/report/number_text.h"

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/private_locale.h"

namespace rorodir {
namespace {

struct NumberCase {
  double value;
  int digits;
  const char* text;
};

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextTest, SignDigitsAndATrailingBlank) {
  EXPECT_EQ(NumberText(GetParam().value, GetParam().digits), GetParam().text);
}

const NumberCase kNumberCases[] = {
    {12, 7, " 12 "}, {0, 7, " 0 "}, {-0.0, 7, " 0 "}, {1, 7, " 1 "},
    {32767, 7, " 32767 "}, {1234567, 7, " 1234567 "}, {-2, 7, "-2 "}, {0.5, 15, " .5 "},
    {-0.25, 15, "-.25 "}, {123.46, 15, " 123.46 "}, {0.01, 15, " .01 "}, {2, 15, " 2 "},
    {100, 15, " 100 "}, {1000.1, 15, " 1000.1 "},
    {9223372036854.77, 15, " 9223372036854.77 "}, {8443.84, 15, " 8443.84 "},
    // Rounded to the significant digits, carrying into the point.
    {123.456, 4, " 123.5 "}, {9.99996, 5, " 10 "}, {0.000123456, 3, " .000123 "}};

INSTANTIATE_TEST_SUITE_P(Cases, NumberTextTest, ::testing::ValuesIn(kNumberCases), CaseName{});

// A decimal comma in the locale changes nothing: every case as above.
TEST(NumberTextInACommaLocale, EveryCaseKeepsItsPoint) {
  RORODIR_REQUIRE_LOCALE(PrivateLocale::Comma());
  ScopedLocale comma(PrivateLocale::Comma());
  // Without this stop the loop could pass under an ordinary point locale and prove nothing about
  // the comma.
  ASSERT_TRUE(comma.active());
  for (const NumberCase& c : kNumberCases) {
    EXPECT_EQ(NumberText(c.value, c.digits), c.text) << c.value;
  }
  EXPECT_EQ(NumberText(9, 7), " 9 ");
  EXPECT_EQ(NumberText(FreeMegabytes(8'443'836'000), 15), " 8443.84 ");
}

struct MegabyteCase {
  int64_t freeBytes;
  double megabytes;
};

class FreeMegabytesTest : public ::testing::TestWithParam<MegabyteCase> {};

TEST_P(FreeMegabytesTest, DecimalMegabytesHalfToEven) {
  EXPECT_DOUBLE_EQ(FreeMegabytes(GetParam().freeBytes), GetParam().megabytes);
}

// Results are whole hundredths, one per 10,000 bytes, and exact halves go to the even one: 15,000
// bytes is 1.5 and 25,000 is 2.5, so both give 0.02, while 5,000 is 0.5 and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreeMegabytesTest,
    ::testing::Values(MegabyteCase{123'456'789, 123.46}, MegabyteCase{500'000, 0.5},
                      MegabyteCase{2'000'000, 2}, MegabyteCase{0, 0},
                      MegabyteCase{5'000, 0}, MegabyteCase{15'000, 0.02},
                      MegabyteCase{25'000, 0.02}, MegabyteCase{4'999, 0},
                      MegabyteCase{5'001, 0.01}, MegabyteCase{1'048'576, 1.05},
                      MegabyteCase{9'223'372'036'854'775'807, 9223372036854.78}), CaseName{});

}  // namespace
}  // namespace rorodir
