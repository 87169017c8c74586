// The frame writer's bytes, replayed into a terminal emulator, must leave
// exactly the screen that painting every cell afresh leaves: characters,
// colours, attributes and the cursor, on terminals with and without colour,
// bce, line insert/delete and the locale's characters.

#include "platform/terminal/frame_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/style.h"

// Declared by hand because term.h also defines macros named after capabilities, such as columns,
// which would rewrite identifiers used below.
extern "C" int setupterm(const char* term, int fd, int* error);

namespace rorodir {
namespace {

using Page = Video::Page;

// The term entry supplies the control strings; the locale decides the characters and whether the
// emulator decodes UTF-8.
struct TerminalCase {
  const char* name;
  const char* term;
  const char* locale;
};

// A page and the terminal's size when it is shown, and where the cursor is.
struct Step {
  Page page{};
  int rows = Video::kRows;
  int columns = Video::kColumns;
  // Counted from 1, as in Put and Text; the emulator and the cup string count from 0.
  int cursorRow = 1, cursorColumn = 1;
};

void Put(Page& page, int row, int column, uint8_t character, uint8_t attribute) {
  // Two bytes a cell, character first. With 80 columns, row 2 column 3 is cell 82, so its
  // character is at 164 and its attribute at 165. Nothing checks the range, so callers must stay
  // on the page.
  const int at = ((row - 1) * Video::kColumns + column - 1) * 2;
  page[at] = character;
  page[at + 1] = attribute;
}

void Text(Page& page, int row, int column, const std::string& text, uint8_t attribute) {
  // Text beyond the last column is dropped; without the check it would run on into the next row's
  // cells.
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) <= Video::kColumns; ++i)
    Put(page, row, column + static_cast<int>(i), static_cast<uint8_t>(text[i]), attribute);
}

void Fill(Page& page, int row, uint8_t character, uint8_t attribute) {
  for (int column = 1; column <= Video::kColumns; ++column) Put(page, row, column, character, attribute);
}

// A viewer-like page: a title row, text rows 2-24 starting at line `first`
// of a text, a status row; a window with a bar over it when `bar` > 0.
Page Base(int first = 0, int bar = 0) {
  Page page{};
  for (int row = 1; row <= Video::kRows; ++row) Fill(page, row, ' ', 0x07);
  Fill(page, 1, ' ', 0x1F);
  Text(page, 1, 3, "TITLE OF THE PAGE", 0x1E);
  for (int row = 2; row <= 24; ++row) {
    // Row 2 shows line `first`, so raising `first` by one moves each text row up by one, which is
    // what the scrolling cases rely on.
    const int line = first + row - 2;
    std::string text = "line " + std::to_string(line) + ": ";
    for (int i = 0; i < line % 50; ++i) text += static_cast<char>('a' + (line + i) % 26);
    // The brighter attribute belongs to the line and not to the row, so it has to travel with the
    // text in a scroll.
    Text(page, row, 1, text, static_cast<uint8_t>(line % 7 == 3 ? 0x0F : 0x07));
  }
  Fill(page, 25, ' ', 0x70);
  Text(page, 25, 2, "STATUS", 0x74);
  // The window covers rows 8 to 12 and columns 20 to 40 and stays put while the text beneath it
  // changes, so a scroll of the whole text area would drag it along. Values 1 to 3 choose the
  // highlighted item.
  if (bar > 0) {
    Put(page, 8, 20, 0xC9, 0x1F);
    for (int column = 21; column < 40; ++column) Put(page, 8, column, 0xCD, 0x1F);
    Put(page, 8, 40, 0xBB, 0x1F);
    for (int item = 1; item <= 3; ++item) {
      Put(page, 8 + item, 20, 0xBA, 0x1F);
      for (int column = 21; column < 40; ++column)
        Put(page, 8 + item, column, ' ', item == bar ? 0x70 : 0x17);
      Text(page, 8 + item, 22, "ITEM " + std::to_string(item), item == bar ? 0x70 : 0x17);
      // Written after the item's text, so it replaces the attribute of the first letter only.
      Put(page, 8 + item, 22, static_cast<uint8_t>('I'), item == bar ? 0x74 : 0x1E);
      Put(page, 8 + item, 40, 0xBA, 0x1F);
    }
    Put(page, 12, 20, 0xC8, 0x1F);
    for (int column = 21; column < 40; ++column) Put(page, 12, column, 0xCD, 0x1F);
    Put(page, 12, 40, 0xBC, 0x1F);
  }
  return page;
}

