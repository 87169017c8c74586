/*
 * Opens, shades, clears and closes windows on a fake video page and compares the result byte by
 * byte with a copy taken beforehand. OpenWindow first saves the whole page into the caller's
 * ScreenImage, then draws the frame, the blank interior and the shadow; CloseWindow writes that
 * image back. Each image holds the page as it was under its window, so nested windows have to be
 * closed in reverse order. The fixture sets the current attribute to 0x5B, and the tests check
 * that the calls leave it so.
 */
#include "windows/windows.h"

#include <gtest/gtest.h>

#include <string>

#include "menu/screen/screen_services.h"
#include "support/busy_screen.h"
#include "support/case_name.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

// Differs from the fill, frame, title and shadow attributes that Window sets, so a cell still in
// this colour was not painted by the window.
constexpr uint8_t kBackground = 0x1E;

struct WindowsTest : ::testing::Test {
  FakeMachine fake;
  Services services{fake.machine};
  // Run again by tests that draw several windows, since the page and the current attribute would
  // otherwise carry over from one to the next.
  void SetUp() override {
    services.console.SetTextMode();
    FillWithLetters(fake.video, 'a', kBackground);
    SetAttribute(services, 0x5B);
  }
  // Only the position and the shadow type vary. The frame is style 1 with a centred top title, and
  // the shadow attribute is the 7 that the tests look for.
  static WindowRecord Window(int top, int left, int bottom, int right, int shadowType) {
    WindowRecord w;
    w.top = static_cast<uint8_t>(top);
    w.left = static_cast<uint8_t>(left);
    w.bottom = static_cast<uint8_t>(bottom);
    w.right = static_cast<uint8_t>(right);
    w.frameStyle = 1;
    w.titlePos = 2;
    w.shadowType = static_cast<uint8_t>(shadowType);
    w.shadowAttr = 7;
    w.fillAttr = 0x17;
    w.frameAttr = 15;
    w.titleAttr = 3;
    return w;
  }
  // The border counts as inside. Shadow checks use this to leave out the window's own cells.
  static bool Inside(const WindowRecord& w, int row, int column) {
    return row >= w.top && row <= w.bottom && column >= w.left && column <= w.right;
  }
};

class OpenCloseTest : public WindowsTest, public ::testing::WithParamInterface<int> {};

TEST_P(OpenCloseTest, OpenThenCloseLeavesEveryByteAsBefore) {
  const Video::Page before = fake.video.page();
  ScreenImage saved;
  OpenWindow(services, Window(5, 10, 15, 60, GetParam()), "MENU", saved);
  EXPECT_NE(fake.video.page(), before);
  // The image is the page's raw bytes, each cell's character followed by its attribute.
  EXPECT_EQ(saved, std::string(before.begin(), before.end()));
  CloseWindow(services, saved);
  EXPECT_EQ(fake.video.page(), before);
  EXPECT_EQ(services.console.CurrentAttribute(), 0x5B);
}

// Types 0 to 9 take in the eight shadows and a type on either side that casts none. The frame
// alone still changes the page in those two.
INSTANTIATE_TEST_SUITE_P(ShadowTypes, OpenCloseTest, ::testing::Range(0, 10), CaseName{});

TEST_F(WindowsTest, OpenWindowFramesBlanksTheInteriorAndKeepsTheColour) {
  ScreenImage saved;
  const WindowRecord w = Window(3, 5, 7, 15, 0);
  OpenWindow(services, w, "GAME", saved);
  EXPECT_EQ(fake.video.Text(3, 5, 15), "\xDA\xC4 GAME \xC4\xC4\xBF");
  // Rows 4 to 6 and columns 6 to 14 are what the border encloses. The frame leaves them alone, so
  // the blanks in 0x17 come from OpenWindow's own clearing.
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(fake.video.Text(row, 5, 15), "\xB3" + std::string(9, ' ') + "\xB3");
    for (int column = 6; column <= 14; ++column) EXPECT_EQ(fake.video.AttrAt(row, column), 0x17);
  }
  EXPECT_EQ(fake.video.Text(7, 5, 15), "\xC0" + std::string(9, '\xC4') + "\xD9");
  EXPECT_EQ(services.console.CurrentAttribute(), 0x5B);
  // The title was the last thing written.
  EXPECT_EQ(services.console.CursorRow(), 3);
  EXPECT_EQ(services.console.CursorColumn(), 13);
}

