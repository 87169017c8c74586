#pragma once

#include "app/catalogue/map_scan.h"
#include "app/mapslist/maps_list.h"
#include "app/state/app_state.h"
#include "dos/services.h"

namespace rorodir {

// The scan of the maps, and MAPS.LST written from it when mapsListAnswer
// is kYes (sealed, put in place later by FinishMapsList): the loose maps,
// the packs, the display names, the pack maps after the loose ones, each
// step tolerant on its own.
void RunMapScan(Services& services, AppState& state);

}  // namespace rorodir