// Every code with every attribute, letters and blanks mixed.
Page EveryCell(int offset) {
  Page page{};
  for (int at = 0; at < Video::kRows * Video::kColumns; ++at) {
    // One cell in three is blank. The step of 7 shares no factor with 256, so the other codes run
    // through all values: with offset 0, cell 1 has code 7 and cell 3 is a blank.
    page[at * 2] = static_cast<uint8_t>((at + offset) % 3 == 0 ? ' ' : (at * 7 + offset) % 256);
    // Raising the offset by one shifts each attribute by 3, so no cell keeps its look between
    // EveryCell(0) and EveryCell(1).
    page[at * 2 + 1] = static_cast<uint8_t>((at + offset * 3) % 256);
  }
  return page;
}

// Leaves the size at Step's defaults; the resize case changes rows and columns afterwards.
Step At(Page page, int cursorRow = 1, int cursorColumn = 1) {
  Step step;
  step.page = page;
  step.cursorRow = cursorRow;
  step.cursorColumn = cursorColumn;
  return step;
}

struct FrameCase {
  const char* name;
  // A function and not a list, so the pages are built when a test asks for them and not at program
  // start.
  std::function<std::vector<Step>()> steps;
};

// Each case is a sequence for one writer. A frame is sent against whatever the one before it left
// on the screen, so the order of the pages is part of the case.
const FrameCase kFrameCases[] = {
    {"FirstFrame", [] { return std::vector<Step>{At(Base(), 25, 80)}; }},
    {"HighlightMove", [] { return std::vector<Step>{At(Base(0, 1)), At(Base(0, 2)), At(Base(0, 3)), At(Base(0, 1))}; }},
    {"ScrollUpOne", [] { return std::vector<Step>{At(Base(0)), At(Base(1)), At(Base(2))}; }},
    {"ScrollDownOne", [] { return std::vector<Step>{At(Base(5)), At(Base(4)), At(Base(3))}; }},
    {"ScrollUnderAWindow", [] { return std::vector<Step>{At(Base(0, 2)), At(Base(1, 2)), At(Base(0, 2))}; }},
    {"ScrollSeveral", [] { return std::vector<Step>{At(Base(0)), At(Base(3)), At(Base(11)), At(Base(2)), At(Base(40))}; }},
    {"PartialChanges",
     [] {
       Page changed = Base();
       Text(changed, 5, 10, "CHANGED", 0x4E);
       Put(changed, 12, 1, 'x', 0x07);
       Text(changed, 20, 30, "       ", 0x07);
       Page again = changed;
       // Column 12 already holds the A of CHANGED in this attribute, so the two pages differ only
       // in the seven cells from column 40.
       Text(again, 5, 12, "A", 0x4E);
       Text(again, 5, 40, "far off", 0x87);
       return std::vector<Step>{At(Base()), At(changed, 5, 17), At(again, 1, 1)};
     }},
    {"EveryAttribute", [] { return std::vector<Step>{At(EveryCell(0)), At(EveryCell(1)), At(Base()), At(EveryCell(5))}; }},
    {"LastCell",
     [] {
       // Writing the bottom right cell can make a terminal wrap and scroll. The case fills that
       // cell, blanks it in another colour and leaves the cursor on it, beside it and at the far
       // end of row 1.
       Page last = Base();
       Put(last, 25, 80, 'Z', 0x4F);
       Page blank = Base();
       Put(blank, 25, 80, ' ', 0x30);
       return std::vector<Step>{At(Base()), At(last, 25, 80), At(blank, 25, 79), At(last, 1, 80)};
     }},
    {"ClearedAndBack",
     [] {
       // All bytes are zero, so the cells have character 0 and attribute 0, which is not the same
       // as a page of spaces in 0x07.
       Page empty{};
       return std::vector<Step>{At(Base()), At(empty), At(Base(3, 2))};
     }},
    {"Resize",
     [] {
       Step larger = At(Base(1, 1));
       // Larger than the page both ways, so the cells outside it must stay blank, also through the
       // scroll in the next step.
       larger.rows = 30;
       larger.columns = 100;
       Step scrolled = larger;
       scrolled.page = Base(2, 1);
       Step wider = At(Base(3, 2));
       // One column more than an 80-column page, so the page's last column is no longer the
       // terminal's.
       wider.columns = 81;
       return std::vector<Step>{At(Base(0, 1)), larger, scrolled, At(Base(1, 1)), wider, At(Base(4, 2))};
     }},
};

