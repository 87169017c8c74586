/*
 * Feeds PickList scripted keystrokes on a fake machine and checks what it draws, how often it
 * beeps and what it returns. Run loads a script into WatchingKeyboard and calls PickList; whenever
 * the menu reads a key, the keyboard first records the screen. Entry i of that record therefore
 * shows the effect of the keys before key i, while fake.video holds the state after the menu has
 * closed. ViewOf turns a recorded page into rows, bar and bottom line, which the table-driven
 * suites compare with their expected values. The record must be read after Run, since each Run
 * starts it afresh.
 */
#include "menu/pick_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/fake_machine.h"

namespace rorodir {
namespace {

using Keys = std::vector<KeyStroke>;

// Joins two scripts. The first operand is taken by value, so the caller's script stays as it was.
// A bare brace list cannot be an operand of +, which is why the tables spell out Keys{kEnter}.
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Gives each character a keystroke with its code in the first field and 0 as the scan code. Case
// is kept, so the tests can tell typed "qu" from typed "QU".
Keys Typed(std::string_view characters) {
  Keys keys;
  for (char c : characters) keys.push_back(KeyStroke{static_cast<uint8_t>(c), 0});
  return keys;
}

// The count must not be negative: it is converted to the vector's unsigned size.
Keys Times(int count, KeyStroke key) { return Keys(count, key); }

// Keys that stand for no character have 0 in the first field and their scan code in the second;
// Tab, Backspace, Enter and Esc below are the other way round.
constexpr KeyStroke kUp{0, scan::kUp};
constexpr KeyStroke kDown{0, scan::kDown};
constexpr KeyStroke kLeft{0, scan::kLeft};
constexpr KeyStroke kRight{0, scan::kRight};
constexpr KeyStroke kPgUp{0, scan::kPgUp};
constexpr KeyStroke kPgDn{0, scan::kPgDn};
constexpr KeyStroke kHome{0, scan::kHome};
constexpr KeyStroke kEnd{0, scan::kEnd};
constexpr KeyStroke kInsert{0, scan::kInsert};
constexpr KeyStroke kDelete{0, scan::kDelete};
constexpr KeyStroke kF1{0, scan::kF1};
// A sequence the terminal sent that no PC key stands for (F11, a focus report).
constexpr KeyStroke kUnknown{0, scan::kUnknown};
constexpr KeyStroke kTab{9, 0};
constexpr KeyStroke kBackspace{8, 0};
constexpr KeyStroke kEnter{13, 0};
constexpr KeyStroke kEsc{27, 0};

// Must differ from the windows' fill colour 7 and frame colour 15, because ViewOf finds the bar by
// its attribute alone.
constexpr uint8_t kHighlight = 0x17;
constexpr uint8_t kFrameLine = 0xC4;  // bottom edge of frame style 1
// The arrows appear as \x18 (24) and \x19 (25) in the string literals further down.
constexpr uint8_t kUpArrow = 24;
constexpr uint8_t kDownArrow = 25;

// The application's menu window: three list rows, interior columns 6-14.
constexpr WindowRecord kGameWindow{3, 5, 7, 15, 1, 2, 0, 2, 7, 7, 15, 3};
// Five list rows, interior columns 6-19.
constexpr WindowRecord kTallWindow{3, 5, 9, 20, 1, 2, 0, 2, 7, 7, 15, 3};

// Three items fill kGameWindow exactly, so this list never scrolls there. QUAKE is a prefix of
// QUAKE2, and all three begin with QU, so a search can stay on an item for several letters before
// it has to move.
const std::vector<Text> kGame{"QUAKE", "QUAKE2", "QUIT"};
const std::vector<Text> kYesNo{"YES", "NO"};
// The shorter item is a prefix of the longer one, so only the typed blank tells them apart.
const std::vector<Text> kNew{"NEW", "NEW GAME"};
// Mixed case and two items beginning with A, which lets the search tests check case folding, the
// starting point and the wrap to item one.
const std::vector<Text> kFruit{"APPLE", "banana", "AVOCADO", "cherry"};
// Twelve items on the five rows of kTallWindow: the highest possible top item is 12 - 5 + 1 = 8.
// The leading zeros make "item1" skip ITEM01 to ITEM09 and match ITEM10 first.
const std::vector<Text> kTwelve{"ITEM01", "ITEM02", "ITEM03", "ITEM04", "ITEM05", "ITEM06",
                                "ITEM07", "ITEM08", "ITEM09", "ITEM10", "ITEM11", "ITEM12"};

// A screen cell is two bytes, the character and then its attribute. Rows and columns use the same
// numbering as the WindowRecord edges.
uint8_t CharAt(const Video::Page& page, int row, int column) {
  return page[FakeVideo::Offset(row, column)];
}
uint8_t AttrAt(const Video::Page& page, int row, int column) {
  return page[FakeVideo::Offset(row, column) + 1];
}
// Both end columns are included. The bytes are kept as raw character codes, so frame characters
// compare with literals such as \xB3.
std::string TextAt(const Video::Page& page, int row, int first, int last) {
  std::string out;
  for (int c = first; c <= last; ++c) out += static_cast<char>(CharAt(page, row, c));
  return out;
}
std::string ColumnAt(const Video::Page& page, int column, int first, int last) {
  std::string out;
  for (int r = first; r <= last; ++r) out += static_cast<char>(CharAt(page, r, column));
  return out;
}

// Plays a key script and records the screen each time the menu reads a key,
// so a test sees the state after every keystroke. Running dry throws.
class WatchingKeyboard : public Keyboard {
 public:
  // Holds the page by value, so that later drawing does not change what an earlier entry shows.
  struct Seen {
    Video::Page page;
    int bells;
  };

