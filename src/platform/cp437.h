#pragma once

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

// Whole-text conversions. Cp437FromUtf8 gives nullopt when the text is not
// valid UTF-8 or holds a character outside the code page.
std::string Cp437ToUtf8(std::string_view cp437);
std::optional<std::string> Cp437FromUtf8(std::string_view utf8);

}  // namespace rorodir
