#pragma once

// MAPS.LST as the scan writes it. Its replacement runs in four steps: the
// list is begun in a temporary beside the old one, its lines written, the
// temporary sealed (written out, on its way to the disk) at the end of the
// scan, and put in place by FinishMapsList after the report is written, so
// that the two files reach the disk in one wait.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "app/catalogue/map_titles.h"
#include "app/catalogue/pack_maps.h"
#include "app/mapslist/kept_titles.h"
#include "app/state/app_state.h"
#include "app/state/named_file.h"
#include "dos/services.h"

namespace rorodir {

// The file number the list is written under.
inline constexpr int kListFile = 1;

// The map list of a base folder ("C:\QUAKE2\BASEQ2"): the list it holds
// under any case of MAPS.LST, else a new maps.lst, the name the engines
// open on a case-sensitive disk. "" for no base folder.
Text MapsListPath(const Disk& disk, const Text& baseFolder);

// Where this run writes the list: the file the user named, else the base
// folder's list (MapsListPath), through a link only inside the game folder.
FileTarget MapsListTarget(const Disk& disk, const AppState& state);
// The list whose titles stay: the one the user named when it is there,
// else the base folder's.
Text KeptListOf(const Disk& disk, const AppState& state);

// The titles of the list at listPath, if there is one.
KeptTitles ReadKeptTitles(const Disk& disk, const Text& listPath);

// Where the lines' titles come from: the existing list first, then the
// map's packed copy, then its loose file.
struct MapsListTitles {
  KeptTitles kept;
  std::unique_ptr<LooseTitles> loose;
  std::unique_ptr<PackTitles> packs;
};

// The titles for a list with titles: each source a step whose failure
// costs only MAPS.LST.
std::unique_ptr<MapsListTitles> ReadMapsListTitles(AppState& state, KeptTitles kept,
                                                   const std::optional<FolderLongNames>& longNames,
                                                   const PackMaps& packMaps);

// A list being written: whether it was begun, and how many lines it has.
struct MapsListDraft {
  bool open = false;
  size_t lines = 0;
  Text line;  // each line in turn, made in one text
};

// Begins the list, unless there is no map to give it a line: an empty list
// would lose the user's own and leave the game's start menu with nothing;
// so would a list of the unnamed maps of another folder.
MapsListDraft BeginMapsList(Services& services, AppState& state, const PackMaps& packMaps);

// The lines of the loose maps, entries 1 to mapCount, before the pack maps
// are added (a map in both has its packed copy's title).
void WriteLooseLines(FileServices& files, AppState& state, MapsListDraft& draft,
                       const std::vector<Text>& shortNames, const PackMaps& packMaps,
                       MapsListTitles* titles);

// The lines of the pack maps added to the list.
void WritePackLines(FileServices& files, AppState& state, MapsListDraft& draft,
                      const PackMaps& packMaps, MapsListTitles* titles);

// Seals the list for FinishMapsList, or drops it (no line the game could
// read, or a failure the list is made from). A list never begun because
// the scan failed says so.
void SealMapsList(FileServices& files, AppState& state, const MapsListDraft& draft);

// Puts the sealed list in the old one's place, a tolerant step of its own;
// nothing when the scan left none.
void FinishMapsList(Services& services, AppState& state);

}  // namespace rorodir
