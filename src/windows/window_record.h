#pragma once

#include <cstdint>

namespace rorodir {

// The description of a window: 12 bytes in this order.
struct WindowRecord {
  uint8_t top = 1;         // row of the frame's top edge
  uint8_t left = 1;        // column of the frame's left edge
  uint8_t bottom = 1;      // row of the bottom edge
  uint8_t right = 1;       // column of the right edge
  uint8_t frameStyle = 1;  // 0-19, 255 = no frame, close box or title
  uint8_t titlePos = 0;    // 0 = no title, 1-8 places
  uint8_t closeBox = 0;    // not 0 = draw the close box
  uint8_t shadowType = 0;  // 0 = none, 1-8
  uint8_t shadowAttr = 7;
  uint8_t fillAttr = 7;    // interior and text written in it
  uint8_t frameAttr = 7;   // frame, close box, what is written on the frame
  uint8_t titleAttr = 7;
  friend bool operator==(const WindowRecord&, const WindowRecord&) = default;
};
static_assert(sizeof(WindowRecord) == 12);

}  // namespace rorodir
