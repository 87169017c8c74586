// The viewer's pager keys, search and key list in the real terminal, on the
// report of a few thousand maps.

#include <sys/stat.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/run_checks.h"
#include "support/fake_machine.h"
#include "support/pty_harness.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

// The searches depend on this number: M2999 must stand beyond the first page, and M10 must occur
// before that line but not after it.
constexpr int kMaps = 3000;
// The text area is kRows by kWidth cells, from row 4, column 4 to row 22, column 76. Row 23 below
// it is the frame line that also carries the prompt.
constexpr int kRows = 19;
constexpr int kWidth = 73;
constexpr int kBlue = 4;
// A string and not a char, because the line character takes several bytes in UTF-8.
constexpr const char* kFrameLine = "─";

// Splits at CR and swallows one LF right after it, so a lone LF stays inside its line.
// "A\r\nB\r\n" gives A and B: the second line starts at 3, and after its CR and LF start is 6, the
// size, so no empty line follows. An empty file gives no lines.
std::vector<std::string> ReportLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string all = bytes.str();
  std::vector<std::string> lines;
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\r', start);
    // A last line without a CR still counts and runs to the end of the file.
    if (end == std::string::npos) end = all.size();
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
    if (start < all.size() && all[start] == '\n') ++start;
  }
  return lines;
}

std::string Repeat(const char* piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The maps are written once for the whole suite, since thousands of files are slow to make. Each
// test still gets its own start folder and reads the report of its own run into lines_.
class ViewerKeysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    drive_ = new TempFolder;
    WriteQuake2Maps(drive_->path(), kMaps);
  }
  static void TearDownTestSuite() {
    delete drive_;
    drive_ = nullptr;
  }

  // A whole run that answers from its options; Esc ends the progress
  // display, and the viewer shows the report.
  void OpenViewer(PtySession& session) {
    ASSERT_TRUE(session.WaitFor([&] { return ProgressBarShown(session); }, milliseconds(20000)))
        << session.ScreenDump();
    session.SendKey(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(session.WaitForText(24, 31, "PRESS ESC TO EXIT", milliseconds(10000)))
        << session.ScreenDump();
    // Read only once the viewer is up, since the expected screens are worked out from the report
    // this run has written.
    lines_ = ReportLines(fs::path(drive_->path()) / "quake2" / "RORODIR.TXT");
    ASSERT_GT(lines_.size(), 500u);
    ASSERT_TRUE(WaitShowing(session, 1)) << session.ScreenDump();
  }

  PtyOptions Options() {
    PtyOptions options = ProgramOptions(start_.path(), drive_->path());
    // These answer the menus in advance, so OpenViewer can wait for the progress bar without
    // choosing anything.
    options.arguments = {"--game=quake2", "--print=no", "--maps-list=no", "--view=yes",
                         "--dir=C:\\QUAKE2"};
    return options;
  }

  int marker() const { return static_cast<int>(lines_.size()) + 1; }

  // What the text rows show with `top` on the first row.
  bool Showing(const PtySession& session, int top) const {
    // Text row r is screen row 3 + r. Rows past the marker are expected blank, so with the marker
    // on top the other 18 rows must be empty.
    for (int r = 1; r <= kRows; ++r) {
      const int n = top + r - 1;
      std::string text;
      if (n <= static_cast<int>(lines_.size())) text = lines_[static_cast<size_t>(n - 1)];
      if (n == marker()) text = "<End of File>";
      // Pads short lines with blanks and cuts long ones, so leftovers of an earlier page make the
      // comparison fail.
      text.resize(kWidth, ' ');
      if (session.Text(3 + r, 4, kWidth) != text.substr(0, kWidth)) return false;
    }
    return true;
  }
  bool WaitShowing(PtySession& session, int top) const {
    return session.WaitFor([&] { return Showing(session, top); });
  }

  // The first line after `from` (before it, going back) holding the text.
  int LineWith(const std::string& text, int from, bool forward) const {
    const int count = static_cast<int>(lines_.size());
    // The line `from` itself is left out, as in a search that goes on from the top line. Going
    // back from marker() therefore starts at the last report line. 0 means no line was found,
    // which no real line number can be.
    for (int n = forward ? from + 1 : from - 1; n >= 1 && n <= count; n += forward ? 1 : -1) {
      if (lines_[static_cast<size_t>(n - 1)].find(text) != std::string::npos) return n;
    }
    return 0;
  }
  // Gives the screen column, where the first character of a line stands in column 4. The line must
  // hold the text, so pass a line found by LineWith.
  int ColumnOf(const std::string& text, int line) const {
    return 4 + static_cast<int>(lines_[static_cast<size_t>(line - 1)].find(text));
  }

  // Esc followed by a letter is how a terminal sends Alt with that letter. This only sends the
  // keys; the caller has to wait with WaitShowing before it sends more or takes a snapshot.
  static void GoToLine(PtySession& session, int line) {
    session.SendBytes("\x1bl");
    session.TypeText(std::to_string(line));
    session.SendKey(VTERM_KEY_ENTER);
  }

  static TempFolder* drive_;
  TempFolder start_;
  std::vector<std::string> lines_;
};