// The emulator's view of one cell.
struct Seen {
  uint32_t ch = 0;
  int foreground = -1, background = -1;  // -1: the terminal's own
  bool bold = false, underline = false, blink = false, reverse = false;
  // Defaulted, so a field added here takes part in the comparison at once.
  friend bool operator==(const Seen&, const Seen&) = default;
};

int ColourOf(const VTermColor& colour, bool foreground) {
  // Asked first because a default colour also carries an ordinary colour value, which the tests
  // below would report.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  // The offset keeps direct colours clear of palette numbers, which end at 255: red 0, green 0,
  // blue 5 gives 1005.
  return 1000 + colour.rgb.red * 65536 + colour.rgb.green * 256 + colour.rgb.blue;
}

class Emulator {
 public:
  Emulator(int rows, int columns, bool utf8) : vterm_(vterm_new(rows, columns)) {
    vterm_set_utf8(vterm_, utf8);
    screen_ = vterm_obtain_screen(vterm_);
    // Lets the emulator follow a switch to the alternate screen, which the smcup string may ask
    // for.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vterm_); }
  // Two copies would free the same VTerm. The screen belongs to it and needs no release of its
  // own.
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }
  void Resize(int rows, int columns) { vterm_set_size(vterm_, rows, columns); }

  Seen At(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    Seen seen;
    // A cell never written or erased holds 0. Reading it as a space lets an erase and a painted
    // blank compare equal, while their colours are still compared.
    seen.ch = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    seen.foreground = ColourOf(cell.fg, true);
    seen.background = ColourOf(cell.bg, false);
    seen.bold = cell.attrs.bold;
    seen.underline = cell.attrs.underline != 0;
    seen.blink = cell.attrs.blink;
    seen.reverse = cell.attrs.reverse;
    return seen;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos;
  }

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
};

std::string Describe(const Seen& s) {
  return "U+" + std::to_string(s.ch) + " fg " + std::to_string(s.foreground) + " bg " +
         std::to_string(s.background) + (s.bold ? " bold" : "") + (s.underline ? " underline" : "") +
         (s.blink ? " blink" : "") + (s.reverse ? " reverse" : "");
}

// "" when both screens and cursors agree, else the first differences.
std::string Differences(const Emulator& got, const Emulator& want, int rows, int columns) {
  std::string out;
  int shown = 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Seen a = got.At(row, column), b = want.At(row, column);
      if (a == b) continue;
      // Describes the first eight cells but keeps counting: with 20 differences the text has eight
      // lines and then "20 cells differ".
      if (++shown <= 8)
        out += "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) + ": " +
               Describe(a) + ", not " + Describe(b) + "\n";
    }
  }
  if (shown > 8) out += std::to_string(shown) + " cells differ\n";
  const VTermPos a = got.Cursor(), b = want.Cursor();
  if (a.row != b.row || a.col != b.col)
    out += "cursor at " + std::to_string(a.row + 1) + "," + std::to_string(a.col + 1) + ", not " +
           std::to_string(b.row + 1) + "," + std::to_string(b.col + 1) + "\n";
  return out;
}