TEST_F(WindowsTest, TextWrittenOutsideWhileOpenIsGoneAfterClose) {
  const Video::Page before = fake.video.page();
  ScreenImage saved;
  OpenWindow(services, Window(5, 10, 15, 60, 2), "MENU", saved);
  services.console.SetCursor(20, 1);
  services.console.WriteText("WRITTEN WHILE OPEN");
  services.console.SetCursor(8, 12);
  services.console.WriteText("INSIDE");
  // The image covers the whole page and not just the window's rectangle, so the text in row 20
  // goes as well as the text in row 8. Output meant to last must be written after the window is
  // closed.
  CloseWindow(services, saved);
  EXPECT_EQ(fake.video.page(), before);
}

// The viewer's window: columns 79-80 of rows 4-24 and columns 4-79 of row
// 24 take the shadow's attribute, keeping their characters.
TEST_F(WindowsTest, ViewerWindowShadowCoversExactlyItsCells) {
  const Video::Page before = fake.video.page();
  ScreenImage saved;
  const WindowRecord w = Window(3, 2, 23, 78, 2);
  OpenWindow(services, w, "RORODIR.TXT", saved);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (Inside(w, row, column)) continue;
      // Type 2 shifts the window one row down and two columns right: rows 3-23 and columns 2-78
      // become rows 4-24 and columns 4-80. What the window itself doesn't cover is the strip at
      // the right and the row below.
      const bool shaded = (row >= 4 && row <= 24 && column >= 79) || (row == 24 && column >= 4 && column <= 79);
      const size_t offset = static_cast<size_t>(FakeVideo::Offset(row, column));
      ASSERT_EQ(fake.video.CharAt(row, column), before[offset]) << row << "," << column;
      ASSERT_EQ(fake.video.AttrAt(row, column), shaded ? 7 : kBackground) << row << "," << column;
    }
  }
}

struct ShadowCase {
  int type;
  // The shadow lies in this rectangle, less the window's own cells.
  int top, left, bottom, right;
  // Block shadows replace the characters as well as the colours, so the comparison with the old
  // character is left out for them; BlockShadowTest checks what they draw.
  bool block;
};

class ShadowTest : public WindowsTest, public ::testing::WithParamInterface<ShadowCase> {};

// Window rows 10-14, columns 20-30.
TEST_P(ShadowTest, CoversTheShiftedRectangleLessTheWindow) {
  const ShadowCase& c = GetParam();
  const Video::Page before = fake.video.page();
  const WindowRecord w = Window(10, 20, 14, 30, c.type);
  DrawShadow(services, w);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const size_t offset = static_cast<size_t>(FakeVideo::Offset(row, column));
      // For types without a shadow the rectangle ends at -1, so no row matches and the whole page
      // must be unchanged.
      const bool covered = !Inside(w, row, column) && row >= c.top && row <= c.bottom &&
                           column >= c.left && column <= c.right;
      if (!covered) {
        ASSERT_EQ(fake.video.CharAt(row, column), before[offset]) << row << "," << column;
        ASSERT_EQ(fake.video.AttrAt(row, column), before[offset + 1]) << row << "," << column;
        continue;
      }
      ASSERT_EQ(fake.video.AttrAt(row, column), 7) << row << "," << column;
      if (!c.block) {
        ASSERT_EQ(fake.video.CharAt(row, column), before[offset]) << row << "," << column;
      }
    }
  }
  EXPECT_EQ(services.console.CurrentAttribute(), 0x5B);
}