TempFolder* ViewerKeysTest::drive_ = nullptr;

// Every cell with its colours and the cursor: what the user sees.
std::string Snapshot(const PtySession& session) {
  std::ostringstream out;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell c = session.CellAt(row, column);
      // Each cell ends in exactly one semicolon and has none inside it; FirstDifference counts on
      // this to find the cell.
      out << static_cast<uint32_t>(c.character) << ',' << c.foreground << ',' << c.background << ','
          << c.bold << c.underline << c.reverse << c.blink << ';';
    }
  }
  const PtySession::Position cursor = session.Cursor();
  out << cursor.row << ',' << cursor.column;
  return out.str();
}

// Where two snapshots part, for failure messages.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // The semicolons before the difference give the cell's index from 0. Index 165 is row 165 / 80 +
  // 1 = 3, column 165 % 80 + 1 = 6. A difference in the cursor comes after all 2000 cells and
  // shows as cell 26,1.
  const size_t cell = static_cast<size_t>(std::count(a.begin(), a.begin() + static_cast<long>(i), ';'));
  return "cell " + std::to_string(cell / 80 + 1) + "," + std::to_string(cell % 80 + 1) + ": " +
         a.substr(i, 40) + " / " + b.substr(i, 40);
}

TEST_F(ViewerKeysTest, EachPagerKeyDrawsWhatItsTwinDraws) {
  PtySession session(Options());
  OpenViewer(session);
  const int middle = 200;
  struct Twin {
    const char* name;
    VTermKey key;
    const char* pager;
    int top;
  };
  for (const Twin& t : {Twin{"Space", VTERM_KEY_PAGEDOWN, " ", middle + kRows},
                        Twin{"f", VTERM_KEY_PAGEDOWN, "f", middle + kRows},
                        Twin{"b", VTERM_KEY_PAGEUP, "b", middle - kRows},
                        Twin{"j", VTERM_KEY_DOWN, "j", middle + 1},
                        Twin{"k", VTERM_KEY_UP, "k", middle - 1},
                        Twin{"g", VTERM_KEY_HOME, "g", 1},
                        Twin{"G", VTERM_KEY_END, "G", marker()}}) {
    SCOPED_TRACE(t.name);
    GoToLine(session, middle);
    ASSERT_TRUE(WaitShowing(session, middle)) << session.ScreenDump();
    session.SendKey(t.key);
    // The ordinary key is checked against the report first; otherwise two keys that are wrong in
    // the same way would agree.
    ASSERT_TRUE(WaitShowing(session, t.top)) << session.ScreenDump();
    const std::string twin = Snapshot(session);
    GoToLine(session, middle);
    ASSERT_TRUE(WaitShowing(session, middle)) << session.ScreenDump();
    session.SendBytes(t.pager);
    // Compares colours and cursor as well as text, and polls because the redraw arrives some time
    // after the key.
    EXPECT_TRUE(session.WaitFor([&] { return Snapshot(session) == twin; }))
        << FirstDifference(Snapshot(session), twin) << "\n" << session.ScreenDump();
  }
  EXPECT_EQ(session.bells(), 0);
  session.SendBytes("q");
  ExpectNormalEnd(session, milliseconds(15000));
}

