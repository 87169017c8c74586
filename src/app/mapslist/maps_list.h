#pragma once

// maps.lst as the scan writes it. Its replacement runs in four steps: the
// list is begun in a temporary beside the old one, its lines written, the
// temporary sealed (written out, on its way to the disk) at the end of the
// scan, and put in place by FinishMapsList after the report is written, so
// that the two files reach the disk in one wait.
//
// The list holds every map the start-server menu can start from it: the
// loose maps, then the pack maps no loose one shadows, and under a mod the
// base game's maps the mod does not shadow; each keeps the title the list
// the game reads now gives it.

#include <cstddef>
#include <memory>
#include <optional>
#include <map>
#include <string>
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

// The map list of a base folder ("C:\QUAKE2\BASEQ2"): always maps.lst, the
// name the game opens. "" for no base folder.
Text MapsListPath(const Disk& disk, const Text& baseFolder);

// Where this run writes the list: the file the user named, else the base
// folder's list (MapsListPath), through a link only inside the game folder.
FileTarget MapsListTarget(const Disk& disk, const AppState& state);

// The titles of the list at listPath, if there is one.
KeptTitles ReadKeptTitles(const Disk& disk, const Text& listPath);

// The base game's maps a mod's menu offers too: BASEQ2's loose maps (host
// names, in short-name order) and its packs. Empty without a mod.
struct BaseGameMaps {
  std::string looseFolder;  // host folder of the loose maps
  std::vector<std::string> loose;
  PackMaps packs;
};
BaseGameMaps ReadBaseGameMaps(const Disk& disk, AppState& state);

// The titles of the lists the game reads now, first that which it reads
// first: under a mod the mod's packed list, its loose one, then the base
// game's; without one the loose list, then the packed one. A list named in
// other letter case, which the game never reads, is read for its titles
// (and noted in state.listFacts); so is a packed list under a mod that
// the game reads before the one written.
KeptTitles ReadListTitles(const Disk& disk, AppState& state, const PackMaps& packMaps,
                          const BaseGameMaps& baseMaps);

// Where the lines' titles come from: the existing lists first, then, with
// --titles, the map's packed copy, then its loose file.
struct MapsListTitles {
  KeptTitles kept;
  std::unique_ptr<LooseTitles> loose;
  std::unique_ptr<PackTitles> packs;
  std::unique_ptr<PackTitles> basePacks;
};

// The titles for a list: the kept ones always, the maps' own with
// withTitles; each source a step whose failure costs only maps.lst.
std::unique_ptr<MapsListTitles> ReadMapsListTitles(AppState& state, KeptTitles kept,
                                                   const std::optional<FolderLongNames>& longNames,
                                                   const PackMaps& packMaps, const BaseGameMaps& baseMaps,
                                                   bool withTitles);

// A list being written: whether it was begun, and how many lines it has.
struct MapsListDraft {
  bool open = false;
  // No list is written, but the lines' titles are wanted (--json with
  // --titles).
  bool titlesOnly = false;
  size_t lines = 0;
  Text line;                   // each line in turn, made in one text
  std::map<Text, Text> named;  // the names given a line, with their titles
};

// Begins the list, unless there is no map to give it a line: an empty list
// would lose the user's own and leave the game's start menu with nothing;
// so would a list of the unnamed maps of another folder.
MapsListDraft BeginMapsList(Services& services, AppState& state, const PackMaps& packMaps,
                            const BaseGameMaps& baseMaps);

// The lines of the loose maps, entries 1 to mapCount, before the pack maps
// are added (a map in both has its packed copy's title). A map the menu
// could not start is left out, and noted.
void WriteLooseLines(FileServices& files, AppState& state, MapsListDraft& draft,
                     const std::vector<Text>& shortNames, const std::optional<FolderLongNames>& longNames,
                     const PackMaps& packMaps, MapsListTitles* titles);

// The lines of the pack maps that no line before names; a pack map the
// report lists and the menu could not start is noted.
void WritePackLines(FileServices& files, AppState& state, MapsListDraft& draft,
                    const PackMaps& packMaps, MapsListTitles* titles);

// Under a mod, the lines of the base game's maps the mod does not shadow.
void WriteBaseGameLines(FileServices& files, AppState& state, MapsListDraft& draft,
                        const BaseGameMaps& baseMaps, MapsListTitles* titles);

// Seals the list for FinishMapsList, or drops it (no line the game could
// read, or a failure the list is made from). A list never begun because
// the scan failed says so. The run's notes on the list are made here.
void SealMapsList(FileServices& files, AppState& state, const MapsListDraft& draft);

// Puts the sealed list in the old one's place, a tolerant step of its own;
// nothing when the scan left none.
void FinishMapsList(Services& services, AppState& state);

}  // namespace rorodir