// The window is rows 10-14, columns 20-30. Type 2 moves it by 1 row and 2 columns to rows 11-15,
// columns 22-32. Block type 6 moves it by 1 column to 21-31 and takes in row 10 too, where its
// half block starts.
INSTANTIATE_TEST_SUITE_P(
    Types, ShadowTest,
    ::testing::Values(ShadowCase{1, 11, 18, 15, 28, false}, ShadowCase{2, 11, 22, 15, 32, false},
                      ShadowCase{3, 9, 18, 13, 28, false}, ShadowCase{4, 9, 22, 13, 32, false},
                      // Block shadows: one column beside, half a row below or above.
                      ShadowCase{5, 10, 19, 15, 29, true}, ShadowCase{6, 10, 21, 15, 31, true},
                      ShadowCase{7, 9, 19, 14, 29, true}, ShadowCase{8, 9, 21, 14, 31, true},
                      // Types 9-255 cast nothing.
                      ShadowCase{9, 0, 0, -1, -1, false}, ShadowCase{200, 0, 0, -1, -1, false},
                      ShadowCase{255, 0, 0, -1, -1, false}), CaseName{});

struct BlockCase {
  int type;
  // The cap is the half block at the end of the column away from the corner; it makes the shadow
  // begin half a row in from the window's edge.
  int capRow, capColumn;
  uint8_t cap;
  int firstRow, lastRow, column;  // the full blocks, less the corner
  // The run is as wide as the window, columns 20-30 or 11 cells, moved one column. It includes the
  // corner cell, which is why the full blocks stop short of it.
  int runRow, runFirst;           // eleven half blocks
  uint8_t half;
};

class BlockShadowTest : public WindowsTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockShadowTest, CapFullBlocksThenHalfBlocks) {
  const BlockCase& c = GetParam();
  DrawShadow(services, Window(10, 20, 14, 30, c.type));
  EXPECT_EQ(fake.video.CharAt(c.capRow, c.capColumn), c.cap);
  for (int row = c.firstRow; row <= c.lastRow; ++row) EXPECT_EQ(fake.video.CharAt(row, c.column), 0xDB) << row;
  EXPECT_EQ(fake.video.Text(c.runRow, c.runFirst, c.runFirst + 10), std::string(11, static_cast<char>(c.half)));
}

// Below the window (5 and 6) the cap is 0xDC in the top row and the run 0xDF. Above it (7 and 8)
// the two swap, and the cap stands in the bottom row, 14.
INSTANTIATE_TEST_SUITE_P(Types, BlockShadowTest,
                         ::testing::Values(BlockCase{5, 10, 19, 0xDC, 11, 14, 19, 15, 19, 0xDF},
                                           BlockCase{6, 10, 31, 0xDC, 11, 14, 31, 15, 21, 0xDF},
                                           BlockCase{7, 14, 19, 0xDF, 10, 13, 19, 9, 19, 0xDC},
                                           BlockCase{8, 14, 31, 0xDF, 10, 13, 31, 9, 21, 0xDC}), CaseName{});

TEST_F(WindowsTest, AttributeShadowKeepsTextBlockShadowReplacesIt) {
  services.console.SetCursor(11, 31);
  services.console.WriteText("XY");
  DrawShadow(services, Window(10, 20, 14, 30, 2));
  EXPECT_EQ(fake.video.Text(11, 31, 32), "XY");
  EXPECT_EQ(fake.video.AttrAt(11, 31), 7);
  SetUp();
  services.console.SetCursor(11, 31);
  services.console.WriteText("XY");
  DrawShadow(services, Window(10, 20, 14, 30, 6));
  EXPECT_EQ(fake.video.CharAt(11, 31), 0xDB);
  EXPECT_EQ(fake.video.AttrAt(11, 31), 7);
  // The block shadow is only one column wide beside the window, so column 32 keeps its "Y"; the
  // attribute shadow before it covered both columns.
  EXPECT_EQ(fake.video.CharAt(11, 32), 'Y');
}