  explicit WatchingKeyboard(FakeVideo& video) : video_(video) {}

  // Entry 0 is the menu as first drawn, and entry i the screen after i keys. The closing key has
  // an entry too, taken before it acts, so the result of closing is never in here.
  std::vector<Seen> seen;
  // Runs after the screen is recorded, before key `index` is handed out.
  std::function<void(size_t index)> beforeKey;

  // Clears the record and rewinds, which lets one test call Run twice. A beforeKey hook stays in
  // place.
  void Load(const Keys& keys) {
    script_ = keys;
    seen.clear();
    next_ = 0;
  }

  // Throws when the script has run out, because answering false could leave a menu that polls for
  // a key waiting for ever.
  bool KeyWaiting() override {
    if (next_ >= script_.size()) throw KeyScriptExhausted();
    return true;
  }
  std::optional<KeyStroke> ReadKey() override {
    // When dry this returns no key and records nothing, so seen never has more entries than the
    // script has keys.
    if (next_ >= script_.size()) return std::nullopt;
    // The order matters: the screen is stored before the hook runs, so whatever beforeKey writes
    // to the page can first show in entry index + 1.
    seen.push_back({video_.page(), video_.bells});
    if (beforeKey) beforeKey(next_);
    return script_[next_++];
  }

 private:
  FakeVideo& video_;
  Keys script_;
  size_t next_ = 0;
};

class PickListTest : public ::testing::Test {
 protected:
  // Members are built in the order of declaration and each one refers to those above it: the
  // keyboard to the fake video, the machine to the keyboard, the services to the machine.
  // Reordering them would hand out references to objects not yet built.
  FakeMachine fake;
  WatchingKeyboard keyboard{fake.video};
  Machine machine{fake.video, keyboard, fake.clock, *fake.disk, fake.printer};
  Services services{machine};

  void SetUp() override {
    // A busy screen, so that anything the menu leaves behind shows.
    auto& page = fake.video.page();
    // Letters repeat every 26 cells and attributes every 126, running from 1 to 126, so
    // neighbouring cells differ in both bytes. Cell 130, for example, gets 'A' with attribute 5,
    // while cell 0 has 'A' with attribute 1.
    for (int cell = 0; cell < Video::kPageBytes / 2; ++cell) {
      page[cell * 2] = static_cast<uint8_t>('A' + cell % 26);
      page[cell * 2 + 1] = static_cast<uint8_t>(1 + cell % 0x7E);
    }
    // Gives the console a known colour of its own before the menu runs; the restore tests check
    // that it is back afterwards.
    services.console.SetColour(14, 4);
  }

  // Runs the menu over the script; the script must end with Enter or Esc.
  int16_t Run(const std::vector<Text>& items, const WindowRecord& window, const Keys& keys,
              int16_t sortOrder = 0, uint8_t showScrollBar = 0) {
    keyboard.Load(keys);
    // The result is the chosen item's number in the caller's list, counted from 1, or -1 after
    // Esc. A script without a closing key ends in the keyboard's exception instead of a result.
    return PickList(services, items, sortOrder, window, "GAME", showScrollBar, kHighlight);
  }

