// Kept apart: term.h defines macros (lines, columns, ...) that would
// clash with ordinary names elsewhere.
#include "platform/terminal/frame_writer.h"

#include <curses.h>
#include <term.h>

#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"

namespace rorodir {
namespace {

// Padding ("$<5>") is for terminals of another age: the bytes without it.
std::string WithoutPadding(const char* text) {
  // Text that only looks like padding stays: "ab$<5>c" gives "abc", while "ab$<5" has no closing
  // '>' and comes back unchanged, its '$' copied like other bytes.
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end && *end != '>') ++end;
      if (*end == '>') {
        // Stops on the '>' itself; the loop's own ++p then steps past it.
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// Reads the terminfo entry set up last, so one must be set up before. tigetstr answers null for an
// absent capability and -1 for a name that is no string; both become "", so callers need only test
// for empty.
std::string String(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return WithoutPadding(value);
}

// A character the locale's character set holds, one cell wide.
bool LocaleShows(char32_t ch) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  // Only the result counts here, the bytes are dropped. A character of any width but one would
  // shift the rest of its row, so it is refused even where the locale can encode it.
  return std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state) != static_cast<size_t>(-1) &&
         wcwidth(static_cast<wchar_t>(ch)) == 1;
}

}  // namespace

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

std::array<GlyphBytes, 256> GlyphsForLocale(const TerminalStrings& strings) {
  const bool utf8 = LocaleIsUtf8();
  std::array<GlyphBytes, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    GlyphBytes& glyph = glyphs[code];
    // Code 0 is drawn as a blank, like the first entry of the ASCII fallback.
    const char32_t ch = code == 0 ? U' ' : Cp437ToUnicode(static_cast<uint8_t>(code));
    std::string bytes;
    if (utf8) {
      AppendUtf8(bytes, ch);
    } else if ((code >= 0x20 && code < 0x7F) || LocaleShows(ch)) {
      char buffer[MB_LEN_MAX];
      std::mbstate_t state{};
      // A new conversion state for each code, so that no shift state carries over from the
      // character before.
      const size_t size = std::wcrtomb(buffer, static_cast<wchar_t>(ch), &state);
      if (size != static_cast<size_t>(-1)) bytes.assign(buffer, size);
    }
    const GlyphFallback fallback = FallbackFor(static_cast<uint8_t>(code));
    const char lineDrawing = fallback.lineDrawing
                                 ? strings.lineDrawing[static_cast<unsigned char>(fallback.lineDrawing)]
                                 : 0;
    // The order of preference: the real character, then the terminal's line drawing, then plain
    // ASCII. Bytes that are too many for the glyph are passed over whole, since a cut sequence
    // would be garbage. The two one-byte branches leave size at its initial value.
    if (!bytes.empty() && bytes.size() <= sizeof glyph.bytes) {
      std::memcpy(glyph.bytes, bytes.data(), bytes.size());
      glyph.size = static_cast<uint8_t>(bytes.size());
    } else if (lineDrawing) {
      glyph.bytes[0] = lineDrawing;
      glyph.lineDrawing = true;
    } else {
      glyph.bytes[0] = fallback.ascii;
    }
  }
  return glyphs;
}

TerminalStrings ReadTerminalStrings() {
  TerminalStrings s;
  s.clear = String("clear");
  s.el = String("el");
  s.cup = String("cup");
  s.hpa = String("hpa");
  s.vpa = String("vpa");
  s.cuf = String("cuf");
  s.cuf1 = String("cuf1");
  s.cub = String("cub");
  s.cub1 = String("cub1");
  s.cud1 = String("cud1");
  s.cr = String("cr");
  s.ech = String("ech");
  s.sgr0 = String("sgr0");
  s.setaf = String("setaf");
  s.setab = String("setab");
  s.bold = String("bold");
  s.blink = String("blink");
  s.rev = String("rev");
  s.smul = String("smul");
  s.civis = String("civis");
  s.cnorm = String("cnorm");
  s.smacs = String("smacs");
  s.rmacs = String("rmacs");
  s.csr = String("csr");
  s.il = String("il");
  s.il1 = String("il1");
  s.dl = String("dl");
  s.dl1 = String("dl1");
  s.ind = String("ind");
  s.smcup = String("smcup");
  s.rmcup = String("rmcup");
  s.smkx = String("smkx");
  s.rmkx = String("rmkx");
  s.bel = String("bel");
  s.enacs = String("enacs");
  s.smam = String("smam");
  s.rmam = String("rmam");
  s.ich = String("ich");
  s.ich1 = String("ich1");
  s.smir = String("smir");
  s.rmir = String("rmir");
  // tigetflag gives 0 or -1 where the flag is missing, and both read as false; likewise the
  // negative answers of tigetnum become 0 below.
  s.backColourErase = tigetflag("bce") > 0;
  s.autoMargin = tigetflag("am") > 0;
  s.lateWrap = tigetflag("xenl") > 0;
  s.colours = std::max(tigetnum("colors"), 0);
  s.pairs = std::max(tigetnum("pairs"), 0);
  // Without a positive number the defaults stay; ApplySize falls back on them when the terminal
  // does not tell its size.
  if (tigetnum("lines") > 0) s.defaultRows = tigetnum("lines");
  if (tigetnum("cols") > 0) s.defaultColumns = tigetnum("cols");
  // acsc: pairs of a VT100 letter and the terminal's character for it.
  const std::string acsc = String("acsc");
  // Without smacs the terminal cannot be switched to its line-drawing set, so the table stays
  // empty and GlyphsForLocale goes on to ASCII.
  if (!s.smacs.empty()) {
    // An odd last character has no partner and is dropped: "qqx" sets only 'q'.
    for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
      const unsigned char letter = static_cast<unsigned char>(acsc[i]);
      if (letter < 128) s.lineDrawing[letter] = acsc[i + 1];
    }
  }
  return s;
}

// Both numbers are passed even where the capability uses one. For a cup of "\033[%i%p1%d;%p2%dH",
// 4 and 9 give "\033[5;10H", as %i counts from one. The result is copied out at once because
// tiparm's buffer is used again by its next call.
std::string Parameterised(const std::string& capability, int first, int second) {
  if (capability.empty()) return "";
  const char* out = tiparm(capability.c_str(), first, second);
  return out ? WithoutPadding(out) : "";
}

}  // namespace rorodir