// Windows in every corner of the page with every shadow type: cells off the
// page are dropped, never wrapped into a neighbouring row or written past
// the buffer (the sanitizer build checks the latter).
TEST_F(WindowsTest, OffPageShadowsAreClipped) {
  struct Corner {
    int top, left, bottom, right;
  };
  // Besides the four corners there is a window with a margin of one cell, narrower than the
  // two-column shift, and one that fills the page, whose shadow lies entirely off it.
  const Corner corners[] = {{1, 1, 5, 10}, {1, 71, 5, 80}, {21, 1, 25, 10}, {21, 71, 25, 80},
                            {2, 2, 24, 79}, {1, 1, 25, 80}};
  for (const Corner& k : corners) {
    for (int type = 1; type <= 8; ++type) {
      SetUp();
      const Video::Page before = fake.video.page();
      const WindowRecord w = Window(k.top, k.left, k.bottom, k.right, type);
      ScreenImage saved;
      ASSERT_NO_THROW(OpenWindow(services, w, "CORNER", saved)) << type;
      // A shadow cell is at most two columns and one row off the window.
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          // This band takes in the window itself. Cells within it may change; a wrapped cell would
          // turn up at the far side of the page, outside it.
          const bool near = row >= k.top - 1 && row <= k.bottom + 1 && column >= k.left - 2 &&
                            column <= k.right + 2;
          if (near) continue;
          const size_t offset = static_cast<size_t>(FakeVideo::Offset(row, column));
          ASSERT_EQ(fake.video.AttrAt(row, column), before[offset + 1])
              << "type " << type << " at " << row << "," << column;
          ASSERT_EQ(fake.video.CharAt(row, column), before[offset]);
        }
      }
      EXPECT_EQ(services.console.CurrentAttribute(), 0x5B);
      CloseWindow(services, saved);
      ASSERT_EQ(fake.video.page(), before);
    }
  }
}

TEST_F(WindowsTest, ShadowOfAWindowAtTheRightEdgeDoesNotWrap) {
  // The shifted rectangle is rows 11-15, columns 62-82, of which the last two columns don't exist.
  DrawShadow(services, Window(10, 60, 14, 80, 2));
  // Columns 81 and 82 would be columns 1 and 2 of the next row.
  for (int row = 11; row <= 15; ++row) {
    EXPECT_EQ(fake.video.AttrAt(row, 1), kBackground) << row;
    EXPECT_EQ(fake.video.AttrAt(row, 2), kBackground) << row;
  }
  // Only the cells past column 80 are lost. The row below the window is still shaded from column
  // 62 up to the edge.
  EXPECT_EQ(fake.video.AttrAt(15, 62), 7);
  EXPECT_EQ(fake.video.AttrAt(15, 80), 7);
}

struct CloseCase {
  const char* name;
  size_t length;
};

class CloseWindowTest : public WindowsTest, public ::testing::WithParamInterface<CloseCase> {};

// The saved string holds 'S' cells; the page holds the SetUp pattern.
TEST_P(CloseWindowTest, RestoresWhatTheStringCoversUpToThePage) {
  const Video::Page before = fake.video.page();
  const ScreenImage saved(GetParam().length, 'S');
  services.console.SetCursor(7, 9);
  CloseWindow(services, saved);
  // A page is 25 rows of 80 cells of 2 bytes, 4000 in all. A shorter image restores just its own
  // bytes: with 321 the last one is a character, and that cell's attribute stays as it was. From a
  // longer one the surplus is dropped.
  const size_t restored = std::min<size_t>(GetParam().length, 4000);
  for (size_t i = 0; i < 4000; ++i) {
    ASSERT_EQ(fake.video.page()[i], i < restored ? 'S' : before[i]) << i;
  }
  // The image holds no cursor, so closing leaves the cursor wherever it stood.
  EXPECT_EQ(services.console.CursorRow(), 7);
  EXPECT_EQ(services.console.CursorColumn(), 9);
  EXPECT_EQ(services.console.CurrentAttribute(), 0x5B);
}

