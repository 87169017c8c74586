#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rorodir {

// Code page 437 with the glyphs of 01h-1Fh and 7Fh; 00h maps to U+0000.
char32_t Cp437ToUnicode(uint8_t code);
// The reverse map; U+0000 and characters the code page lacks give nullopt.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);

// Appends ch as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);
// Decodes one UTF-8 character at text[pos], advancing pos; nullopt (and pos
// past the bad byte) on an invalid or overlong sequence or a surrogate.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos);

// The code page's upper case: a-z and the seven accented letters that have
// an upper-case form in it; every other byte stays. One table for names on
// the disk and for texts.
inline constexpr std::array<uint8_t, 256> kCp437Upper = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    uint8_t u = static_cast<uint8_t>(c);
    if (c >= 'a' && c <= 'z') u = static_cast<uint8_t>(c - 32);
    switch (c) {
      case 0x84: u = 0x8E; break;
      case 0x94: u = 0x99; break;
      case 0x81: u = 0x9A; break;
      case 0x82: u = 0x90; break;
      case 0xA4: u = 0xA5; break;
      case 0x86: u = 0x8F; break;
      case 0x87: u = 0x80; break;
      default: break;
    }
    table[c] = u;
  }
  return table;
}();
constexpr uint8_t DosUpperChar(uint8_t c) { return kCp437Upper[c]; }
std::string DosUpper(std::string_view cp437);

// Whole-text conversions. Cp437FromUtf8 gives nullopt when the text is not
// valid UTF-8 or holds a character outside the code page.
std::string Cp437ToUtf8(std::string_view cp437);
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);

}  // namespace rorodir
