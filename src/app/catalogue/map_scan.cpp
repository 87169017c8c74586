#include "app/catalogue/map_scan.h"

#include <algorithm>
#include <optional>

#include "app/state/game_folders.h"
#include "app/state/tolerant_step.h"
#include "platform/disk/name_sort.h"
#include "platform/dos_error.h"

namespace rorodir {
namespace {

constexpr std::string_view kSuffix = ".BSP";

[[noreturn]] void PastTheList() {
  throw DosError(error::kSubscriptOutOfRange, "Subscript out of range");
}

// The host folder a DOS path names; "" when it names none.
std::string HostFolderOf(const Disk& disk, const Text& dosPath) {
  const ResolvedPath folder = disk.Resolve(dosPath);
  return folder.exists && folder.kind == EntryKind::kFolder ? folder.hostPath : std::string();
}

// Notes the host file of loose map i, found by its short name in the
// listing its long name came from.
void RecordLooseMap(AppState& state, uint32_t i, const FolderLongNames& folder,
                    const Text& shortName) {
  if (state.mapRecords.size() < state.mapCount) state.mapRecords.resize(state.mapCount);
  const std::shared_ptr<const FolderListing>& listing = folder.listing();
  const DosEntry* entry = listing ? listing->ByShortName(shortName) : nullptr;
  if (entry != nullptr) state.mapRecords[i].hostFile = folder.hostFolder() + "/" + std::string(entry->hostName());
}

}  // namespace

Text DisplayName(Text longName) {
  UpperCaseInPlace(longName);
  while (longName.ends_with(kSuffix)) longName.resize(longName.size() - kSuffix.size());
  return longName;
}

Text MapFolderPrefix(const AppState& state) {
  const Text folder = MapFolderOf(state);
  return folder.empty() ? Text() : folder + "\\";
}

void ListMapFiles(AppState& state, const MatchSource& match) {
  // The files are made from this list: a step that fails here spoils them.
  StepFailure& spoiled = state.failures.scan;
  RunTolerantStep([&] { state.mapCount = 0; });

  RunTolerantStep([&] {
    for (bool more = match(true, nullptr); more; more = match(false, nullptr)) ++state.mapCount;
  }, &spoiled);

  // With no map the list is not made; that is no failure of the scan.
  RunTolerantStep([&] { state.mapNames.clear(); });
  if (state.mapCount == 0) {
    RunTolerantStep([] { PastTheList(); });
  } else {
    RunTolerantStep([&] { state.mapNames.assign(state.mapCount, Text()); }, &spoiled);
  }

  // The folder may have changed since the count: entries never filled stay
  // empty, and files beyond the count are not listed.
  RunTolerantStep([&] {
    for (uint32_t i = 0; i < state.mapCount; ++i) {
      if (i >= state.mapNames.size()) PastTheList();
      Text& entry = state.mapNames[i];
      if (!match(i == 0, &entry) || entry.empty()) PastTheList();
    }
  }, &spoiled);

  // The order of CompareText: bytes as unsigned numbers, a prefix first.
  RunTolerantStep([&] { SortInByteOrder(state.mapNames); }, &spoiled);
}

void ThrowMapFolderChanged(const std::string& hostPath) {
  throw DosError(error::kPathFileAccessError, "Path/File access error",
                 "the map folder changed during the scan", hostPath);
}

MapFolderListing ListLooseMaps(FileServices& files, AppState& state) {
  // Both passes go over one listing: a folder that changes between them
  // neither leaves an entry unfilled nor drops a map no one touched.
  // Without its map folder the game has no loose maps, whatever folder
  // happens to be current.
  MapFolderListing listed;
  std::vector<Text> found;
  if (!state.mapFolderMissing) {
    RunFeedingStep([&] {
      for (Text name = files.FirstMatch(kMapPattern); !name.empty(); name = files.NextMatch()) {
        found.push_back(std::move(name));
      }
      // The drive steps entered it: not there now, it was moved meanwhile.
      if (!files.SearchedListing() && files.SearchedFolderGone()) ThrowMapFolderChanged();
      listed = {files.SearchedFolder(), files.SearchedListing()};
    }, state.failures.scan);
  }
  size_t next = 0;
  ListMapFiles(state, [&](bool restart, Text* name) {
    if (restart) next = 0;
    if (next >= found.size()) {
      if (name) name->clear();
      return false;
    }
    if (name) *name = found[next];
    ++next;
    return true;
  });
  return listed;
}

PackMaps ReadPackMaps(const Disk& disk, AppState& state, bool forTitles) {
  // The game searches the packs before the loose files: a map in both has
  // the title of its packed copy, so titles read the packs too. A stock
  // install keeps every map in its packs: without listPacks the run says
  // how many there are.
  const bool onlyPacksMayHoldMaps = !state.listPacks && state.mapCount == 0;
  PackMaps packMaps;
  const auto read = [&] {
    const std::string baseFolder = HostFolderOf(disk, BaseFolderOf(state));
    if (!baseFolder.empty()) packMaps = ListPackMaps(disk, baseFolder, state.gameName == Game::kQuake);
  };
  if (state.listPacks || forTitles) {
    // Read for the titles alone, they spoil only MAPS.LST.
    RunFeedingStep(read, state.listPacks ? state.failures.scan : state.failures.mapsList);
  } else if (onlyPacksMayHoldMaps) {
    // Only for the hint: a pack that cannot be read costs nothing.
    RunTolerantStep(read);
  }
  if (onlyPacksMayHoldMaps) state.unlistedPackMaps = static_cast<uint32_t>(packMaps.maps.size());
  if (state.listPacks || forTitles) state.skippedPacks = packMaps.skipped;
  return packMaps;
}

std::optional<FolderLongNames> ReadLongNames(Machine& machine, AppState& state,
                                             const MapFolderListing& listed) {
  std::optional<FolderLongNames> longNames;
  // The map folder is resolved once, not again for each of its maps.
  if (state.mapCount > 0) {
    RunFeedingStep([&] {
      const Text prefix = MapFolderPrefix(state);
      if (listed.listing && !prefix.empty()) {
        longNames.emplace(machine, prefix, listed.listing, listed.hostFolder);
      } else {
        longNames.emplace(machine, prefix);
      }
    }, state.failures.scan);
  }
  return longNames;
}

std::vector<Text> NameLooseMaps(AppState& state, const std::optional<FolderLongNames>& longNames) {
  StepFailure& spoiled = state.failures.scan;
  std::vector<Text> shortNames;
  RunTolerantStep([&] { shortNames.assign(state.mapCount, Text()); }, &spoiled);
  // A map folder of the game must still be where its maps were listed,
  // each of them in it: a name not found there would be a blank one.
  const bool inMapFolder = !MapFolderPrefix(state).empty();
  bool changed = false;
  // Past a failure neither file is replaced: the rest is not worth doing.
  for (uint32_t i = 0; i < state.mapCount && !spoiled.failed; ++i) {
    RunTolerantStep([&] {
      if (i >= state.mapNames.size()) PastTheList();
      Text& entry = state.mapNames[i];
      // An entry the filling pass never reached names no file; looking up
      // the bare folder path would give the folder's own name.
      if (entry.empty() || !longNames) return;
      shortNames[i] = entry;
      const std::shared_ptr<const FolderListing>& listing = longNames->listing();
      if (inMapFolder && (!listing || listing->ByShortName(entry) == nullptr)) {
        changed = true;
        entry.clear();
        return;
      }
      entry = DisplayName(longNames->Of(entry, 2));
      if (state.recordMaps) RecordLooseMap(state, i, *longNames, shortNames[i]);
    }, &spoiled);
  }
  if (changed) RunTolerantStep([&] { ThrowMapFolderChanged(longNames->hostFolder()); }, &spoiled);
  return shortNames;
}

void AddPackMaps(AppState& state, PackMaps& packMaps) {
  // The pack maps follow, but never one that a loose file of the same name
  // hides from the game.
  RunTolerantStep([&] {
    if (!state.listPacks) packMaps.maps.clear();
    if (packMaps.maps.empty() || state.failures.scan.failed) return;
    std::vector<Text> looseNames(state.mapNames.begin(),
                                 state.mapNames.begin() + std::min<size_t>(state.mapCount, state.mapNames.size()));
    SortInByteOrder(looseNames);  // the order of CompareText
    DropListedMaps(packMaps, looseNames);
    state.mapNames.resize(state.mapCount);
    for (const PackMap& map : packMaps.maps) state.mapNames.push_back(map.displayName);
    if (state.recordMaps) {
      state.mapRecords.resize(state.mapCount);
      for (const PackMap& map : packMaps.maps) {
        MapRecord& record = state.mapRecords.emplace_back();
        record.packFile = packMaps.packs[map.pack].hostPath;
        record.packEntry = map.entry.name;
      }
    }
    state.mapCount = static_cast<uint32_t>(state.mapNames.size());
  }, &state.failures.scan);
}

}  // namespace rorodir
