#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "dos/services.h"
#include "windows/window_record.h"

namespace rorodir {

// The pick list: a framed window of items with a highlight bar, cursor
// keys, type-ahead search. Returns the chosen item's number in items
// (1-based) or -1 for Esc. items and window are never changed.
int16_t PickList(Services& services, const std::vector<Text>& items, int16_t sortOrder,
                 const WindowRecord& window, std::string_view title, uint8_t showScrollBar,
                 uint8_t highlightAttr);

}  // namespace rorodir
