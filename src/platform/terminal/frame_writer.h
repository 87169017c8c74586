#pragma once

// The page as bytes for the terminal: what changed since the last frame,
// in as few bytes as the terminal's own capabilities allow, for one write.
// Knows nothing of file descriptors or curses; the strings come from
// terminfo (see ReadTerminalStrings).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/size.h"
#include "platform/terminal/style.h"
#include "platform/video.h"

namespace rorodir {

// The terminal's capabilities this writer uses; "" where it has none.
// Parameterised ones are expanded through Parameterised().
struct TerminalStrings {
  std::string clear, el, cup, hpa, vpa, cuf, cuf1, cub, cub1, cud1, cr, ech, sgr0, setaf, setab, bold, blink, rev,
      smul, civis, cnorm, smacs, rmacs, csr, il, il1, dl, dl1, ind, smcup, rmcup, smkx, rmkx, bel,
      enacs,  // makes smacs reach the line-drawing set
      smam, rmam, ich, ich1, smir, rmir;  // for the last cell where the terminal wraps at once
  bool backColourErase = false;  // bce: erased cells take the current background
  bool autoMargin = false;       // am
  bool lateWrap = false;         // xenl: the last column does not wrap at once
  int colours = 0;
  int pairs = 0;
  int defaultRows = 24, defaultColumns = 80;  // lines, cols: where the system cannot tell
  // The terminal's character for each VT100 line-drawing letter, 0 when none.
  std::array<char, 128> lineDrawing{};
};

// From the terminfo entry set up last (setupterm or newterm), without
// padding.
TerminalStrings ReadTerminalStrings();
// A parameterised capability with its parameters (0-based rows and columns
// as terminfo takes them), padding taken out.
std::string Parameterised(const std::string& capability, int first, int second = 0);

// How one code page 437 character goes out: bytes in the locale's
// character set, or a line-drawing letter, or plain ASCII.
struct GlyphBytes {
  char bytes[7] = {' '};
  uint8_t size = 1;
  bool lineDrawing = false;
};

// The look of every code page 437 code under the current locale, with the
// terminal's line drawing where the locale lacks a character.
std::array<GlyphBytes, 256> GlyphsForLocale(const TerminalStrings& strings);
// The locale's character set is UTF-8.
bool LocaleIsUtf8();

class FrameWriter {
 public:
  // glyphs: the look of each code (code 0 and blanks included).
  FrameWriter(TerminalStrings strings, ColourLevel level, const std::array<GlyphBytes, 256>& glyphs);

  // The terminal is rows x columns (at least the page).
  void SetTerminalSize(int terminalRows, int terminalColumns);
  // Whether smcup gives a screen of the program's own that rmcup leaves
  // (by default: the entry has rmcup). Without one the shell gets back the
  // screen as drawn, so leaving puts its cursor where a prompt can go.
  void SetAlternateScreen(bool works) { alternateScreen_ = works; }
  bool alternateScreen() const { return alternateScreen_; }
  // Full-screen mode on; the next frame draws every cell.
  std::string Start();
  // The bytes that bring the terminal from the last frame to `page`, with
  // the cursor at (cursorRow, cursorColumn), 1-based, and shown or hidden
  // (hidden from the first byte drawn, shown only once all is in place).
  std::string Frame(const Video::Page& page, int cursorRow, int cursorColumn, bool cursorShown = true);
  // The small-terminal notice on a terminal of rows x columns: the page
  // is drawn whole again afterwards.
  // In the terminal's own colours, whatever the last frame left.
  std::string Notice(const std::vector<NoticeLine>& notice);
  // Leaving: attributes off, cursor shown, keypad and alternate screen off.
  // Without an alternate screen the cursor goes home on a page left blank,
  // else to the start of the terminal's last row, which is cleared.
  std::string Finish() const;
  // What a signal handler sends to leave in any state (for the terminal's
  // size as last set).
  std::string EmergencyFinish() const;
  const TerminalStrings& strings() const { return s_; }

 private:
  // What a cell looks like: enough to tell two looks apart.
  struct Pen {
    int8_t foreground = -1;  // -1: none (the terminal's own)
    int8_t background = -1;
    bool bold = false, blink = false, underline = false, reverse = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
  static constexpr int kCells = Video::kRows * Video::kColumns;

  uint16_t PackPen(const Pen& pen) const;
  uint32_t KeyOf(uint8_t character, uint8_t attribute) const;
  bool Blank(uint8_t character, uint8_t attribute) const;
  void SetPen(const Pen& want, bool lineDrawing);
  // For a cell of this look; a blank takes any pen that blanks the same.
  void PenForCell(uint8_t character, uint8_t attribute);
  // Drawing this cell with the current pen gives its look.
  bool PenFits(uint8_t character, uint8_t attribute) const;
  // What an erased cell looks like with the current pen.
  uint32_t ErasedKey() const;
  void MoveTo(int row, int column);  // 0-based
  // The shortest way from column `from` to `to` with the cursor on `row`;
  // none when the terminal has no way but cup.
  std::optional<std::string> Across(int row, int from, int to) const;
  void Put(int row, int column, uint8_t character, uint8_t attribute);
  // The bottom-right cell of a terminal that wraps at once; false when it
  // has no way to write it without scrolling.
  bool PutLastCell(int row, int column, uint8_t character, uint8_t attribute);
  void PutGlyph(uint8_t character, uint8_t attribute);
  bool PageFillsTerminal() const { return rows_ == Video::kRows && columns_ == Video::kColumns; }
  void ClearAll();
  // Where the shell's prompt goes when there is no screen to go back to.
  std::string LastRow() const;
  void TryScroll(const std::array<uint32_t, kCells>& want);
  void ScrollRows(int top, int bottom, int shift);

  TerminalStrings s_;
  std::string plainSgr0_;  // sgr0 for a pen outside the line-drawing set
  ColourLevel level_;
  std::array<GlyphBytes, 256> glyphs_;
  std::array<Pen, 256> pens_{};       // per attribute
  std::array<bool, 256> invisible_{};
  std::array<std::string, 16> setForeground_;
  std::array<std::string, 16> setBackground_;
  int rows_ = Video::kRows;
  int columns_ = Video::kColumns;
  bool alternateScreen_ = true;

  // What the terminal shows now.
  std::array<uint32_t, kCells> shown_{};
  bool penKnown_ = false;
  Pen pen_{};
  bool inLineDrawing_ = false;
  bool cursorKnown_ = false;
  int cursorRow_ = 0, cursorColumn_ = 0;
  bool cursorHidden_ = false;
  const Video::Page* page_ = nullptr;
  // The page and cursor of the last frame, while the terminal still shows
  // them.
  Video::Page lastPage_{};
  int lastCursorRow_ = 0, lastCursorColumn_ = 0;
  bool lastCursorShown_ = true;
  bool lastKnown_ = false;
  // The scrolling region was set for another height: terminals that keep
  // it through a resize would confine line feeds to the old rows.
  bool regionStale_ = false;
  std::string out_;
};

}  // namespace rorodir
