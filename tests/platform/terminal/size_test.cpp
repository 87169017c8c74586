/*
 * Checks when a terminal is large enough for the page, and the notice laid out when it is not.
 * SizeNotice takes rows, then columns, and returns lines that each carry text, row and column; the
 * tests compare the texts and then work out the margins from the positions. Exact columns are not
 * fixed, only that the two sides differ by at most one.
 */
#include "platform/terminal/size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rorodir {
namespace {

TEST(PageFits, NeedsEightyByTwentyFive) {
  EXPECT_TRUE(PageFits(25, 80));
  EXPECT_TRUE(PageFits(60, 200));
  EXPECT_FALSE(PageFits(24, 80));
  EXPECT_FALSE(PageFits(25, 79));
}

// Three lines in 24 rows leave 21 blank, so the block starts at row 10 with 11 rows below it. The
// first line has 43 characters and leaves 37 columns, an odd number, which is why a difference of
// one is allowed. The text names columns before rows, the reverse of the arguments.
TEST(SizeNotice, CentredBlockOnAnEightyByTwentyFourTerminal) {
  auto lines = SizeNotice(24, 80);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "Please make this terminal at least 80 x 25.");
  EXPECT_EQ(lines[1].text, "It is 80 x 24 now.");
  EXPECT_EQ(lines[2].text, "Ctrl+C leaves.");
  EXPECT_EQ(lines[0].row, 10);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].row, lines[0].row + int(i));
    const int left = lines[i].column;
    const int right = 80 - left - int(lines[i].text.size());
    EXPECT_LE(std::abs(left - right), 1) << lines[i].text;
  }
}

struct NoticeCase {
  int rows;
  int columns;
  std::vector<std::string> shown;  // the lines, top to bottom
};

class SizeNoticeFits : public ::testing::TestWithParam<NoticeCase> {};

// Every line whole within the terminal, centred, in rows of its own; the
// whole notice down to 20 x 5.
TEST_P(SizeNoticeFits, ShowsTheWholeNoticeWithinTheTerminal) {
  const NoticeCase& c = GetParam();
  const std::vector<NoticeLine> lines = SizeNotice(c.rows, c.columns);
  std::vector<std::string> texts;
  for (const NoticeLine& line : lines) texts.push_back(line.text);
  EXPECT_EQ(texts, c.shown);
  for (size_t i = 0; i < lines.size(); ++i) {
    const NoticeLine& line = lines[i];
    EXPECT_GE(line.column, 0) << line.text;
    EXPECT_LE(line.column + int(line.text.size()), c.columns) << line.text;
    EXPECT_LE(std::abs(line.column - (c.columns - line.column - int(line.text.size()))), 1)
        << line.text;
    EXPECT_EQ(line.row, lines[0].row + int(i));
    EXPECT_LT(line.row, c.rows);
  }
  // A 0 x 0 terminal gives no lines, and lines[0] and back() must not be read then.
  if (!lines.empty()) {
    EXPECT_GE(lines[0].row, 0);
    // Rows count from 0, so the blank rows below are c.rows - row - 1. For 3 lines in 20 rows that
    // is 8 above and 9 below.
    EXPECT_LE(std::abs(lines[0].row - (c.rows - lines.back().row - 1)), 1);
  }
}

// Lines break at spaces, but the wanted size stays in one piece: "terminal at least 80" would just
// fill 20 columns, yet "80 x 25." moves down whole. When rows run out the last lines are dropped.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeNoticeFits,
    ::testing::Values(
        NoticeCase{20, 70, {"Please make this terminal at least 80 x 25.", "It is 70 x 20 now.",
                            "Ctrl+C leaves."}},
        NoticeCase{5, 20,
                   {"Please make this", "terminal at least", "80 x 25.", "It is 20 x 5 now.",
                    "Ctrl+C leaves."}},
        NoticeCase{10, 30,
                   {"Please make this terminal at", "least 80 x 25.", "It is 30 x 10 now.",
                    "Ctrl+C leaves."}},
        NoticeCase{25, 79,
                   {"Please make this terminal at least 80 x 25.", "It is 79 x 25 now.",
                    "Ctrl+C leaves."}},
        // Smaller than that: as much as fits, nothing outside.
        NoticeCase{3, 20, {"Please make this", "terminal at least", "80 x 25."}},
        NoticeCase{2, 6, {"Please", "make"}},
        NoticeCase{1, 80, {"Please make this terminal at least 80 x 25."}},
        NoticeCase{0, 0, {}}),
    [](const auto& info) {
      // Columns come first, as in the notice. GoogleTest needs these names to be unique within the
      // suite, so two cases may not share a size.
      return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
    });

}  // namespace
}  // namespace rorodir
