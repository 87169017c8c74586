#pragma once

// The folders of a game directory as DOS paths: the base folder (ID1,
// BASEQ2, or the mod folder the user named) with its maps and map list,
// and the folder the report goes into. "" for a game that is neither.

#include <string_view>

#include "app/state/app_state.h"

namespace rorodir {

// The report's name, in the report folder.
inline constexpr std::string_view kReportName = "RORODIR.TXT";
// The map list's DOS name, in the base folder; a new list is made under
// the host name the engines look for first.
inline constexpr std::string_view kMapsListName = "MAPS.LST";
inline constexpr std::string_view kNewMapsListName = "maps.lst";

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