TEST_F(ViewerKeysTest, CapitalQLeavesAsEscDoes) {
  PtySession session(Options());
  OpenViewer(session);
  session.SendKey(VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(WaitShowing(session, 1 + kRows)) << session.ScreenDump();
  session.SendBytes("Q");
  ExpectNormalEnd(session, milliseconds(15000));
  EXPECT_EQ(session.bells(), 0);
}

TEST_F(ViewerKeysTest, SearchFindsRepeatsAndSaysNotFound) {
  PtySession session(Options());
  OpenViewer(session);

  // A name on a later page comes to the first row, marked in the
  // highlight colour (light grey on blue); the prompt is gone again.
  const int late = LineWith("M2999", 1, true);
  ASSERT_GT(late, kRows);
  session.SendBytes("/");
  // The prompt overwrites the frame line from its left end. The three line pieces after it show
  // that nothing else follows the typed text.
  ASSERT_TRUE(session.WaitForText(23, 4, "/" + Repeat(kFrameLine, 3))) << session.ScreenDump();
  session.TypeText("m2999");
  // Typed in small letters, the text appears in capitals and still finds the name.
  ASSERT_TRUE(session.WaitForText(23, 4, "/M2999" + Repeat(kFrameLine, 3))) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(WaitShowing(session, late)) << session.ScreenDump();
  ASSERT_TRUE(session.WaitForText(23, 4, Repeat(kFrameLine, 69))) << session.ScreenDump();
  const int at = ColumnOf("M2999", late);
  // The found line is the first text row, screen row 4. The five cells of the name must be blue
  // and the cells on both sides not, so the mark is neither too short nor too long.
  for (int c = at; c < at + 5; ++c) EXPECT_EQ(session.CellAt(4, c).background, kBlue) << c;
  EXPECT_NE(session.CellAt(4, at - 1).background, kBlue);
  EXPECT_NE(session.CellAt(4, at + 5).background, kBlue);
  EXPECT_EQ(session.bells(), 0);

  // Nothing onward: no wrap to the start, the tone and NOT FOUND until the
  // next key, which then does its own work.
  ASSERT_NE(LineWith("M10", late, false), 0);
  // With the text above but not below, only a search that wraps round could find it. Without both
  // checks NOT FOUND would prove nothing.
  ASSERT_EQ(LineWith("M10", late, true), 0);
  const std::string before = Snapshot(session);
  session.SendBytes("/");
  session.TypeText("m10");
  session.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.WaitForText(23, 4, "NOT FOUND" + Repeat(kFrameLine, 3))) << session.ScreenDump();
  EXPECT_TRUE(session.WaitFor([&] { return session.bells() == 1; }));
  EXPECT_TRUE(Showing(session, late));
  // The key both clears the message and scrolls by one line; it is not used up by the message.
  session.SendKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(WaitShowing(session, late + 1)) << session.ScreenDump();
  ASSERT_TRUE(session.WaitForText(23, 4, Repeat(kFrameLine, 69))) << session.ScreenDump();
  session.SendKey(VTERM_KEY_UP);
  // The earlier snapshot includes the blue mark on M2999, so the failed search must leave that
  // mark in place.
  EXPECT_TRUE(session.WaitFor([&] { return Snapshot(session) == before; }))
      << FirstDifference(Snapshot(session), before) << "\n" << session.ScreenDump();

  // n and N from the start: on to the next line holding the text, and back.
  session.SendKey(VTERM_KEY_HOME);
  ASSERT_TRUE(WaitShowing(session, 1));
  const int first = LineWith("M25", 1, true);
  const int second = LineWith("M25", first, true);
  ASSERT_GT(first, 1);
  ASSERT_GT(second, first);
  session.SendBytes("/");
  session.TypeText("M25");
  session.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(WaitShowing(session, first)) << session.ScreenDump();
  session.SendBytes("n");
  ASSERT_TRUE(WaitShowing(session, second)) << session.ScreenDump();
  session.SendBytes("N");
  ASSERT_TRUE(WaitShowing(session, first)) << session.ScreenDump();
  // ? goes back from the end.
  session.SendKey(VTERM_KEY_END);
  ASSERT_TRUE(WaitShowing(session, marker()));
  session.SendBytes("?");
  session.TypeText("m25");
  session.SendKey(VTERM_KEY_ENTER);
  // With the marker on the first row, the search back has the whole report before it and must stop
  // at the last line holding the text.
  ASSERT_TRUE(WaitShowing(session, LineWith("M25", marker(), false))) << session.ScreenDump();
  // Bells add up over the session: the one from NOT FOUND is still the only one.
  EXPECT_EQ(session.bells(), 1);

  session.SendKey(VTERM_KEY_ESCAPE);
  ExpectNormalEnd(session, milliseconds(15000));
}

