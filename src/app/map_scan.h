#pragma once

#include "app/app_state.h"
#include "dos/services.h"

namespace rorodir {

// Step 17, each item (and each per-map line) a tolerant step: count the
// *.BSP files of the current directory, list and sort their short names,
// turn them into display names, and rewrite MAPS.LST as file 1 when
// mapsListAnswer is "YES".
void RunMapScan(Services& services, AppState& state);

// The display name of a long file name: upper-cased, every trailing ".BSP"
// removed.
Text DisplayName(std::string_view longName);

}  // namespace rorodir
