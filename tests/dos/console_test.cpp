/*
 * Runs a Console on a FakeMachine and then reads the outcome from the fake's screen, clock and
 * cursor flag. Fixture tests start in text mode, on a page that runs from row 1, column 1 to row
 * 25, column 80. They go from writing, wrapping and colour through tones and single keys to line
 * input, where the echoed cells are compared as well as the returned text. The last tests need no
 * machine: one table of typed answers goes through the text and number parsers, once plainly and
 * once under a locale with a decimal comma.
 */
#include "dos/console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/dos_error.h"
#include "platform/keyboard.h"
#include "support/case_name.h"
#include "support/fake_machine.h"
#include "support/private_locale.h"

namespace rorodir {
namespace {

struct ConsoleTest : ::testing::Test {
  FakeMachine fake;
  // Built from fake.machine, so fake has to stay declared above it.
  Console console{fake.machine};
  void SetUp() override { console.SetTextMode(); }
};

// One write starting at row, column, with the place of its first character and the cursor it
// leaves.
struct WriteCase {
  const char* name;
  int row, column;
  std::string text;
  int firstRow, firstColumn;  // where the first character lands
  int endRow, endColumn;      // cursor afterwards
  bool scrolled;
};

class WriteTextTest : public ConsoleTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteTextTest, WrapsAndScrollsAsTheRulesSay) {
  const WriteCase& c = GetParam();
  // The word in row 1 is a marker: a scroll pushes it off the page, so its absence at the end
  // means the page moved.
  console.SetCursor(1, 1);
  console.WriteText("top");
  console.SetCursor(c.row, c.column);
  console.WriteText(c.text);
  EXPECT_EQ(fake.video.CharAt(c.firstRow, c.firstColumn), static_cast<uint8_t>(c.text[0]));
  EXPECT_EQ(console.CursorRow(), c.endRow);
  EXPECT_EQ(console.CursorColumn(), c.endColumn);
  EXPECT_EQ(fake.video.Text(1, 1, 3) == "top", !c.scrolled);
}

// Text that does not fit in the rest of the row moves whole to the next one: ten characters at
// column 75 have six cells left, so they start at row 6, column 1 and end before column 11. Text
// longer than a row starts where it is: of 81 characters six fill row 5 and 75 go to row 6,
// leaving column 76. One character at the bottom right fits and the cursor stays on it; two do not
// fit, so the page scrolls before the first is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteTextTest,
    ::testing::Values(
        WriteCase{"TenAtColumn75MovesToNextRow", 5, 75, "ABCDEFGHIJ", 6, 1, 6, 11, false},
        WriteCase{"EightyOneWrapsAfterColumn80", 5, 75, std::string(81, 'x'), 5, 75, 6, 76, false},
        WriteCase{"OneAtBottomRightDoesNotScroll", 25, 80, "Z", 25, 80, 25, 80, false},
        WriteCase{"TwoAtBottomRightScrollsFirst", 25, 80, "YZ", 25, 1, 25, 3, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, ScrollLeavesTheNewBottomRowBlankInTheCurrentColour) {
  console.SetColour(4, 2);
  console.SetCursor(25, 80);
  console.WriteText("YZ");
  EXPECT_EQ(fake.video.Text(25, 1, 2), "YZ");
  EXPECT_EQ(fake.video.CharAt(25, 3), ' ');
  // Column 3 was never written after the scroll, so its attribute is that of the blank fill:
  // background 2 in the high digit, foreground 4 in the low one.
  EXPECT_EQ(fake.video.AttrAt(25, 3), 0x24);
}

// Filling the last cell leaves the wrap pending. The next character carries it out: the page
// scrolls, Z goes up to row 24 and Q lands at row 25, column 1.
TEST_F(ConsoleTest, WriteAfterDeferredWrapScrolls) {
  console.SetCursor(1, 1);
  console.WriteText("top");
  console.SetCursor(25, 80);
  console.WriteText("Z");
  EXPECT_EQ(fake.video.Text(1, 1, 3), "top");
  console.WriteText("Q");
  EXPECT_EQ(fake.video.CharAt(24, 80), 'Z');
  EXPECT_EQ(fake.video.CharAt(25, 1), 'Q');
}

struct ColourCase {
  int foreground, background;
  int attribute;  // -1: fails
};

class ColourTest : public ConsoleTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourTest, GivesTheAttributeOrFails) {
  const ColourCase& c = GetParam();
  if (c.attribute < 0) {
    EXPECT_THROW(console.SetColour(c.foreground, c.background), DosError);
  } else {
    console.SetColour(c.foreground, c.background);
    EXPECT_EQ(console.CurrentAttribute(), c.attribute);
  }
}

// Foreground 16 is colour 0 with the top attribute bit set, so 16 on 1 gives 0x80 + 0x10 = 0x90.
// Background keeps its low three bits: 9 becomes 1, and 15 on 9 gives 0x1F. Foreground 32 or -1
// and background 16 are refused.
INSTANTIATE_TEST_SUITE_P(Cases, ColourTest,
                         ::testing::Values(ColourCase{16, 1, 0x90}, ColourCase{15, 9, 0x1F},
                                           ColourCase{7, 0, 0x07}, ColourCase{32, 0, -1},
                                           ColourCase{7, 16, -1}, ColourCase{-1, 0, -1}), CaseName{});

// The one-argument call replaces the low digit and leaves the background digit 1 from the call
// before.
TEST_F(ConsoleTest, ForegroundAloneKeepsTheBackground) {
  console.SetColour(7, 1);
  console.SetColour(14);
  EXPECT_EQ(console.CurrentAttribute(), 0x1E);
}

TEST_F(ConsoleTest, CursorOutsideThePageFails) {
  EXPECT_THROW(console.SetCursor(25, 81), DosError);
  EXPECT_THROW(console.SetCursor(0, 1), DosError);
  EXPECT_THROW(console.SetCursor(26, 1), DosError);
  EXPECT_NO_THROW(console.SetCursor(25, 80));
}

// The cursor is moved away from the written cell first, so a read that moved it to row 3 would
// show.
TEST_F(ConsoleTest, ReadCharacterLeavesTheCursor) {
  console.SetCursor(3, 4);
  console.WriteText("Q");
  console.SetCursor(10, 10);
  EXPECT_EQ(console.ReadCharacter(3, 4), 'Q');
  EXPECT_EQ(console.CursorRow(), 10);
  EXPECT_EQ(console.CursorColumn(), 10);
}

// Colour 0 on 1 is 0x10. The far corner and a middle cell stand for the whole page.
TEST_F(ConsoleTest, ClearScreenUsesTheCurrentColourAndHomesTheCursor) {
  console.SetColour(0, 1);
  console.SetCursor(9, 9);
  console.ClearScreen();
  EXPECT_EQ(fake.video.AttrAt(25, 80), 0x10);
  EXPECT_EQ(fake.video.CharAt(12, 40), ' ');
  EXPECT_EQ(console.CursorRow(), 1);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleTest, ToneRingsOnceAndWaitsItsTicks) {
  console.Tone(400, 2);
  EXPECT_EQ(fake.video.bells, 1);
  EXPECT_EQ(fake.clock.waits, 2);
  // A first argument of 36 is refused with an error.
  EXPECT_THROW(console.Tone(36, 1), DosError);
}

// Keys typed ahead are not held up by a tone; a key still to come is no
// reason to cut it short.
TEST_F(ConsoleTest, ToneWaitsNoTickWhileAKeyIsTypedAhead) {
  // Here a is already waiting while b is still to come. The first tone finds a waiting and skips
  // its ticks; ReadKey takes a, so the second tone waits both of its own. The counters run on
  // across the two calls.
  fake.keyboard.Key('a').TypedAlready().Key('b');
  console.Tone(400, 2);
  EXPECT_EQ(fake.video.bells, 1);
  EXPECT_EQ(fake.clock.waits, 0);
  console.ReadKey();
  console.Tone(400, 2);
  EXPECT_EQ(fake.video.bells, 2);
  EXPECT_EQ(fake.clock.waits, 2);
}

TEST_F(ConsoleTest, ReadKeyGivesCharactersAndExtendedKeys) {
  fake.keyboard.Key('a').Extended(72);
  EXPECT_EQ(console.WaitForKey(), "a");
  // An extended key is two characters, a zero and the scan code (72 is 0x48). The explicit length
  // is needed because a plain literal would end at the zero.
  EXPECT_EQ(console.WaitForKey(), std::string("\0\x48", 2));
  // With no key left ReadKey returns the empty text at once instead of waiting.
  EXPECT_EQ(console.ReadKey(), "");
}

// Line input.

TEST_F(ConsoleTest, LineInputEditsWithBackspace) {
  // The prompt gets "? " added, so WHERE from column 2 puts the answer at column 9. B is erased
  // and C takes its cell at column 10. With true as second argument Enter moves the cursor to the
  // start of the next row.
  console.SetCursor(3, 2);
  fake.keyboard.Type("AB").Key(8).Type("C").Enter();
  EXPECT_EQ(console.LineInput("WHERE", true), "AC");
  EXPECT_EQ(fake.video.Text(3, 2, 12), "WHERE? AC  ");
  EXPECT_EQ(console.CursorRow(), 4);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleTest, LineInputLeftArrowAndEscErase) {
  console.SetCursor(3, 1);
  // Left arrow (75) takes Z away, Esc clears the rest, and the up arrow (72) goes into the line as
  // one zero character that also takes a cell. With false the cursor stays after the answer: three
  // cells of prompt and three of answer leave column 7.
  fake.keyboard.Type("XYZ").Extended(75).Esc().Type("ok").Extended(72).Enter();
  const Text line = console.LineInput("P", false);
  EXPECT_EQ(line, std::string("ok\0", 3));
  EXPECT_EQ(fake.video.Text(3, 1, 7), std::string("P? ok\0 ", 7));
  EXPECT_EQ(console.CursorRow(), 3);
  EXPECT_EQ(console.CursorColumn(), 7);
}

// A key sequence the keyboard does not know neither types nor erases.
TEST_F(ConsoleTest, LineInputIgnoresUnknownKeys) {
  console.SetCursor(3, 1);
  fake.keyboard.Type("A").Extended(scan::kUnknown).Type("B").Extended(scan::kF1).Enter();
  // F1 adds a zero character like other extended keys, while the unknown key adds nothing.
  EXPECT_EQ(console.LineInput("P", false), std::string("AB\0", 3));
  EXPECT_EQ(fake.video.Text(3, 1, 7), std::string("P? AB\0 ", 7));
  EXPECT_EQ(fake.video.bells, 0);
}

// The terminal's cursor shows while a line is typed, and only then: it is
// hidden again however the input ends, a failure included.
struct CursorWatch : FakeKeyboard {
  // Must be set before the first ReadKey, which uses it without a null test.
  const Video* video = nullptr;
  std::vector<bool> shownAtEachKey;
  std::optional<KeyStroke> ReadKey() override {
    shownAtEachKey.push_back(video->cursorShown());
    return FakeKeyboard::ReadKey();
  }
};

TEST_F(ConsoleTest, LineInputShowsTheCursorOnlyWhileTyping) {
  for (const bool endsWithEnter : {true, false}) {
    CursorWatch keys;
    keys.video = &fake.video;
    keys.Type("AB");
    if (endsWithEnter) keys.Enter();  // else the script runs dry mid-line
    // The fake's own devices with the watching keyboard in place of the scripted one.
    Machine machine{fake.video, keys, fake.clock, *fake.disk, fake.printer};
    Console typing(machine);
    EXPECT_FALSE(fake.video.cursorShown());
    try {
      typing.LineInput("P", true);
    } catch (const KeyScriptExhausted&) {
      EXPECT_FALSE(endsWithEnter);
    }
    EXPECT_FALSE(fake.video.cursorShown()) << endsWithEnter;
    // Without at least two recorded reads the loop below could pass on an empty list.
    ASSERT_GE(keys.shownAtEachKey.size(), 2u);
    for (bool shown : keys.shownAtEachKey) EXPECT_TRUE(shown) << endsWithEnter;
  }
}

// The 256th character is dropped and Enter still ends the line.
TEST_F(ConsoleTest, LineInputKeepsAtMost255Characters) {
  console.SetCursor(3, 1);
  fake.keyboard.Type(std::string(256, 'k')).Enter();
  EXPECT_EQ(console.LineInput("P", true), std::string(255, 'k'));
}

// Backspace stops at the start of the answer, so the prompt stays on the screen.
TEST_F(ConsoleTest, LineInputBackspaceOnEmptyLineDoesNothing) {
  console.SetCursor(3, 1);
  fake.keyboard.Key(8).Enter();
  EXPECT_EQ(console.LineInput("P", false), "");
  EXPECT_EQ(fake.video.Text(3, 1, 3), "P? ");
}

// A line that starts with a proposed text: shown as if typed, taken with
// Enter, erased from its end by Backspace and whole by Esc, replaced by a
// character typed or pasted before any edit, and cut to 255.
TEST_F(ConsoleTest, LineInputStartsWithTheGivenText) {
  struct Case {
    std::string initial;
    std::string keys;  // ordinary keys, then Enter
    std::string line;
  };
  for (const Case& c : std::vector<Case>{
           {"/home/me/q2", "", "/home/me/q2"},
           {"/home/me/q2", "\b\bq1", "/home/me/q1"},
           {"/home/me/q2", "\x1b/opt/q2", "/opt/q2"},
           {"/home/me/q2", "/opt/q2", "/opt/q2"},
           {"/home/me/q2", "\bX/y", "/home/me/qX/y"},
           {std::string(300, 'p'), "", std::string(255, 'p')},
           {std::string(300, 'p'), "\bkk", std::string(254, 'p') + "k"},
       }) {
    // A fresh machine per case keeps one case's echo from passing for another's.
    FakeMachine machine;
    Console lines(machine.machine);
    lines.SetTextMode();
    lines.SetCursor(3, 2);
    machine.keyboard.Type(c.keys).Enter();
    EXPECT_EQ(lines.LineInput("WHERE", true, c.initial), c.line) << c.initial;
    // What was erased is blank again.
    std::string shown = c.line.substr(0, 50);
    // Padded to the longer of the two texts, so leftovers of a longer proposal would show: /opt/q2
    // after /home/me/q2 must be followed by four blanks. The limit of 50 keeps the comparison
    // within row 3.
    shown.resize(std::min<size_t>(50, std::max(c.initial.size(), c.line.size())), ' ');
    shown = "WHERE? " + shown;
    EXPECT_EQ(machine.video.Text(3, 2, static_cast<int>(shown.size()) + 1), shown);
  }
}

// Erasing follows the echo back across a row wrap and across the scroll
// that an echo at row 25, column 80 causes. Backspace is \b, Esc \x1b.
struct EraseCase {
  const char* name;
  int row, column;
  std::string keys;
  std::string answer;
  int checkRow, checkColumn;
  std::string shown;  // from (checkRow, checkColumn) on
  std::string nextRow;  // row checkRow + 1 from column 1
};

class LineInputEraseTest : public ConsoleTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(LineInputEraseTest, ErasesWhereTheCharactersWereEchoed) {
  const EraseCase& c = GetParam();
  console.SetCursor(c.row, c.column);
  fake.keyboard.Type(c.keys).Enter();
  EXPECT_EQ(console.LineInput("P", false), c.answer);
  // Text takes the last column, not a length: "P? abZ" from column 75 ends at 80.
  const int last = c.checkColumn + static_cast<int>(c.shown.size()) - 1;
  EXPECT_EQ(fake.video.Text(c.checkRow, c.checkColumn, last), c.shown);
  EXPECT_EQ(fake.video.Text(c.checkRow + 1, 1, static_cast<int>(c.nextRow.size())), c.nextRow);
}

// In the first case the prompt takes columns 75 to 77 and abc 78 to 80, so de wraps; three
// backspaces go back over the wrap and Z replaces c in column 80. In the others the ninth letter
// scrolls the page, so the prompt is looked for in row 24, not 25.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineInputEraseTest,
    ::testing::Values(
        EraseCase{"BackAcrossTheWrap", 10, 75, "abcde\b\b\bZ", "abZ", 10, 75, "P? abZ", "   "},
        EraseCase{"BackAcrossTheScroll", 25, 70, "abcdefghi\b\bX", "abcdefgX", 24, 70,
                  "P? abcdefgX", "   "},
        EraseCase{"EscAfterTheScroll", 25, 70, "abcdefghijk\x1b", "", 24, 70,
                  "P?         ", "   "}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
  std::string line;
  std::string text;
  double number;
};

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, ParsesBothKinds) {
  EXPECT_EQ(TextAnswer(GetParam().line), GetParam().text);
  EXPECT_DOUBLE_EQ(NumberAnswer(GetParam().line), GetParam().number);
}

