#pragma once

// The folders of a game directory as DOS paths: the base folder (ID1,
// BASEQ2, or the mod folder the user named) with its maps and map list,
// and the folder the report goes into. "" for a game that is neither.

#include "app/app_state.h"

namespace rorodir {

// gameDir\ID1 or gameDir\BASEQ2; gameDir\MOD with a mod.
Text BaseFolderOf(const AppState& state);
// The base folder's MAPS.
Text MapFolderOf(const AppState& state);
// The base folder's MAPS.LST.
Text MapsListOf(const AppState& state);
// gameDir; the mod folder with a mod.
Text ReportFolderOf(const AppState& state);
// "QUAKE2", or "QUAKE2 XATRIX" with a mod: the game line of the report.
Text GameLineOf(const AppState& state);

}  // namespace rorodir
