#include "app/run/map_scan_steps.h"

#include "app/catalogue/map_details.h"
#include "app/state/game_folders.h"
#include "app/state/tolerant_step.h"

namespace rorodir {

void RunMapScan(Services& services, AppState& state) {
  const Disk& disk = services.machine.disk;
  const bool writeList = state.mapsListAnswer == Answer::kYes;
  const bool withTitles = writeList && state.listTitles && state.gameName == Game::kQuake2;
  // Without the mod's folder there is nothing of it to list, and the
  // current folder is some other one.
  if (state.failures.modFolder.failed) {
    RunTolerantStep([&] { state.mapCount = 0; });
    return;
  }
  ListLooseMaps(services.files, state);
  PackMaps packMaps = ReadPackMaps(disk, state, withTitles);
  // Titles the existing list gives its maps stay; the maps fill the rest.
  KeptTitles kept;
  if (withTitles) {
    RunFeedingStep([&] { kept = ReadKeptTitles(disk, MapsListOf(state)); }, state.failures.mapsList);
  }
  MapsListDraft draft;
  if (writeList) draft = BeginMapsList(services, state, packMaps);
  const std::optional<FolderLongNames> longNames = ReadLongNames(services.machine, state);
  const std::unique_ptr<MapsListTitles> titles =
      withTitles ? ReadMapsListTitles(state, std::move(kept), longNames, packMaps) : nullptr;
  const bool facts = state.listFacts;
  // A pack map's title read keeps what else its entities tell: no map is
  // read twice.
  if (titles && titles->packs && facts) titles->packs->KeepFacts(EngineOf(state.gameName));
  const std::vector<Text> shortNames = NameLooseMaps(state, longNames);
  // The loose maps' facts come first, their titles with them for the list.
  if (facts && !state.failures.scan.failed) {
    LooseTitles* loose = titles ? titles->loose.get() : nullptr;
    RunTolerantStep([&] { ReadLooseMapDetails(state, longNames, shortNames, loose); }, &state.failures.details);
  }
  WriteLooseLines(services.files, state, draft, shortNames, packMaps, titles.get());
  AddPackMaps(state, packMaps);
  WritePackLines(services.files, state, draft, packMaps, titles.get());
  if (writeList) SealMapsList(services.files, state, draft);
  if (facts && !state.failures.scan.failed) {
    PackTitles* packs = titles ? titles->packs.get() : nullptr;
    RunTolerantStep([&] { ReadPackMapDetails(state, packMaps, packs); }, &state.failures.details);
  }
}

}  // namespace rorodir
