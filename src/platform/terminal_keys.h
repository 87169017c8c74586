#pragma once

// Terminal input to PC keystrokes, as data and without a terminal: the
// curses layer delivers characters and KEY_* codes, this turns them into
// what the BIOS keyboard would have delivered.

#include <cstdint>
#include <deque>

#include "platform/keyboard.h"

namespace rorodir {

// One unit of input as get_wch delivers it.
struct TerminalInput {
  bool keyCode = false;  // a curses KEY_* code rather than a character
  uint32_t value = 0;
  static TerminalInput Char(char32_t c) { return {false, static_cast<uint32_t>(c)}; }
  static TerminalInput Key(int code) { return {true, static_cast<uint32_t>(code)}; }
};

// Keys that terminfo knows only by extended names (kLFT5, kRIT5): their
// codes are assigned at run time; -1 when the terminal has none.
struct ExtendedKeyCodes {
  int ctrlLeft = -1;
  int ctrlRight = -1;
};

struct ParsedKey {
  enum class Kind {
    kKey,      // `key` holds the keystroke
    kIgnored,  // nothing a PC keyboard would deliver (resize, unknown keys)
    kRefused,  // a character code page 437 lacks: the refused-key tone
  };
  Kind kind = Kind::kIgnored;
  KeyStroke key;
};

// Translates the input at the front of `pending` and removes what it used
// (two inputs for Alt+letter, which arrives as Esc then the letter).
// Precondition: pending is not empty and holds all input that had arrived,
// so an Esc with nothing behind it is a lone Esc.
ParsedKey ParseKey(std::deque<TerminalInput>& pending, const ExtendedKeyCodes& codes);

// The PC scan code of a letter or digit key (Alt+key gives 0 and this);
// 0 for any other character.
uint8_t AltScanCode(char32_t c);

}  // namespace rorodir
