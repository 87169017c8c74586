/*
 * Drives the text viewer through scripted key presses against a fake screen, console and clock. A
 * test writes a file, queues keys with checks between them, and then calls View(), which plays the
 * script to its end, so the queued checks run inside that call and not where they stand.
 * ExpectShowing compares the rows with the expected text in `lines`, which a test sets itself when
 * it writes raw bytes or changes the file midway. Its second argument is true while the end
 * marker, numbered one past the last line, still lies below the last row. Scripts close the viewer
 * with Esc (key 27), after which the return value, and in some tests the restored screen and the
 * freed file number, are checked.
 */
#include "viewer/text_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <random>

#include "platform/keyboard.h"
#include "support/private_locale.h"
#include "viewer_fixture.h"

namespace rorodir {
namespace {

using Page = Video::Page;

TEST_F(ViewerTest, TenLineFileShowsTheMarkerBelowItsLastLine) {
  WriteLines(10);
  keys.Then([&] { ExpectShowing(1, false); })
      .Extended(scan::kDown, 9)
      .Then([&] { ExpectShowing(10, false); })
      .Extended(scan::kDown, 3)
      .Then([&] { ExpectShowing(10, false); })  // Down stops at the last real line
      .Extended(scan::kEnd)
      .Then([&] { ExpectShowing(11, false); })  // the marker itself on the first row
      .Extended(scan::kUp)
      .Then([&] { ExpectShowing(10, false); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

// Up to 31 lines the first load's end holds: the keys stop with the last
// real line on top. Past that a refill meets the end and numbers the marker.
struct ShortFileCase {
  const char* name;
  int lineCount;
  uint8_t key;
  int presses;
  // Line number on the first row after the presses. With 49 lines three PgDn go 1, 20, 39 and then
  // stop at the marker, 50; with 30 lines they go 1, 20 and stay at 30.
  int expectedTop;
};

class ShortFileTest : public ViewerTest, public ::testing::WithParamInterface<ShortFileCase> {};

TEST_P(ShortFileTest, KeysStopAtTheEnd) {
  const ShortFileCase& c = GetParam();
  WriteLines(c.lineCount);
  // End still moves to the marker in the short files where Down and PgDn stop one line earlier.
  keys.Extended(c.key, c.presses)
      .Then([&] { ExpectShowing(c.expectedTop, false); })
      .Extended(scan::kEnd)
      .Then([&] { ExpectShowing(c.lineCount + 1, false); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortFileTest,
    ::testing::Values(ShortFileCase{"ThirtyLinesDown", 30, scan::kDown, 40, 30},
                      ShortFileCase{"ThirtyLinesPgDn", 30, scan::kPgDn, 3, 30},
                      ShortFileCase{"ThirtyOneLinesPgDn", 31, scan::kPgDn, 3, 31},
                      ShortFileCase{"FortyNineLinesPgDn", 49, scan::kPgDn, 3, 50},
                      ShortFileCase{"FortyNineLinesDown", 49, scan::kDown, 60, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewerTest, FiftyLineFileLearnsItsEndOnlyLater) {
  WriteLines(50);
  keys.Then([&] { ExpectShowing(1, true); })
      .Extended(scan::kPgDn)
      .Then([&] { ExpectShowing(20, true); })
      .Extended(scan::kPgDn)
      .Then([&] { ExpectShowing(39, false); })  // marker on row 13
      .Extended(scan::kPgDn)
      .Then([&] { ExpectShowing(51, false); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

TEST_F(ViewerTest, TwoHundredLinesWalkedDownAndBackUpAcrossRefills) {
  WriteLines(200);
  const int marker = 201;
  const auto down = [&](int top) { return top + kRows <= marker; };
  int top = 1;
  // `top` is captured by value here and below, because the checks run later in View(), when the
  // loops have long moved the variable on.
  keys.Then([&, top] { ExpectShowing(top, down(top)); });
  // Eleven pages: 1, 20, 39 and so on to 191, then 201, where the step is cut at the marker.
  while (top < marker) {
    top = std::min(top + kRows, marker);
    keys.Extended(scan::kPgDn).Then([&, top] { ExpectShowing(top, down(top)); });
  }
  // Three single steps take the top to 198, so the pages back up start from other lines than the
  // pages down did.
  for (int i = 0; i < 3; ++i) {
    --top;
    keys.Extended(scan::kUp).Then([&, top] { ExpectShowing(top, down(top)); });
  }
  while (top > 1) {
    top = std::max(top - kRows, 1);
    keys.Extended(scan::kPgUp).Then([&, top] { ExpectShowing(top, down(top)); });
  }
  for (int i = 0; i < 60; ++i) {
    ++top;
    keys.Extended(scan::kDown).Then([&, top] { ExpectShowing(top, down(top)); });
  }
  for (int i = 0; i < 15; ++i) {
    --top;
    keys.Extended(scan::kUp).Then([&, top] { ExpectShowing(top, down(top)); });
  }
  keys.Extended(scan::kEnd)
      .Then([&] { ExpectShowing(marker, false); })
      .Extended(scan::kHome)
      .Then([&] { ExpectShowing(1, true); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

struct GoToCase {
  const char* name;
  int lineCount;
  bool endFirst;  // End before the jump, so the end is known
  std::string typed;
  // Line number on the first row after Enter; lineCount + 1 stands for the marker.
  int expectedTop;
  bool commaLocale = false;  // the process in a locale with a decimal comma
};

class GoToLineTest : public ViewerTest, public ::testing::WithParamInterface<GoToCase> {};

TEST_P(GoToLineTest, BringsTheLineToTheFirstRow) {
  const GoToCase& c = GetParam();
  // Held outside the `if` so that the locale is still in force when View() plays the script at the
  // end of the test.
  std::optional<ScopedLocale> comma;
  if (c.commaLocale) {
    RORODIR_REQUIRE_LOCALE(PrivateLocale::Comma());
    comma.emplace(PrivateLocale::Comma());
    ASSERT_TRUE(comma->active());
  }
  WriteLines(c.lineCount);
  std::string frameLine;
  if (c.endFirst) keys.Extended(scan::kEnd).Extended(scan::kHome);
  // Keeps the frame line as it was before the prompt covers it, for the comparison after Enter.
  // The third argument of Text is the last column, so this reads columns 4 to 74.
  keys.Then([&] { frameLine = fake.video.Text(23, 4, 74); })
      .Extended(scan::kAltL)
      .Type(c.typed)
      .Then([&] {
        // The prompt and the echo sit on the bottom frame line.
        EXPECT_EQ(fake.video.Text(23, 4, 3 + 13 + static_cast<int>(c.typed.size())),
                  "Line number? " + c.typed);
        EXPECT_EQ(fake.video.AttrAt(23, 4), window.frameAttr);
      })
      .Key(13)
      .Then([&] {
        // The marker is lineCount + 1: a jump to 120 of 200 lines gives 139 <= 201, so more lies
        // below; a jump that ends on 201 gives 220 and nothing does.
        ExpectShowing(c.expectedTop, c.expectedTop + kRows <= c.lineCount + 1);
        EXPECT_EQ(fake.video.Text(23, 4, 74), frameLine);  // the frame line is whole again
        EXPECT_EQ(fake.video.AttrAt(23, 4), window.frameAttr);
        // The prompt is drawn in the frame's colour, so the text colour has to be current again
        // for what is written next.
        EXPECT_EQ(services.console.CurrentAttribute(), window.fillAttr);
      })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

// A number beyond the end stops where the keys would: on marker 201 for 200 lines, on the last
// real line for 30. The decimal point is a dot in both locales, so "3,7" is read as 3. The two
// large values guard against narrowing: as signed 16-bit numbers 99999 would become -31073 and
// -99999 would become 31073, which would swap the two results.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoToLineTest,
    ::testing::Values(GoToCase{"Zero", 200, false, "0", 1},
                      GoToCase{"Negative", 200, false, "-5", 1},
                      GoToCase{"Text", 200, false, "abc", 1},
                      GoToCase{"Nothing", 200, false, "", 1},
                      GoToCase{"Ahead", 200, false, "120", 120},
                      GoToCase{"HalfRoundsToEven", 200, false, "2.5", 2},
                      GoToCase{"FractionRounds", 200, false, "2.7", 3},
                      GoToCase{"FractionInACommaLocale", 200, false, "2.7", 3, true},
                      GoToCase{"CommaEndsTheNumberInACommaLocale", 200, false, "3,7", 3, true},
                      GoToCase{"PastAnUnknownEnd", 200, false, "500", 201},
                      GoToCase{"PastAKnownEnd", 200, true, "500", 201},
                      GoToCase{"PastTheEndOfAShortFile", 30, false, "100", 30},
                      GoToCase{"AboveSixteenBits", 200, false, "99999", 201},
                      GoToCase{"BelowSixteenBits", 200, false, "-99999", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The first column starts at 1 and moves 1, 11 and so on to 101, which is past the longest line,
// so the rows are blank there. Ctrl+Left stops at 1 however often it is pressed.
TEST_F(ViewerTest, SidewaysInStepsOfTen) {
  WriteLines(200);  // lines of up to 98 characters
  keys.Extended(scan::kCtrlLeft)
      .Then([&] { ExpectShowing(1, true, 1); })
      .Extended(scan::kCtrlRight)
      .Then([&] { ExpectShowing(1, true, 11); })
      .Extended(scan::kCtrlRight, 9)
      .Then([&] {
        // Being past the text is no reason to stop: the column still advances, and the rows must
        // be cleared of what they showed before.
        ExpectShowing(1, true, 101);
        for (int r = 1; r <= kRows; ++r) EXPECT_EQ(Row(r), std::string(kWidth, ' '));
      })
      .Extended(scan::kCtrlLeft)
      .Then([&] { ExpectShowing(1, true, 91); })
      .Extended(scan::kCtrlLeft, 20)
      .Then([&] { ExpectShowing(1, true, 1); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

TEST_F(ViewerTest, EveryMovementKeyRedrawsEvenWhenNothingMoves) {
  WriteLines(10);
  // Writes straight into screen memory behind the viewer's back, once in the text and once on the
  // bottom frame line. Both cells come back only if the key really draws the window again.
  const auto scribble = [&] {
    fake.video.page()[FakeVideo::Offset(6, 10)] = '#';
    fake.video.page()[FakeVideo::Offset(23, 75)] = '#';
  };
  for (uint8_t key : {scan::kUp, scan::kPgUp, scan::kHome, scan::kCtrlLeft}) {
    keys.Then(scribble).Extended(key).Then([&] {
      ExpectShowing(1, false);
      EXPECT_NE(fake.video.CharAt(23, 75), '#');
    });
  }
  keys.Key(27);
  EXPECT_EQ(View(), 0);
}

// 3276 steps of ten lead from 1 to 32761. One more would give 32771, above the signed 16-bit
// maximum of 32767, so the press is ignored, and the step back to 32751 shows that the column was
// not disturbed.
TEST_F(ViewerTest, FirstColumnStopsBelowTheSixteenBitLimit) {
  std::string line;
  // Repeating letters instead of one character make a view that is off by a few columns visible.
  for (int i = 0; i < 40000; ++i) line += static_cast<char>('A' + i % 26);
  lines = {line};
  WriteRaw(line + "\r\n");
  keys.Extended(scan::kCtrlRight, 3276)
      .Then([&] { ExpectShowing(1, false, 32761); })
      .Extended(scan::kCtrlRight)
      .Then([&] { ExpectShowing(1, false, 32761); })
      .Extended(scan::kCtrlLeft)
      .Then([&] { ExpectShowing(1, false, 32751); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

TEST_F(ViewerTest, TabsAreExpandedAndColumnsCountTheExpandedLine) {
  // A tab fills up to the next multiple of eight: "a" and one tab put "b" in column 9, "a" and two
  // tabs put it in column 17.
  WriteRaw("a\tb\r\n\tx\r\na\t\tb\r\n\t\tX\r\n");
  lines = {"a       b", "        x", "a" + std::string(15, ' ') + "b", std::string(16, ' ') + "X"};
  keys.Then([&] { ExpectShowing(1, false); })
      .Extended(scan::kCtrlRight)
      .Then([&] {
        ExpectShowing(1, false, 11);
        // X is in column 17 of the expanded line, and with column 11 first it lands in cell 17 -
        // 11 + 1 = 7, after six blanks.
        EXPECT_EQ(Row(4).substr(0, 7), "      X");
      })
      .Key(27);
  EXPECT_EQ(View(8), 0);
}

// With -1 as the tab size the tab takes a single cell, so "b" stands in the third one.
TEST_F(ViewerTest, TabSizeMinusOneShowsTabCharacters) {
  WriteRaw("a\tb\r\n");
  keys.Then([&] { EXPECT_EQ(Row(1).substr(0, 4), "a\tb "); }).Key(27);
  EXPECT_EQ(View(-1), 0);
}

TEST_F(ViewerTest, LongLineIsCutNotWrapped) {
  // 77 characters for 73 cells: TAIL must neither run over the frame nor push "next" down a row.
  const std::string longLine = std::string(73, 'L') + "TAIL";
  WriteRaw(longLine + "\r\nnext\r\n");
  lines = {longLine, "next"};
  keys.Then([&] {
        ExpectShowing(1, false);
        EXPECT_EQ(Row(1), std::string(73, 'L'));
        // The text takes columns 4 to 76 and the frame stands in 78, so 77 is the first cell the
        // cut-off part would reach.
        EXPECT_EQ(fake.video.CharAt(4, 77), ' ');  // the interior column stays blank
      })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

TEST_F(ViewerTest, RefusedKeysOnlySoundTheTone) {
  WriteLines(30);
  Page before{};
  int bellsBefore = 0;
  uint32_t ticksBefore = 0;
  // The snapshot is taken inside the script because the window is drawn and the clock may have
  // moved by the time the first key is read.
  keys.Then([&] {
    before = fake.video.page();
    bellsBefore = fake.video.bells;
    ticksBefore = fake.clock.ticks;
  });
  // n and N before any search have nothing to repeat.
  keys.Key(13).Type("aZ5nN").Extended(scan::kLeft).Extended(scan::kInsert);
  keys.Extended(scan::kUnknown);  // F11, a focus report ...
  keys.Then([&] {
        EXPECT_EQ(fake.video.page(), before);
        // Nine refused keys: Enter, the five typed characters, Left, Insert and the unknown key.
        EXPECT_EQ(fake.video.bells - bellsBefore, 9);
        EXPECT_EQ(fake.clock.ticks - ticksBefore, 9u);  // one tick each
      })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

// The file fails to open before anything is drawn or read from the keyboard, and the caller learns
// it from -1.
TEST_F(ViewerTest, MissingFileOpensNoWindow) {
  const Page before = fake.video.page();
  EXPECT_EQ(View(), -1);
  EXPECT_EQ(fake.video.page(), before);
  EXPECT_EQ(keys.keysRead, 0);
}

// An empty file gives -2, distinct from -1 for a missing one. It has been opened by then, so its
// number must be free again.
TEST_F(ViewerTest, EmptyFileOpensNoWindowAndIsClosed) {
  WriteRaw("");
  const Page before = fake.video.page();
  EXPECT_EQ(View(), -2);
  EXPECT_EQ(fake.video.page(), before);
  EXPECT_EQ(keys.keysRead, 0);
  EXPECT_EQ(services.files.LowestFreeNumber(), 1);
}

TEST_F(ViewerTest, EscLeavesTheScreenAsBeforeAndClosesTheFile) {
  WriteLines(100);
  const Page before = fake.video.page();
  keys.Then([&] {
        // Shows that the window did cover the screen; without this the comparison after Esc could
        // pass with nothing ever drawn.
        EXPECT_NE(fake.video.page(), before);
        EXPECT_NE(fake.video.Text(3).find(kFileName), std::string::npos);  // the title
        EXPECT_EQ(fake.video.AttrAt(4, 4), window.fillAttr);
        EXPECT_EQ(fake.video.AttrAt(23, 76), window.frameAttr);
      })
      .Extended(scan::kPgDn, 3)
      .Extended(scan::kAltL)
      .Type("70")
      .Key(13)
      .Key(27);
  EXPECT_EQ(View(), 0);
  EXPECT_EQ(fake.video.page(), before);
  // Number 1 is free again once the viewer has closed its file; a file left open would still hold
  // it.
  EXPECT_EQ(services.files.LowestFreeNumber(), 1);
}

TEST_F(ViewerTest, ScrollBarFollowsTheTopLine) {
  WriteLines(200);
  // Goes through the whole bar in column 78 and returns the thumb's row, or 0 when there is none.
  // The other rows must hold the track character 177 in the frame's colour, while the thumb, 219,
  // has the title's.
  const auto thumbRow = [&] {
    int thumb = 0;
    for (int row = 4; row <= 22; ++row) {
      const uint8_t c = fake.video.CharAt(row, 78);
      if (c == 219) {
        EXPECT_EQ(fake.video.AttrAt(row, 78), window.titleAttr);
        thumb = row;
      } else {
        EXPECT_EQ(c, 177) << "row " << row;
        EXPECT_EQ(fake.video.AttrAt(row, 78), window.frameAttr);
      }
    }
    return thumb;
  };
  keys.Then([&] { EXPECT_EQ(thumbRow(), 4); })
      .Extended(scan::kEnd)
      .Then([&] {
        EXPECT_EQ(thumbRow(), 22);
        // The bar is drawn in other colours, so the text colour must be set back afterwards.
        EXPECT_EQ(services.console.CurrentAttribute(), window.fillAttr);
      })
      .Key(27);
  EXPECT_EQ(View(8, 1), 0);
}

// Line k of 3-byte lines starts at byte 3(k - 1): with 19 rows and 57
// bytes the thumb stands on row k + 2, never above the first bar row.
TEST_F(ViewerTest, ScrollBarCountsPositionsFromZero) {
  WriteRaw(JoinLines(std::vector<std::string>(19, "a")));
  const auto thumb = [&] {
    for (int row = 4; row <= 22; ++row) {
      if (fake.video.CharAt(row, 78) == 219) return row;
    }
    return 0;
  };
  keys.Extended(scan::kDown)
      .Then([&] { EXPECT_EQ(thumb(), 4); })
      .Extended(scan::kDown)
      .Then([&] { EXPECT_EQ(thumb(), 5); })
      .Extended(scan::kDown, 5)
      .Then([&] { EXPECT_EQ(thumb(), 10); })
      .Key(27);
  EXPECT_EQ(View(8, 1), 0);
}

TEST_F(ViewerTest, NoScrollBarLeavesTheFrame) {
  WriteLines(200);
  keys.Then([&] {
        // Rules out just the track character, because a line longer than the window may put an
        // arrow in this column.
        for (int row = 4; row <= 22; ++row) EXPECT_NE(fake.video.CharAt(row, 78), 177);
      })
      .Key(27);
  EXPECT_EQ(View(8, 0), 0);
}

// Ctrl-Z first: a length but no line. The marker stands alone on row 1
// whatever is pressed.
TEST_F(ViewerTest, FileWithoutALineKeepsItsMarkerOnTop) {
  // The literal is split after \x1A because the "af" of "after" would otherwise be read as more
  // hex digits of the escape.
  WriteRaw("\x1A" "after the end\r\nmore\r\n");
  const auto onlyMarker = [&] {
    EXPECT_EQ(Row(1), VisibleSlice(kMarker, 1, kWidth));
    for (int r = 2; r <= kRows; ++r) EXPECT_EQ(Row(r), std::string(kWidth, ' '));
    EXPECT_FALSE(UpArrow());
    EXPECT_FALSE(DownArrow());
  };
  keys.Then(onlyMarker);
  for (uint8_t key : {scan::kDown, scan::kPgDn, scan::kUp, scan::kPgUp, scan::kHome}) {
    keys.Extended(key).Then(onlyMarker);
  }
  // Jumps past the end and, further down, before the start both have to settle on the marker, as
  // there is no real line to stop at.
  keys.Extended(scan::kAltL).Type("5").Key(13).Then(onlyMarker);
  keys.Extended(scan::kEnd).Then(onlyMarker);
  keys.Extended(scan::kDown).Then(onlyMarker);
  keys.Extended(scan::kAltL).Type("-3").Key(13).Then(onlyMarker);
  keys.Key(27);
  EXPECT_EQ(View(8, 1), 0);
}

// Files around and far past 16-bit line numbers are shown to their last
// line: a jump, End, and the keys back up from the end.
class LongFileTest : public ViewerTest, public ::testing::WithParamInterface<int> {};

TEST_P(LongFileTest, EveryLineIsReached) {
  const int count = GetParam();
  std::vector<std::string> all;
  for (int n = 1; n <= count; ++n) all.push_back("L" + std::to_string(n));
  WriteRaw(JoinLines(all));
  // ExpectShowing takes its expected rows from `lines`, so it has to match what was written raw.
  lines = all;
  const int marker = count + 1;
  // From count - 6 the window holds the last seven lines and then the marker on row 8, so the next
  // PgDn is cut at the marker.
  keys.Extended(scan::kAltL)
      .Type(std::to_string(count - 6))
      .Key(13)
      .Then([&] { ExpectShowing(count - 6, false); })
      .Extended(scan::kPgDn)
      .Then([&] { ExpectShowing(marker, false); })
      .Extended(scan::kHome)
      .Then([&] { ExpectShowing(1, true); })
      .Extended(scan::kEnd)
      .Then([&] { ExpectShowing(marker, false); })
      .Extended(scan::kUp)
      .Then([&] { ExpectShowing(count, false); })
      .Extended(scan::kPgUp, 2)
      .Then([&] { ExpectShowing(count - 2 * kRows, true); })
      .Extended(scan::kAltL)
      .Type("32767")
      .Key(13)
      .Then([&] { ExpectShowing(32767, 32767 + kRows <= marker); })
      .Extended(scan::kUp)
      .Then([&] { ExpectShowing(32766, 32766 + kRows <= marker); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

// Here the end is found before any line in the middle has been visited, and the viewer pages up
// and jumps from there. 40000 lies past the end of all but the longest file, where the jump stops
// at the marker.
TEST_P(LongFileTest, EndFirstThenBackUp) {
  const int count = GetParam();
  std::vector<std::string> all;
  for (int n = 1; n <= count; ++n) all.push_back("L" + std::to_string(n));
  WriteRaw(JoinLines(all));
  lines = all;
  keys.Extended(scan::kEnd)
      .Then([&] { ExpectShowing(count + 1, false); })
      .Extended(scan::kPgUp)
      .Then([&] { ExpectShowing(count + 1 - kRows, true); })
      .Extended(scan::kAltL)
      .Type("40000")
      .Key(13)
      .Then([&] { ExpectShowing(std::min(40000, count + 1), 40000 + kRows <= count + 1); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

// With 32766 lines the marker is 32767, the largest signed 16-bit number; with 32767 lines it is
// the first beyond it. 170000 is also past the unsigned limit of 65535.
INSTANTIATE_TEST_SUITE_P(Counts, LongFileTest, ::testing::Values(32766, 32767, 33000, 170000),
                         [](const auto& info) { return "Lines" + std::to_string(info.param); });

// The line model of the file services: CR ends a line and eats a following
// LF, a lone LF stays, Ctrl-Z or the physical end ends the file.
std::vector<std::string> LinesOf(const std::string& bytes, int16_t tabSize) {
  std::vector<std::string> out;
  size_t i = 0;
  // A CR at the very end adds no empty line, and text without a closing CR still counts as one:
  // "a\r\nb" gives "a" and "b", and "a\r\n" just "a".
  while (i < bytes.size() && bytes[i] != '\x1A') {
    std::string line;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\x1A') line += bytes[i++];
    if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      // The LF is dropped only straight after a CR. Elsewhere it is part of the line, so "a\nb\r"
      // is a single line of three characters.
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    }
    out.push_back(ExpandTabs(line, tabSize));
  }
  return out;
}

TEST_F(ViewerTest, BinaryFileIsShownByteForByte) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string bytes;
  for (int i = 0; i < 200000; ++i) {
    char c = static_cast<char>(random() % 256);
    // A random Ctrl-Z would end the file early; the one appended below is to be the first, with
    // text behind it that must not show.
    if (c == '\x1A') c = '\0';
    bytes += c;
  }
  bytes += std::string("\x1A") + "ignored after Ctrl-Z\r\n";
  WriteRaw(bytes);
  lines = LinesOf(bytes, 8);
  ASSERT_GT(lines.size(), 200u);
  const int marker = static_cast<int>(lines.size()) + 1;
  int top = 1;
  keys.Then([&] { ExpectShowing(1, true); });
  for (int i = 0; i < 15; ++i) {
    top += kRows;
    keys.Extended(scan::kPgDn).Then([&, top] { ExpectShowing(top, true); });
  }
  // The first column, 31 after three steps, stays through End, PgUp and Home; only the sideways
  // keys change it.
  keys.Extended(scan::kCtrlRight, 3)
      .Then([&, top] { ExpectShowing(top, true, 31); })
      .Extended(scan::kEnd)
      .Then([&] { ExpectShowing(marker, false, 31); })
      .Extended(scan::kPgUp)
      .Then([&] { ExpectShowing(marker - kRows, true, 31); })
      .Extended(scan::kHome)
      .Then([&] { ExpectShowing(1, true, 31); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

TEST_F(ViewerTest, MegabytesWithoutACarriageReturnAreOneLine) {
  std::string bytes(6 * 1024 * 1024, ' ');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  WriteRaw(bytes);
  // The first 40000 characters are enough to compare with: the first column goes no further than
  // 32761, so the last cell shows character 32833.
  lines = {bytes.substr(0, 40000)};
  keys.Then([&] { ExpectShowing(1, false); })
      .Extended(scan::kEnd)
      .Then([&] { ExpectShowing(2, false); })
      .Extended(scan::kHome)
      .Extended(scan::kCtrlRight, 3276)
      .Then([&] { ExpectShowing(1, false, 32761); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

// The file is cut to 30 lines while the viewer stands far down it (well
// past what the file services read ahead), then the viewer goes back.
TEST_F(ViewerTest, FileThatShrinksWhileOpen) {
  WriteLines(20000);
  // The first 30 lines joined give the exact length to cut to, so the file ends on a whole line.
  const std::string kept = JoinLines(std::vector<std::string>(lines.begin(), lines.begin() + 30));
  keys.Extended(scan::kAltL)
      .Type("19000")
      .Key(13)
      .Then([&] {
        ExpectShowing(19000, true);
        ASSERT_EQ(::truncate(HostPath().c_str(), static_cast<off_t>(kept.size())), 0);
        // From here on the expected text is the short file, whose marker is 31; the later End and
        // the second jump to 19000 both stop there.
        lines.resize(30);
      })
      .Extended(scan::kPgDn, 5)  // whatever is still read ahead, or the marker
      .Extended(scan::kHome)
      .Then([&] { ExpectShowing(1, true); })
      .Extended(scan::kEnd)
      .Then([&] { ExpectShowing(31, false); })
      .Extended(scan::kUp, 5)
      .Then([&] { ExpectShowing(26, false); })
      .Extended(scan::kAltL)
      .Type("19000")
      .Key(13)
      .Then([&] { ExpectShowing(31, false); })
      .Key(27);
  const Page before = fake.video.page();
  EXPECT_EQ(View(8, 1), 0);
  EXPECT_EQ(fake.video.page(), before);
}

// No rows are compared after the removal. The script must play through to Esc, View() must return
// 0 and the screen must be as before.
TEST_F(ViewerTest, FileThatDisappearsWhileOpen) {
  WriteLines(300);
  keys.Extended(scan::kPgDn)
      .Then([&] { ASSERT_EQ(std::remove(HostPath().c_str()), 0); })
      .Extended(scan::kPgDn, 20)
      .Extended(scan::kHome)
      .Extended(scan::kEnd)
      .Extended(scan::kPgUp, 3)
      .Extended(scan::kAltL)
      .Type("150")
      .Key(13)
      .Extended(scan::kCtrlRight)
      .Key(27);
  const Page before = fake.video.page();
  EXPECT_EQ(View(8, 1), 0);
  EXPECT_EQ(fake.video.page(), before);
}

}  // namespace
}  // namespace rorodir

namespace rorodir {
namespace {

struct OddWindowCase {
  const char* name;
  // Both corners belong to the window and count from 1, so 1, 1, 25, 80 is the whole screen.
  uint8_t top, left, bottom, right;
};

class OddWindowTest : public ViewerTest, public ::testing::WithParamInterface<OddWindowCase> {};

// Windows with no text row, no text column, or rows past the screen: every
// key still works and Esc leaves the screen as it was.
TEST_P(OddWindowTest, KeysWorkAndEscRestores) {
  // The window is changed before View() opens it; the script then mixes moves, a jump, searches
  // both ways and a repeat, so the prompts are drawn in these windows too.
  const OddWindowCase& c = GetParam();
  window.top = c.top;
  window.left = c.left;
  window.bottom = c.bottom;
  window.right = c.right;
  WriteLines(300);
  keys.Extended(scan::kDown)
      .Extended(scan::kPgDn, 3)
      .Extended(scan::kEnd)
      .Extended(scan::kHome)
      .Extended(scan::kAltL)
      .Type("40")
      .Key(13)
      .Extended(scan::kCtrlRight)
      .Extended(scan::kUp)
      .Key('h')
      .Key('x')
      .Key('/')
      .Type("line 2")
      .Key(13)
      .Key('N')
      .Key('?')
      .Key(13)
      .Key(27);
  const Page before = fake.video.page();
  EXPECT_EQ(View(8, 1), 0);
  EXPECT_EQ(fake.video.page(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, OddWindowTest,
                         ::testing::Values(OddWindowCase{"OneCell", 10, 10, 10, 10},
                                           OddWindowCase{"NoTextRow", 10, 10, 11, 12},
                                           OddWindowCase{"WholeScreen", 1, 1, 25, 80},
                                           OddWindowCase{"PastTheScreen", 1, 1, 200, 250}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir

namespace rorodir {
namespace {

struct LongAnswerCase {
  const char* name;
  uint8_t top, left, bottom, right;
  size_t zeros;  // leading zeros typed before 120, so the number stays 120
};

class LongAnswerTest : public ViewerTest, public ::testing::WithParamInterface<LongAnswerCase> {};

// "" when the pages are alike, else the first cell that differs.
std::string FirstDifference(const Page& a, const Page& b) {
  // A cell is two bytes, character and attribute, in rows of 80. Byte 163 is in cell 81, reported
  // as row 2, column 2, which reads better in a failure than two whole pages.
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      const size_t cell = i / 2;
      return "row " + std::to_string(cell / 80 + 1) + ", column " + std::to_string(cell % 80 + 1);
    }
  }
  return "";
}

// An answer that runs past the frame line, onto the rows below or off the
// bottom of the screen, leaves the same screen as a short one.
TEST_P(LongAnswerTest, LeavesTheScreenAsAShortAnswerDoes) {
  const LongAnswerCase& c = GetParam();
  window.top = c.top;
  window.left = c.left;
  window.bottom = c.bottom;
  window.right = c.right;
  WriteLines(200);
  const Page before = fake.video.page();
  // Plays one complete viewer session and keeps the screen right after the jump and after one
  // Down. The second picture shows whether the long answer left anything that spoils the next
  // redraw.
  const auto goTo = [&](const std::string& typed, Page& afterEnter, Page& afterDown) {
    keys.Extended(scan::kAltL)
        .Type(typed)
        .Key(13)
        .Then([&] { afterEnter = fake.video.page(); })
        .Extended(scan::kDown)
        .Then([&] { afterDown = fake.video.page(); })
        .Key(27);
    EXPECT_EQ(View(), 0);
    EXPECT_EQ(FirstDifference(fake.video.page(), before), "");
  };
  Page shortEnter{}, shortDown{}, longEnter{}, longDown{};
  goTo("120", shortEnter, shortDown);
  goTo(std::string(c.zeros, '0') + "120", longEnter, longDown);
  EXPECT_EQ(FirstDifference(longEnter, shortEnter), "");
  EXPECT_EQ(FirstDifference(longDown, shortDown), "");
}

// In the first three windows the 13-character prompt starts in column 4 of row 23, so the digits
// start in column 17. 63 digits end in column 79, one past the corner; 203 end on row 25; 255 need
// more than the 240 cells left on the screen and scroll it. In the last window the prompt is
// already on the bottom row, so 103 digits are enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongAnswerTest,
    ::testing::Values(LongAnswerCase{"PastTheCorner", 3, 2, 23, 78, 60},
                      LongAnswerCase{"OntoTheRowsBelow", 3, 2, 23, 78, 200},
                      LongAnswerCase{"ScrollsTheScreen", 3, 2, 23, 78, 252},
                      LongAnswerCase{"WholeScreenScrolls", 1, 1, 25, 80, 100}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir

namespace rorodir {
namespace {

// A row whose line goes on past the window's right edge has an arrow in
// the right frame column; one with text left of the first column shown
// has one in the left frame column; the others keep the frame. Marks and
// frame alike in the frame's colour.
constexpr int kWidthOfTheApp = 73;

struct MarkCase {
  const char* name;
  int length;       // of the line on the row
  int rightSteps;   // Ctrl+Right presses
  // Whether an arrow is expected in the right frame column, and below, in the left one.
  bool right;
  bool left;
};

class GoesOnMarkTest : public ViewerTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(GoesOnMarkTest, MarksTheRowsThatGoOn) {
  const MarkCase& c = GetParam();
  std::vector<std::string> all(kRows + 5, "short");
  all[2] = std::string(static_cast<size_t>(c.length), 'x');
  all[3] = "";
  WriteRaw(JoinLines(all));
  const auto check = [&] {
    const uint8_t frameSide = 0xB3;  // the single frame's upright
    // 26 and 27 are the right and left arrows of the PC character set.
    EXPECT_EQ(fake.video.CharAt(3 + 3, 78), c.right ? 26 : frameSide);
    EXPECT_EQ(fake.video.CharAt(3 + 3, 2), c.left ? 27 : frameSide);
    // The empty line never goes on; the short ones only to the left.
    EXPECT_EQ(fake.video.CharAt(3 + 4, 78), frameSide);
    EXPECT_EQ(fake.video.CharAt(3 + 4, 2), frameSide);
    // One step right makes column 11 the first, and all five characters of "short" are then to its
    // left.
    EXPECT_EQ(fake.video.CharAt(3 + 1, 2), c.rightSteps > 0 ? 27 : frameSide);
    EXPECT_EQ(fake.video.CharAt(3 + 1, 78), frameSide);
    for (int row = 4; row <= 22; ++row) {
      EXPECT_EQ(fake.video.AttrAt(row, 78), window.frameAttr) << row;
      EXPECT_EQ(fake.video.AttrAt(row, 2), window.frameAttr) << row;
    }
  };
  keys.Extended(scan::kCtrlRight, c.rightSteps).Then(check);
  // Back at the first column, then down past the row: the marks follow
  // the lines, and the frame comes back where none goes on.
  keys.Extended(scan::kCtrlLeft, c.rightSteps).Extended(scan::kDown, 3).Then([&] {
    EXPECT_EQ(fake.video.CharAt(3 + 3, 78), 0xB3);
    EXPECT_EQ(fake.video.CharAt(3 + 3, 2), 0xB3);
  });
  keys.Key(27);
  EXPECT_EQ(View(), 0);
}

// After one step the window shows columns 11 to 83: a line of 83 characters just fits and one of
// 84 goes on. 70000 is a length that 16 bits cannot hold.
INSTANTIATE_TEST_SUITE_P(
    Lines, GoesOnMarkTest,
    ::testing::Values(MarkCase{"FitsExactly", kWidthOfTheApp, 0, false, false},
                      MarkCase{"OneMore", kWidthOfTheApp + 1, 0, true, false},
                      MarkCase{"ScrolledFitsExactly", kWidthOfTheApp + 10, 1, false, true},
                      MarkCase{"ScrolledOneMore", kWidthOfTheApp + 11, 1, true, true},
                      MarkCase{"ScrolledPastItsEnd", 5, 1, false, true},
                      MarkCase{"FarPastTheTable", 70000, 3, true, true}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir
