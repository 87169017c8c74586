/*
 * Pins down how a DOS attribute byte becomes something a terminal can show. The cases follow its
 * path: colour numbers are reordered, a style is chosen for the terminal's colour level, and the
 * style's two colours are turned into a pair number. Further tests cover how the level and the
 * environment are judged, and the ASCII, line-drawing and Unicode forms of code page 437
 * characters. The tests share no state and may run in any order.
 */
#include "platform/terminal/style.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/cp437.h"
#include "support/case_name.h"

namespace rorodir {
namespace {

// Red and blue trade places because bits 0 and 2 are swapped: 1 (001) becomes 4 (100) and 3 (011)
// becomes 6 (110), while 2, 5 and 7 stay. Bit 3, the bright bit, is kept, so 9 becomes 12.
TEST(DosToAnsi, SwapsRedAndBlueForAllSixteen) {
  // DOS: black blue green cyan red magenta brown grey, then bright ones.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(DosToAnsi(dos), ansi[dos]) << dos;
}

struct StyleCase {
  uint8_t attribute;
  ColourLevel level;
  // Filled by position: foreground, background, then the flags. The third value is bold, the
  // fourth follows bit 7 of the attribute, then come underline, reverse and invisible, so leaving
  // out a false in the middle shifts the rest.
  CellStyle expected;
};

class StyleForTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(StyleForTest, MapsTheAttribute) {
  // The attribute is cast to int for the message, as a uint8_t would be printed as a character.
  EXPECT_EQ(StyleFor(GetParam().attribute, GetParam().level), GetParam().expected)
      << std::hex << int(GetParam().attribute);
}

constexpr int kNone = CellStyle::kNoColour;
// The low four bits give the foreground, bits 4-6 the background. With sixteen colours 0x4E is
// foreground 14, which becomes 11, on background 4, which becomes 1. With eight, the 15 of 0x1F
// loses its bright bit and becomes 7 with bold.
INSTANTIATE_TEST_SUITE_P(
    Cases, StyleForTest,
    ::testing::Values(
        // Sixteen colours: bright foregrounds are colours 8-15.
        StyleCase{0x01, ColourLevel::kSixteen, {4, 0}},
        StyleCase{0x1F, ColourLevel::kSixteen, {15, 4}},
        StyleCase{0x4E, ColourLevel::kSixteen, {11, 1}},
        StyleCase{0x90, ColourLevel::kSixteen, {0, 4, false, true}},
        // Eight colours: the bright bit becomes bold.
        StyleCase{0x1F, ColourLevel::kEight, {7, 4, true}},
        StyleCase{0x09, ColourLevel::kEight, {4, 0, true}},
        StyleCase{0xF4, ColourLevel::kEight, {1, 7, false, true}},
        // Monochrome: plain, bold, underline, reverse, invisible.
        StyleCase{0x07, ColourLevel::kMonochrome, {kNone, kNone}},
        StyleCase{0x0F, ColourLevel::kMonochrome, {kNone, kNone, true}},
        StyleCase{0x01, ColourLevel::kMonochrome, {kNone, kNone, false, false, true}},
        StyleCase{0x09, ColourLevel::kMonochrome, {kNone, kNone, true, false, true}},
        StyleCase{0x70, ColourLevel::kMonochrome, {kNone, kNone, false, false, false, true}},
        StyleCase{0x17, ColourLevel::kMonochrome, {kNone, kNone, false, false, false, true}},
        StyleCase{0x00, ColourLevel::kMonochrome, {kNone, kNone, false, false, false, false, true}},
        StyleCase{0x87, ColourLevel::kMonochrome, {kNone, kNone, false, true}}), CaseName{});

// Both numbers must suffice: colours without enough pairs drop the level, as 256 colours with 64
// pairs give only eight.
TEST(ColourLevelFor, DecidesFromColoursAndPairs) {
  EXPECT_EQ(ColourLevelFor(true, 256, 65536), ColourLevel::kSixteen);
  EXPECT_EQ(ColourLevelFor(true, 16, 256), ColourLevel::kSixteen);
  EXPECT_EQ(ColourLevelFor(true, 8, 64), ColourLevel::kEight);      // TERM=xterm
  EXPECT_EQ(ColourLevelFor(true, 256, 64), ColourLevel::kEight);
  // Eight foregrounds on eight backgrounds need 64 combinations, so 16 pairs are too few even
  // though the colours are there.
  EXPECT_EQ(ColourLevelFor(true, 8, 16), ColourLevel::kMonochrome);
  EXPECT_EQ(ColourLevelFor(false, 0, 0), ColourLevel::kMonochrome);
}

// Only a value that is set and not empty asks for no colours.
TEST(NoColourAsked, SetAndNotEmpty) {
  EXPECT_FALSE(NoColourAsked(nullptr));
  EXPECT_FALSE(NoColourAsked(""));
  EXPECT_TRUE(NoColourAsked("1"));
  // What the value says does not matter: "0" asks for no colours just as "1" does.
  EXPECT_TRUE(NoColourAsked("0"));
  EXPECT_TRUE(NoColourAsked(" "));
}

// GNU screen is known by STY with a screen TERM, unless a tmux runs
// inside it (its own TMUX then, and it keeps the alternate screen itself).
TEST(UnderGnuScreen, StyWithAScreenTermAndNoTmuxInside) {
  // The three variables as the environment would give them, with null for one that is not set. An
  // empty TMUX counts as unset, as the third case shows.
  struct Case {
    const char* term;
    const char* sty;
    const char* tmux;
    bool screen;
  };
  const Case cases[] = {
      {"screen", "1234.pts-0.host", nullptr, true},
      {"screen.xterm-256color", "1234.pts-0.host", nullptr, true},
      {"screen-256color", "1234.pts-0.host", "", true},
      {"screen", nullptr, nullptr, false},  // tmux's own TERM outside screen
      {"screen", "", nullptr, false},
      {"screen", "1234.pts-0.host", "/tmp/tmux-1000/default,77,0", false},
      {"xterm-256color", "1234.pts-0.host", nullptr, false},  // another terminal started from screen
      {nullptr, "1234.pts-0.host", nullptr, false},
  };
  for (const Case& c : cases) {
    // Null is replaced in the message, since streaming a null char pointer is undefined.
    EXPECT_EQ(UnderGnuScreen(c.term, c.sty, c.tmux), c.screen)
        << (c.term ? c.term : "(no TERM)") << " " << (c.sty ? c.sty : "(no STY)") << " "
        << (c.tmux ? c.tmux : "(no TMUX)");
  }
}

TEST(PairFor, OneDistinctPairPerCombination) {
  for (ColourLevel level : {ColourLevel::kSixteen, ColourLevel::kEight}) {
    std::set<int> seen;
    const int foregrounds = level == ColourLevel::kSixteen ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < foregrounds; ++fg) {
        CellStyle style{fg, bg};
        int pair = PairFor(style, level, PairsWanted(level));
        EXPECT_GT(pair, 0);
        // Pair 0 is left out, so the numbers run from 1 and PairsWanted must exceed the count of
        // combinations: at least 129 for sixteen colours and 65 for eight.
        EXPECT_LT(pair, PairsWanted(level));
        seen.insert(pair);
      }
    }
    // Two combinations sharing a pair would leave the set smaller than 8 * 16 = 128 or 8 * 8 = 64.
    EXPECT_EQ(seen.size(), size_t(8 * foregrounds));
  }
  EXPECT_EQ(PairFor(CellStyle{}, ColourLevel::kMonochrome, 0), 0);
}

// The pair number is 1 + background * 8 + foreground. Grey on grey gives 1 + 56 + 7 = 64, past the
// last pair, 63, so the foreground falls back to 0 and the result is 57.
TEST(PairFor, APairBeyondTheTerminalKeepsItsBackground) {
  // xterm: 64 pairs, so pair 64 (grey on grey) is missing.
  EXPECT_EQ(PairFor(CellStyle{7, 7}, ColourLevel::kEight, 64), 1 + 7 * 8);
  // This gives 63, the last pair that exists, so the foreground is kept.
  EXPECT_EQ(PairFor(CellStyle{6, 7}, ColourLevel::kEight, 64), 1 + 7 * 8 + 6);
}

TEST(FallbackFor, EveryCodeHasAPrintableAsciiStandIn) {
  for (int code = 0; code < 256; ++code) {
    const char ascii = FallbackFor(static_cast<uint8_t>(code)).ascii;
    // The upper bound leaves out 0x7F, which is a control character in ASCII.
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << code;
  }
  for (int code = 0x20; code < 0x7F; ++code) EXPECT_EQ(FallbackFor(uint8_t(code)).ascii, code);
}

// The letters belong to the VT100 line-drawing set, which has single lines only, so double frame
// codes such as 0xCD share the letter of their single counterparts.
TEST(FallbackFor, FramesUseTheLineDrawingSetAndPlusMinusBar) {
  struct Frame {
    uint8_t code;
    char lineDrawing;
    char ascii;
  };
  for (Frame f : {Frame{0xC4, 'q', '-'}, Frame{0xCD, 'q', '-'}, Frame{0xB3, 'x', '|'},
                  Frame{0xBA, 'x', '|'}, Frame{0xDA, 'l', '+'}, Frame{0xC9, 'l', '+'},
                  Frame{0xBF, 'k', '+'}, Frame{0xC0, 'm', '+'}, Frame{0xD9, 'j', '+'},
                  Frame{0xBC, 'j', '+'}, Frame{0xC5, 'n', '+'}, Frame{0xDB, '0', '#'},
                  Frame{0x18, '-', '^'}, Frame{0x19, '.', 'v'}}) {
    EXPECT_EQ(FallbackFor(f.code).lineDrawing, f.lineDrawing) << int(f.code);
    EXPECT_EQ(FallbackFor(f.code).ascii, f.ascii) << int(f.code);
  }
  // Zero means that the line-drawing set has nothing for this code.
  EXPECT_EQ(FallbackFor('A').lineDrawing, 0);
  EXPECT_EQ(FallbackFor(0x82).ascii, 'e');  // é
}

// Starts at 1, as code 0 maps to U+0000 and is checked apart below. No two codes may share a
// character, or the way back from Unicode could not return both.
TEST(Cp437, AllCodesRoundTripThroughUnicode) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    const char32_t ch = Cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_TRUE(seen.insert(ch).second) << "code " << code << " shares U+" << std::hex << uint32_t(ch);
    EXPECT_EQ(UnicodeToCp437(ch), std::optional<uint8_t>(code)) << code;
    std::string utf8;
    AppendUtf8(utf8, ch);
    size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(utf8, pos), std::optional<char32_t>(ch));
    // Decoding moves pos past the bytes it used, so the whole string must be consumed: 3 bytes for
    // U+2554.
    EXPECT_EQ(pos, utf8.size());
  }
  EXPECT_EQ(Cp437ToUnicode(0), U'\0');
  // The glyphs the menus rely on.
  EXPECT_EQ(Cp437ToUnicode(0x18), U'\u2191');
  EXPECT_EQ(Cp437ToUnicode(0x19), U'\u2193');
  // In code page 437 this code is a glyph, a small house, not the DEL of ASCII.
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(0xC9), U'\u2554');
}

}  // namespace
}  // namespace rorodir
