/*
 * Draws window frames on a fake video page and compares the characters, the attributes, the cursor
 * and the current colour with what is expected. The fixture first fills the page with dots in a
 * background attribute, so a cell that DrawFrame wrongly touches can be told from one it left
 * alone. A test then builds a WindowRecord with Box, draws it, and reads the page back through
 * Row, AttrsAre and UntouchedOutside. The page is shared within one test, so loops over several
 * frames call SetUp again before each drawing.
 */
#include "windows/frames.h"

#include <gtest/gtest.h>

#include <string>

#include "menu/screen/screen_services.h"
#include "support/case_name.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

// Takes ints because codes above 0x7F don't fit a signed char and would be rejected as narrowing
// in a braced list of char.
std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s.push_back(static_cast<char>(c));
  return s;
}

struct FrameCharsCase {
  int style;
  // Eight characters in a fixed order: top left, bottom left, top right and bottom right corner,
  // then the two sides, then the two horizontal edges.
  std::string chars;
};

class FrameCharsTest : public ::testing::TestWithParam<FrameCharsCase> {};

TEST_P(FrameCharsTest, GivesTheStylesString) {
  EXPECT_EQ(FrameChars(static_cast<uint8_t>(GetParam().style)), GetParam().chars);
}

// Styles 0, 20, 254 and 255 share this string, but DrawFrame tells 255 apart: it draws nothing,
// while the others paint their blanks over the page.
const std::string kBlanks(8, ' ');

INSTANTIATE_TEST_SUITE_P(
    Styles, FrameCharsTest,
    ::testing::Values(
        FrameCharsCase{0, kBlanks},
        FrameCharsCase{1, Bytes({0xDA, 0xC0, 0xBF, 0xD9, 0xB3, 0xB3, 0xC4, 0xC4})},
        FrameCharsCase{2, Bytes({0xC9, 0xC8, 0xBB, 0xBC, 0xBA, 0xBA, 0xCD, 0xCD})},
        FrameCharsCase{3, Bytes({0xD6, 0xD3, 0xB7, 0xBD, 0xBA, 0xBA, 0xC4, 0xC4})},
        FrameCharsCase{4, Bytes({0xD5, 0xD4, 0xB8, 0xBE, 0xB3, 0xB3, 0xCD, 0xCD})},
        FrameCharsCase{5, Bytes({0xD6, 0xD3, 0xBF, 0xD9, 0xBA, 0xB3, 0xC4, 0xC4})},
        FrameCharsCase{6, Bytes({0xDA, 0xC0, 0xB7, 0xBD, 0xB3, 0xBA, 0xC4, 0xC4})},
        FrameCharsCase{7, Bytes({0xD5, 0xC0, 0xB8, 0xD9, 0xB3, 0xB3, 0xCD, 0xC4})},
        FrameCharsCase{8, Bytes({0xDA, 0xD4, 0xBF, 0xBE, 0xB3, 0xB3, 0xC4, 0xCD})},
        FrameCharsCase{9, Bytes({0xD5, 0xD4, 0xBB, 0xBC, 0xB3, 0xBA, 0xCD, 0xCD})},
        FrameCharsCase{10, Bytes({0xC9, 0xC8, 0xB8, 0xBE, 0xBA, 0xB3, 0xCD, 0xCD})},
        FrameCharsCase{11, Bytes({0xD6, 0xC8, 0xB7, 0xBC, 0xBA, 0xBA, 0xC4, 0xCD})},
        FrameCharsCase{12, Bytes({0xC9, 0xD3, 0xBB, 0xBD, 0xBA, 0xBA, 0xCD, 0xC4})},
        FrameCharsCase{13, std::string(8, static_cast<char>(0xDB))},
        FrameCharsCase{14, Bytes({0xDC, 0xDF, 0xDC, 0xDF, 0xDD, 0xDE, 0xDC, 0xDF})},
        FrameCharsCase{15, Bytes({0xDC, 0xDF, 0xDC, 0xDF, 0xDB, 0xDB, 0xDC, 0xDF})},
        FrameCharsCase{16, Bytes({0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xC4, 0xC4})},
        FrameCharsCase{17, Bytes({0xB3, 0xB3, 0xB3, 0xB3, 0xB3, 0xB3, 0x20, 0x20})},
        FrameCharsCase{18, Bytes({0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0xCD, 0xCD})},
        FrameCharsCase{19, Bytes({0xBA, 0xBA, 0xBA, 0xBA, 0xBA, 0xBA, 0x20, 0x20})},
        FrameCharsCase{20, kBlanks}, FrameCharsCase{254, kBlanks}, FrameCharsCase{255, kBlanks}),
    [](const auto& info) { return "Style" + std::to_string(info.param.style); });

