#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/pack_maps.h"
#include "app/state/app_state.h"
#include "dos/files.h"

namespace rorodir {

// The loose maps' files in the map folder.
inline constexpr std::string_view kMapPattern = "*.BSP";

// The steps of the scan, in their order. Each is tolerant on its own: a
// failure of one that the report and MAPS.LST are made from is noted in
// state.failures.scan, one that costs only MAPS.LST its titles in
// state.failures.mapsList.

// A directory search: match(true, name) starts a new search and gives its
// first match, match(false, name) the next one; false when nothing more
// matches. The match's name goes into *name ("" at the end), unless name
// is null: a count needs no names.
using MatchSource = std::function<bool(bool restart, Text* name)>;

// The counting pass, the list, the filling pass and the sort over any
// search, each a tolerant step: mapCount and mapNames (short names). A
// folder that changed between the passes never makes it index past the
// list.
void ListMapFiles(AppState& state, const MatchSource& match);

// The listing a scan's names came from; null when none was read.
struct MapFolderListing {
  std::string hostFolder;
  std::shared_ptr<const FolderListing> listing;
};

// ListMapFiles over the *.BSP files of the current directory, read in one
// listing whatever changes while the passes run; none when the map folder
// is missing. A current folder gone since the drive steps entered it
// fails the scan: the folder changed during it.
MapFolderListing ListLooseMaps(FileServices& files, AppState& state);

// The failure of a read after the map folder's listing that no longer
// finds the folder, or a map it listed.
[[noreturn]] void ThrowMapFolderChanged(const std::string& hostPath = {});

// The maps of the base folder's packs: read when they are listed
// (listPacks) or their titles wanted (forTitles); otherwise only counted,
// into unlistedPackMaps, when no loose map was found.
PackMaps ReadPackMaps(const Disk& disk, AppState& state, bool forTitles);

// The long names of the map folder; none without a loose map. With the
// listing the maps were found in, its names are taken and the folder only
// looked for again.
std::optional<FolderLongNames> ReadLongNames(Machine& machine, AppState& state,
                                             const MapFolderListing& listed = {});

// Turns each listed short name into its display name (and notes its file
// when recordMaps is set). The short names, by list entry; "" for an entry
// that names no file. A listed name that the long names no longer find
// (the folder gone or changed since) fails the scan and is left blank.
std::vector<Text> NameLooseMaps(AppState& state, const std::optional<FolderLongNames>& longNames);

// Appends the pack maps to the list when listPacks is set, all but those a
// loose map of the same name hides; packMaps keeps the ones appended.
void AddPackMaps(AppState& state, PackMaps& packMaps);

// The map folder as a DOS path ending in a backslash; "" for no game.
Text MapFolderPrefix(const AppState& state);

// The display name of a long file name: upper-cased, every trailing ".BSP"
// removed. A long name handed over is made into it in its own bytes.
Text DisplayName(Text longName);

}  // namespace rorodir
