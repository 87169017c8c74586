#include "platform/terminal/style.h"

#include <array>
#include <string_view>

namespace rorodir {

ColourLevel ColourLevelFor(bool hasColours, int colours, int pairs) {
  if (!hasColours || colours < 8) return ColourLevel::kMonochrome;
  // Sixteen colours need all 129 pairs. A terminal with 256 colours but 64 pairs gets kEight, and
  // one with 63 pairs gets no colour.
  if (colours >= 16 && pairs >= PairsWanted(ColourLevel::kSixteen)) return ColourLevel::kSixteen;
  // Fewer pairs than 8 x 8 + 1 still works through PairFor's fallback; far
  // fewer would mix colours up.
  if (pairs >= 64) return ColourLevel::kEight;
  return ColourLevel::kMonochrome;
}

// STY can be inherited by a tmux started inside screen, so TMUX overrules it. The prefix test also
// takes names such as "screen-256color".
bool UnderGnuScreen(const char* term, const char* sty, const char* tmux) {
  const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
  return set(sty) && !set(tmux) && set(term) && std::string_view(term).starts_with("screen");
}

// The value does not matter, so "0" asks for no colour too; an empty one does not.
bool NoColourAsked(const char* noColour) { return noColour != nullptr && *noColour != '\0'; }

// Bits 0-3 are the foreground, 4-6 the background, 7 blinking: 9Eh is foreground 14 on background
// 1, blinking.
CellStyle StyleFor(uint8_t attribute, ColourLevel level) {
  CellStyle style;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  style.blink = (attribute & 0x80) != 0;
  switch (level) {
    case ColourLevel::kSixteen:
      style.foreground = DosToAnsi(foreground);
      style.background = DosToAnsi(background);
      break;
    case ColourLevel::kEight:
      style.foreground = DosToAnsi(foreground & 7);
      style.background = DosToAnsi(background);
      // The bright half of the foregrounds becomes bold: 14 is shown as colour 6 in bold.
      style.bold = (foreground & 8) != 0;
      break;
    case ColourLevel::kMonochrome:
      style.bold = (foreground & 8) != 0;
      // The monochrome adapter's rules: 01h is underlined, 09h underlined and bold, and 00h and
      // 08h are invisible. Any background but 0 turns into reverse, so 1Eh is reverse and bold.
      style.underline = (foreground & 7) == 1 && background == 0;
      style.reverse = background != 0;
      style.invisible = (foreground & 7) == 0 && background == 0;
      break;
  }
  return style;
}

// One pair for each combination, plus pair 0, which is the terminal's default colours and is left
// alone.
int PairsWanted(ColourLevel level) {
  switch (level) {
    case ColourLevel::kSixteen: return 1 + 8 * 16;
    case ColourLevel::kEight: return 1 + 8 * 8;
    case ColourLevel::kMonochrome: return 1;
  }
  return 1;
}

int PairFor(const CellStyle& style, ColourLevel level, int pairs) {
  if (level == ColourLevel::kMonochrome) return 0;
  const int foregrounds = level == ColourLevel::kSixteen ? 16 : 8;
  int pair = 1 + style.background * foregrounds + style.foreground;
  // Out of range, the foreground gives way and the background is kept. With 64 pairs at kEight
  // only 7 on 7 is affected: 1 + 7 * 8 + 7 = 64 becomes 57.
  if (pair >= pairs) pair = 1 + style.background * foregrounds;
  return pair;
}

namespace {

// ASCII look-alikes: 00h-1Fh, then 80h-FFh; 20h-7Eh are themselves.
constexpr std::string_view kAsciiLow = " oo****..oo????*><|!PS_|^v><L-^v";
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";
// FallbackFor indexes both tables unchecked; these lengths cover 00h-1Fh and 80h-FFh exactly.
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128);

// VT100 line-drawing letters (terminfo acsc): the double lines become
// single ones, which is what such a terminal can draw.
struct LineDrawing {
  uint8_t code;
  char acs;
};
// Each code stands here once, though several codes may share a letter; a code that is absent has
// no line-drawing form.
constexpr std::array kLineDrawing{
    LineDrawing{0xB3, 'x'}, LineDrawing{0xBA, 'x'}, LineDrawing{0xC4, 'q'}, LineDrawing{0xCD, 'q'},
    LineDrawing{0xDA, 'l'}, LineDrawing{0xC9, 'l'}, LineDrawing{0xD5, 'l'}, LineDrawing{0xD6, 'l'},
    LineDrawing{0xBF, 'k'}, LineDrawing{0xBB, 'k'}, LineDrawing{0xB7, 'k'}, LineDrawing{0xB8, 'k'},
    LineDrawing{0xC0, 'm'}, LineDrawing{0xC8, 'm'}, LineDrawing{0xD3, 'm'}, LineDrawing{0xD4, 'm'},
    LineDrawing{0xD9, 'j'}, LineDrawing{0xBC, 'j'}, LineDrawing{0xBD, 'j'}, LineDrawing{0xBE, 'j'},
    LineDrawing{0xC3, 't'}, LineDrawing{0xCC, 't'}, LineDrawing{0xC6, 't'}, LineDrawing{0xC7, 't'},
    LineDrawing{0xB4, 'u'}, LineDrawing{0xB9, 'u'}, LineDrawing{0xB5, 'u'}, LineDrawing{0xB6, 'u'},
    LineDrawing{0xC2, 'w'}, LineDrawing{0xCB, 'w'}, LineDrawing{0xD1, 'w'}, LineDrawing{0xD2, 'w'},
    LineDrawing{0xC1, 'v'}, LineDrawing{0xCA, 'v'}, LineDrawing{0xCF, 'v'}, LineDrawing{0xD0, 'v'},
    LineDrawing{0xC5, 'n'}, LineDrawing{0xCE, 'n'}, LineDrawing{0xD7, 'n'}, LineDrawing{0xD8, 'n'},
    LineDrawing{0xB0, 'a'}, LineDrawing{0xB1, 'a'}, LineDrawing{0xB2, 'a'}, LineDrawing{0xDB, '0'},
    LineDrawing{0x04, '`'}, LineDrawing{0xF8, 'f'}, LineDrawing{0xF1, 'g'}, LineDrawing{0x07, '~'},
    LineDrawing{0xF9, '~'}, LineDrawing{0xFA, '~'}, LineDrawing{0x18, '-'}, LineDrawing{0x19, '.'},
    LineDrawing{0x1A, '+'}, LineDrawing{0x1B, ','}, LineDrawing{0xF3, 'y'}, LineDrawing{0xF2, 'z'},
    LineDrawing{0xE3, '{'}, LineDrawing{0x9C, '}'},
};

}  // namespace

// Fills in both choices and leaves the decision to GlyphsForLocale, which knows what the terminal
// has: CDh gives '-' as ASCII and 'q' for line drawing.
GlyphFallback FallbackFor(uint8_t code) {
  GlyphFallback out;
  if (code < 0x20) out.ascii = kAsciiLow[code];
  else if (code < 0x7F) out.ascii = static_cast<char>(code);
  else if (code == 0x7F) out.ascii = '^';
  else out.ascii = kAsciiHigh[code - 0x80];
  for (const auto& entry : kLineDrawing)
    if (entry.code == code) out.lineDrawing = entry.acs;
  return out;
}

}  // namespace rorodir
