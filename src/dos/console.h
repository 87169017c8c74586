#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/text.h"
#include "platform/machine.h"

namespace rorodir {

// The screen, keyboard and speaker services: a cursor and a current colour
// over the machine's video page. Every failure is a DosError.
class Console {
 public:
  explicit Console(Machine& machine);

  // 80 x 25 colour text mode: a blank page, colour 7, cursor at (1, 1).
  void SetTextMode();
  // Every cell a blank in the current colour; cursor to (1, 1).
  void ClearScreen();
  // Rows 1-25, columns 1-80; anything else fails.
  void SetCursor(int row, int column);
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  // At the cursor in the current colour, with the wrap, deferred-wrap and
  // scroll rules; never adds a line break of its own.
  void WriteText(std::string_view text);
  // Foreground 0-31 (16 and up blink), background 0-15 (taken mod 8);
  // the one-argument form keeps the background.
  void SetColour(int foreground);
  void SetColour(int foreground, int background);
  uint8_t CurrentAttribute() const { return attribute_; }
  // The character shown at a cell; the cursor does not move.
  uint8_t ReadCharacter(int row, int column) const;

  bool KeyWaiting();
  // "" when no key is waiting; one character, or "\0" and a scan code.
  Text ReadKey();
  // Polls until a key is waiting, then reads it.
  Text WaitForKey();
  // The line editor: prompt and "? ", then Enter, Backspace / Left, Esc and
  // up to 255 characters; returns the typed line as it stands. With
  // lineBreak the cursor then goes to column 1 of the next row. The line
  // starts holding `initial` (its first 255 characters), echoed as typed;
  // a character typed before any edit replaces it.
  Text LineInput(std::string_view prompt, bool lineBreak, std::string_view initial = {});
  // frequency 37-32767 Hz for a number of clock ticks; the ticks are not
  // waited for while a key is typed ahead.
  void Tone(int frequency, int ticks);

  Machine& machine() { return machine_; }

 private:
  void PutChar(uint8_t c);
  void NextRow();
  void ScrollUp();
  void Sync();

  Machine& machine_;
  int row_ = 1;
  int column_ = 1;
  // The last character went into column 80 of row 25: the move to the next
  // row waits for the next character.
  bool wrapPending_ = false;
  uint8_t attribute_ = 7;
};

// The answer of a line of kind text: leading blanks (space, tab, line feed)
// skipped, then the text between double quotes, or up to the first comma.
Text TextAnswer(std::string_view line);
// The answer of a line of kind number: the longest decimal number after the
// leading blanks; 0 when there is none.
double NumberAnswer(std::string_view line);

}  // namespace rorodir
