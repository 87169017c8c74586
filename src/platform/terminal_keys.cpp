#include "platform/terminal_keys.h"

#include <curses.h>

#include <array>
#include <utility>

#include "platform/cp437.h"

namespace rorodir {
namespace {

struct KeyCodeEntry {
  int curses;
  KeyStroke key;
};

constexpr KeyStroke Extended(uint8_t scanCode) { return {0, scanCode}; }
constexpr KeyStroke Plain(uint8_t character) { return {character, 0}; }

// Keypad keys (KEY_A1 ...) stand for the keys printed on them.
const std::array kKeyCodes{
    KeyCodeEntry{KEY_UP, Extended(scan::kUp)},       KeyCodeEntry{KEY_DOWN, Extended(scan::kDown)},
    KeyCodeEntry{KEY_LEFT, Extended(scan::kLeft)},   KeyCodeEntry{KEY_RIGHT, Extended(scan::kRight)},
    KeyCodeEntry{KEY_HOME, Extended(scan::kHome)},   KeyCodeEntry{KEY_END, Extended(scan::kEnd)},
    KeyCodeEntry{KEY_PPAGE, Extended(scan::kPgUp)},  KeyCodeEntry{KEY_NPAGE, Extended(scan::kPgDn)},
    KeyCodeEntry{KEY_IC, Extended(scan::kInsert)},   KeyCodeEntry{KEY_DC, Extended(scan::kDelete)},
    KeyCodeEntry{KEY_A1, Extended(scan::kHome)},     KeyCodeEntry{KEY_A3, Extended(scan::kPgUp)},
    KeyCodeEntry{KEY_C1, Extended(scan::kEnd)},      KeyCodeEntry{KEY_C3, Extended(scan::kPgDn)},
    KeyCodeEntry{KEY_F(1), Extended(59)},            KeyCodeEntry{KEY_F(2), Extended(60)},
    KeyCodeEntry{KEY_F(3), Extended(61)},            KeyCodeEntry{KEY_F(4), Extended(62)},
    KeyCodeEntry{KEY_F(5), Extended(63)},            KeyCodeEntry{KEY_F(6), Extended(64)},
    KeyCodeEntry{KEY_F(7), Extended(65)},            KeyCodeEntry{KEY_F(8), Extended(66)},
    KeyCodeEntry{KEY_F(9), Extended(67)},            KeyCodeEntry{KEY_F(10), Extended(68)},
    KeyCodeEntry{KEY_ENTER, Plain(13)},              KeyCodeEntry{KEY_BACKSPACE, Plain(8)},
    KeyCodeEntry{KEY_BTAB, Extended(15)},  // Shift+Tab
};

// Characters that are keys of their own rather than text.
const std::array<std::pair<char32_t, KeyStroke>, 5> kControlCharacters{{
    {U'\r', Plain(13)},
    {U'\n', Plain(13)},  // Enter arrives as LF where the terminal maps CR
    {0x7F, Plain(8)},    // the Backspace key sends DEL ...
    {0x08, Plain(8)},    // ... or ^H
    {U'\t', Plain(9)},
}};

// The PC keyboard's scan codes of the letter keys, a to z.
constexpr std::array<uint8_t, 26> kLetterScanCodes{
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

ParsedKey Key(KeyStroke k) { return {ParsedKey::Kind::kKey, k}; }

ParsedKey ParseKeyCode(int code, const ExtendedKeyCodes& codes) {
  if (codes.ctrlLeft >= 0 && code == codes.ctrlLeft) return Key(Extended(scan::kCtrlLeft));
  if (codes.ctrlRight >= 0 && code == codes.ctrlRight) return Key(Extended(scan::kCtrlRight));
  for (const auto& entry : kKeyCodes)
    if (entry.curses == code) return Key(entry.key);
  return {};
}

ParsedKey ParseCharacter(char32_t c) {
  for (const auto& [ch, key] : kControlCharacters)
    if (ch == c) return Key(key);
  if (c < 0x20) return Key(Plain(static_cast<uint8_t>(c)));  // Ctrl+letter
  auto code = UnicodeToCp437(c);
  // The code page's glyphs for 01h-1Fh and 7Fh stand for control codes:
  // typing one must not become Enter or Esc.
  if (!code || *code < 0x20 || *code == 0x7F) return {ParsedKey::Kind::kRefused, {}};
  return Key(Plain(*code));
}

}  // namespace

uint8_t AltScanCode(char32_t c) {
  if (c >= U'a' && c <= U'z') return kLetterScanCodes[c - U'a'];
  if (c >= U'A' && c <= U'Z') return kLetterScanCodes[c - U'A'];
  if (c >= U'1' && c <= U'9') return static_cast<uint8_t>(120 + (c - U'1'));
  if (c == U'0') return 129;
  return 0;
}

ParsedKey ParseKey(std::deque<TerminalInput>& pending, const ExtendedKeyCodes& codes) {
  TerminalInput first = pending.front();
  pending.pop_front();
  if (first.keyCode) return ParseKeyCode(static_cast<int>(first.value), codes);
  if (first.value == 27) {
    if (!pending.empty() && !pending.front().keyCode) {
      if (uint8_t altScan = AltScanCode(pending.front().value)) {
        pending.pop_front();
        return Key(Extended(altScan));
      }
    }
    return Key(Plain(27));
  }
  return ParseCharacter(static_cast<char32_t>(first.value));
}

}  // namespace rorodir
