#pragma once

#include <string_view>

#include "dos/services.h"

namespace rorodir {

// True for a cell of the 80 x 25 page; rows and columns may be anything.
bool OnPage(int row, int column);

// Writes text on one row from (row, column) in the current colour through
// the console, dropping the characters that fall off the page, so that a
// frame or shadow reaching past an edge draws what fits and never wraps,
// scrolls or faults. Writes nothing (cursor untouched) when nothing fits.
void WriteClipped(Services& services, int row, int column, std::string_view text);

}  // namespace rorodir