// Every cell drawn on its own from a reset pen: the look as the terminal's
// capabilities give it, with nothing left from before.
std::string Repaint(const TerminalStrings& s, ColourLevel level, const std::array<GlyphBytes, 256>& glyphs,
                    const Step& step) {
  // The terminal's count may be zero or negative when it has no colour, so at least one pair is
  // assumed.
  const int pairs = std::min(PairsWanted(level), std::max(s.pairs, 1));
  const int foregrounds = level == ColourLevel::kSixteen ? 16 : 8;
  std::string out;
  for (int row = 0; row < Video::kRows; ++row) {
    for (int column = 0; column < Video::kColumns; ++column) {
      const int at = (row * Video::kColumns + column) * 2;
      const CellStyle style = StyleFor(step.page[at + 1], level);
      // Moving, resetting the pen and leaving the line-drawing set before each cell means that no
      // cell depends on the one before, nor on where the cursor goes after the last column.
      out += Parameterised(s.cup, row, column) + s.sgr0 + s.rmacs;
      if (style.bold) out += s.bold;
      if (style.blink) out += s.blink;
      if (style.underline) out += s.smul;
      if (style.reverse) out += s.rev;
      if (level != ColourLevel::kMonochrome) {
        const int pair = PairFor(style, level, pairs);
        // Pairs count from 1 with the foreground running fastest. With 8 foregrounds, pair 11
        // gives 10 % 8 = 2 as foreground and 10 / 8 = 1 as background.
        out += Parameterised(s.setaf, (pair - 1) % foregrounds);
        out += Parameterised(s.setab, (pair - 1) / foregrounds);
      }
      // Invisible text is drawn as a blank, so it does not depend on the terminal having a mode
      // for it.
      const GlyphBytes& glyph = style.invisible ? glyphs[' '] : glyphs[step.page[at]];
      if (glyph.lineDrawing) out += s.smacs;
      out.append(glyph.bytes, glyph.size);
      if (glyph.lineDrawing) out += s.rmacs;
    }
  }
  return out + s.sgr0 + Parameterised(s.cup, step.cursorRow - 1, step.cursorColumn - 1);
}

class FrameWriterReplay : public ::testing::TestWithParam<std::tuple<TerminalCase, FrameCase>> {
 protected:
  void SetUp() override {
    const TerminalCase& terminal = std::get<0>(GetParam());
    // Copied into a string, since the next setlocale call may overwrite the text behind the
    // returned pointer.
    savedLocale_ = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, terminal.locale), nullptr) << terminal.locale;
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int error = 0;
    // With an error pointer setupterm returns a failure; without one it would print a message and
    // end the test program.
    ASSERT_EQ(setupterm(terminal.term, null, &error), 0) << terminal.term;
    close(null);
    // Takes no terminal name, so it must follow setupterm. GlyphsForLocale likewise depends on the
    // locale set above.
    strings_ = ReadTerminalStrings();
    // A colour count is not enough: Repaint sets colours through setaf and setab, so a terminal
    // lacking either is treated as having none.
    level_ = ColourLevelFor(strings_.colours >= 8 && !strings_.setaf.empty() && !strings_.setab.empty(),
                            strings_.colours, strings_.pairs);
    glyphs_ = GlyphsForLocale(strings_);
    utf8_ = std::string(terminal.locale).find("UTF-8") != std::string::npos;
  }
  void TearDown() override { std::setlocale(LC_ALL, savedLocale_.c_str()); }

  std::string savedLocale_;
  TerminalStrings strings_;
  ColourLevel level_ = ColourLevel::kMonochrome;
  std::array<GlyphBytes, 256> glyphs_{};
  bool utf8_ = true;
};

