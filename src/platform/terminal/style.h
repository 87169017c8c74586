#pragma once

// How a page cell (character, attribute) looks on a terminal, decided
// without one: the colour mapping and the glyph fallbacks.

#include <cstdint>

namespace rorodir {

// What the terminal can show, decided once at start.
enum class ColourLevel {
  kSixteen,     // 16 foregrounds: DOS 8-15 are the bright colours
  kEight,       // 8 colours: DOS 8-15 are bold
  kMonochrome,  // no colours: the monochrome adapter's look
};

// A terminal with `colours` colours and `pairs` colour pairs.
ColourLevel ColourLevelFor(bool hasColours, int colours, int pairs);

// Running inside GNU screen (the TERM, STY and TMUX values, null when
// unset): STY is set and no tmux of its own stands between. Screen keeps no
// alternate screen unless told to, and outside a UTF-8 locale it shows the
// line-drawing set as plain letters.
bool UnderGnuScreen(const char* term, const char* sty, const char* tmux);

// The NO_COLOR convention: the variable's value (null when unset) asks for
// no colours when it is set and not empty; the page then looks as on a
// terminal without colours.
bool NoColourAsked(const char* noColour);

// DOS orders colour bits blue, green, red; ANSI red, green, blue: swap
// bits 0 and 2 and keep the brightness bit. 0-15 in, 0-15 out.
constexpr int DosToAnsi(int dos) { return (dos & 0b1010) | ((dos & 1) << 2) | ((dos >> 2) & 1); }

struct CellStyle {
  static constexpr int kNoColour = -1;
  int foreground = kNoColour;  // ANSI 0-15 (0-7 below kSixteen)
  int background = kNoColour;  // ANSI 0-7
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;  // shown as a blank
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// Bit 7 of the attribute is blink, bits 4-6 the background, bits 0-3 the
// foreground. Monochrome: underline for foreground 1 on black, reverse for
// any other background than black, invisible for black on black, bold for
// the bright bit; as the monochrome adapter shows them.
CellStyle StyleFor(uint8_t attribute, ColourLevel level);

// The colour pair of a style, numbered 1 + background * foregrounds +
// foreground; 0 (the terminal's default) for monochrome. A pair the
// terminal lacks (only 64 on an 8-colour xterm) falls back to the black
// foreground on the same background.
int PairFor(const CellStyle& style, ColourLevel level, int pairs);
// How many pairs PairFor can ask for (highest number + 1).
int PairsWanted(ColourLevel level);

// Stand-ins for a code page 437 character where the locale cannot show
// it: the terminal's line-drawing character (its VT100 acsc letter, 0 for
// none), else a plain ASCII character.
struct GlyphFallback {
  char lineDrawing = 0;
  char ascii = '?';
};
GlyphFallback FallbackFor(uint8_t code);

}  // namespace rorodir
