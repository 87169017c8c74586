#include "app/mapslist/maps_list.h"

#include <algorithm>

#include "app/catalogue/map_scan.h"
#include "app/mapslist/maps_list_line.h"
#include "app/state/game_folders.h"
#include "app/state/named_file.h"
#include "app/state/replacement.h"
#include "app/state/tolerant_step.h"
#include "platform/byte_source.h"

namespace rorodir {
namespace {

// A list larger than this is read no further.
constexpr uint64_t kMaxKeptList = 16 << 20;

// Whether the list takes more lines: it is open and nothing it is made
// from has failed.
bool TakesLines(const MapsListDraft& draft, const AppState& state) {
  return draft.open && !state.failures.scan.failed && !state.failures.mapsList.failed;
}

// Writes one line unless the game could not read it whole, which would
// shift every later entry; the report still lists the map.
void WriteListLine(FileServices& files, AppState& state, MapsListDraft& draft, size_t at, const Text& name,
                   const Text& title) {
  if (!GameReadsWhole(name)) return;
  if (state.recordMaps && at < state.mapRecords.size()) state.mapRecords[at].title = title;
  draft.line.clear();
  AppendMapsListLine(draft.line, name, title);
  files.WriteLine(kListFile, draft.line);
  ++draft.lines;
}

Text LooseTitle(const Text& entry, const Text& shortName, const PackMaps& packMaps, MapsListTitles& titles) {
  if (shortName.empty()) return {};
  if (const Text* kept = titles.kept.Of(entry)) return *kept;
  if (const PackMap* packed = packMaps.Find(entry); packed && titles.packs) return titles.packs->Of(*packed);
  return titles.loose ? titles.loose->Of(shortName) : Text();
}

}  // namespace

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

FileTarget MapsListTarget(const Disk& disk, const AppState& state) {
  if (state.mapsListFile) return NamedFileTarget(disk, *state.mapsListFile);
  return {MapsListPath(disk, BaseFolderOf(state)), state.gameDir + "\\"};
}

Text KeptListOf(const Disk& disk, const AppState& state) {
  if (state.mapsListFile) {
    try {
      const FileTarget target = NamedFileTarget(disk, *state.mapsListFile);
      if (disk.Resolve(target.path).exists) return target.path;
    } catch (const DosError&) {
      // Writing the list fails the same way, and says why.
    }
  }
  return MapsListOf(state);
}

KeptTitles ReadKeptTitles(const Disk& disk, const Text& listPath) {
  const ResolvedPath list = disk.Resolve(listPath);
  if (!list.exists || list.kind != EntryKind::kFile) return {};
  const std::unique_ptr<HostFileSource> file = HostFileSource::Open(list.hostPath);
  if (!file) return {};
  const std::optional<std::string> bytes =
      file->Read(0, static_cast<size_t>(std::min(file->Size(), kMaxKeptList)));
  return bytes ? KeptTitles(*bytes) : KeptTitles();
}

std::unique_ptr<MapsListTitles> ReadMapsListTitles(AppState& state, KeptTitles kept,
                                                   const std::optional<FolderLongNames>& longNames,
                                                   const PackMaps& packMaps) {
  auto titles = std::make_unique<MapsListTitles>();
  titles->kept = std::move(kept);
  if (longNames) {
    RunTolerantStep([&] { titles->loose = std::make_unique<LooseTitles>(*longNames); }, &state.failures.mapsList);
  }
  RunTolerantStep([&] { titles->packs = std::make_unique<PackTitles>(packMaps); }, &state.failures.mapsList);
  return titles;
}

MapsListDraft BeginMapsList(Services& services, AppState& state, const PackMaps& packMaps) {
  MapsListDraft draft;
  RunTolerantStep([&] {
    const bool looseMaps =
        state.mapCount > 0 && services.files.FileExists(MapFolderPrefix(state) + Text(kMapPattern));
    // The maps were listed in the map folder the drive steps entered: a
    // list begun without them would lose them.
    if (!looseMaps && state.mapCount > 0 && !state.mapFolderMissing && !MapFolderPrefix(state).empty()) {
      ThrowMapFolderChanged();
    }
    if (!looseMaps && (!state.listPacks || packMaps.maps.empty())) return;
    const FileTarget target = MapsListTarget(services.machine.disk, state);
    services.files.CreateForWriting(target.path, kListFile, target.within);
    draft.open = true;
  }, &state.failures.mapsList);
  return draft;
}

void WriteLooseLines(FileServices& files, AppState& state, MapsListDraft& draft,
                     const std::vector<Text>& shortNames, const PackMaps& packMaps, MapsListTitles* titles) {
  for (uint32_t i = 0; i < state.mapCount && i < shortNames.size() && TakesLines(draft, state); ++i) {
    RunTolerantStep([&] {
      const Text& entry = state.mapNames.at(i);
      const Text title = titles ? LooseTitle(entry, shortNames[i], packMaps, *titles) : Text();
      WriteListLine(files, state, draft, i, entry, title);
    }, &state.failures.mapsList);
  }
}

void WritePackLines(FileServices& files, AppState& state, MapsListDraft& draft, const PackMaps& packMaps,
                    MapsListTitles* titles) {
  for (size_t i = 0; i < packMaps.maps.size() && TakesLines(draft, state); ++i) {
    RunTolerantStep([&] {
      const PackMap& map = packMaps.maps[i];
      if (!GameReadsWhole(map.displayName)) return;
      Text title;
      if (titles) {
        const Text* kept = titles->kept.Of(map.displayName);
        title = kept ? *kept : titles->packs ? titles->packs->Of(map) : Text();
      }
      WriteListLine(files, state, draft, state.mapCount - packMaps.maps.size() + i, map.displayName, title);
    }, &state.failures.mapsList);
  }
}

void SealMapsList(FileServices& files, AppState& state, const MapsListDraft& draft) {
  if (!draft.open) {
    // A scan that failed before the list was begun leaves it, and says so.
    state.failures.mapsList.Note(state.failures.scan);
    return;
  }
  if (draft.lines == 0 && !state.failures.scan.failed && !state.failures.mapsList.failed) {
    // Maps the game could read none of would leave it an empty list.
    RunTolerantStep([&] { files.Discard(kListFile); });
    return;
  }
  RunTolerantStep([&] { SealReplacement(files, kListFile, state.failures.scan, state.failures.mapsList); },
                  &state.failures.mapsList);
}

void FinishMapsList(Services& services, AppState& state) {
  if (!services.files.IsSealed(kListFile)) return;
  RunTolerantStep([&] { services.files.CloseSealed(kListFile); }, &state.failures.mapsList);
}

}  // namespace rorodir