// What the terminal is left with beyond its cells: a letter typed at the
// cursor shows the pen and character set in force, a line feed on the last
// row shows whether the scrolling region is the whole screen.
std::string StateProbe(const TerminalStrings& s, int rows) {
  // The letter goes wherever the cursor was left, so it must come before the move. The line feed
  // then scrolls the whole screen only if the region reaches the last row; Y marks where the
  // cursor ended.
  return "Z" + Parameterised(s.cup, rows - 1, 0) + "\n" + "Y";
}

// The bytes a terminal of rows x columns has had so far, replayed into a
// fresh emulator with the probe after them.
struct Replay {
  int rows, columns;
  // Runs parallel to chunks, one entry for each; {0, 0} means that the size stays.
  std::vector<std::pair<int, int>> resizes;  // before the bytes at that index
  std::vector<std::string> chunks;
};

void FeedReplay(Emulator& e, const Replay& replay) {
  for (size_t i = 0; i < replay.chunks.size(); ++i) {
    if (replay.resizes[i].first > 0) e.Resize(replay.resizes[i].first, replay.resizes[i].second);
    e.Feed(replay.chunks[i]);
  }
}

// Compares each frame twice: the live emulator against a repaint, then a replay of all bytes so
// far with the probe added. The second finds a pen, character set or region left wrong that the
// cells alone do not show.
TEST_P(FrameWriterReplay, LeavesTheScreenOfAFullRepaint) {
  const std::vector<Step> steps = std::get<1>(GetParam()).steps();
  FrameWriter writer(strings_, level_, glyphs_);
  Emulator terminal(steps[0].rows, steps[0].columns, utf8_);
  writer.SetTerminalSize(steps[0].rows, steps[0].columns);
  // Chunk 0 is the start-up output with no resize, which keeps the two lists equally long from the
  // beginning.
  Replay replay{steps[0].rows, steps[0].columns, {{0, 0}}, {writer.Start()}};
  terminal.Feed(replay.chunks.back());
  int rows = steps[0].rows, columns = steps[0].columns;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    std::pair<int, int> resize{0, 0};
    if (step.rows != rows || step.columns != columns) {
      rows = step.rows;
      columns = step.columns;
      // Emulator and writer both learn the new size before the frame is made, as the bytes are
      // meant for a terminal already resized.
      terminal.Resize(rows, columns);
      writer.SetTerminalSize(rows, columns);
      resize = {rows, columns};
    }
    replay.resizes.push_back(resize);
    replay.chunks.push_back(writer.Frame(step.page, step.cursorRow, step.cursorColumn));
    terminal.Feed(replay.chunks.back());
    // The reference is a new emulator each time, so it needs the switch to the alternate screen
    // and the enabling of the line-drawing set before its cells.
    const std::string repaint = strings_.smcup + strings_.enacs + Repaint(strings_, level_, glyphs_, step);
    Emulator reference(rows, columns, utf8_);
    reference.Feed(repaint);
    // Stops at the first bad frame, since later frames build on this screen and would only repeat
    // the difference.
    ASSERT_EQ(Differences(terminal, reference, rows, columns), "") << "after frame " << i + 1;

    // The probe writes and scrolls, so it goes to a throwaway emulator and the live one stays fit
    // for the next frame.
    Emulator probed(replay.rows, replay.columns, utf8_);
    FeedReplay(probed, replay);
    probed.Feed(StateProbe(strings_, rows));
    Emulator probedReference(rows, columns, utf8_);
    probedReference.Feed(repaint + StateProbe(strings_, rows));
    ASSERT_EQ(Differences(probed, probedReference, rows, columns), "")
        << "the terminal's pen, character set or scrolling region after frame " << i + 1;
  }
  // Leaving: the same state as leaving after a full repaint.
  replay.resizes.push_back({0, 0});
  replay.chunks.push_back(writer.Finish());
  Emulator left(replay.rows, replay.columns, utf8_);
  FeedReplay(left, replay);
  left.Feed(StateProbe(strings_, rows));
  Emulator leftReference(rows, columns, utf8_);
  leftReference.Feed(strings_.smcup + strings_.enacs + Repaint(strings_, level_, glyphs_, steps.back()) +
                     writer.Finish() + StateProbe(strings_, rows));
  EXPECT_EQ(Differences(left, leftReference, rows, columns), "") << "at exit";
}

