#pragma once

#include <cstdint>
#include <string_view>

#include "dos/console.h"

namespace rorodir {

// Centred on the cursor's row over width columns (80 when width < 1).
void PrintCentered(Console& console, std::string_view text, int16_t width);
void PrintAt(Console& console, uint8_t row, uint8_t column, std::string_view text);

}  // namespace rorodir