TEST_F(ViewerKeysTest, PastedTextSearchesAndEscLeavesOnlyThePrompt) {
  PtySession session(Options());
  OpenViewer(session);
  const int late = LineWith("M2999", 1, true);
  session.SendBytes("/");
  ASSERT_TRUE(session.WaitForText(23, 4, "/" + Repeat(kFrameLine, 3))) << session.ScreenDump();
  // The two escape sequences are the terminal's bracketed paste marks. The text between them must
  // land in the prompt as if typed, without the marks.
  session.SendBytes("\x1b[200~m2999\x1b[201~");
  ASSERT_TRUE(session.WaitForText(23, 4, "/M2999" + Repeat(kFrameLine, 3))) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(WaitShowing(session, late)) << session.ScreenDump();

  // Esc inside the prompt takes the prompt away and nothing else.
  const std::string before = Snapshot(session);
  session.SendBytes("/");
  session.TypeText("abc");
  ASSERT_TRUE(session.WaitForText(23, 4, "/ABC" + Repeat(kFrameLine, 3))) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(session.WaitForText(23, 4, Repeat(kFrameLine, 69))) << session.ScreenDump();
  EXPECT_TRUE(session.WaitFor([&] { return Snapshot(session) == before; }))
      << FirstDifference(Snapshot(session), before) << "\n" << session.ScreenDump();
  // The same Esc ends the viewer when no prompt is open, so the program must still be running
  // here.
  EXPECT_TRUE(session.running());

  // The key list over the text, gone with the next key.
  session.SendFunctionKey(1);
  ASSERT_TRUE(session.WaitForScreenText(" KEYS ")) << session.ScreenDump();
  EXPECT_TRUE(session.ScreenContains("Esc  q  Q"));
  // While the key list is up, q only closes it, and so does Esc further down. The snapshot must
  // match the one from before the list was opened.
  session.SendBytes("q");
  EXPECT_TRUE(session.WaitFor([&] { return Snapshot(session) == before; }))
      << FirstDifference(Snapshot(session), before) << "\n" << session.ScreenDump();
  session.SendBytes("h");
  ASSERT_TRUE(session.WaitForScreenText(" KEYS ")) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(session.WaitFor([&] { return Snapshot(session) == before; }))
      << FirstDifference(Snapshot(session), before) << "\n" << session.ScreenDump();
  EXPECT_EQ(session.bells(), 0);

  // No prompt or list is open any more, so this Esc leaves the viewer.
  session.SendKey(VTERM_KEY_ESCAPE);
  ExpectNormalEnd(session, milliseconds(15000));
}

}  // namespace
}  // namespace rorodir::e2e