// Leading blanks go, trailing ones stay, and a comma ends the text unless it stands in quotes; an
// unclosed quote runs to the end. The number is the longest numeric start of the line, so 1e gives
// 1 and 1e-2x gives 0.01, and a line without one gives 0.
const AnswerCase kAnswerCases[] = {
    {"  7x", "7x", 7}, {"abc", "abc", 0}, {"", "", 0},
    {"   E:\\GAMES\\QUAKE2", "E:\\GAMES\\QUAKE2", 0}, {"C:\\MY,GAMES", "C:\\MY", 0},
    {"\"C:\\MY,GAMES\"", "C:\\MY,GAMES", 0}, {"\"open", "open", 0}, {"trail  ", "trail  ", 0},
    {"\t\n 12,5", "12", 12}, {"-3", "-3", -3}, {"+4", "+4", 4}, {"2.5e1", "2.5e1", 25},
    {".5", ".5", 0.5}, {"2.7", "2.7", 2.7}, {"5.", "5.", 5}, {"-", "-", 0}, {"1e", "1e", 1},
    {"1e-2x", "1e-2x", 0.01}, {"007", "007", 7},
    // Out of range: too large is infinite, too small is 0, wherever the
    // digits put the point.
    {"0.000000000000000000000000000000000001e36", "0.000000000000000000000000000000000001e36", 1},
    {"1e400", "1e400", HUGE_VAL}, {"-1e400", "-1e400", -HUGE_VAL}, {"1e-400", "1e-400", 0},
    {"0.00001e-320", "0.00001e-320", 0}, {"1e99999999999999999999", "1e99999999999999999999", HUGE_VAL}};

INSTANTIATE_TEST_SUITE_P(Cases, AnswerTest, ::testing::ValuesIn(kAnswerCases), CaseName{});

// A decimal comma in the locale changes nothing: the point is the point
// (Alt+L with 2.7 once went to line 2), the comma ends the number.
TEST(AnswersInACommaLocale, EveryCaseAsInAnyOther) {
  RORODIR_REQUIRE_LOCALE(PrivateLocale::Comma());
  ScopedLocale comma(PrivateLocale::Comma());
  // Had the locale not taken effect, the cases below would prove nothing.
  ASSERT_TRUE(comma.active());
  for (const AnswerCase& c : kAnswerCases) {
    EXPECT_EQ(TextAnswer(c.line), c.text) << c.line;
    EXPECT_EQ(NumberAnswer(c.line), c.number) << c.line;
  }
  EXPECT_EQ(NumberAnswer("2,7"), 2);
}

}  // namespace
}  // namespace rorodir
