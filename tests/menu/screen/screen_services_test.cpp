/*
 * Drives the screen helpers through a Services built on a fake machine, then reads the fake's
 * video page back: two bytes a cell, the character first and its attribute second. The shared
 * fixture gives the page a uniform background before each test, so a cell touched by mistake
 * stands out against it. Painting and scroll bar tests join that fixture with a table of cases;
 * splitting an attribute needs no machine and takes a plain parameterised fixture.
 */
#include "menu/screen/screen_services.h"

#include <gtest/gtest.h>

#include <string>

#include "support/busy_screen.h"
#include "support/case_name.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

struct ScreenServicesTest : ::testing::Test {
  // Must stay declared before services: members are built in this order, and services is built
  // from fake.machine.
  FakeMachine fake;
  Services services{fake.machine};
  void SetUp() override {
    services.console.SetTextMode();
    // No case draws with this letter or attribute, so a cell still holding them was not drawn
    // over.
    FillWithLetters(fake.video, 'A', 0x11);
  }
};

struct SplitCase {
  uint8_t attr, fg, bg;
};

class SplitAttributeTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAttributeTest, GivesTheColourNumbers) {
  // No case expects 99, so an output that is left unwritten fails the test.
  uint8_t fg = 99, bg = 99;
  SplitAttribute(GetParam().attr, fg, bg);
  EXPECT_EQ(fg, GetParam().fg);
  EXPECT_EQ(bg, GetParam().bg);
}

// The top bit of the attribute, blink, is counted as 16 on the foreground and is not part of the
// background: 0x8F gives 15 + 16 = 31 on 0, and 0xF0 gives 0 + 16 = 16 on 7.
INSTANTIATE_TEST_SUITE_P(Cases, SplitAttributeTest,
                         ::testing::Values(SplitCase{0x17, 7, 1}, SplitCase{0x8F, 31, 0},
                                           SplitCase{0xF0, 16, 7}, SplitCase{0x07, 7, 0}), CaseName{});

TEST_F(ScreenServicesTest, SetAttributeGivesBackEveryByteBlinkIncluded) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int attr = 0; attr < 256; ++attr) {
    SetAttribute(services, static_cast<uint8_t>(attr));
    ASSERT_EQ(services.console.CurrentAttribute(), attr);
  }
}

struct PaintCase {
  const char* name;
  // Counted from 1, so the run starts at cell (row - 1) * 80 + column - 1: row 4, column 6 is cell
  // 245, and a count of 9 ends at 253.
  uint8_t row, column;
  uint16_t count;
  // A run that changes nothing is written as -1, -2, which no cell number can lie between.
  int firstCell, lastCell;  // 0-based cells of the page expected to change
};

class PaintAttributeTest : public ScreenServicesTest,
                           public ::testing::WithParamInterface<PaintCase> {};

