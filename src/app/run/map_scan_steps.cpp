#include "app/run/map_scan_steps.h"

#include "app/catalogue/map_details.h"
#include "app/catalogue/map_files.h"
#include "app/state/game_folders.h"
#include "app/state/tolerant_step.h"
#include "platform/dos_error.h"

namespace rorodir {
namespace {

// The drive steps found no map folder. One moved away and back by another
// process meanwhile would pass for a game without one, and the run would
// commit the pack maps alone, or none: it is looked for again while the
// scan runs, and its base folder must not change until the list is begun.
class MissingMapFolderWatch {
 public:
  MissingMapFolderWatch(const Disk& disk, const AppState& state) : disk_(disk) {
    if (!state.mapFolderMissing || state.failures.modFolder.failed) return;
    mapFolder_ = MapFolderOf(state);
    const size_t cut = mapFolder_.rfind('\\');
    if (mapFolder_.empty() || cut == Text::npos) return;
    try {
      const ResolvedPath base = disk.Resolve(mapFolder_.substr(0, cut + 1));
      if (!base.exists || base.kind != EntryKind::kFolder) return;
      baseHost_ = base.hostPath;
    } catch (const DosError& e) {
      if (!IsAbsence(e)) throw;
      return;
    }
    stamp_ = StampOfFolder(baseHost_);
  }
  // baseUnchanged: the run has written nothing in the base folder yet.
  void Check(bool baseUnchanged) const {
    if (baseHost_.empty()) return;
    if (Present() || (baseUnchanged && StampOfFolder(baseHost_) != stamp_)) ThrowMapFolderChanged(baseHost_);
  }

 private:
  bool Present() const {
    try {
      const ResolvedPath folder = disk_.Resolve(mapFolder_);
      return folder.exists && folder.kind == EntryKind::kFolder;
    } catch (const DosError& e) {
      if (!IsAbsence(e)) throw;
      return false;
    }
  }
  const Disk& disk_;
  Text mapFolder_;
  std::string baseHost_;
  std::optional<FolderStamp> stamp_;
};

}  // namespace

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
  std::optional<MissingMapFolderWatch> watch;
  RunTolerantStep([&] {
    watch.emplace(disk, state);
    watch->Check(true);
  }, &state.failures.scan);
  const MapFolderListing listed = ListLooseMaps(services.files, state);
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
  if (watch) RunTolerantStep([&] { watch->Check(true); }, &state.failures.scan);
  MapsListDraft draft;
  if (writeList) draft = BeginMapsList(services, state, packMaps, baseMaps);
  draft.titlesOnly = !writeList && withTitles;
  const std::optional<FolderLongNames> longNames = ReadLongNames(services.machine, state, listed);
  const std::unique_ptr<MapsListTitles> titles =
      writeList || withTitles ? ReadMapsListTitles(state, std::move(kept), longNames, packMaps, baseMaps, withTitles)
                              : nullptr;
  const bool facts = state.readMapFacts;
  // A pack map's title read keeps what else its entities tell: no map is
  // read twice.
  if (titles && titles->packs && facts) titles->packs->KeepFacts(EngineOf(state.gameName));
  std::vector<Text> shortNames = NameLooseMaps(state, longNames);
  DropFilesThatAreNoMaps(state, shortNames, longNames);
  // The loose maps' facts come first, their titles with them for the list.
  if (facts && !state.failures.scan.failed) {
    LooseTitles* loose = titles ? titles->loose.get() : nullptr;
    RunTolerantStep([&] { ReadLooseMapDetails(state, longNames, shortNames, loose); }, &state.failures.details);
  }
  WriteLooseLines(services.files, state, draft, shortNames, longNames, packMaps, titles.get());
  const PackMaps listedPacks = packMaps;
  AddPackMaps(state, packMaps);
  WritePackLines(services.files, state, draft, listedPacks, titles.get());
  WriteBaseGameLines(services.files, state, draft, baseMaps, titles.get());
  if (watch) RunTolerantStep([&] { watch->Check(false); }, &state.failures.scan);
  if (writeList || withTitles) SealMapsList(services.files, state, draft);
  if (facts && !state.failures.scan.failed) {
    PackTitles* packs = titles ? titles->packs.get() : nullptr;
    RunTolerantStep([&] { ReadPackMapDetails(state, packMaps, packs); }, &state.failures.details);
  }
}

}  // namespace rorodir
