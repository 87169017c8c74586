// The pager keys, the search and the key list of the viewer, on the fakes.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/keyboard.h"
#include "support/case_name.h"
#include "viewer/viewer_search.h"
#include "viewer_fixture.h"

namespace rorodir {
namespace {

using Page = Video::Page;

// Attribute expected on the cells of a marked match; Highlighted compares against it cell by cell.
constexpr uint8_t kHighlight = 0x17;
constexpr uint8_t kFrameLine = 0xC4;  // the single frame's bottom line

// --- the pure pieces ---

struct FindCase {
  const char* name;
  std::string text;
  std::string line;
  size_t expected;
};

class FindTest : public ::testing::TestWithParam<FindCase> {};

// The finder is built once from the searched text and then asked about a line. It answers with the
// zero-based offset of the leftmost match, so "e1m1" in "MAPS E1M1 E1M2" gives 5, the length of
// "MAPS ".
TEST_P(FindTest, FindsTheFirstPlaceWhateverTheCase) {
  const FindCase& c = GetParam();
  EXPECT_EQ(CaseFreeFinder(c.text).Find(c.line), c.expected);
}

// What Find returns when there is no match. An empty search text gives this too, unlike
// std::string::find, which would report offset 0.
constexpr size_t kNone = std::string_view::npos;

// OverlappingStart guards the restart after a partial match: in "aaab" the text "aab" fails on its
// third character from offset 0, and the search has to resume at offset 1, not behind the
// characters already compared.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindTest,
    ::testing::Values(FindCase{"Same", "E1M1", "E1M1", 0},
                      FindCase{"LowerFindsUpper", "e1m1", "MAPS E1M1 E1M2", 5},
                      FindCase{"UpperFindsLower", "CASTLE", "the castle of rust", 4},
                      FindCase{"FirstOfSeveral", "ab", "xxABxxab", 2},
                      FindCase{"AtTheVeryEnd", "END", "the end", 4},
                      FindCase{"OverlappingStart", "aab", "aaab", 1},
                      FindCase{"LongerThanTheLine", "E1M10", "E1M1", kNone},
                      FindCase{"Absent", "DM7", "DM1 DM2 DM3", kNone},
                      FindCase{"EmptyTextNeverFound", "", "anything", kNone},
                      FindCase{"EmptyLine", "A", "", kNone},
                      // Code page 437's accented pairs: a umlaut 84h and 8Eh.
                      FindCase{"AccentedPair", "\x84", "CAF\x8E", 3},
                      FindCase{"AccentedPairBackwards", "\x8E", "caf\x84", 3},
                      // No other byte has a second form: e acute 82h is
                      // upper-cased to 90h, but 90h stays itself.
                      FindCase{"UpperOnlyFoldsOneWay", "\x90", "\x82", 0},
                      FindCase{"HighBytesStayThemselves", "\xE1", "\xC1\xE1", 1},
                      FindCase{"NotALetterHasOneForm", "[", "{[", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// firstColumn is the leftmost text column shown before the search, column and length place the
// match, and expected is the leftmost column afterwards. Columns count from 1.
struct ColumnCase {
  const char* name;
  int firstColumn, column, length, expected;
};

class ColumnTest : public ::testing::TestWithParam<ColumnCase> {};

// With a width of 73, a window starting at column f shows f to f + 72. A match already inside
// leaves f alone; otherwise f moves to one of 1, 11, 21 and so on.
TEST_P(ColumnTest, ShowsTheMatchInSidewaysSteps) {
  const ColumnCase& c = GetParam();
  EXPECT_EQ(FirstColumnShowing(c.firstColumn, c.column, c.length, 73), c.expected);
}

// The edge lies between two cases: columns 70 to 73 just fit a window starting at 1, while 71 to
// 74 need a start of 11. FarRight ends at column 157, which a start of 81 (up to 153) misses and
// 91 (up to 163) shows. A match of 80 columns can't fit in 73, so the window takes the last step
// not past its start, 91 for column 95.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnTest,
    ::testing::Values(ColumnCase{"AlreadyShown", 1, 5, 4, 1},
                      ColumnCase{"ShownAfterAStep", 21, 30, 4, 21},
                      ColumnCase{"EndsOnTheLastColumn", 1, 70, 4, 1},
                      ColumnCase{"OneColumnPast", 1, 71, 4, 11},
                      ColumnCase{"FarRight", 1, 151, 7, 91},
                      ColumnCase{"LeftOfTheWindow", 41, 5, 4, 1},
                      ColumnCase{"WiderThanTheWindow", 1, 95, 80, 91}),
    [](const auto& info) { return std::string(info.param.name); });

// --- in the viewer ---

// Each pager key from a page in the middle against its twin from the same
// page: the same screen, scroll bar included.
struct TwinCase {
  const char* name;
  uint8_t pagerKey;
  uint8_t twin;
};

// ViewerTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class PagerKeyTest : public ViewerTest, public ::testing::WithParamInterface<TwinCase> {};

// The whole key script is queued first and runs only inside View. The checks capture locals by
// reference, so twinPage and bells must outlive that call, and what one check stores a later check
// can compare.
TEST_P(PagerKeyTest, DoesWhatItsTwinDoes) {
  const TwinCase& c = GetParam();
  WriteLines(300);
  Page twinPage{};
  int bells = 0;
  const auto middle = [&] { keys.Extended(scan::kHome).Extended(scan::kPgDn, 4).Extended(scan::kDown); };
  middle();
  keys.Extended(c.twin).Then([&] {
    twinPage = fake.video.page();
    bells = fake.video.bells;
  });
  middle();
  keys.Key(c.pagerKey).Then([&] {
    EXPECT_EQ(fake.video.page(), twinPage);
    EXPECT_EQ(fake.video.bells, bells);
  });
  // And again where the twin changes nothing (the first line, the end).
  keys.Extended(c.twin, 320).Then([&] { twinPage = fake.video.page(); });
  // 320 presses are more than the 300 lines plus the marker, so even the one-line keys have
  // reached their limit by now. The pager key must then leave the page as it is, just as its twin
  // does.
  keys.Key(c.pagerKey).Then([&] { EXPECT_EQ(fake.video.page(), twinPage); });
  keys.Key(27);
  // The second argument asks for the scroll bar, which makes it part of the pages compared above.
  EXPECT_EQ(View(8, 1), 0);
  EXPECT_EQ(fake.video.bells, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, PagerKeyTest,
                         ::testing::Values(TwinCase{"Space", ' ', scan::kPgDn},
                                           TwinCase{"f", 'f', scan::kPgDn},
                                           TwinCase{"b", 'b', scan::kPgUp},
                                           TwinCase{"j", 'j', scan::kDown},
                                           TwinCase{"k", 'k', scan::kUp},
                                           TwinCase{"g", 'g', scan::kHome},
                                           TwinCase{"G", 'G', scan::kEnd}),
                         [](const auto& info) { return std::string(info.param.name); });

class LeaveKeyTest : public ViewerTest, public ::testing::WithParamInterface<char> {};

TEST_P(LeaveKeyTest, LeavesAsEscDoes) {
  WriteLines(100);
  // A copy of the busy screen from SetUp, taken before the viewer draws anything; leaving must
  // bring back these very cells.
  const Page before = fake.video.page();
  keys.Extended(scan::kPgDn).Key(static_cast<uint8_t>(GetParam()));
  EXPECT_EQ(View(), 0);
  EXPECT_EQ(fake.video.page(), before);
  // Number 1 being free again shows that the viewer closed its file on the way out.
  EXPECT_EQ(services.files.LowestFreeNumber(), 1);
  EXPECT_EQ(fake.video.bells, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, LeaveKeyTest, ::testing::Values('q', 'Q'), CaseName{});

// A file with a word on a few lines only.
struct SearchTest : ViewerTest {
  static constexpr int kCount = 120;
  // The gaps are wider than the 19 text rows, so no page shows two targets at once and each jump
  // has to move the top line.
  static constexpr int kTargets[] = {30, 75, 110};

  // Fills lines as well as the file, because Expected works out each row from lines.
  void WriteTargets() {
    for (int n = 1; n <= kCount; ++n) {
      std::string line = "row " + std::to_string(n);
      for (int t : kTargets) {
        if (n == t) line += " the Target is here";
      }
      lines.push_back(line);
    }
    WriteRaw(JoinLines(lines));
  }
  // row counts text rows from 1, while column is a screen column. The cells on both sides must
  // have the plain fill attribute, so a mark that is too long fails as well as one that is too
  // short.
  bool Highlighted(int row, int column, int length) const {
    for (int c = column; c < column + length; ++c) {
      if (fake.video.AttrAt(3 + row, c) != kHighlight) return false;
    }
    return fake.video.AttrAt(3 + row, column - 1) == window.fillAttr &&
           fake.video.AttrAt(3 + row, column + length) == window.fillAttr;
  }
  // Row 23 is the window's bottom frame line, where the prompt and the notice appear; column 4 is
  // their first cell.
  std::string FrameLine(int first, int length) const {
    return fake.video.Text(23, first, first + length - 1);
  }
  // The frame line between the corners and the arrow cells, untouched.
  void ExpectPlainFrameLine() const {
    for (int c = 4; c <= 73; ++c) {
      EXPECT_EQ(fake.video.CharAt(23, c), kFrameLine) << "column " << c;
      EXPECT_EQ(fake.video.AttrAt(23, c), window.frameAttr) << "column " << c;
    }
  }
  // Only queues the keys, with 13 as Enter; the search itself happens when View reads them. A
  // check on its result has to be queued after this call.
  void Search(char prompt, std::string_view text) {
    keys.Key(static_cast<uint8_t>(prompt)).Type(text).Key(13);
  }
};

TEST_F(SearchTest, FindsForwardAndBackAndRepeatsWithNAndN) {
  WriteTargets();
  const int length = 6;  // "TARGET"
  const int column = 4 + 11;  // after "row 30 the "
  keys.Key('/').Type("tar").Then([&] {
    // The prompt echoes in capitals what was typed in lower case. The slash takes column 4 and TAR
    // columns 5 to 7, which leaves the cursor on 8.
    EXPECT_EQ(FrameLine(4, 5), "/TAR" + std::string(1, static_cast<char>(kFrameLine)));
    EXPECT_EQ(fake.video.AttrAt(23, 4), window.frameAttr);
    EXPECT_EQ(services.console.CursorColumn(), 8);  // where typing goes on
  });
  keys.Type("get").Key(13).Then([&] {
    ExpectShowing(30, true);
    EXPECT_TRUE(Highlighted(1, column, length));
    ExpectPlainFrameLine();
  });
  keys.Key('n').Then([&] {
    ExpectShowing(75, true);
    EXPECT_TRUE(Highlighted(1, column, length));
  });
  keys.Key('n').Then([&] { ExpectShowing(110, false); });
  keys.Key('N').Then([&] { ExpectShowing(75, true); });
  keys.Key('N').Then([&] { ExpectShowing(30, true); });
  // The match stays marked while its line is on the screen.
  keys.Extended(scan::kUp, 3).Then([&] { EXPECT_TRUE(Highlighted(4, column, length)); });
  keys.Extended(scan::kPgDn).Then([&] {
    ExpectShowing(46, true);
    for (int r = 1; r <= kRows; ++r) EXPECT_EQ(fake.video.AttrAt(3 + r, 20), window.fillAttr);
  });
  // ? searches back from the line before the top line; from the end too.
  keys.Extended(scan::kEnd);
  Search('?', "TARGET");
  keys.Then([&] { ExpectShowing(110, false); });
  Search('?', "row 12");
  keys.Then([&] { ExpectShowing(12, true); });  // line 120 lies after the top line
  keys.Key(27);
  EXPECT_EQ(View(), 0);
  EXPECT_EQ(fake.video.bells, 0);
}

TEST_F(SearchTest, NothingFoundOnwardSaysSoUntilTheNextKey) {
  WriteTargets();
  Page before{};
  keys.Then([&] { before = fake.video.page(); });
  // Line 1 itself is not searched, and nothing wraps round to it.
  Search('/', "row 1 ");
  keys.Then([&] {
    EXPECT_EQ(fake.video.bells, 1);
    EXPECT_EQ(FrameLine(4, 9), "NOT FOUND");
    EXPECT_EQ(fake.video.AttrAt(23, 4), window.frameAttr);
    Page now = fake.video.page();
    // A page holds 160 bytes a row, two for each cell with the character first. Row 23, column 4
    // is therefore offset 22 * 160 + 3 * 2 = 3526, and putting back every second byte for nine
    // cells undoes the notice's characters but not a changed attribute.
    const size_t at = static_cast<size_t>((23 - 1) * 160 + (4 - 1) * 2);
    for (size_t i = 0; i < 9; ++i) now[at + 2 * i] = static_cast<char>(kFrameLine);
    EXPECT_EQ(now, before);  // nothing else changed
  });
  // The next key takes the notice away and does its own work.
  keys.Extended(scan::kDown).Then([&] {
    ExpectShowing(2, true);
    ExpectPlainFrameLine();
  });
  // Searched to the end, the end is known; the keys still walk there.
  keys.Extended(scan::kPgDn, 7).Then([&] { ExpectShowing(kCount + 1, false); });
  keys.Extended(scan::kHome);
  Search('?', "target");
  keys.Then([&] {
    EXPECT_EQ(fake.video.bells, 2);
    EXPECT_EQ(FrameLine(4, 9), "NOT FOUND");
  });
  // A new prompt replaces the notice at once. Ten cells are compared, one more than the notice
  // has, so none of its letters can remain behind the slash.
  keys.Key('/').Then([&] {
    EXPECT_EQ(FrameLine(4, 10), "/" + std::string(9, static_cast<char>(kFrameLine)));
  });
  // The first Esc closes only the prompt; the second one, below, leaves the viewer.
  keys.Key(27).Then([&] { ExpectPlainFrameLine(); });
  keys.Key(27);
  EXPECT_EQ(View(), 0);
}

struct CancelCase {
  const char* name;
  std::vector<KeyStroke> keys;
};

class CancelTest : public SearchTest, public ::testing::WithParamInterface<CancelCase> {};

// Cancelling must restore page and cursor without a tone. The bell count is 1 from the first n and
// has to stay there through the cancelling keys.
TEST_P(CancelTest, LeavesThePromptNotTheViewer) {
  WriteTargets();
  Page before{};
  std::pair<int, int> cursor;
  const auto cursorNow = [&] {
    return std::pair{services.console.CursorRow(), services.console.CursorColumn()};
  };
  keys.Extended(scan::kPgDn).Then([&] {
    before = fake.video.page();
    cursor = cursorNow();
  });
  keys.Key('n');  // no search yet: the tone
  for (const KeyStroke& k : GetParam().keys) {
    if (k.extended()) {
      keys.Extended(k.scanCode);
    } else {
      keys.Key(k.character);
    }
  }
  keys.Then([&] {
    EXPECT_EQ(fake.video.page(), before);
    EXPECT_EQ(cursorNow(), cursor);
    EXPECT_EQ(fake.video.bells, 1);
  });
  // A cancelled text isn't kept for repeating, so n sounds the tone again even after letters were
  // typed at the prompt.
  keys.Key('n').Then([&] { EXPECT_EQ(fake.video.bells, 2); });  // still nothing to repeat
  keys.Key('j').Then([&] { ExpectShowing(21, true); });
  keys.Key(27);
  EXPECT_EQ(View(), 0);
}

// The first Backspace deletes the x and the second, with nothing left to delete, closes the
// prompt. q and h are viewer keys elsewhere, but here they go into the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CancelTest,
    ::testing::Values(CancelCase{"EscAfterText", {{'/', 0}, {'t', 0}, {'a', 0}, {27, 0}}},
                      CancelCase{"EscAtOnce", {{'?', 0}, {27, 0}}},
                      CancelCase{"EnterWithNothingTyped", {{'/', 0}, {13, 0}}},
                      CancelCase{"BackspaceToNothingAndPast", {{'/', 0}, {'x', 0}, {8, 0}, {8, 0}}},
                      CancelCase{"QAndHTypedAreText", {{'/', 0}, {'q', 0}, {'h', 0}, {27, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each refused key sounds the tone once, which lets the bell count tell how many characters were
// taken: 3 for Up, F1 and Tab, then 2 more for the 70 letters typed into room for 68.
TEST_F(SearchTest, PromptRefusesKeysThatTypeNothingAndKeepsToItsRoom) {
  WriteTargets();
  keys.Key('/').Extended(scan::kUp).Extended(scan::kF1).Key(9).Then([&] {
    EXPECT_EQ(fake.video.bells, 3);
    EXPECT_EQ(FrameLine(4, 2), "/" + std::string(1, static_cast<char>(kFrameLine)));
  });
  // Room for 68 characters after the prompt, up to column 72.
  keys.Type(std::string(70, 'z')).Then([&] {
    EXPECT_EQ(fake.video.bells, 5);
    EXPECT_EQ(FrameLine(4, 69), "/" + std::string(68, 'Z'));
    EXPECT_EQ(fake.video.CharAt(23, 73), kFrameLine);
    EXPECT_FALSE(UpArrow());
    EXPECT_TRUE(DownArrow());
  });
  // Backspace must put the frame line back in the cell it empties, not a blank.
  keys.Key(8).Then([&] { EXPECT_EQ(fake.video.CharAt(23, 72), kFrameLine); });
  keys.Key(13).Then([&] {
    EXPECT_EQ(fake.video.bells, 6);  // not found
    ExpectShowing(1, true);
  });
  keys.Key(27);
  EXPECT_EQ(View(), 0);
}

TEST_F(SearchTest, MatchOutOfSightBringsItsColumnsIn) {
  lines = NumberedLines(100);
  // FARAWAY takes text columns 151 to 157, far outside the first 73, so the view has to move
  // sideways to column 91. Its first letter then lands on screen column 4 + 150 - 90 = 64.
  lines[59] = std::string(150, 'x') + "FARAWAY" + std::string(20, 'y');
  lines[79] = "\tTabbed";
  WriteRaw(JoinLines(lines));
  // Expanded only after the file is written: the file keeps the tab, while lines must hold what
  // the viewer shows.
  lines[79] = ExpandTabs(lines[79], 8);
  Search('/', "faraway");
  keys.Then([&] {
    ExpectShowing(60, true, 91);
    EXPECT_TRUE(Highlighted(1, 4 + 150 - 90, 7));
  });
  // Columns count the expanded line; the window goes back to column 1.
  Search('/', "tabbed");
  keys.Then([&] {
    ExpectShowing(80, true, 1);
    EXPECT_TRUE(Highlighted(1, 4 + 8, 6));
  });
  keys.Key(27);
  EXPECT_EQ(View(), 0);
}

TEST_F(SearchTest, FoundFarAheadTheOtherKeysGoOnFromThere) {
  WriteLines(1000);
  Search('/', "line 777:");
  keys.Then([&] { ExpectShowing(777, true); })
      .Extended(scan::kPgUp)
      .Then([&] { ExpectShowing(777 - kRows, true); })
      .Key('/')
      .Type("LINE 12:")
      .Key(13)
      .Then([&] { EXPECT_EQ(fake.video.bells, 1); })  // line 12 lies behind
      .Key('?')
      .Type("line 12:")
      .Key(13)
      .Then([&] { ExpectShowing(12, true); })
      .Extended(scan::kEnd)
      .Then([&] { ExpectShowing(1001, false); })
      .Extended(scan::kUp)
      .Then([&] { ExpectShowing(1000, false); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

// Past 16-bit line numbers a search finds every line that is there, and
// the end it learns is the end End shows.
TEST_F(SearchTest, FindsLinesFarPastSixteenBits) {
  std::vector<std::string> all;
  for (int n = 1; n <= 170000; ++n) all.push_back("L" + std::to_string(n));
  WriteRaw(JoinLines(all));
  // ExpectShowing reads the fixture's lines, so they must match the file before View runs the
  // checks.
  lines = all;
  Search('/', "L32767");
  keys.Then([&] { ExpectShowing(32767, true); });
  Search('/', "L169999");
  keys.Then([&] { ExpectShowing(169999, false); });
  Search('?', "l40000");
  keys.Then([&] { ExpectShowing(40000, true); });
  keys.Extended(scan::kHome);
  Search('/', "L170001");
  keys.Then([&] {
    EXPECT_EQ(fake.video.bells, 1);
    ExpectShowing(1, true);
  });
  keys.Key('G').Then([&] { ExpectShowing(170001, false); });
  Search('?', "L3");
  // Going back from the end, the numbers start with 1 down to 100000 and then with 9 to 4 down to
  // 40000, so the first line containing "L3" is 39999.
  keys.Then([&] { ExpectShowing(39999, true); });
  keys.Key(27);
  EXPECT_EQ(View(), 0);
}

// Byte 1Ah is the DOS end-of-file character. Text behind it doesn't count, so the file has no
// lines, the marker stands on the first row and both searches sound the tone.
TEST_F(SearchTest, AFileWithoutALineHasNothingToFind) {
  WriteRaw("\x1A" "target");
  Search('/', "target");
  Search('?', "target");
  keys.Then([&] {
    EXPECT_EQ(fake.video.bells, 2);
    EXPECT_EQ(Row(1), VisibleSlice(kMarker, 1, kWidth));
  });
  keys.Key(27);
  EXPECT_EQ(View(), 0);
}

struct HelpCase {
  const char* name;
  KeyStroke key;
};

class HelpTest : public ViewerTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpTest, ListsTheKeysUntilAnyKey) {
  WriteLines(100);
  Page before{};
  keys.Extended(scan::kPgDn).Then([&] { before = fake.video.page(); });
  const KeyStroke open = GetParam().key;
  // Queues the opening key again at each call, since the list has to be reopened after every key
  // that closes it.
  const auto openHelp = [&] {
    if (open.extended()) {
      keys.Extended(open.scanCode);
    } else {
      keys.Key(open.character);
    }
  };
  openHelp();
  keys.Then([&] {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += fake.video.Text(row) + "\n";
    for (const char* word : {" KEYS ", "Space", "Alt+L", "Ctrl+Left/Right", "F1", "Esc  q  Q"}) {
      EXPECT_NE(all.find(word), std::string::npos) << word << "\n" << all;
    }
    EXPECT_EQ(fake.video.bells, 0);
  });
  // The key that closes the list does nothing else, q and Esc included.
  for (const KeyStroke& closing : {KeyStroke{'q', 0}, KeyStroke{27, 0}, KeyStroke{0, scan::kEnd}}) {
    keys.Then([&] {});
    if (closing.extended()) {
      keys.Extended(closing.scanCode);
    } else {
      keys.Key(closing.character);
    }
    keys.Then([&] {
      EXPECT_EQ(fake.video.page(), before);
      EXPECT_EQ(services.console.CursorRow(), 23);  // after the down arrow, as the redraw left it
      EXPECT_EQ(services.console.CursorColumn(), 77);
      EXPECT_EQ(services.console.CurrentAttribute(), window.fillAttr);
    });
    // Leaves the list open for the next round, and after the last round for the first space below.
    openHelp();
  }
  keys.Key(' ').Then([&] { EXPECT_EQ(fake.video.page(), before); });
  keys.Key(' ').Then([&] { ExpectShowing(39, true); });
  keys.Key(27);
  EXPECT_EQ(View(), 0);
  EXPECT_EQ(fake.video.bells, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpTest,
                         ::testing::Values(HelpCase{"h", {'h', 0}}, HelpCase{"F1", {0, scan::kF1}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir

namespace rorodir {
namespace {

// A text with spaces is found where the line shows it with its tabs
// expanded, though the bytes hold tabs there.
struct TabSearchCase {
  const char* name;
  const char* text;
  int line;
};

class TabSearchTest : public SearchTest, public ::testing::WithParamInterface<TabSearchCase> {};

TEST_P(TabSearchTest, FindsTheLineAsShown) {
  const std::vector<std::string> raw = {"start", "plain x y", "x\ty", "\t\tdeep", "end", "x  y"};
  for (const std::string& line : raw) lines.push_back(ExpandTabs(line, 8));
  WriteRaw(JoinLines(raw));
  Search('/', GetParam().text);
  keys.Then([&] {
    EXPECT_EQ(fake.video.bells, 0);
    ExpectShowing(GetParam().line, false);
  });
  keys.Key(27);
  EXPECT_EQ(View(), 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, TabSearchTest,
                         ::testing::Values(TabSearchCase{"SpacesThenALetter", "   Y", 3},
                                           TabSearchCase{"TheFirstOfTwoKinds", "X ", 2},
                                           TabSearchCase{"SpacesAlone", "         ", 4},
                                           TabSearchCase{"SpaceBeforeAWord", "  DEEP", 4},
                                           TabSearchCase{"TwoSpacesBetween", "X  Y", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir
