/*
 * Checks the text helpers of a viewer on plain values: tab expansion with and without a length
 * limit, cutting a line to a range of columns, turning a double into a line number, and fitting
 * scroll positions into 32 bits. The table tests pair a case struct with a parameterised class
 * whose one test body makes a single call and compares the result; the struct's name field becomes
 * the test's suffix. No state passes between cases, so they can run in any order.
 */
#include "viewer/viewer_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "viewer/text_viewer.h"

namespace rorodir {
namespace {

struct TabCase {
  const char* name;
  std::string text;
  // Zero and every negative size tried here leave the tabs in the text as they are.
  int16_t tabSize;
  std::string expected;
};

class ExpandTabsTest : public ::testing::TestWithParam<TabCase> {};

// Stops lie every tabSize columns. With size 8, "a" fills one column and the tab adds 7 blanks;
// after "12345678" the text already stands at a stop, so the tab adds a full 8.
TEST_P(ExpandTabsTest, GoesToTheNextStop) {
  const TabCase& c = GetParam();
  EXPECT_EQ(ExpandTabs(c.text, c.tabSize), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandTabsTest,
    ::testing::Values(
        TabCase{"LetterTabLetter", "a\tb", 8, "a       b"},
        TabCase{"LeadingTab", "\tx", 8, "        x"},
        TabCase{"TwoTabsTwoStops", "a\t\tb", 8, std::string("a") + std::string(15, ' ') + "b"},
        TabCase{"TabAtAStopIsAFullStop", "12345678\tz", 8, "12345678        z"},
        TabCase{"TrailingTab", "abc\t", 4, "abc "},
        TabCase{"OnlyTabs", "\t\t", 3, "      "},
        TabCase{"NoTab", "plain", 8, "plain"},
        TabCase{"Empty", "", 8, ""},
        TabCase{"TabSizeOne", "a\tb", 1, "a b"},
        TabCase{"MinusOneLeavesTabs", "a\tb", -1, "a\tb"},
        TabCase{"ZeroLeavesTabs", "a\tb", 0, "a\tb"},
        TabCase{"BelowMinusOneLeavesTabs", "a\tb", -7, "a\tb"},
        TabCase{"NulAndBinaryKept", std::string("\0\t\xff", 3), 8,
                std::string("\0       \xff", 9)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExpandTabsUpToTest, StopsAtTheLimit) {
  // 1,000 tabs under the largest tab size would be 32 MB expanded.
  const std::string tabs(1000, '\t');
  // The limit falls inside the second tab: the first gives 32767 blanks, so only 7233 of the next
  // are kept.
  const Text out = ExpandTabsUpTo(tabs, 32767, 40000);
  EXPECT_EQ(out.size(), 40000u);
  EXPECT_EQ(out, std::string(40000, ' '));
}

TEST(ExpandTabsUpToTest, BelowTheLimitIsTheFullExpansion) {
  EXPECT_EQ(ExpandTabsUpTo("a\tb\tc", 8, 1000), ExpandTabs("a\tb\tc", 8));
  // The limit also cuts text that has no tabs to expand.
  EXPECT_EQ(ExpandTabsUpTo("abcdef", -1, 3), "abc");
}

struct SliceCase {
  const char* name;
  std::string line;
  // Columns count from 1, so firstColumn 11 starts at index 10, the "A" of "0123456789ABCDEF".
  int firstColumn, width;
  std::string expected;
};

class VisibleSliceTest : public ::testing::TestWithParam<SliceCase> {};

TEST_P(VisibleSliceTest, CutsAndPads) {
  const SliceCase& c = GetParam();
  EXPECT_EQ(VisibleSlice(c.line, c.firstColumn, c.width), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VisibleSliceTest,
    ::testing::Values(SliceCase{"ShortLinePadded", "abc", 1, 6, "abc   "},
                      SliceCase{"LongLineCut", "abcdefghij", 1, 4, "abcd"},
                      SliceCase{"FromColumnEleven", "0123456789ABCDEF", 11, 4, "ABCD"},
                      SliceCase{"PastTheEndIsBlank", "abc", 11, 3, "   "},
                      SliceCase{"RightAtTheEnd", "abc", 4, 2, "  "},
                      SliceCase{"WidthZero", "abc", 1, 0, ""},
                      SliceCase{"NegativeWidth", "abc", 1, -3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
  const char* name;
  double answer;
  int64_t expected;
};

class LineNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LineNumberTest, RoundsAndClamps) {
  EXPECT_EQ(LineNumberFromAnswer(GetParam().answer), GetParam().expected);
}

// Up to 2^53 a double holds each whole number exactly, so clamping there keeps the conversion to
// int64_t exact and in range.
constexpr int64_t kHighestLineNumber = int64_t{1} << 53;

// Halves go to the even neighbour: 2.5 gives 2, while 3.5 gives 4 and 170003.5 gives 170004.
// Infinity clamps like any huge value, and NaN, which has no order to clamp by, gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineNumberTest,
    ::testing::Values(NumberCase{"Whole", 42, 42}, NumberCase{"HalfToEvenDown", 2.5, 2},
                      NumberCase{"HalfToEvenUp", 3.5, 4}, NumberCase{"Negative", -12, -12},
                      NumberCase{"PastSixteenBits", 40000, 40000},
                      NumberCase{"ReportOfManyMaps", 170003.5, 170004},
                      NumberCase{"FarAboveRange", 1e300, kHighestLineNumber},
                      NumberCase{"Infinite", std::numeric_limits<double>::infinity(), kHighestLineNumber},
                      NumberCase{"BelowSixteenBits", -40000, -40000},
                      NumberCase{"FarBelowRange", -1e300, -kHighestLineNumber},
                      NumberCase{"NotANumber", std::nan(""), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollBarFiguresTest, SmallFiguresPassUnchanged) {
  const ScrollBarFigures f = ScrollBarFiguresFor(120, 1000);
  EXPECT_EQ(f.position, 120);
  EXPECT_EQ(f.total, 1000);
}

TEST(ScrollBarFiguresTest, HugeFiguresKeepTheirRatio) {
  const int64_t total = int64_t{6} << 32;  // 24 GB
  const ScrollBarFigures f = ScrollBarFiguresFor(total / 2, total);
  EXPECT_LE(f.total, std::numeric_limits<int32_t>::max());
  // The cast comes before the division, as two integers would divide to 0. The tolerance allows
  // for what scaling rounds off.
  EXPECT_NEAR(static_cast<double>(f.position) / f.total, 0.5, 1e-6);
}

TEST(ScrollBarFiguresTest, PositionHeldWithinTotal) {
  EXPECT_EQ(ScrollBarFiguresFor(5000, 1000).position, 1000);  // the file shrank
  EXPECT_EQ(ScrollBarFiguresFor(-3, 1000).position, 0);
}

}  // namespace
}  // namespace rorodir
