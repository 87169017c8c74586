#pragma once

#include <functional>
#include <string_view>

#include "app/state/app_state.h"
#include "dos/services.h"

namespace rorodir {

// Step 17, each item (and each per-map line) a tolerant step: count the
// *.BSP files of the current directory, list and sort their short names,
// turn them into display names, and rewrite MAPS.LST as file 1 when
// mapsListAnswer is kYes.
void RunMapScan(Services& services, AppState& state);

// Puts the MAPS.LST the scan wrote in the old one's place, a tolerant step
// of its own; nothing when the scan left none.
void FinishMapsList(Services& services, AppState& state);

// A directory search: match(true, name) starts a new search and gives its
// first match, match(false, name) the next one; false when nothing more
// matches. The match's name goes into *name ("" at the end), unless name
// is null: a count needs no names.
using MatchSource = std::function<bool(bool restart, Text* name)>;

// Items 1-5 of the scan over any search, each a tolerant step: the counting
// pass, the list, the filling pass and the sort. A folder that changed
// between the passes never makes it index past the list.
void ListMapFiles(AppState& state, const MatchSource& match);

// The map list of a base folder ("C:\QUAKE2\BASEQ2"): the list it holds
// under any case of MAPS.LST, else a new maps.lst, the name the engines
// open on a case-sensitive disk. "" for no base folder.
Text MapsListPath(const Disk& disk, const Text& baseFolder);

// The display name of a long file name: upper-cased, every trailing ".BSP"
// removed.
// A long name handed over is made into it in its own bytes.
Text DisplayName(Text longName);

}  // namespace rorodir