TEST_P(PaintAttributeTest, ChangesOnlyTheRunsAttributes) {
  const PaintCase& c = GetParam();
  // A copy, since the page itself is about to change.
  const Video::Page before = fake.video.page();
  services.console.SetCursor(10, 10);
  PaintAttribute(services, c.row, c.column, c.count, 0x4E);
  const auto& page = fake.video.page();
  for (int cell = 0; cell < 2000; ++cell) {
    const bool inRun = cell >= c.firstCell && cell <= c.lastCell;
    ASSERT_EQ(page[cell * 2], before[cell * 2]) << "character of cell " << cell;
    ASSERT_EQ(page[cell * 2 + 1], inRun ? 0x4E : before[cell * 2 + 1]) << "cell " << cell;
  }
  // Painting may not move the cursor or leave its own colour behind as the current one.
  EXPECT_EQ(services.console.CursorRow(), 10);
  EXPECT_EQ(services.console.CursorColumn(), 10);
  EXPECT_EQ(services.console.CurrentAttribute(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaintAttributeTest,
    ::testing::Values(
        // Row 4, columns 6 to 14.
        PaintCase{"Row4Column6Count9", 4, 6, 9, 3 * 80 + 5, 3 * 80 + 13},
        // Columns 78-80 of row 3, then columns 1-2 of row 4.
        PaintCase{"PastColumn80GoesOnInTheNextRow", 3, 78, 5, 2 * 80 + 77, 3 * 80 + 1},
        PaintCase{"WholePage", 1, 1, 2000, 0, 1999},
        // Off the page: only the page's last two cells change.
        PaintCase{"PastTheLastCellIsDropped", 25, 79, 1000, 1998, 1999},
        PaintCase{"FromARowBelowThePageNothing", 26, 1, 100, -1, -2},
        PaintCase{"CountZeroNothing", 5, 5, 0, -1, -2}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScrollCase {
  uint8_t firstRow, lastRow;
  int32_t total;
  int32_t fromPosition, toPosition;
  int thumbRow;
};

class DrawScrollBarTest : public ScreenServicesTest,
                          public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(DrawScrollBarTest, PutsTheThumbWherePositionLies) {
  const ScrollCase& c = GetParam();
  for (int32_t position = c.fromPosition; position <= c.toPosition; ++position) {
    // Differs from both colours of the bar and is set again for each position, so the check below
    // shows that each call puts it back.
    SetAttribute(services, 0x9C);
    DrawScrollBar(services, 40, c.firstRow, c.lastRow, position, c.total, 0x17, 0x70);
    for (int row = c.firstRow; row <= c.lastRow; ++row) {
      const bool thumb = row == c.thumbRow;
      ASSERT_EQ(fake.video.CharAt(row, 40), thumb ? 219 : 177) << "position " << position << " row " << row;
      ASSERT_EQ(fake.video.AttrAt(row, 40), thumb ? 0x70 : 0x17);
    }
    ASSERT_EQ(services.console.CurrentAttribute(), 0x9C);
    ASSERT_EQ(services.console.CursorRow(), c.thumbRow);
    ASSERT_EQ(services.console.CursorColumn(), 41);
  }
  // Once after the loop is enough: nothing refills the page between positions, so a stray write
  // from an earlier one would still show.
  EXPECT_EQ(fake.video.AttrAt(c.firstRow - 1, 40), 0x11);
  EXPECT_EQ(fake.video.AttrAt(c.lastRow + 1, 40), 0x11);
  EXPECT_EQ(fake.video.AttrAt(c.firstRow, 39), 0x11);
  EXPECT_EQ(fake.video.AttrAt(c.firstRow, 41), 0x11);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawScrollBarTest,
                         ::testing::Values(ScrollCase{5, 14, 100, 0, 10, 5},
                                           ScrollCase{5, 14, 100, 11, 20, 6},
                                           ScrollCase{5, 14, 100, 91, 100, 14},
                                           ScrollCase{5, 7, 3, 0, 1, 5},
                                           ScrollCase{5, 7, 3, 2, 2, 6},
                                           ScrollCase{5, 7, 3, 3, 3, 7},
                                           // Out of range positions stay on the bar.
                                           ScrollCase{5, 7, 3, -50, -1, 5},
                                           ScrollCase{5, 7, 3, 4, 40, 7},
                                           // 21 * (1 / 20) - 0.05f in double precision is just
                                           // below 1: the thumb stays on the first row.
                                           ScrollCase{3, 23, 20, 1, 1, 3},
                                           // A total of 0 keeps the thumb on the first row.
                                           ScrollCase{5, 7, 0, 0, 3, 5}), CaseName{});

TEST_F(ScreenServicesTest, ScrollBarBelowThePageDrawsOnlyWhatFits) {
  // Position 7 of 7 puts the thumb on row 30, below the page, so both rows that fit show the
  // track.
  DrawScrollBar(services, 80, 24, 30, 7, 7, 0x17, 0x70);
  EXPECT_EQ(fake.video.CharAt(24, 80), 177);
  EXPECT_EQ(fake.video.CharAt(25, 80), 177);
  EXPECT_EQ(fake.video.AttrAt(25, 80), 0x17);
  EXPECT_EQ(services.console.CurrentAttribute(), 7);
}

}  // namespace
}  // namespace rorodir
