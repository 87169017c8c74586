/*
 * Moves the console cursor, then writes the text from there.
 */
#include "app/run/screen_text.h"

namespace rorodir {

void PrintCentered(Console& console, std::string_view text, int16_t width) {
  if (width < 1) width = 80;
  if (static_cast<int>(text.size()) > width) text = text.substr(0, width);
  int column = (width - static_cast<int>(text.size())) / 2;
  // Columns start at 1, and a text of 79 or 80 characters over width 80 gives 0 here.
  if (column == 0) column = 1;
  console.SetCursor(console.CursorRow(), column);
  console.WriteText(text);
}

void PrintAt(Console& console, uint8_t row, uint8_t column, std::string_view text) {
  console.SetCursor(row, column);
  console.WriteText(text);
}

}  // namespace rorodir
