#pragma once

// Each listed map's facts (format, whether the game loads it, its starts,
// monsters and entities) read into its record, for --json and RORODIR.LST.

#include <optional>
#include <vector>

#include "app/catalogue/map_titles.h"
#include "app/catalogue/pack_maps.h"
#include "app/state/app_state.h"

namespace rorodir {

// The engine of a game answer; Quake 2's for any but Quake.
GameEngine EngineOf(Game game);

// Fills the facts of every record (the loose maps by their short names,
// the pack maps by their display names), each map read once: facts a
// title read kept (titles made with KeepFacts) are taken as they are, and
// loose or packs, when null, are opened here. A map the host could not
// read, or that is not there, says why in readFailure; a host failure is
// noted in state.failures.details too. The run goes on either way.
void ReadMapDetails(AppState& state, const std::optional<FolderLongNames>& longNames,
                    const std::vector<Text>& shortNames, const PackMaps& packMaps, LooseTitles* loose,
                    PackTitles* packs);

}  // namespace rorodir