namespace rorodir::e2e {
namespace {

// The report is swapped for a FIFO once it is written, before the viewer
// opens it: the viewer shows the report the run wrote and the run ends.
// Whatever opened the FIFO for reading would wait for good; the program
// ends in any case, as the session is bounded.
TEST_F(ViewerKeysTest, AFifoAtTheReportsNameIsNeverOpened) {
  PtySession session(Options());
  ASSERT_TRUE(session.WaitFor([&] { return ProgressBarShown(session); }, milliseconds(20000)))
      << session.ScreenDump();
  const fs::path report = fs::path(drive_->path()) / "quake2" / "RORODIR.TXT";
  lines_ = ReportLines(report);
  ASSERT_GT(lines_.size(), 500u);
  fs::remove(report);
  ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0);
  session.SendKey(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(WaitShowing(session, 1)) << session.ScreenDump();
  session.SendKey(VTERM_KEY_END);
  EXPECT_TRUE(WaitShowing(session, marker())) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  ExpectNormalEnd(session, milliseconds(15000));
  fs::remove(report);
}

// The report emptied under the viewer and written again, longer, with a
// line wider than the window: End, Home and the search show the new
// lines; that row has an arrow in the right frame column, and with the
// window scrolled right every row with text has one on the left, both in
// the frame's colours.
TEST_F(ViewerKeysTest, FollowsTheReportAndMarksRowsThatGoOn) {
  PtySession session(Options());
  OpenViewer(session);
  const fs::path report = fs::path(drive_->path()) / "quake2" / "RORODIR.TXT";
  std::vector<std::string> now;
  for (int n = 1; n <= 700; ++n) now.push_back("rewritten line " + std::to_string(n));
  now[1] = "a wide line " + std::string(120, '=');
  {
    std::ofstream emptied(report, std::ios::binary | std::ios::trunc);
  }
  {
    std::ofstream out(report, std::ios::binary | std::ios::app);
    for (const std::string& line : now) out << line << "\r\n";
  }
  lines_ = now;
  session.SendKey(VTERM_KEY_END);
  ASSERT_TRUE(WaitShowing(session, marker())) << session.ScreenDump();
  session.SendKey(VTERM_KEY_HOME);
  ASSERT_TRUE(WaitShowing(session, 1)) << session.ScreenDump();

  const Cell frame = session.CellAt(4, 78);
  EXPECT_EQ(frame.character, U'│');
  const Cell right = session.CellAt(5, 78);
  EXPECT_EQ(right.character, U'→') << session.ScreenDump();
  EXPECT_EQ(right.foreground, frame.foreground);
  EXPECT_EQ(right.background, frame.background);
  EXPECT_EQ(session.CellAt(5, 2).character, U'│');

  session.SendKey(VTERM_KEY_RIGHT, VTERM_MOD_CTRL);
  ASSERT_TRUE(session.WaitFor([&] { return session.CellAt(4, 2).character == U'←'; })) << session.ScreenDump();
  for (int row = 4; row <= 22; ++row) {
    const Cell left = session.CellAt(row, 2);
    EXPECT_EQ(left.character, U'←') << row;
    EXPECT_EQ(left.foreground, frame.foreground) << row;
    EXPECT_EQ(left.background, frame.background) << row;
  }
  session.SendKey(VTERM_KEY_LEFT, VTERM_MOD_CTRL);

  session.SendBytes("/");
  session.TypeText("LINE 650");
  session.SendKey(VTERM_KEY_ENTER);
  EXPECT_TRUE(WaitShowing(session, 650)) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  ExpectNormalEnd(session, milliseconds(15000));
}

}  // namespace
}  // namespace rorodir::e2e

namespace rorodir::e2e {
namespace {

// Where the locale cannot carry the arrows, the rows that go on are marked
// with the terminal's own arrows or plain ones, in the frame's colours.
TEST_F(ViewerKeysTest, MarksInALocaleWithoutUtf8) {
  PtyOptions options = Options();
  options.environment["LANG"] = "C";
  options.environment["LC_ALL"] = "C";
  PtySession session(options);
  // The progress bar, in whatever characters stand in for its blocks.
  const auto barShown = [&] {
    for (int column = 20; column <= 60; ++column) {
      const std::string cell = session.Text(23, column, 1);
      if (cell != "█" && cell != "▒" && cell != "#") return false;
    }
    return true;
  };
  ASSERT_TRUE(session.WaitFor(barShown, milliseconds(20000))) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(session.WaitForText(24, 31, "PRESS ESC TO EXIT", milliseconds(10000))) << session.ScreenDump();
  const Cell frame = session.CellAt(4, 78);
  ASSERT_TRUE(session.WaitFor([&] { return session.CellAt(4, 2).character == session.CellAt(4, 78).character; }))
      << session.ScreenDump();
  session.SendKey(VTERM_KEY_RIGHT, VTERM_MOD_CTRL);
  ASSERT_TRUE(session.WaitFor([&] {
    const char32_t c = session.CellAt(4, 2).character;
    return c == U'<' || c == U'←';
  })) << session.ScreenDump();
  const Cell left = session.CellAt(4, 2);
  EXPECT_EQ(left.foreground, frame.foreground);
  EXPECT_EQ(left.background, frame.background);
  EXPECT_EQ(session.CellAt(4, 78).character, frame.character);  // the row ends inside the window
  session.SendKey(VTERM_KEY_ESCAPE);
  ExpectNormalEnd(session, milliseconds(15000));
}

}  // namespace
}  // namespace rorodir::e2e
