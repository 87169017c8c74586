#pragma once

#include <cstdint>

#include "dos/services.h"

namespace rorodir {

// The colour numbers that give back attr: fg 0-31 (16 and up blink), bg 0-7.
void SplitAttribute(uint8_t attr, uint8_t& fg, uint8_t& bg);
// Makes an attribute byte the current colour (through SplitAttribute).
void SetAttribute(Services& services, uint8_t attr);
// Stores attr into count consecutive cells' attribute bytes from (row,
// column), straight into the page; characters, cursor and colour stay.
void PaintAttribute(Services& services, uint8_t row, uint8_t column, uint16_t count,
                    uint8_t attr);
// A one-column bar: track 177 from firstRow to lastRow, thumb 219 where
// position lies within total. The current colour is kept.
void DrawScrollBar(Services& services, uint8_t column, uint8_t firstRow, uint8_t lastRow,
                   int32_t position, int32_t total, uint8_t trackAttr, uint8_t thumbAttr);

}  // namespace rorodir
