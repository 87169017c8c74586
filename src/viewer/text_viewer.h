#pragma once

#include <cstdint>
#include <string_view>

#include "dos/services.h"
#include "windows/window_record.h"

namespace rorodir {

// Shows a text file read-only in a window until Esc (or q). -1: no such
// file (no window opened); -2: the file is empty; 0: closed. A search's
// match shows in highlightAttr, the pick list's bar colour by default.
// With file, that file is shown (through the descriptor it holds),
// whatever bears the name now; the name is the title.
int16_t ViewTextFile(Services& services, std::string_view fileName, const WindowRecord& window,
                     int16_t tabSize, uint8_t showScrollBar, uint8_t highlightAttr = 0x17,
                     const FileIdentity* file = nullptr);

// Tabs to the next stop at multiples of tabSize; -1 leaves them.
Text ExpandTabs(std::string_view text, int16_t tabSize);

}  // namespace rorodir
