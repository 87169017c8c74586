#include "app/map_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "app/game_folders.h"
#include "app/kept_titles.h"
#include "app/map_titles.h"
#include "app/pack_maps.h"
#include "app/replacement.h"
#include "app/tolerant_step.h"
#include "gamefiles/bsp_file.h"
#include "platform/byte_order.h"
#include "platform/disk/host_file.h"
#include "platform/dos_error.h"

namespace rorodir {
namespace {

constexpr int kListFile = 1;
constexpr std::string_view kPattern = "*.BSP";
constexpr std::string_view kSuffix = ".BSP";

[[noreturn]] void PastTheList() {
  throw DosError(error::kSubscriptOutOfRange, "Subscript out of range");
}

// The host folder a DOS path names; "" when it names none.
std::string HostFolderOf(const Disk& disk, const Text& dosPath) {
  const ResolvedPath folder = disk.Resolve(dosPath);
  return folder.exists && folder.kind == EntryKind::kFolder ? folder.hostPath : std::string();
}

// The titles of the loose maps, found by their short names in the listing
// the long names come from and opened in that folder.
class LooseTitles {
 public:
  // DosError when the host fails to open the folder for a reason other
  // than its absence: the titles would all be missing.
  explicit LooseTitles(const FolderLongNames& folder) : listing_(folder.listing()) {
    if (listing_) folderFd_ = ::open(folder.hostFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_ && folderFd_ < 0 && !IsHostAbsence(errno)) ThrowHostError(errno, false);
  }
  ~LooseTitles() {
    if (folderFd_ >= 0) ::close(folderFd_);
  }
  LooseTitles(const LooseTitles&) = delete;
  LooseTitles& operator=(const LooseTitles&) = delete;
  Text Of(const Text& shortName) const {
    if (!listing_ || folderFd_ < 0) return {};
    const DosEntry* entry = listing_->ByShortName(shortName);
    if (entry == nullptr) return {};
    const std::optional<std::string> entities = ReadLooseEntityLump(folderFd_, std::string(entry->hostName()));
    return entities ? MapTitle(*entities) : Text();
  }

