/*
 * Checks the minimum terminal size of 25 rows by 80 columns and the centred notice made for a
 * smaller terminal.
 */
#include "platform/terminal_size.h"

#include <gtest/gtest.h>

namespace rorodir {
namespace {

TEST(PageFits, NeedsEightyByTwentyFive) {
  EXPECT_TRUE(PageFits(25, 80));
  EXPECT_TRUE(PageFits(60, 200));
  EXPECT_FALSE(PageFits(24, 80));
  EXPECT_FALSE(PageFits(25, 79));
}

TEST(SizeNotice, CentredBlockOnAnEightyByTwentyFourTerminal) {
  auto lines = SizeNotice(24, 80);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "Please make this terminal at least 80 x 25.");
  EXPECT_EQ(lines[1].text, "It is 80 x 24 now.");
  EXPECT_EQ(lines[2].text, "Ctrl+C leaves.");
  // Rows count from 0: three lines in 24 rows leave 21, so 10 stay above and 11 below.
  EXPECT_EQ(lines[0].row, 10);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].row, lines[0].row + int(i));
    const int left = lines[i].column;
    const int right = 80 - left - int(lines[i].text.size());
    // An odd remainder can't be split evenly: the first line has 43 characters, leaving 37
    // columns, 18 on one side and 19 on the other.
    EXPECT_LE(std::abs(left - right), 1) << lines[i].text;
  }
}

TEST(SizeNotice, TinyTerminalsGetWhatFits) {
  auto narrow = SizeNotice(10, 20);
  for (const auto& line : narrow) {
    EXPECT_LE(line.column + int(line.text.size()), 20);
    EXPECT_GE(line.column, 0);
  }
  EXPECT_EQ(SizeNotice(1, 80).size(), 1u);
  EXPECT_EQ(SizeNotice(1, 80)[0].row, 0);
  EXPECT_TRUE(SizeNotice(0, 0).empty());
}

}  // namespace
}  // namespace rorodir