TEST_P(FrameWriterReplay, AFrameWithoutChangesSendsAtMostTheCursor) {
  const std::vector<Step> steps = std::get<1>(GetParam()).steps();
  FrameWriter writer(strings_, level_, glyphs_);
  writer.SetTerminalSize(steps[0].rows, steps[0].columns);
  writer.Start();
  const Step& step = steps[0];
  writer.Frame(step.page, step.cursorRow, step.cursorColumn);
  // Page and cursor are both unchanged, so here not even a cursor move may be sent.
  EXPECT_EQ(writer.Frame(step.page, step.cursorRow, step.cursorColumn), "");
}

// A terminal that keeps its scrolling region through a resize must not
// keep the region of the height it had when the program started.
TEST_P(FrameWriterReplay, AGrownTerminalGetsAFullHeightRegion) {
  if (strings_.csr.empty()) return;  // no region to keep
  FrameWriter writer(strings_, level_, glyphs_);
  // Starts with 5 rows, so the region must be rows 0 to 4; after growing to 25 rows the first
  // frame has to set 0 to 24.
  writer.SetTerminalSize(5, 20);
  EXPECT_NE(writer.Start().find(Parameterised(strings_.csr, 0, 4)), std::string::npos);
  writer.SetTerminalSize(Video::kRows, Video::kColumns);
  const std::string first = writer.Frame(Base(), 1, 1);
  EXPECT_NE(first.find(Parameterised(strings_.csr, 0, Video::kRows - 1)), std::string::npos);
  // Once set, it is not sent again.
  EXPECT_EQ(writer.Frame(Base(0, 1), 1, 1).find(Parameterised(strings_.csr, 0, Video::kRows - 1)),
            std::string::npos);
}

// The small-terminal notice is drawn in the terminal's own colours on a
// cleared screen, whatever colours the frames before it left.
TEST_P(FrameWriterReplay, TheSizeNoticeHasTheTerminalsOwnColours) {
  const std::vector<Step> steps = std::get<1>(GetParam()).steps();
  FrameWriter writer(strings_, level_, glyphs_);
  Emulator terminal(Video::kRows, Video::kColumns, utf8_);
  terminal.Feed(writer.Start());
  // Only the pages matter here: all are shown at the full page size, whatever size their step asks
  // for.
  for (const Step& step : steps) terminal.Feed(writer.Frame(step.page, step.cursorRow, step.cursorColumn));
  const int rows = 10, columns = 40;
  terminal.Resize(rows, columns);
  writer.SetTerminalSize(rows, columns);
  const std::vector<NoticeLine> notice = SizeNotice(rows, columns);
  ASSERT_FALSE(notice.empty());
  terminal.Feed(writer.Notice(notice));
  // The expected screen: blanks everywhere, with the notice's lines laid over them at their
  // positions, counted from 0.
  std::vector<std::string> shown(rows, std::string(columns, ' '));
  for (const NoticeLine& line : notice) shown[line.row].replace(line.column, line.text.size(), line.text);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Seen seen = terminal.At(row, column);
      // A default Seen has no attributes and the terminal's own colours. Blank cells are compared
      // too, so a coloured remainder beside the notice also fails.
      Seen plain;
      plain.ch = static_cast<unsigned char>(shown[row][column]);
      ASSERT_EQ(seen, plain) << "row " << row + 1 << " column " << column + 1 << ": " << Describe(seen);
    }
  }
}