 private:
  int folderFd_ = -1;
  std::shared_ptr<const FolderListing> listing_;
};

// A list larger than this is read no further.
constexpr uint64_t kMaxKeptList = 16 << 20;

// The titles of the list at listPath, if there is one.
KeptTitles ReadKeptTitles(const Disk& disk, const Text& listPath) {
  const ResolvedPath list = disk.Resolve(listPath);
  if (!list.exists || list.kind != EntryKind::kFile) return {};
  const std::unique_ptr<HostFileSource> file = HostFileSource::Open(list.hostPath);
  if (!file) return {};
  const std::optional<std::string> bytes =
      file->Read(0, static_cast<size_t>(std::min(file->Size(), kMaxKeptList)));
  return bytes ? KeptTitles(*bytes) : KeptTitles();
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

void FinishMapsList(Services& services, AppState& state) {
  if (!services.files.IsSealed(kListFile)) return;
  RunTolerantStep([&] { services.files.CloseSealed(kListFile); }, &state.mapsListFailure);
}

Text MapsListPath(const Disk& disk, const Text& baseFolder) {
  if (baseFolder.empty()) return {};
  const Text existing = baseFolder + "\\" + Text(kMapsListName);
  try {
    if (disk.Resolve(existing).exists) return existing;
  } catch (const DosError&) {
    // No such drive or folder: creating the list fails the same way.
  }
  return baseFolder + "\\" + Text(kNewMapsListName);
}

Text DisplayName(Text longName) {
  UpperCaseInPlace(longName);
  while (longName.ends_with(kSuffix)) longName.resize(longName.size() - kSuffix.size());
  return longName;
}

void ListMapFiles(AppState& state, const MatchSource& match) {
  // The files are made from this list: a step that fails here spoils them.
  StepFailure& spoiled = state.scanFailure;
  RunTolerantStep([&] { state.mapCount = 0; });

  RunTolerantStep([&] {
    for (bool more = match(true, nullptr); more; more = match(false, nullptr)) ++state.mapCount;
  }, &spoiled);

  // With no map the list is not made; that is no failure of the scan.
  RunTolerantStep([&] { state.mapNames.clear(); state.mapNamesMade = false; });
  if (state.mapCount == 0) {
    RunTolerantStep([] { PastTheList(); });
  } else {
    RunTolerantStep([&] {
      state.mapNames.assign(state.mapCount, Text());
      state.mapNamesMade = true;
    }, &spoiled);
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

void RunMapScan(Services& services, AppState& state) {
  FileServices& files = services.files;
  const Disk& disk = services.machine.disk;
  const bool writeList = state.mapsListAnswer == "YES";
  const bool withTitles = writeList && state.listTitles && state.gameName == "QUAKE2";
  // Without the mod's folder there is nothing of it to list, and the
  // current folder is some other one.
  if (state.modFolderFailure.failed) {
    RunTolerantStep([&] { state.mapCount = 0; });
    return;
  }
  // What the report and MAPS.LST are made from; a failure here spoils both.
  StepFailure& spoiled = state.scanFailure;

  // Without its map folder the game has no loose maps, whatever folder
  // happens to be current.
  ListMapFiles(state, [&](bool restart, Text* name) {
    if (state.mapFolderMissing) {
      if (name) name->clear();
      return false;
    }
    if (!restart) return files.NextMatch(name);
    Text first = files.FirstMatch(kPattern);
    const bool found = !first.empty();
    if (name) *name = std::move(first);
    return found;
  });

  // The game searches the packs before the loose files: a map in both has
  // the title of its packed copy, so --titles reads the packs too. A stock
  // install keeps every map in its packs: without --packs the run says how
  // many there are.
  const bool onlyPacksMayHoldMaps = !state.listPacks && state.mapCount == 0;
  PackMaps packMaps;
  if (state.listPacks || withTitles) {
    // Read for the titles alone, they spoil only MAPS.LST.
    RunFeedingStep([&] {
      const std::string baseFolder = HostFolderOf(disk, BaseFolderOf(state));
      if (!baseFolder.empty()) packMaps = ListPackMaps(disk, baseFolder, state.gameName == "QUAKE");
    }, state.listPacks ? spoiled : state.mapsListFailure);
  } else if (onlyPacksMayHoldMaps) {
    // Only for the hint: a pack that cannot be read costs nothing.
    RunTolerantStep([&] {
      const std::string baseFolder = HostFolderOf(disk, BaseFolderOf(state));
      if (!baseFolder.empty()) packMaps = ListPackMaps(disk, baseFolder, state.gameName == "QUAKE");
    });
  }
  if (onlyPacksMayHoldMaps) state.unlistedPackMaps = static_cast<uint32_t>(packMaps.maps.size());
  if (state.listPacks || withTitles) state.skippedPacks = packMaps.skipped;

  const Text mapFolder = MapFolderOf(state).empty() ? Text() : MapFolderOf(state) + "\\";
  // An empty list would lose the user's own and leave the game's start menu
  // with nothing; so would a list of the unnamed maps of another folder,
  // scanned because the map folder is missing or unreadable.
  // Titles the existing list gives its maps stay; the maps fill the rest.
  KeptTitles keptTitles;
  if (withTitles) {
    RunFeedingStep([&] { keptTitles = ReadKeptTitles(disk, MapsListOf(state)); }, state.mapsListFailure);
  }
  bool listOpen = false;
  size_t listLines = 0;
  Text listLine;  // each line of MAPS.LST in turn, made in one text
  if (writeList) {
    RunTolerantStep(
        [&] {
          const bool looseMaps =
              state.mapCount > 0 && files.FileExists(mapFolder + Text(kPattern));
          if (!looseMaps && (!state.listPacks || packMaps.maps.empty())) return;
          files.CreateForWriting(MapsListPath(disk, BaseFolderOf(state)), kListFile,
                                 state.gameDir + "\\");
          listOpen = true;
        },
        &state.mapsListFailure);
  }

  // The map folder is resolved once, not again for each of its maps.
  std::optional<FolderLongNames> longNames;
  std::optional<LooseTitles> looseTitles;
  std::optional<PackTitles> packTitles;
  if (state.mapCount > 0) {
    RunFeedingStep([&] { longNames.emplace(services.machine, mapFolder); }, spoiled);
    if (withTitles && longNames) {
      RunTolerantStep([&] { looseTitles.emplace(*longNames); }, &state.mapsListFailure);
    }
  }
  if (withTitles) RunTolerantStep([&] { packTitles.emplace(packMaps); }, &state.mapsListFailure);
  // Past a failure neither file is replaced: the rest is not worth doing.
  for (uint32_t i = 0; i < state.mapCount && !spoiled.failed; ++i) {
    Text shortName;
    RunTolerantStep([&] {
      if (i >= state.mapNames.size()) PastTheList();
      Text& entry = state.mapNames[i];
      // An entry the filling pass never reached names no file; looking up
      // the bare folder path would give the folder's own name.
      if (entry.empty() || !longNames) return;
      shortName = entry;
      entry = DisplayName(longNames->Of(entry, 2));
      if (state.recordMaps) RecordLooseMap(state, i, *longNames, shortName);
    }, &spoiled);
    if (!listOpen || spoiled.failed || state.mapsListFailure.failed) continue;
    RunTolerantStep([&] {
      const Text& entry = state.mapNames[i];
      Text title;
      if (withTitles && !shortName.empty()) {
        if (const Text* kept = keptTitles.Of(entry)) {
          title = *kept;
        } else if (const PackMap* packed = packMaps.Find(entry); packed && packTitles) {
          title = packTitles->Of(*packed);
        } else if (looseTitles) {
          title = looseTitles->Of(shortName);
        }
      }
      // A line the game cannot read whole would shift every later entry;
      // the report still lists the map.
      if (!GameReadsWhole(entry)) return;
      if (state.recordMaps && i < state.mapRecords.size()) state.mapRecords[i].title = title;
      listLine.clear();
      AppendMapsListLine(listLine, entry, title);
      files.WriteLine(kListFile, listLine);
      ++listLines;
    }, &state.mapsListFailure);
  }

  // The pack maps follow, but never one that a loose file of the same name
  // hides from the game.
  RunTolerantStep([&] {
    if (!state.listPacks) packMaps.maps.clear();
    if (packMaps.maps.empty() || spoiled.failed) return;
    std::vector<Text> looseNames(state.mapNames.begin(),
                                 state.mapNames.begin() + std::min<size_t>(state.mapCount, state.mapNames.size()));
    SortInByteOrder(looseNames);  // the order of CompareText
    DropListedMaps(packMaps, looseNames);
    state.mapNames.resize(state.mapCount);
    for (const PackMap& map : packMaps.maps) state.mapNames.push_back(map.displayName);
    if (state.recordMaps) {
      state.mapRecords.resize(state.mapCount);
      for (const PackMap& map : packMaps.maps) {
        state.mapRecords.push_back({"", packMaps.packs[map.pack].hostPath, map.entry.name, {}});
      }
    }
    state.mapCount = static_cast<uint32_t>(state.mapNames.size());
    state.mapNamesMade = state.mapCount > 0;
  }, &spoiled);
  if (listOpen) {
    for (size_t i = 0; i < packMaps.maps.size() && !spoiled.failed && !state.mapsListFailure.failed; ++i) {
      RunTolerantStep([&] {
        const PackMap& map = packMaps.maps[i];
        if (!GameReadsWhole(map.displayName)) return;
        Text title;
        if (withTitles) {
          const Text* kept = keptTitles.Of(map.displayName);
          title = kept ? *kept : packTitles ? packTitles->Of(map) : Text();
        }
        const size_t at = state.mapCount - packMaps.maps.size() + i;
        if (state.recordMaps && at < state.mapRecords.size()) state.mapRecords[at].title = title;
        listLine.clear();
        AppendMapsListLine(listLine, map.displayName, title);
        files.WriteLine(kListFile, listLine);
        ++listLines;
      }, &state.mapsListFailure);
    }
  }

  // Maps the game could read none of would leave it an empty list.
  if (listOpen && listLines == 0 && !spoiled.failed && !state.mapsListFailure.failed) {
    RunTolerantStep([&] { files.Discard(kListFile); });
  } else if (listOpen) {
    // Put in place after the report is written (FinishMapsList): the two
    // files then reach the disk in one wait.
    RunTolerantStep([&] { SealReplacement(files, kListFile, spoiled, state.mapsListFailure); },
                    &state.mapsListFailure);
  } else if (writeList) {
    // A scan that failed before the list was begun leaves it, and says so.
    state.mapsListFailure.Note(spoiled);
  }
}

}  // namespace rorodir
