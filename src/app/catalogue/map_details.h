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

// Each fills the facts of its records and reads each map once. A map the
// host could not read, or that is not there, says why in readFailure; a
// host failure is noted in state.failures.details too. The run goes on
// either way.
//
// The loose maps (records 0 to shortNames.size() - 1, by their short
// names), before MAPS.LST takes their titles: on a few threads at once, in
// loose's folder (opened here when loose is null). Each title is given to
// loose (KnowTitle), so that the list reads no map again.
void ReadLooseMapDetails(AppState& state, const std::optional<FolderLongNames>& longNames,
                         const std::vector<Text>& shortNames, LooseTitles* loose);
// The pack maps (the records with a pack file, by their display names):
// facts a title read kept (packs made with KeepFacts) are taken as they
// are; packs, when null, is made here.
void ReadPackMapDetails(AppState& state, const PackMaps& packMaps, PackTitles* packs);

}  // namespace rorodir