// The cursor is hidden before a frame draws anything and shown, where a
// frame asks for it, only after its last byte of drawing; a frame that only
// shows or hides it still goes out; the notice hides it too.
TEST_P(FrameWriterReplay, TheCursorShowsOnlyWhereAskedAndNeverWhileDrawing) {
  if (strings_.civis.empty() || strings_.cnorm.empty()) return;  // nothing to hide it with
  FrameWriter writer(strings_, level_, glyphs_);
  writer.Start();
  struct Shown {
    Page page;
    bool cursor;
    bool noticeBefore;
  };
  const Shown frames[] = {{Base(0, 1), false, false}, {Base(0, 2), false, false}, {Base(1, 2), true, false},
                          {Base(2, 2), true, false},  {Base(2, 2), false, false}, {Base(2, 2), true, false},
                          {Base(3, 1), true, true},   {Base(3, 1), false, false}};
  bool visible = true;  // the terminal's own cursor before the first frame
  for (size_t i = 0; i < std::size(frames); ++i) {
    const Shown& f = frames[i];
    if (f.noticeBefore) {
      EXPECT_NE(writer.Notice(SizeNotice(Video::kRows, Video::kColumns)).find(strings_.civis), std::string::npos);
      visible = false;
    }
    const std::string bytes = writer.Frame(f.page, 5, 7, f.cursor);
    if (!f.cursor && visible) {
      EXPECT_TRUE(bytes.starts_with(strings_.civis)) << "frame " << i + 1;
    } else if (f.cursor && !visible) {
      EXPECT_TRUE(bytes.ends_with(strings_.cnorm)) << "frame " << i + 1;
    } else {
      EXPECT_EQ(bytes.find(strings_.civis), std::string::npos) << "frame " << i + 1;
      EXPECT_EQ(bytes.find(strings_.cnorm), std::string::npos) << "frame " << i + 1;
    }
    EXPECT_EQ(bytes.find(strings_.cnorm), bytes.rfind(strings_.cnorm)) << "frame " << i + 1;
    visible = f.cursor;
  }
  EXPECT_NE(writer.Finish().find(strings_.cnorm), std::string::npos);
}

// Without an alternate screen the shell gets back the screen as drawn:
// leaving (or a signal's way out) puts the cursor at the start of the
// terminal's last row, cleared, below a page that is still there, and
// home on a page left blank.
TEST_P(FrameWriterReplay, WithoutAnAlternateScreenLeavingPutsTheCursorWhereAPromptGoes) {
  if (strings_.el.empty()) return;
  struct Leave {
    const char* name;
    int rows;
    bool blankPage;
    bool emergency;
  };
  const Leave cases[] = {{"Page", 25, false, false},       {"TallerTerminal", 30, false, false},
                         {"BlankPage", 25, true, false},   {"SignalOnThePage", 25, false, true},
                         {"SignalTaller", 30, false, true}};
  TerminalStrings noAlternate = strings_;
  noAlternate.smcup.clear();
  noAlternate.rmcup.clear();
  for (const Leave& c : cases) {
    FrameWriter writer(noAlternate, level_, glyphs_);
    EXPECT_FALSE(writer.alternateScreen());
    Emulator terminal(c.rows, Video::kColumns, utf8_);
    writer.SetTerminalSize(c.rows, Video::kColumns);
    terminal.Feed(writer.Start());
    Page page = Base(0, 1);
    if (c.blankPage) {
      page = Page{};
      for (int row = 1; row <= Video::kRows; ++row) Fill(page, row, ' ', 0x07);
    }
    terminal.Feed(writer.Frame(page, 7, 12, false));
    const std::string leaving = c.emergency ? writer.EmergencyFinish() : writer.Finish();
    terminal.Feed(leaving);
    const VTermPos cursor = terminal.Cursor();
    EXPECT_EQ(cursor.row, c.blankPage ? 0 : c.rows - 1) << c.name;
    EXPECT_EQ(cursor.col, 0) << c.name;
    // Cleared in the terminal's own colours, where the prompt is to go.
    for (int column = 0; column < Video::kColumns; ++column) {
      const Seen seen = terminal.At(c.rows - 1, column);
      ASSERT_EQ(seen.ch, U' ') << c.name << " column " << column + 1;
      if (!c.blankPage) {
        ASSERT_EQ(seen, Seen{U' '}) << c.name << " column " << column + 1 << ": " << Describe(seen);
      }
    }
    if (!c.blankPage) {
      EXPECT_EQ(terminal.At(0, 2).ch, U'T') << c.name << ": the page is kept";
    }
    EXPECT_NE(leaving.find(strings_.cnorm), std::string::npos) << c.name;
  }
  // An entry with rmcup on a terminal known to ignore it: the same move,
  // before rmcup.
  if (strings_.rmcup.empty()) return;
  FrameWriter writer(strings_, level_, glyphs_);
  writer.SetAlternateScreen(false);
  writer.Start();
  writer.Frame(Base(0, 1), 7, 12, false);
  const std::string lastRow = Parameterised(strings_.cup, Video::kRows - 1, 0) + strings_.el;
  for (const std::string& leaving : {writer.Finish(), writer.EmergencyFinish()}) {
    const size_t moved = leaving.find(lastRow);
    ASSERT_NE(moved, std::string::npos);
    EXPECT_LT(moved, leaving.rfind(strings_.rmcup));
  }
}

