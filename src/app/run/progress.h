#pragma once

#include <cstdint>

#include "app/state/app_state.h"
#include "dos/services.h"

namespace rorodir {

// A one-row bar: track 177 over first..last, one mark 219 where value lies
// within total (at first when total is 0). The current colour is kept.
void DrawProgressBar(Services& services, uint8_t row, uint8_t first, uint8_t last, int32_t value,
                     int32_t total, uint8_t trackAttr, uint8_t markAttr);

// The timed display: mapCount / 45 seconds, drawn at least once, one pass
// per clock tick, counted across midnight.
void RunProgressDisplay(Services& services, AppState& state);

inline constexpr const char* kScaleLine = " 10% 20% 30% 40% 50% 60% 70% 80% 90% 100%";

}  // namespace rorodir
