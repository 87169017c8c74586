#pragma once

#include <cstdint>
#include <string_view>

#include "dos/services.h"
#include "windows/window_record.h"

namespace rorodir {

// The 8-character frame string of a style: corners top-left, bottom-left,
// top-right, bottom-right, then left side, right side, top edge, bottom
// edge. Styles 1-19 have their own; every other value gives eight blanks.
Text FrameChars(uint8_t style);

// Draws the frame, close box and title of the record.
void DrawFrame(Services& services, const WindowRecord& window, std::string_view title);

}  // namespace rorodir