// With an alternate screen leaving moves nothing on the shell's screen.
TEST_P(FrameWriterReplay, WithAnAlternateScreenLeavingMovesNoCursor) {
  if (strings_.rmcup.empty()) return;
  FrameWriter writer(strings_, level_, glyphs_);
  writer.Start();
  writer.Frame(Base(0, 1), 7, 12, false);
  for (const std::string& leaving : {writer.Finish(), writer.EmergencyFinish()})
    EXPECT_EQ(leaving.find(Parameterised(strings_.cup, Video::kRows - 1, 0)), std::string::npos);
}

// The frame's corner and side are lines, whether from the locale's
// characters or from the terminal's line-drawing set.
TEST_P(FrameWriterReplay, FramesAreDrawnAsLines) {
  FrameWriter writer(strings_, level_, glyphs_);
  Emulator terminal(Video::kRows, Video::kColumns, utf8_);
  terminal.Feed(writer.Start());
  terminal.Feed(writer.Frame(Base(0, 1), 1, 1));
  // Counted from 0, these are row 8 and row 9 at column 20: the window's upper left corner and the
  // side below it. The window is there because Base gets a bar.
  const uint32_t corner = terminal.At(7, 19).ch, side = terminal.At(8, 19).ch;
  // Double lines come from the locale's characters, single ones from a line-drawing set, which has
  // no double forms.
  EXPECT_TRUE(corner == U'╔' || corner == U'┌') << corner;
  EXPECT_TRUE(side == U'║' || side == U'│') << side;
}

const TerminalCase kTerminals[] = {
    {"Xterm256Utf8", "xterm-256color", "C.UTF-8"},
    {"XtermEightColours", "xterm", "C.UTF-8"},
    {"ScreenWithoutBce", "screen", "C.UTF-8"},
    {"Vt100PlainLocale", "vt100", "C"},
    // Wraps at once at the last column (am without xenl): the last cell of
    // the last row is still drawn, without a scroll.
    {"AnsiWrapsAtOnce", "ansi", "C.UTF-8"},
};

// Test names may hold only letters, digits and underscores and must be unique, as in
// Vt100PlainLocale_LastCell.
const auto kReplayName = [](const auto& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
};

// Five terminals with eleven cases run each test 55 times, including the tests that ignore the
// steps.
INSTANTIATE_TEST_SUITE_P(Cases, FrameWriterReplay,
                         ::testing::Combine(::testing::ValuesIn(kTerminals), ::testing::ValuesIn(kFrameCases)),
                         kReplayName);


}  // namespace
}  // namespace rorodir