// These three and the 0x2A set in SetUp all differ, so a cell's attribute shows whether the frame,
// the title or nothing was written there.
constexpr uint8_t kFrameAttr = 0x1F;
constexpr uint8_t kTitleAttr = 0x03;
constexpr uint8_t kBackground = 0x42;

struct DrawFrameTest : ::testing::Test {
  FakeMachine fake;
  // Must stay below fake: members are built in the order they are declared, and this one is built
  // from fake.machine.
  Services services{fake.machine};
  // Also called from inside tests to get a fresh page between drawings. The fill follows the mode
  // change so that the dots are what the tests start from, and 0x2A is the colour DrawFrame has to
  // put back.
  void SetUp() override {
    services.console.SetTextMode();
    fake.video.Fill('.', kBackground);
    SetAttribute(services, 0x2A);
  }
  // Takes ints and narrows them to the record's bytes, so values must lie in 0 to 255. Title place
  // 0 means no title, and closeBox is left for the test to set.
  static WindowRecord Box(int top, int left, int bottom, int right, int style = 1, int titlePos = 0) {
    WindowRecord w;
    w.top = static_cast<uint8_t>(top);
    w.left = static_cast<uint8_t>(left);
    w.bottom = static_cast<uint8_t>(bottom);
    w.right = static_cast<uint8_t>(right);
    w.frameStyle = static_cast<uint8_t>(style);
    w.titlePos = static_cast<uint8_t>(titlePos);
    w.frameAttr = kFrameAttr;
    w.titleAttr = kTitleAttr;
    return w;
  }
  // Rows and columns count from 1 and both ends are included: columns 5 to 15 give 11 characters.
  std::string Row(int row, int first, int last) const { return fake.video.Text(row, first, last); }
  // The cells of a row (columns first..last) all carry attr.
  ::testing::AssertionResult AttrsAre(int row, int first, int last, uint8_t attr) const {
    for (int column = first; column <= last; ++column) {
      if (fake.video.AttrAt(row, column) != attr) {
        // The cast to int makes the attribute print as a number and not as a character.
        return ::testing::AssertionFailure() << "row " << row << " column " << column << " has "
                                             << int(fake.video.AttrAt(row, column));
      }
    }
    return ::testing::AssertionSuccess();
  }
  // Every cell outside the rectangle is as SetUp left it.
  ::testing::AssertionResult UntouchedOutside(int top, int left, int bottom, int right) const {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (row >= top && row <= bottom && column >= left && column <= right) continue;
        // Both bytes are compared, so a cell repainted in its old colour or rewritten with its old
        // character is still noticed if the other byte changed.
        if (fake.video.CharAt(row, column) != '.' || fake.video.AttrAt(row, column) != kBackground) {
          return ::testing::AssertionFailure() << "row " << row << " column " << column << " changed";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
};

const std::string kH(1, static_cast<char>(0xC4));
const std::string kV(1, static_cast<char>(0xB3));

TEST_F(DrawFrameTest, GameMenuShowsItsTitleInColumns7To12) {
  // The edge between the corners is columns 6 to 14, 9 wide. " GAME " takes 6, and half of the 3
  // left over, rounded down, puts it 1 column in, at column 7.
  DrawFrame(services, Box(3, 5, 7, 15, 1, 2), "GAME");
  EXPECT_EQ(Row(3, 5, 15), Bytes({0xDA, 0xC4}) + " GAME " + Bytes({0xC4, 0xC4, 0xBF}));
  EXPECT_TRUE(AttrsAre(3, 7, 12, kTitleAttr));
  EXPECT_TRUE(AttrsAre(3, 5, 6, kFrameAttr));
  EXPECT_TRUE(AttrsAre(3, 13, 15, kFrameAttr));
  // DrawFrame leaves the interior as it was, characters and colours alike; a caller that wants it
  // blank has to clear it.
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(Row(row, 5, 15), kV + std::string(9, '.') + kV) << row;
    EXPECT_TRUE(AttrsAre(row, 6, 14, kBackground));
  }
  EXPECT_EQ(Row(7, 5, 15), Bytes({0xC0}) + std::string(9, '\xC4') + Bytes({0xD9}));
  EXPECT_TRUE(AttrsAre(7, 5, 15, kFrameAttr));
  EXPECT_TRUE(UntouchedOutside(3, 5, 7, 15));
  EXPECT_EQ(services.console.CurrentAttribute(), 0x2A);
  // Just after the title, the last thing written.
  EXPECT_EQ(services.console.CursorRow(), 3);
  EXPECT_EQ(services.console.CursorColumn(), 13);
}

TEST_F(DrawFrameTest, Style255DrawsNothingNotEvenTheTitle) {
  services.console.SetCursor(9, 9);
  const Video::Page before = fake.video.page();
  WindowRecord w = Box(3, 5, 7, 15, 255, 2);
  // With a close box and a title both asked for, the unchanged page shows that style 255 is
  // decided before either of them is drawn.
  w.closeBox = 1;
  DrawFrame(services, w, "GAME");
  EXPECT_EQ(fake.video.page(), before);
  EXPECT_EQ(services.console.CursorRow(), 9);
  EXPECT_EQ(services.console.CursorColumn(), 9);
  EXPECT_EQ(services.console.CurrentAttribute(), 0x2A);
}

TEST_F(DrawFrameTest, BlankStylesPaintTheBorderAndStillShowTheTitle) {
  for (int style : {0, 20, 254}) {
    SetUp();
    DrawFrame(services, Box(2, 2, 6, 20, style, 2), "AB");
    // Columns 3 to 19 make an edge of 17; " AB " leaves 13 over, so it starts 6 columns in, at
    // column 9. The blanks before it are the corner and six edge cells.
    EXPECT_EQ(Row(2, 2, 20), std::string(7, ' ') + " AB " + std::string(8, ' ')) << style;
    EXPECT_TRUE(AttrsAre(2, 2, 8, kFrameAttr));
    EXPECT_TRUE(AttrsAre(2, 9, 12, kTitleAttr));
    EXPECT_EQ(Row(6, 2, 20), std::string(19, ' '));
    EXPECT_TRUE(AttrsAre(6, 2, 20, kFrameAttr));
    EXPECT_EQ(Row(4, 2, 20), " " + std::string(17, '.') + " ");
  }
}

TEST_F(DrawFrameTest, VerticalLineStylesRunThroughTheCornersWithBlankEdges) {
  for (int style : {17, 19}) {
    SetUp();
    const std::string v(1, static_cast<char>(style == 17 ? 0xB3 : 0xBA));
    DrawFrame(services, Box(2, 2, 5, 13, style, 2), "XY");
    // The corners hold the same character as the sides. On each side of "XY" three blank edge
    // cells join the title's own blank, which makes four.
    EXPECT_EQ(Row(2, 2, 13), v + "    XY    " + v) << style;
    EXPECT_EQ(Row(3, 2, 13), v + std::string(10, '.') + v);
    EXPECT_EQ(Row(5, 2, 13), v + std::string(10, ' ') + v);
    EXPECT_TRUE(AttrsAre(5, 2, 13, kFrameAttr));
  }
}

TEST_F(DrawFrameTest, FullScreenFrameDoesNotScroll) {
  DrawFrame(services, Box(1, 1, 25, 80, 2, 2), "ALL");
  EXPECT_EQ(Row(1, 1, 2), Bytes({0xC9, 0xCD}));
  EXPECT_EQ(Row(1, 38, 42), " ALL ");
  EXPECT_EQ(fake.video.CharAt(1, 80), 0xBB);
  EXPECT_EQ(Row(2, 1, 80), "\xBA" + std::string(78, '.') + "\xBA");
  // Row 24 must still hold the sides. If writing the last cell of row 25 scrolled the page, the
  // bottom border would stand here and the title would have left row 1.
  EXPECT_EQ(Row(24, 1, 80), "\xBA" + std::string(78, '.') + "\xBA");
  EXPECT_EQ(Row(25, 1, 80), "\xC8" + std::string(78, '\xCD') + "\xBC");
}

TEST_F(DrawFrameTest, TwoColumnFrameHasOnlyCorners) {
  // The edge between the corners is 11 - 10 - 1 = 0 columns long, so the corners must meet with
  // nothing drawn between or beyond them.
  DrawFrame(services, Box(4, 10, 6, 11), "");
  EXPECT_EQ(Row(4, 10, 11), Bytes({0xDA, 0xBF}));
  EXPECT_EQ(Row(5, 10, 11), kV + kV);
  EXPECT_EQ(Row(6, 10, 11), Bytes({0xC0, 0xD9}));
  EXPECT_TRUE(UntouchedOutside(4, 10, 6, 11));
}

TEST_F(DrawFrameTest, OneRowFrameShowsTheBottomRow) {
  // Top and bottom edge fall on the same row, and the bottom corners and edge are the ones that
  // must be left showing.
  DrawFrame(services, Box(5, 10, 5, 20), "");
  EXPECT_EQ(Row(5, 10, 20), Bytes({0xC0}) + std::string(9, '\xC4') + Bytes({0xD9}));
  EXPECT_TRUE(UntouchedOutside(5, 10, 5, 20));
}

TEST_F(DrawFrameTest, OneColumnFrameStaysInItsColumn) {
  // Left and right side share column 80, and the left side's characters are the ones left showing.
  // Being the last column, it also catches a right side drawn one cell too far.
  DrawFrame(services, Box(4, 80, 6, 80), "");
  EXPECT_EQ(fake.video.CharAt(4, 80), 0xDA);
  EXPECT_EQ(fake.video.CharAt(5, 80), 0xB3);
  EXPECT_EQ(fake.video.CharAt(6, 80), 0xC0);
  EXPECT_TRUE(UntouchedOutside(4, 80, 6, 80));
}

// The frame is 20 columns wide (5 to 24), rows 3 to 12: room R = 14 across,
// 8 down.
struct TitleCase {
  const char* name;
  // 1 to 3 are the top edge at the left, centre and right, 4 to 6 the bottom edge likewise, 7 the
  // left side and 8 the right side.
  int place;
  std::string title;
  int row, column;     // where the shown text starts
  std::string shown;   // as written, blanks included
};

class TitlePlaceTest : public DrawFrameTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitlePlaceTest, PlacesAndCutsTheTitle) {
  const TitleCase& c = GetParam();
  DrawFrame(services, Box(3, 5, 12, 24, 1, c.place), c.title);
  const int length = static_cast<int>(c.shown.size());
  // On the horizontal edges the title has a blank at each end in the title's colour. On the sides
  // it runs downwards, one character a row, without blanks.
  if (c.place <= 6) {
    EXPECT_EQ(Row(c.row, c.column, c.column + length - 1), c.shown);
    EXPECT_TRUE(AttrsAre(c.row, c.column, c.column + length - 1, kTitleAttr));
    EXPECT_TRUE(AttrsAre(c.row, 5, c.column - 1, kFrameAttr));
    EXPECT_TRUE(AttrsAre(c.row, c.column + length, 24, kFrameAttr));
  } else {
    const int column = c.place == 7 ? 5 : 24;
    // Rows 4 to 11 are the 8 rows between the corners; the side is checked over its whole length,
    // title or not.
    for (int row = 4; row <= 11; ++row) {
      const int i = row - c.row;
      // Rows above the title give a negative i, so this must be tested before c.shown is indexed.
      // An empty title makes it false in every row, and the plain side is expected.
      const bool inTitle = i >= 0 && i < length;
      EXPECT_EQ(fake.video.CharAt(row, column), inTitle ? static_cast<uint8_t>(c.shown[i]) : 0xB3)
          << "row " << row;
      EXPECT_EQ(fake.video.AttrAt(row, column), inTitle ? kTitleAttr : kFrameAttr) << "row " << row;
    }
  }
}

