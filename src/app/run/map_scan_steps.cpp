#include "app/run/map_scan_steps.h"

#include "app/catalogue/map_files.h"
#include "app/state/game_folders.h"
#include "app/state/tolerant_step.h"

namespace rorodir {

void RunMapScan(Services& services, AppState& state) {
  const Disk& disk = services.machine.disk;
  const bool writeList = state.mapsListAnswer == Answer::kYes;
  const bool quake2 = state.gameName == Game::kQuake2;
  const bool withTitles = state.listTitles && quake2 && (writeList || state.recordMaps);
  // Without the mod's folder there is nothing of it to list, and the
  // current folder is some other one.
  if (state.failures.modFolder.failed) {
    RunTolerantStep([&] { state.mapCount = 0; });
    return;
  }
  ListLooseMaps(services.files, state);
  // The list holds the pack maps whether or not the report does: the
  // packs are read whenever it is written.
  PackMaps packMaps = ReadPackMaps(disk, state, writeList || withTitles);
  BaseGameMaps baseMaps;
  KeptTitles kept;
  if (writeList || withTitles) {
    RunFeedingStep([&] {
      baseMaps = ReadBaseGameMaps(disk, state);
      // Titles the lists the game reads give their maps stay; the maps
      // fill the rest.
      kept = ReadListTitles(disk, state, packMaps, baseMaps);
    }, state.failures.mapsList);
  }
  MapsListDraft draft;
  if (writeList) draft = BeginMapsList(services, state, packMaps, baseMaps);
  draft.titlesOnly = !writeList && withTitles;
  const std::optional<FolderLongNames> longNames = ReadLongNames(services.machine, state);
  const std::unique_ptr<MapsListTitles> titles =
      writeList || withTitles ? ReadMapsListTitles(state, std::move(kept), longNames, packMaps, baseMaps, withTitles)
                              : nullptr;
  std::vector<Text> shortNames = NameLooseMaps(state, longNames);
  DropFilesThatAreNoMaps(state, shortNames, longNames);
  WriteLooseLines(services.files, state, draft, shortNames, longNames, packMaps, titles.get());
  const PackMaps listedPacks = packMaps;
  AddPackMaps(state, packMaps);
  WritePackLines(services.files, state, draft, listedPacks, titles.get());
  WriteBaseGameLines(services.files, state, draft, baseMaps, titles.get());
  if (writeList || withTitles) SealMapsList(services.files, state, draft);
}

}  // namespace rorodir
