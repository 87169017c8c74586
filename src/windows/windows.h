#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/services.h"
#include "windows/window_record.h"

namespace rorodir {

// The whole visible screen, two bytes a cell: 4000 bytes on 80 x 25.
using ScreenImage = std::string;

ScreenImage SaveScreen(Services& services);
// Saves the screen into saved, draws frame and title, blanks the interior
// in fillAttr and casts the shadow.
void OpenWindow(Services& services, const WindowRecord& window, std::string_view title,
                ScreenImage& saved);
// Writes back as much of saved as the screen holds; cursor and colour stay.
void CloseWindow(Services& services, const ScreenImage& saved);
// Every cell of the rectangle a blank in attribute; cursor and colour stay.
void ClearArea(Services& services, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
               uint8_t attribute);
void DrawShadow(Services& services, const WindowRecord& window);

}  // namespace rorodir