// The edge is columns 6 to 23. At the right, " ABC " is 5 wide and ends in column 23, so it starts
// at 19; cut to 14 characters plus 2 blanks, a long title starts at 8. An empty title in the
// centre still writes its 2 blanks: (18 - 2) / 2 = 8 columns in, at 14.
INSTANTIATE_TEST_SUITE_P(
    Places, TitlePlaceTest,
    ::testing::Values(
        TitleCase{"TopLeft", 1, "ABC", 3, 6, " ABC "},
        TitleCase{"TopCentred", 2, "ABC", 3, 12, " ABC "},
        TitleCase{"TopRight", 3, "ABC", 3, 19, " ABC "},
        TitleCase{"BottomLeft", 4, "ABC", 12, 6, " ABC "},
        TitleCase{"BottomCentred", 5, "ABC", 12, 12, " ABC "},
        TitleCase{"BottomRight", 6, "ABC", 12, 19, " ABC "},
        TitleCase{"EmptyTitleStillTwoBlanks", 2, "", 3, 14, "  "},
        TitleCase{"RoomExactlyShownWhole", 2, "ABCDEFGHIJKLMN", 3, 7, " ABCDEFGHIJKLMN "},
        TitleCase{"OneOverRoomLosesItsLast", 3, "ABCDEFGHIJKLMNO", 3, 8, " ABCDEFGHIJKLMN "},
        TitleCase{"LongTitleCutAtTheBottom", 6, std::string(60, 'Z'), 12, 8, " " + std::string(14, 'Z') + " "},
        // H = 8: "ABC" starts (8 - 3) / 2 = 2 rows below row 4.
        TitleCase{"LeftSideDown", 7, "ABC", 6, 5, "ABC"},
        TitleCase{"RightSideDown", 8, "ABCD", 6, 24, "ABCD"},
        TitleCase{"SideRoomExactly", 7, "ABCDEFGH", 4, 5, "ABCDEFGH"},
        TitleCase{"SideOneOverRoom", 8, "ABCDEFGHI", 4, 24, "ABCDEFGH"},
        TitleCase{"EmptySideTitleWritesNothing", 7, "", 4, 5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawFrameTest, CloseBoxAfterTheTopLeftCornerInFrameColour) {
  WindowRecord w = Box(3, 5, 12, 24, 2, 0);
  w.closeBox = 1;
  DrawFrame(services, w, "IGNORED");
  // The close box takes four cells, columns 6 to 9. Its last one is 0xC4 even in style 2, whose
  // own edge character 0xCD only begins at column 10.
  EXPECT_EQ(Row(3, 5, 10), Bytes({0xC9, '[', 0xFE, ']', 0xC4, 0xCD}));
  EXPECT_TRUE(AttrsAre(3, 5, 24, kFrameAttr));
}

struct CloseBoxTitleCase {
  int place;
  std::string title;
  int column;
  std::string shown;
};

class CloseBoxTitleTest : public DrawFrameTest,
                          public ::testing::WithParamInterface<CloseBoxTitleCase> {};

// Room 14 - 4 = 10; the title never covers the close box in columns 6-9.
TEST_P(CloseBoxTitleTest, TitleStandsBesideTheCloseBox) {
  const CloseBoxTitleCase& c = GetParam();
  WindowRecord w = Box(3, 5, 12, 24, 1, c.place);
  w.closeBox = 1;
  DrawFrame(services, w, c.title);
  EXPECT_EQ(Row(3, 6, 9), Bytes({'[', 0xFE, ']', 0xC4}));
  EXPECT_EQ(Row(3, c.column, c.column + static_cast<int>(c.shown.size()) - 1), c.shown);
}

// A centred title is centred on the whole edge and moved only if it would touch the close box. "
// AB " starts at 6 + (18 - 4) / 2 = 13 and stays there; " ABCDEFGHIJ " would start at 6 + (18 -
// 12) / 2 = 9, the box's last column, and so moves to 10.
INSTANTIATE_TEST_SUITE_P(Places, CloseBoxTitleTest,
                         ::testing::Values(CloseBoxTitleCase{1, "AB", 10, " AB "},
                                           CloseBoxTitleCase{2, "ABCDEFGHIJKL", 10, " ABCDEFGHIJ "},
                                           CloseBoxTitleCase{2, "AB", 13, " AB "},
                                           CloseBoxTitleCase{3, "ABCDEFGHIJKL", 12, " ABCDEFGHIJ "},
                                           // Bottom places keep their full room.
                                           CloseBoxTitleCase{4, "AB", 6, "[\xFE]\xC4"}), CaseName{});

TEST_F(DrawFrameTest, TitlePlacesBeyond8DrawNoTitle) {
  for (int place : {9, 100, 255}) {
    SetUp();
    // A place above 8 falls back to no other place: the top edge stays unbroken in the frame's
    // colour.
    DrawFrame(services, Box(3, 5, 12, 24, 1, place), "ABC");
    EXPECT_EQ(Row(3, 5, 24), "\xDA" + std::string(18, '\xC4') + "\xBF") << place;
    EXPECT_TRUE(AttrsAre(3, 5, 24, kFrameAttr));
    EXPECT_EQ(services.console.CurrentAttribute(), 0x2A);
  }
}

// Narrow frames keep the title and close box on the edge between corners.
TEST_F(DrawFrameTest, NarrowFramesKeepTheirCorners) {
  struct Case {
    int left, right, place, closeBox;
    std::string top;
  };
  // The room is the width less 6, and less another 4 with a close box, but not below 0. Columns 10
  // to 14 are 5 wide, so no character of the title fits, yet its two blanks still go into columns
  // 11 and 12.
  const Case cases[] = {
      {10, 14, 2, 0, "\xDA  \xC4\xBF"},            // room 0: two blanks
      {10, 13, 1, 0, "\xDA  \xBF"},
      {10, 11, 2, 0, "\xDA\xBF"},                  // no edge at all
      {10, 15, 3, 1, "\xDA[\xFE]\xC4\xBF"},        // title has no room left
      {10, 12, 0, 1, "\xDA[\xBF"},                 // close box cut to the edge
  };
  for (const Case& c : cases) {
    SetUp();
    WindowRecord w = Box(4, c.left, 6, c.right, 1, c.place);
    w.closeBox = static_cast<uint8_t>(c.closeBox);
    DrawFrame(services, w, "TITLE");
    EXPECT_EQ(Row(4, c.left, c.right), c.top) << c.left << "-" << c.right;
    EXPECT_TRUE(UntouchedOutside(4, c.left, 6, c.right));
  }
}

// Frames reaching past the page draw the part on it, without faults, wraps
// or scrolling.
TEST_F(DrawFrameTest, FramesOffThePageDrawWhatFits) {
  DrawFrame(services, Box(20, 70, 30, 90, 1, 2), "OFF PAGE");
  EXPECT_EQ(Row(20, 70, 80), "\xDA" + std::string(4, '\xC4') + " OFF P");
  for (int row = 21; row <= 25; ++row) EXPECT_EQ(fake.video.CharAt(row, 70), 0xB3) << row;
  // Columns 81 to 90 of row 20 would be columns 1 to 10 of row 21 if the drawing ran on in the
  // buffer; this check would find them there.
  EXPECT_TRUE(UntouchedOutside(20, 70, 25, 80));
  EXPECT_EQ(Row(21, 71, 80), std::string(10, '.'));

  SetUp();
  // Row 0 and column 0 are off the page, and with them the top edge, the left side and the title
  // on it. Only the right side in rows 1 and 2 and the bottom row can be seen.
  WindowRecord w = Box(0, 0, 3, 5, 1, 7);
  DrawFrame(services, w, "ABCDEFGHIJ");
  EXPECT_EQ(fake.video.CharAt(1, 5), 0xB3);
  EXPECT_EQ(Row(3, 1, 5), std::string(4, '\xC4') + "\xD9");
  EXPECT_TRUE(UntouchedOutside(1, 1, 3, 5));
  EXPECT_EQ(services.console.CurrentAttribute(), 0x2A);
}

}  // namespace
}  // namespace rorodir