INSTANTIATE_TEST_SUITE_P(Lengths, CloseWindowTest,
                         ::testing::Values(CloseCase{"Empty", 0}, CloseCase{"OneByte", 1},
                                           CloseCase{"Shorter", 321}, CloseCase{"Whole", 4000},
                                           CloseCase{"Longer", 6000}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClearCase {
  const char* name;
  int top, left, bottom, right;
  // The cells expected blank.
  int blankTop, blankLeft, blankBottom, blankRight;
};

class ClearAreaTest : public WindowsTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearAreaTest, BlanksTheRectangleOnThePage) {
  const ClearCase& c = GetParam();
  const Video::Page before = fake.video.page();
  services.console.SetCursor(3, 4);
  ClearArea(services, static_cast<uint8_t>(c.top), static_cast<uint8_t>(c.left),
            static_cast<uint8_t>(c.bottom), static_cast<uint8_t>(c.right), 0x4F);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool blank = row >= c.blankTop && row <= c.blankBottom && column >= c.blankLeft &&
                         column <= c.blankRight;
      const size_t offset = static_cast<size_t>(FakeVideo::Offset(row, column));
      // A cleared cell gets a blank and the given attribute; cells outside keep both their bytes.
      ASSERT_EQ(fake.video.CharAt(row, column), blank ? ' ' : before[offset]) << row << "," << column;
      ASSERT_EQ(fake.video.AttrAt(row, column), blank ? 0x4F : before[offset + 1]);
    }
  }
  EXPECT_EQ(services.console.CursorRow(), 3);
  EXPECT_EQ(services.console.CursorColumn(), 4);
  EXPECT_EQ(services.console.CurrentAttribute(), 0x5B);
}

// Rectangles are cut to rows 1-25 and columns 1-80: rows 20-200 become 20-25, and row 0 becomes
// row 1. One whose bottom lies above its top, or whose right lies left of its left, clears
// nothing, and the bounds 0, 0, -1, -1 match no cell.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, ClearAreaTest,
    ::testing::Values(ClearCase{"Menu", 4, 6, 6, 14, 4, 6, 6, 14},
                      ClearCase{"OneCell", 9, 9, 9, 9, 9, 9, 9, 9},
                      ClearCase{"WholePage", 1, 1, 25, 80, 1, 1, 25, 80},
                      ClearCase{"PastThePageIsCut", 20, 70, 200, 255, 20, 70, 25, 80},
                      ClearCase{"RowZeroIsCut", 0, 0, 2, 3, 1, 1, 2, 3},
                      // An empty interior: bottom above top, right left of left.
                      ClearCase{"BottomAboveTopNothing", 8, 5, 7, 20, 0, 0, -1, -1},
                      ClearCase{"RightLeftOfLeftNothing", 5, 9, 8, 8, 0, 0, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsTest, WindowsTooSmallForAnInteriorBlankNothing) {
  // The interior runs from top + 1 to bottom - 1 and likewise across. For rows 5-6 that is 6 to 5,
  // which is empty; the single cell gives 6 to 4. Shadow type 0 means that nothing outside the
  // border may change.
  for (const WindowRecord& w : {Window(5, 5, 6, 20, 0), Window(5, 5, 20, 6, 0), Window(5, 5, 5, 5, 0)}) {
    SetUp();
    ScreenImage saved;
    OpenWindow(services, w, "", saved);
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (Inside(w, row, column)) continue;
        ASSERT_EQ(fake.video.AttrAt(row, column), kBackground) << row << "," << column;
      }
    }
  }
}

TEST_F(WindowsTest, SaveScreenCopiesThePage) {
  const ScreenImage image = SaveScreen(services);
  ASSERT_EQ(image.size(), 4000u);
  // The image holds char and the page uint8_t. Without the cast, a byte above 0x7F would compare
  // unequal where char is signed.
  EXPECT_TRUE(std::equal(image.begin(), image.end(), fake.video.page().begin(),
                         [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
}

TEST_F(WindowsTest, NestedWindowsCloseInReverseOrder) {
  const Video::Page before = fake.video.page();
  ScreenImage outer, inner;
  OpenWindow(services, Window(3, 2, 23, 78, 2), "OUTER", outer);
  const Video::Page between = fake.video.page();
  OpenWindow(services, Window(5, 10, 9, 30, 6), "INNER", inner);
  // The inner image was taken with the outer window already drawn, so this brings the outer one
  // back. Closed the other way round, the inner image would put the outer window back on the page
  // after it was gone.
  CloseWindow(services, inner);
  EXPECT_EQ(fake.video.page(), between);
  CloseWindow(services, outer);
  EXPECT_EQ(fake.video.page(), before);
}

}  // namespace
}  // namespace rorodir