  // The screen after the whole script but its closing key.
  const WatchingKeyboard::Seen& Final() const { return keyboard.seen.back(); }
};

// What the menu shows on the screen.
struct MenuView {
  std::vector<Text> rows;  // list rows' texts from column left + 2, blanks cut off
  int barRow = 0;          // the list row painted in the highlight; 0 for none
  // Counted apart from barRow, which keeps only the first lit row, so that a bar left behind on a
  // second row is noticed.
  int barRows = 0;         // how many list rows are wholly highlighted
  // Turns false when a row is neither wholly highlighted nor wholly in the fill colour, as a bar
  // painted over only part of the row would be.
  bool otherRowsPlain = true;
  std::string bottom;      // the bottom frame line between the corners
};

// The record must hold the real right edge. With right = 0, the self-sizing form, the column loop
// would not run and every row would count as lit, so the tests of such windows read the page
// directly.
MenuView ViewOf(const Video::Page& page, const WindowRecord& w) {
  MenuView view;
  // List rows lie strictly between the top and bottom edges: 3 and 9 give rows 4 to 8, numbered 1
  // to 5 here.
  for (int r = 1; r <= w.bottom - w.top - 1; ++r) {
    const int row = w.top + r;
    // Column left + 1 is the blank in front of each item, so the text starts one column later.
    Text text = TextAt(page, row, w.left + 2, w.right - 1);
    // On an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
    // text is erased and the row reads as empty.
    text.erase(text.find_last_not_of(' ') + 1);
    view.rows.push_back(text);
    bool lit = true;
    bool plain = true;
    for (int c = w.left + 1; c <= w.right - 1; ++c) {
      lit = lit && AttrAt(page, row, c) == kHighlight;
      plain = plain && AttrAt(page, row, c) == w.fillAttr;
    }
    if (lit) {
      ++view.barRows;
      if (view.barRow == 0) view.barRow = r;
    } else if (!plain) {
      view.otherRowsPlain = false;
    }
  }
  view.bottom = TextAt(page, w.bottom, w.left + 1, w.right - 1);
  return view;
}

// The bottom frame line as it should look: search text, frame, two arrow cells.
std::string BottomLine(const WindowRecord& w, std::string_view search, bool up, bool down) {
  // The width is the interior without the corners: 15 - 5 - 1 = 9 cells for kGameWindow and 14 for
  // kTallWindow. The search text must be no longer than that, or the line would grow.
  std::string line(w.right - w.left - 1, static_cast<char>(kFrameLine));
  line.replace(0, search.size(), search);
  // The arrows go in after the text because the last two cells are theirs: up in the last but one,
  // down in the last.
  if (up) line[line.size() - 2] = static_cast<char>(kUpArrow);
  if (down) line[line.size() - 1] = static_cast<char>(kDownArrow);
  return line;
}

// ---------------------------------------------------------------------------
// Key scripts and the state they leave.

struct ScriptCase {
  // Also becomes part of the test's name, so it must be unique within its suite and contain only
  // characters GoogleTest accepts there.
  const char* name;
  const std::vector<Text>* items;
  WindowRecord window;
  Keys keys;          // Enter is added
  Text topItem;       // shown on list row 1
  int barRow;
  Text searchShown;   // on the bottom frame line
  bool upArrow;
  bool downArrow;
  int bells;
  // Counted from 1. In these unsorted lists it equals the top item's number + barRow - 1, a quick
  // check when adding a row: ITEM08 on top with the bar on row 3 gives 10.
  int16_t chosen;     // what the closing Enter returns
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the type. Failures then show the case name instead of a dump of bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class PickListScriptTest : public PickListTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(PickListScriptTest, LeavesTheExpectedMenu) {
  const ScriptCase& c = GetParam();
  const int16_t result = Run(*c.items, c.window, c.keys + Keys{kEnter});
  const MenuView view = ViewOf(Final().page, c.window);
  EXPECT_EQ(view.rows.front(), c.topItem);
  EXPECT_EQ(view.barRow, c.barRow);
  // Together with the next check this proves that the old bar was fully repainted when it moved.
  EXPECT_EQ(view.barRows, 1);
  EXPECT_TRUE(view.otherRowsPlain);
  EXPECT_EQ(view.bottom, BottomLine(c.window, c.searchShown, c.upArrow, c.downArrow));
  // Final is taken before Enter acts, while fake.video.bells further down is read after the menu
  // has returned; both must give the same count.
  EXPECT_EQ(Final().bells, c.bells);
  EXPECT_EQ(result, c.chosen);
  EXPECT_EQ(fake.video.bells, c.bells);  // Enter itself never beeps
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ShortList, PickListScriptTest,
    ::testing::Values(
        ScriptCase{"StartsOnFirstItem", &kYesNo, kGameWindow, {}, "YES", 1, "", false, false, 0, 1},
        ScriptCase{"PageDownDoesNothing", &kYesNo, kGameWindow, {kPgDn}, "YES", 1, "", false, false, 0, 1},
        ScriptCase{"PageUpDoesNothing", &kYesNo, kGameWindow, {kDown, kPgUp}, "YES", 2, "", false, false, 0, 2},
        ScriptCase{"DownMovesTheBar", &kGame, kGameWindow, {kDown}, "QUAKE", 2, "", false, false, 0, 2},
        ScriptCase{"EndGoesToLastItem", &kGame, kGameWindow, {kEnd}, "QUAKE", 3, "", false, false, 0, 3},
        ScriptCase{"HomeGoesToFirstItem", &kGame, kGameWindow, {kEnd, kHome}, "QUAKE", 1, "", false, false, 0, 1},
        ScriptCase{"ExactFitPageKeysDoNothing", &kGame, kGameWindow, {kDown, kPgDn, kPgUp}, "QUAKE", 2, "", false, false, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Paging moves the top item by five and holds it within 1 to 8, while the bar keeps its row. After
// Down, Down, PgDn the top is 6; another PgDn would make it 11 and is held at 8, so the bar on row
// 3 now marks item 10. Going up, a top of 2 less 5 is held at 1.
INSTANTIATE_TEST_SUITE_P(
    LongList, PickListScriptTest,
    ::testing::Values(
        ScriptCase{"StartShowsOnlyDownArrow", &kTwelve, kTallWindow, {}, "ITEM01", 1, "", false, true, 0, 1},
        ScriptCase{"DownWithinPage", &kTwelve, kTallWindow, Times(4, kDown), "ITEM01", 5, "", false, true, 0, 5},
        ScriptCase{"DownOnLastRowScrolls", &kTwelve, kTallWindow, Times(5, kDown), "ITEM02", 5, "", true, true, 0, 6},
        ScriptCase{"UpOnFirstRowScrolls", &kTwelve, kTallWindow, Times(6, kDown) + Times(5, kUp), "ITEM02", 1, "", true, true, 0, 2},
        ScriptCase{"UpBackToTopRemovesUpArrow", &kTwelve, kTallWindow, Times(5, kDown) + Times(5, kUp), "ITEM01", 1, "", false, true, 0, 1},
        ScriptCase{"EndShowsLastPage", &kTwelve, kTallWindow, {kEnd}, "ITEM08", 5, "", true, false, 0, 12},
        ScriptCase{"HomeShowsFirstPage", &kTwelve, kTallWindow, {kEnd, kHome}, "ITEM01", 1, "", false, true, 0, 1},
        ScriptCase{"HomeWithinFirstPage", &kTwelve, kTallWindow, {kDown, kDown, kHome}, "ITEM01", 1, "", false, true, 0, 1},
        ScriptCase{"EndWithinLastPage", &kTwelve, kTallWindow, {kEnd, kUp, kUp, kEnd}, "ITEM08", 5, "", true, false, 0, 12},
        ScriptCase{"PageDown", &kTwelve, kTallWindow, {kDown, kDown, kPgDn}, "ITEM06", 3, "", true, true, 0, 8},
        ScriptCase{"PageDownNearEndKeepsBarRow", &kTwelve, kTallWindow, {kDown, kDown, kPgDn, kPgDn}, "ITEM08", 3, "", true, false, 0, 10},
        ScriptCase{"PageDownOnLastPageDoesNothing", &kTwelve, kTallWindow, {kDown, kDown, kPgDn, kPgDn, kPgDn}, "ITEM08", 3, "", true, false, 0, 10},
        ScriptCase{"PageUp", &kTwelve, kTallWindow, {kEnd, kPgUp}, "ITEM03", 5, "", true, true, 0, 7},
        ScriptCase{"PageUpNearStartKeepsBarRow", &kTwelve, kTallWindow, Times(5, kDown) + Keys{kUp, kUp, kPgUp}, "ITEM01", 3, "", false, true, 0, 3},
        ScriptCase{"PageUpOnFirstPageDoesNothing", &kTwelve, kTallWindow, {kDown, kDown, kPgUp}, "ITEM01", 3, "", false, true, 0, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A movement key with nowhere to go changes nothing and stays silent, unlike the refused keys
// below, which beep.
INSTANTIATE_TEST_SUITE_P(
    NoWrapNoTone, PickListScriptTest,
    ::testing::Values(
        ScriptCase{"UpOnFirstItem", &kGame, kGameWindow, {kUp}, "QUAKE", 1, "", false, false, 0, 1},
        ScriptCase{"HomeOnFirstItem", &kGame, kGameWindow, {kHome}, "QUAKE", 1, "", false, false, 0, 1},
        ScriptCase{"DownOnLastItem", &kGame, kGameWindow, {kEnd, kDown}, "QUAKE", 3, "", false, false, 0, 3},
        ScriptCase{"EndOnLastItem", &kGame, kGameWindow, {kEnd, kEnd}, "QUAKE", 3, "", false, false, 0, 3},
        ScriptCase{"LongUpAndHomeOnItemOne", &kTwelve, kTallWindow, {kUp, kHome, kPgUp}, "ITEM01", 1, "", false, true, 0, 1},
        ScriptCase{"LongDownEndPageDownOnLastItem", &kTwelve, kTallWindow, {kEnd, kDown, kEnd, kPgDn}, "ITEM08", 5, "", true, false, 0, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// The search tries the bar's own item first, then those below, then wraps to the top. When a long
// list has to move to a match, the match becomes the first row unless that would pass the last
// page: "item06" puts ITEM06 on row 1, but "item10" stops at top item 8 with the bar on row 3. A
// letter that matches nothing silently drops the whole text and leaves the bar where it is.
INSTANTIATE_TEST_SUITE_P(
    TypeAhead, PickListScriptTest,
    ::testing::Values(
        ScriptCase{"QuKeepsBarOnQuake", &kGame, kGameWindow, Typed("qu"), "QUAKE", 1, "QU", false, false, 0, 1},
        ScriptCase{"QuakeKeepsBarOnQuake", &kGame, kGameWindow, Typed("quake"), "QUAKE", 1, "QUAKE", false, false, 0, 1},
        ScriptCase{"Quake2MovesToQuake2", &kGame, kGameWindow, Typed("quake2"), "QUAKE", 2, "QUAKE2", false, false, 0, 2},
        ScriptCase{"Quake2xErasesSevenWithoutTone", &kGame, kGameWindow, Typed("quake2x"), "QUAKE", 2, "", false, false, 0, 2},
        ScriptCase{"QuiMovesToQuit", &kGame, kGameWindow, Typed("qui"), "QUAKE", 3, "QUI", false, false, 0, 3},
        ScriptCase{"UpperCaseTyping", &kGame, kGameWindow, Typed("QUI"), "QUAKE", 3, "QUI", false, false, 0, 3},
        ScriptCase{"NoMatchErases", &kGame, kGameWindow, Typed("x"), "QUAKE", 1, "", false, false, 0, 1},
        ScriptCase{"NoMatchEndsTheSearch", &kGame, kGameWindow, Typed("xq"), "QUAKE", 1, "Q", false, false, 0, 1},
        ScriptCase{"FromTheBarOnward", &kFruit, kTallWindow, Keys{kDown} + Typed("a"), "APPLE", 3, "A", false, false, 0, 3},
        ScriptCase{"OwnItemFirst", &kFruit, kTallWindow, Keys{kDown, kDown} + Typed("a"), "APPLE", 3, "A", false, false, 0, 3},
        ScriptCase{"WrapsToItemOne", &kFruit, kTallWindow, Keys{kEnd} + Typed("a"), "APPLE", 1, "A", false, false, 0, 1},
        ScriptCase{"UpperCaseMatchesLowerItem", &kFruit, kTallWindow, Typed("CH"), "APPLE", 4, "CH", false, false, 0, 4},
        ScriptCase{"LowerCaseMatchesLowerItem", &kFruit, kTallWindow, Typed("ban"), "APPLE", 2, "BAN", false, false, 0, 2},
        ScriptCase{"ItemShorterThanTextNeverMatches", &kFruit, kTallWindow, Typed("applex"), "APPLE", 1, "", false, false, 0, 1},
        ScriptCase{"MatchComesToFirstRow", &kTwelve, kTallWindow, Typed("item02"), "ITEM02", 1, "ITEM02", true, true, 0, 2},
        ScriptCase{"MatchFurtherDownComesToFirstRow", &kTwelve, kTallWindow, Typed("item06"), "ITEM06", 1, "ITEM06", true, true, 0, 6},
        ScriptCase{"MatchOnLastPageShowsLastPage", &kTwelve, kTallWindow, Typed("item10"), "ITEM08", 3, "ITEM10", true, false, 0, 10},
        ScriptCase{"MatchBackOnFirstPage", &kTwelve, kTallWindow, Keys{kEnd} + Typed("item03"), "ITEM03", 1, "ITEM03", true, true, 0, 3},
        ScriptCase{"BackspaceErases", &kGame, kGameWindow, Typed("qu") + Keys{kBackspace}, "QUAKE", 1, "", false, false, 0, 1},
        ScriptCase{"BackspaceAbandonsTheWholeText", &kGame, kGameWindow, Typed("qui") + Keys{kBackspace} + Typed("q"), "QUAKE", 3, "Q", false, false, 0, 3},
        ScriptCase{"BackspaceWithoutSearch", &kGame, kGameWindow, {kBackspace}, "QUAKE", 1, "", false, false, 0, 1},
        ScriptCase{"ArrowErasesThenMoves", &kGame, kGameWindow, Typed("qu") + Keys{kDown}, "QUAKE", 2, "", false, false, 0, 2},
        ScriptCase{"ArrowThatCannotMoveStillErases", &kGame, kGameWindow, Typed("qu") + Keys{kUp}, "QUAKE", 1, "", false, false, 0, 1},
        ScriptCase{"ArrowStartsAFreshSearch", &kGame, kGameWindow, Typed("qu") + Keys{kEnd} + Typed("q"), "QUAKE", 3, "Q", false, false, 0, 3},
        ScriptCase{"LongSearchTextErasedByArrow", &kGame, kGameWindow, Typed("quake2") + Keys{kHome}, "QUAKE", 1, "", false, false, 0, 1},
        ScriptCase{"DigitsAreSearched", &kTwelve, kTallWindow, Typed("item1"), "ITEM08", 3, "ITEM1", true, false, 0, 10},
        ScriptCase{"BlanksAreSearched", &kNew, kGameWindow, Typed("new "), "NEW", 2, "NEW ", false, false, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Tab beeps but keeps the search, whereas Left, Right and unknown keys beep and end it. So "qu",
// Tab, "i" goes on to QUI and finds QUIT, while "qu", Left, "i" starts again with I, which matches
// nothing and leaves the bar on QUAKE. Codes 1, 10, 127 and 0x81 are refused, not searched for.
INSTANTIATE_TEST_SUITE_P(
    RefusedKeys, PickListScriptTest,
    ::testing::Values(
        ScriptCase{"TabBeeps", &kGame, kGameWindow, {kDown, kTab}, "QUAKE", 2, "", false, false, 1, 2},
        ScriptCase{"TabKeepsTheSearch", &kGame, kGameWindow, Typed("qu") + Keys{kTab}, "QUAKE", 1, "QU", false, false, 1, 1},
        ScriptCase{"SearchGoesOnAfterTab", &kGame, kGameWindow, Typed("qu") + Keys{kTab} + Typed("i"), "QUAKE", 3, "QUI", false, false, 1, 3},
        ScriptCase{"LeftBeeps", &kGame, kGameWindow, {kDown, kLeft}, "QUAKE", 2, "", false, false, 1, 2},
        ScriptCase{"RightBeeps", &kGame, kGameWindow, {kRight}, "QUAKE", 1, "", false, false, 1, 1},
        ScriptCase{"LeftEndsTheSearch", &kGame, kGameWindow, Typed("qu") + Keys{kLeft}, "QUAKE", 1, "", false, false, 1, 1},
        ScriptCase{"RightEndsTheSearch", &kGame, kGameWindow, Typed("qu") + Keys{kRight} + Typed("i"), "QUAKE", 1, "", false, false, 1, 1},
        ScriptCase{"UnknownKeyBeeps", &kGame, kGameWindow, {kDown, kUnknown}, "QUAKE", 2, "", false, false, 1, 2},
        ScriptCase{"UnknownKeyEndsTheSearch", &kGame, kGameWindow, Typed("qu") + Keys{kUnknown} + Typed("i"), "QUAKE", 1, "", false, false, 1, 1},
        ScriptCase{"OtherKeysBeepOnceEach", &kGame, kGameWindow,
                   {kInsert, kDelete, kF1, KeyStroke{127, 0}, KeyStroke{0x81, 0}, KeyStroke{1, 0}, KeyStroke{10, 0}},
                   "QUAKE", 1, "", false, false, 7, 1}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------
// Drawing.

TEST_F(PickListTest, GameMenuLooksAsDrawn) {
  // With Enter as the only key, Final is the menu as first drawn.
  Run(kGame, kGameWindow, {kEnter});
  const Video::Page& page = Final().page;
  EXPECT_EQ(TextAt(page, 4, 6, 14), " QUAKE   ");
  EXPECT_EQ(TextAt(page, 5, 6, 14), " QUAKE2  ");
  EXPECT_EQ(TextAt(page, 6, 6, 14), " QUIT    ");
  for (int c = 6; c <= 14; ++c) {
    EXPECT_EQ(AttrAt(page, 4, c), kHighlight) << c;
    EXPECT_EQ(AttrAt(page, 5, c), 7) << c;
    EXPECT_EQ(AttrAt(page, 7, c), 15) << c;  // the frame line
  }
  // The bar ends at the interior: the frame on both sides of the lit row keeps its own colour.
  EXPECT_EQ(AttrAt(page, 4, 5), 15);
  EXPECT_EQ(AttrAt(page, 4, 15), 15);
}

TEST_F(PickListTest, RowsBelowAShortListStayBlank) {
  Run(kYesNo, kGameWindow, {kDown, kPgDn, kPgUp, kEnter});
  // Checks every recorded screen, since a page key might fill the empty third row and a later key
  // clear it again.
  for (const auto& seen : keyboard.seen) {
    EXPECT_EQ(TextAt(seen.page, 6, 6, 14), std::string(9, ' '));
    for (int c = 6; c <= 14; ++c) EXPECT_EQ(AttrAt(seen.page, 6, c), 7) << c;
  }
}

TEST_F(PickListTest, LongItemsAreCutToTheInterior) {
  Run({"ABCDEFGHIJKLMNOP"}, kGameWindow, {kEnter});
  // Of the nine interior columns one goes to the leading blank, leaving eight for text. Column 15
  // must still be the frame.
  EXPECT_EQ(TextAt(Final().page, 4, 6, 15), " ABCDEFGH\xB3");
}

TEST_F(PickListTest, ArrowsAppearAndVanishAsTheListScrolls) {
  // The down arrow shows at the start, the up arrow joins it after the
  // first scroll, and End leaves the up arrow alone.
  Run(kTwelve, kTallWindow, Times(5, kDown) + Keys{kEnd, kEnter});
  // Columns 18 and 19 of the bottom line are the up and down arrow cells. Four Downs only take the
  // bar to row 5; the fifth is the first to scroll.
  const auto arrows = [&](size_t i) { return TextAt(keyboard.seen[i].page, 9, 18, 19); };
  EXPECT_EQ(arrows(0), "\xC4\x19");
  EXPECT_EQ(arrows(4), "\xC4\x19");
  EXPECT_EQ(arrows(5), "\x18\x19");
  EXPECT_EQ(arrows(6), "\x18\xC4");
}

TEST_F(PickListTest, MovingWithinThePageRewritesOnlyAttributes) {
  // Marks put into an item's text and into an arrow cell survive bar moves
  // within the page; the first scroll redraws both.
  keyboard.beforeKey = [&](size_t index) {
    // Marks the page once, after the first drawing is complete, so the marks can be seen from
    // entry 1 on. Marking again at a later key would hide a redraw.
    if (index != 0) return;
    auto& page = fake.video.page();
    page[FakeVideo::Offset(5, 8)] = '#';
    page[FakeVideo::Offset(9, 18)] = '*';
  };
  Run(kTwelve, kTallWindow, Times(5, kDown) + Keys{kEnter});
  for (size_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(CharAt(keyboard.seen[i].page, 5, 8), '#') << i;
    EXPECT_EQ(CharAt(keyboard.seen[i].page, 9, 18), '*') << i;
    EXPECT_EQ(ViewOf(keyboard.seen[i].page, kTallWindow).barRow, static_cast<int>(i) + 1);
  }
  // After the scroll ITEM02 is on screen row 4, so row 5 now has ITEM03, written afresh over the
  // mark.
  EXPECT_EQ(TextAt(keyboard.seen[5].page, 5, 7, 12), "ITEM03");
  EXPECT_EQ(CharAt(keyboard.seen[5].page, 9, 18), kUpArrow);
}

TEST_F(PickListTest, SearchTextIsWrittenInTheFrameColour) {
  Run(kGame, kGameWindow, Typed("qu") + Keys{kEnter});
  EXPECT_EQ(TextAt(Final().page, 7, 6, 7), "QU");
  EXPECT_EQ(AttrAt(Final().page, 7, 6), 15);
  EXPECT_EQ(AttrAt(Final().page, 7, 7), 15);
}

TEST_F(PickListTest, TheQuakeExampleStepByStep) {
  Run(kGame, kGameWindow, Typed("quake2x") + Keys{kEnter});
  // Pairs of bar row and search text, one for each screen: before any key, then after each of the
  // seven letters. The failing x clears the text but leaves the bar on QUAKE2.
  const std::vector<std::pair<int, std::string>> expected{
      {1, ""},     {1, "Q"},     {1, "QU"},     {1, "QUA"},
      {1, "QUAK"}, {1, "QUAKE"}, {2, "QUAKE2"}, {2, ""}};
  // Has to stop the test on a mismatch, because the loop indexes both lists by the same number.
  ASSERT_EQ(keyboard.seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const MenuView view = ViewOf(keyboard.seen[i].page, kGameWindow);
    EXPECT_EQ(view.barRow, expected[i].first) << i;
    EXPECT_EQ(view.bottom, BottomLine(kGameWindow, expected[i].second, false, false)) << i;
  }
  EXPECT_EQ(fake.video.bells, 0);
}

// ---------------------------------------------------------------------------
// Results, sorting, leaving.

TEST_F(PickListTest, EscReturnsMinusOne) {
  // Both runs move the bar off the first item before Esc, so the result does not depend on where
  // the bar is. Item numbers start at 1 and cannot be mistaken for -1.
  EXPECT_EQ(Run(kGame, kGameWindow, {kDown, kEsc}), -1);
  EXPECT_EQ(Run(kGame, kGameWindow, Typed("qui") + Keys{kEsc}), -1);
}

struct RestoreCase {
  const char* name;
  const std::vector<Text>* items;
  WindowRecord window;
  // Includes the closing key, unlike the keys of ScriptCase, because leaving by Enter and by Esc
  // are both under test.
  Keys keys;
  uint8_t showScrollBar;
};

void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class PickListRestoreTest : public PickListTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(PickListRestoreTest, ScreenAndColourAreAsBefore) {
  const RestoreCase& c = GetParam();
  const Video::Page before = fake.video.page();
  const uint8_t colour = services.console.CurrentAttribute();
  Run(*c.items, c.window, c.keys, 0, c.showScrollBar);
  // Looks at the live page after the menu has returned, not at a recorded entry, and compares
  // characters and attributes of the whole screen.
  EXPECT_TRUE(fake.video.page() == before);
  EXPECT_EQ(services.console.CurrentAttribute(), colour);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, PickListRestoreTest,
    ::testing::Values(
        RestoreCase{"Enter", &kGame, kGameWindow, {kDown, kEnter}, 0},
        RestoreCase{"Esc", &kGame, kGameWindow, {kEsc}, 0},
        RestoreCase{"EscDuringSearch", &kGame, kGameWindow, Typed("qua") + Keys{kEsc}, 0},
        RestoreCase{"EnterAfterBeep", &kGame, kGameWindow, {kTab, kEnter}, 0},
        RestoreCase{"ScrolledWithScrollBar", &kTwelve, kTallWindow, {kEnd, kPgUp, kTab, kEnter}, 1},
        RestoreCase{"SelfSizedWindow", &kGame, WindowRecord{3, 5, 7, 0, 1, 2, 0, 2, 7, 7, 15, 3}, Typed("quake2x") + Keys{kEsc}, 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(PickListTest, BlinkingColourIsRestored) {
  services.console.SetColour(31, 6);
  Run(kGame, kGameWindow, {kEnter});
  // Foreground 31 is 15 plus the 16 that asks for blinking: 0x80 for the blink, 6 shifted left
  // four bits = 0x60 and 0x0F for the colour make 0xEF.
  EXPECT_EQ(services.console.CurrentAttribute(), 0xEF);
}

struct SortCase {
  const char* name;
  std::vector<Text> items;
  // Only the sign counts: 0 keeps the given order, positive values sort up and negative ones down,
  // hence the odd -3 and 7 in the table.
  int16_t sortOrder;
  std::vector<Text> shown;  // list rows from the top
  int downs;                // Down presses before Enter
  // The item's place in the caller's list, not in the sorted one. In "Ascending" one Down reaches
  // ALPHA on row 2, which the caller passed fifth, so 5 comes back.
  int16_t chosen;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class PickListSortTest : public PickListTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(PickListSortTest, ShowsSortedAndReturnsTheCallersNumber) {
  const SortCase& c = GetParam();
  EXPECT_EQ(Run(c.items, kTallWindow, Times(c.downs, kDown) + Keys{kEnter}, c.sortOrder), c.chosen);
  std::vector<Text> rows = ViewOf(Final().page, kTallWindow).rows;
  // The view always has five rows, so the rows past the end of a shorter list are cut off before
  // comparing.
  rows.resize(c.shown.size());
  EXPECT_EQ(rows, c.shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, PickListSortTest,
    ::testing::Values(
        SortCase{"GivenOrder", {"zeta", "[x", "Bravo", "alp", "ALPHA"}, 0,
                 {"zeta", "[x", "Bravo", "alp", "ALPHA"}, 1, 2},
        // Letters fold to capitals, so "[" comes after "zeta".
        SortCase{"Ascending", {"zeta", "[x", "Bravo", "alp", "ALPHA"}, 1,
                 {"alp", "ALPHA", "Bravo", "zeta", "[x"}, 1, 5},
        SortCase{"Descending", {"zeta", "[x", "Bravo", "alp", "ALPHA"}, -3,
                 {"[x", "zeta", "Bravo", "ALPHA", "alp"}, 1, 1},
        SortCase{"AscendingLastChosen", {"zeta", "[x", "Bravo", "alp", "ALPHA"}, 7,
                 {"alp", "ALPHA", "Bravo", "zeta", "[x"}, 4, 2},
        SortCase{"HighBytesAfterLetters", {"\x81" "A", "b", "Z"}, 1, {"b", "Z", "\x81" "A"}, 2, 1},
        // Items that compare equal keep the caller's order, either way round.
        SortCase{"EqualItemsAscending", {"b", "A", "a"}, 1, {"A", "a", "b"}, 1, 3},
        SortCase{"EqualItemsDescending", {"A", "b", "a"}, -1, {"b", "A", "a"}, 2, 3}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(PickListTest, SearchRunsInTheSortedOrder) {
  // Sorted: ALPHA(3), APE(1), BEE(2); from ALPHA, "ap" finds APE.
  EXPECT_EQ(Run({"APE", "BEE", "ALPHA"}, kTallWindow, Typed("ap") + Keys{kEnter}, 1), 1);
  // The first letter already matches ALPHA under the bar; only the p moves it on. Row 2 is APE's
  // sorted place, while the 1 returned above is its place in the caller's list.
  EXPECT_EQ(ViewOf(Final().page, kTallWindow).barRow, 2);
}

// ---------------------------------------------------------------------------
// The self-sizing window.

TEST_F(PickListTest, RightZeroWidensTheWindowToTheItems) {
  // Zero as the right edge asks the menu to work out the width itself.
  WindowRecord window = kGameWindow;
  window.right = 0;
  EXPECT_EQ(Run({"QUAKE", "QUAKE2"}, window, {kDown, kEnter}), 2);
  const Video::Page& page = Final().page;
  // right = 5 + 6 + 2 = 13: the interior is columns 6 to 12.
  EXPECT_EQ(CharAt(page, 3, 13), 0xBF);
  EXPECT_EQ(CharAt(page, 7, 13), 0xD9);
  // The longest item fills the interior exactly, with the leading blank and none behind it.
  EXPECT_EQ(TextAt(page, 5, 6, 12), " QUAKE2");
  for (int c = 6; c <= 12; ++c) EXPECT_EQ(AttrAt(page, 5, c), kHighlight) << c;
  EXPECT_EQ(AttrAt(page, 5, 13), 15);
}

TEST_F(PickListTest, SearchTextLongerThanTheRoomStopsBeforeTheArrows) {
  // Interior 7: the text may use columns 6 to 10 and never reaches the
  // arrow cells or the corner; erasing puts the frame back whole.
  const WindowRecord window{3, 5, 7, 0, 1, 2, 0, 2, 7, 7, 15, 3};
  // Six items on three rows, so that arrows are shown next to the search text.
  const std::vector<Text> items{"QUAKE", "QUAKE2", "QUAKE3", "QUAKE4", "QUAKE5", "QUAKE6"};
  EXPECT_EQ(Run(items, window, Typed("quake2x") + Keys{kEnter}), 2);
  // Reads from corner to corner, columns 5 to 13, so that text running over either would show.
  const auto line = [&](size_t i) { return TextAt(keyboard.seen[i].page, 7, 5, 13); };
  const std::string c4(1, static_cast<char>(kFrameLine));
  EXPECT_EQ(line(5), "\xC0QUAKE" + c4 + "\x19\xD9");
  // Only five letters fit, yet the search uses all six: QUAKE2 is found and moves to the first
  // row, which also brings up the up arrow.
  EXPECT_EQ(line(6), "\xC0QUAKE\x18\x19\xD9");
  EXPECT_EQ(line(7), "\xC0" + std::string(5, static_cast<char>(kFrameLine)) + "\x18\x19\xD9");
}

// ---------------------------------------------------------------------------
// The scroll bar.

TEST_F(PickListTest, ScrollBarFollowsTheBar) {
  Run(kTwelve, kTallWindow, {kEnd, kHome, kPgDn, kEnter}, 0, 1);
  // Column 20 is the right edge of kTallWindow, and rows 4 to 8 lie between its corners.
  const auto bar = [&](size_t i) { return ColumnAt(keyboard.seen[i].page, 20, 4, 8); };
  EXPECT_EQ(bar(0), "\xDB\xB1\xB1\xB1\xB1");  // item 1 of 12
  EXPECT_EQ(bar(1), "\xB1\xB1\xB1\xB1\xDB");  // item 12
  EXPECT_EQ(bar(2), bar(0));
  // The result counts cells from 0, so 2 is the third cell. For item 12 the same sum gives 5 -
  // 0.05 = 4.95, cut to 4, the last cell; without the small deduction it would be 5, one past the
  // end.
  EXPECT_EQ(bar(3), "\xB1\xB1\xDB\xB1\xB1");  // item 6: floor(5 * 6 / 12 - 0.05) = 2
  for (int row = 4; row <= 8; ++row) {
    const uint8_t attr = AttrAt(keyboard.seen[1].page, row, 20);
    EXPECT_EQ(attr, row == 8 ? kHighlight : 15) << row;
  }
  // The corners stay.
  EXPECT_EQ(CharAt(keyboard.seen[1].page, 3, 20), 0xBF);
  EXPECT_EQ(CharAt(keyboard.seen[1].page, 9, 20), 0xD9);
}

TEST_F(PickListTest, ScrollBarIsDrawnAgainAfterABeep) {
  keyboard.beforeKey = [&](size_t index) {
    // Entry 1 is already recorded at this point, so the damage is done between Down and Tab. Tab
    // does not move the bar, so the x marks can only vanish from entry 2 if the scroll bar is
    // drawn again after the beep.
    if (index != 1) return;  // just before Tab
    for (int row = 4; row <= 8; ++row) fake.video.page()[FakeVideo::Offset(row, 20)] = 'x';
  };
  Run(kTwelve, kTallWindow, {kDown, kTab, kEnter}, 0, 1);
  EXPECT_EQ(fake.video.bells, 1);
  EXPECT_EQ(ColumnAt(keyboard.seen[2].page, 20, 4, 8), "\xDB\xB1\xB1\xB1\xB1");
}

TEST_F(PickListTest, WithoutScrollBarTheRightSideIsFrame) {
  Run(kTwelve, kTallWindow, {kEnd, kEnter});
  EXPECT_EQ(ColumnAt(Final().page, 20, 4, 8), std::string(5, '\xB3'));
}

TEST_F(PickListTest, RefusedKeyToneLastsTwoTicks) {
  // Taken before the run so that only the waits of this menu are counted.
  const int waitsBefore = fake.clock.waits;
  Run(kGame, kGameWindow, {kTab, kEnter});
  EXPECT_EQ(fake.video.bells, 1);
  EXPECT_EQ(fake.clock.waits - waitsBefore, 2);
}

}  // namespace
}  // namespace rorodir
