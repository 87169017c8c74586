/*
 * Builds the new maps.lst from the loose maps, the pack maps and, under a Quake 2 mod, the maps of
 * BASEQ2. The titles of existing lists are read first; BeginMapsList then opens the file, the
 * Write functions add lines, SealMapsList ends the draft and FinishMapsList closes the sealed
 * file. The writers share a MapsListDraft: whichever names a map first gives it its line. A
 * failure noted in state.failures stops further lines, and what the user should hear gathers in
 * state.listFacts until sealing turns it into hints.
 */
#include "app/mapslist/maps_list.h"

#include <algorithm>

#include "app/catalogue/map_files.h"
#include "app/catalogue/map_scan.h"
#include "app/mapslist/maps_list_line.h"
#include "app/state/game_folders.h"
#include "app/state/named_file.h"
#include "app/state/replacement.h"
#include "app/state/tolerant_step.h"
#include "platform/byte_source.h"
#include "platform/cp437.h"

namespace rorodir {
namespace {

// A list larger than this is read no further.
constexpr uint64_t kMaxKeptList = 16 << 20;
// How many of the maps left out the run names.
constexpr size_t kLeftOutNamed = 3;

// Whether the list takes more lines: it is open (or only its titles are
// wanted) and nothing it is made from has failed.
bool TakesLines(const MapsListDraft& draft, const AppState& state) {
  // With titlesOnly the writers run though no file is open, so that draft.named still fills and
  // SealMapsList can copy the titles into the map records.
  return (draft.open || draft.titlesOnly) && !state.failures.scan.failed && !state.failures.mapsList.failed;
}

// Writes one line unless the game could not read it whole, which would
// shift every later entry, or a line already names the map; the report
// still lists it.
void WriteListLine(FileServices& files, MapsListDraft& draft, const Text& name, const Text& title) {
  if (!GameReadsWhole(name) || draft.named.contains(name)) return;
  // Noted before the test for an open file, as a draft for titles alone needs the entry too.
  // draft.lines, in contrast, counts what went into the file, and a count of zero makes
  // SealMapsList discard it.
  draft.named.emplace(name, title);
  if (!draft.open) return;
  draft.line.clear();
  AppendMapsListLine(draft.line, name, title);
  files.WriteLine(kListFile, draft.line);
  ++draft.lines;
}

// Tries the sources by rank: a title the old lists give, then the packed copy's, then the loose
// file's own. The pack outranks the loose file because its copy is the one the game loads. If
// titles.packs could not be made, a packed map falls through to the loose title.
Text LooseTitle(const Text& entry, const Text& shortName, const PackMaps& packMaps, MapsListTitles& titles) {
  if (shortName.empty()) return {};
  if (const Text* kept = titles.kept.Of(entry)) return *kept;
  if (const PackMap* packed = packMaps.Find(entry); packed && titles.packs) return titles.packs->Of(*packed);
  return titles.loose ? titles.loose->Of(shortName) : Text();
}

// Gives "" for a path that is absent or is no folder, and also when Resolve throws an error that
// means absence. Other errors go on to the caller, so a folder that cannot be read is not mistaken
// for a missing one.
std::string HostFolderOf(const Disk& disk, const Text& dosPath) {
  try {
    const ResolvedPath folder = disk.Resolve(dosPath);
    return folder.exists && folder.kind == EntryKind::kFolder ? folder.hostPath : std::string();
  } catch (const DosError& e) {
    if (!IsAbsence(e)) throw;
  }
  return {};
}

// nullopt when the file cannot be opened. The read stops at kMaxKeptList, 16 << 20 or 16,777,216
// bytes, so of a 20 MiB file the first 16 MiB are used.
std::optional<std::string> ReadHostFile(const std::string& hostPath) {
  const std::unique_ptr<HostFileSource> file = HostFileSource::Open(hostPath);
  if (!file) return std::nullopt;
  return file->Read(0, static_cast<size_t>(std::min(file->Size(), kMaxKeptList)));
}

// Matches in any letter case: MAPS.LST and Maps.lst both pass. Folding just A to Z by hand keeps
// the result independent of the locale.
bool IsListName(std::string_view hostName) {
  if (hostName.size() != 8) return false;
  std::string lower(hostName);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower == "maps.lst";
}

// The list the game opens in a host folder, and the first one named in
// other letter case; "" for none.
std::pair<std::string, std::string> ListsIn(const Disk& disk, const std::string& hostFolder) {
  std::pair<std::string, std::string> found;
  if (hostFolder.empty()) return found;
  const std::shared_ptr<const FolderListing> listing = disk.Listing(hostFolder);
  if (!listing) return found;
  std::vector<std::string> others;
  for (const DosEntry& e : listing->entries()) {
    if (e.kind != EntryKind::kFile || !IsListName(e.hostName())) continue;
    if (e.hostName() == "maps.lst") {
      found.first = hostFolder + "/maps.lst";
    } else {
      others.emplace_back(e.hostName());
    }
  }
  // Sorted so that the pick does not hang on the order of the listing: of Maps.lst and MAPS.LST
  // the second wins, as a capital A sorts before a small one.
  std::sort(others.begin(), others.end());
  if (!others.empty()) found.second = hostFolder + "/" + others.front();
  return found;
}

// Needs a name with a four-character ending, which it cuts off unchecked: q2dm1.bsp becomes Q2DM1.
// The names in BaseGameMaps::loose qualify, as ReadBaseGameMaps takes in none without .bsp. Bytes
// outside a to z stay as they are.
Text StemInUpperCase(std::string_view hostName) {
  Text name(hostName.substr(0, hostName.size() - 4));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

constexpr std::string_view kOtherGamesMap = "its header is another game's, which Quake 2 refuses";

void NoteLeftOut(AppState& state, const Text& name, std::string_view reason) {
  state.listFacts.leftOut.push_back({name, std::string(reason)});
}

}  // namespace

Text MapsListPath(const Disk&, const Text& baseFolder) {
  if (baseFolder.empty()) return {};
  return baseFolder + "\\" + Text(kNewMapsListName);
}

// A file the user named comes before the list in the base folder. For the latter the second member
// is the game directory with a backslash, the same limit BeginMapsList passes when it creates the
// game's own list.
FileTarget MapsListTarget(const Disk& disk, const AppState& state) {
  if (state.mapsListFile) return NamedFileTarget(disk, *state.mapsListFile);
  return {MapsListPath(disk, BaseFolderOf(state)), state.gameDir + "\\"};
}

// A missing list, a folder of that name and a file that cannot be opened all give empty titles. A
// DosError from Resolve is not caught here, so the caller must be ready for it.
KeptTitles ReadKeptTitles(const Disk& disk, const Text& listPath) {
  const ResolvedPath list = disk.Resolve(listPath);
  if (!list.exists || list.kind != EntryKind::kFile) return {};
  const std::optional<std::string> bytes = ReadHostFile(list.hostPath);
  return bytes ? KeptTitles(*bytes) : KeptTitles();
}

// Empty unless a mod of Quake 2 is in use, since without a mod BASEQ2 is itself the base folder.
// The packs are listed before the MAPS folder is looked for, so an install with no loose maps
// still yields its pack maps.
BaseGameMaps ReadBaseGameMaps(const Disk& disk, AppState& state) {
  BaseGameMaps maps;
  if (state.modName.empty() || state.gameName != Game::kQuake2) return maps;
  const std::string base = HostFolderOf(disk, state.gameDir + "\\BASEQ2");
  if (base.empty()) return maps;
  maps.packs = ListPackMaps(disk, base, false);
  const std::string mapFolder = HostFolderOf(disk, state.gameDir + "\\BASEQ2\\MAPS");
  const std::shared_ptr<const FolderListing> listing = mapFolder.empty() ? nullptr : disk.Listing(mapFolder);
  if (!listing) return maps;
  maps.looseFolder = mapFolder;
  std::vector<std::pair<std::string, std::string>> loose;  // short name, host name
  for (const DosEntry& e : listing->entries()) {
    // The ending is compared with its case: q2dm1.bsp is taken, Q2DM1.BSP is not. Hidden files are
    // left out as well.
    if (e.kind == EntryKind::kFile && !e.hidden() && e.hostName().ends_with(".bsp")) {
      loose.emplace_back(std::string(e.shortName.view()), std::string(e.hostName()));
    }
  }
  // The short names serve for this sort alone and are dropped afterwards; their order becomes the
  // order of the lines in WriteBaseGameLines.
  std::sort(loose.begin(), loose.end());
  for (auto& [shortName, hostName] : loose) maps.loose.push_back(std::move(hostName));
  return maps;
}

// Joins the lists, highest rank first, and parses them as one text. KeptTitles keeps the first
// title it meets for a name, so an earlier list beats a later one, while a line that just repeats
// the name leaves room for a title further down. Changing the order of the add calls changes which
// titles survive.
KeptTitles ReadListTitles(const Disk& disk, AppState& state, const PackMaps& packMaps,
                          const BaseGameMaps& baseMaps) {
  std::string bytes;
  const auto add = [&](const std::optional<std::string>& list) {
    if (!list) return;
    bytes += *list;
    // Without this line end, a list whose last line has none would run into the first line of the
    // next, and both entries would be misread.
    bytes += '\n';
  };
  const bool mod = !state.modName.empty();
  const std::string folder = HostFolderOf(disk, BaseFolderOf(state));
  // Kept for the hint about a list in a pack; a file the user named replaces it below once its
  // path resolves.
  if (!folder.empty()) state.listFacts.hostPath = folder + "/" + std::string(kNewMapsListName);
  if (state.mapsListFile) {
    // The user's own list, where there is one, is the list being replaced:
    // its titles stay, and the game's give none.
    try {
      const ResolvedPath named = disk.Resolve(NamedFileTarget(disk, *state.mapsListFile).path);
      state.listFacts.hostPath = named.hostPath;
      if (named.exists && named.kind == EntryKind::kFile) {
        add(ReadHostFile(named.hostPath));
        return KeptTitles(bytes);
      }
    } catch (const DosError&) {
      // Writing the list fails the same way, and says why.
    }
  }
  const auto [list, otherCase] = ListsIn(disk, folder);
  // Under a mod the game reads a list in the mod's packs before a loose
  // one: the list written here stays unread while that one is there.
  if (mod && packMaps.list) {
    add(ReadPackedList(packMaps, kMaxKeptList));
    state.listFacts.readInstead = packMaps.packs[packMaps.list->pack].hostPath;
  }
  if (!list.empty()) add(ReadHostFile(list));
  if (!otherCase.empty()) {
    add(ReadHostFile(otherCase));
    state.listFacts.otherCase = otherCase;
  }
  // Without a mod the packed list goes in after the loose ones, so it just fills the gaps they
  // leave.
  if (!mod) add(ReadPackedList(packMaps, kMaxKeptList));
  // The base game's lists come last, so the mod's own titles win. From BASEQ2 just the list
  // spelled maps.lst is taken, not one in other letter case.
  if (mod) {
    const std::string base = HostFolderOf(disk, state.gameDir + "\\BASEQ2");
    if (const std::string baseList = ListsIn(disk, base).first; !baseList.empty()) add(ReadHostFile(baseList));
    add(ReadPackedList(baseMaps.packs, kMaxKeptList));
  }
  return KeptTitles(bytes);
}

// The kept titles are handed over even without withTitles. Each reader is made in its own step:
// one that fails stays null, which the writers test for, and the failure noted in mapsList stops
// the lines.
std::unique_ptr<MapsListTitles> ReadMapsListTitles(AppState& state, KeptTitles kept,
                                                   const std::optional<FolderLongNames>& longNames,
                                                   const PackMaps& packMaps, const BaseGameMaps& baseMaps,
                                                   bool withTitles) {
  auto titles = std::make_unique<MapsListTitles>();
  titles->kept = std::move(kept);
  if (!withTitles) return titles;
  if (longNames) {
    RunTolerantStep([&] { titles->loose = std::make_unique<LooseTitles>(*longNames); }, &state.failures.mapsList);
  }
  RunTolerantStep([&] { titles->packs = std::make_unique<PackTitles>(packMaps); }, &state.failures.mapsList);
  RunTolerantStep([&] { titles->basePacks = std::make_unique<PackTitles>(baseMaps.packs); },
                  &state.failures.mapsList);
  return titles;
}

MapsListDraft BeginMapsList(Services& services, AppState& state, const PackMaps& packMaps,
                            const BaseGameMaps& baseMaps) {
  MapsListDraft draft;
  RunTolerantStep([&] {
    const bool looseMaps =
        state.mapCount > 0 && services.files.FileExists(MapFolderPrefix(state) + Text(kMapPattern));
    // The maps were listed in the map folder the drive steps entered: a
    // list begun without them would lose them.
    if (!looseMaps && state.mapCount > 0 && !state.mapFolderMissing && !MapFolderPrefix(state).empty()) {
      ThrowMapFolderChanged();
    }
    // With no map from any source the draft stays closed, so the user's existing list is not
    // replaced by an empty one.
    if (!looseMaps && packMaps.maps.empty() && baseMaps.loose.empty() && baseMaps.packs.maps.empty()) return;
    if (state.mapsListFile) {
      const FileTarget target = MapsListTarget(services.machine.disk, state);
      services.files.CreateForWriting(target.path, kListFile, target.within);
    } else {
      // Always the name the game opens, even beside one in other letter case.
      services.files.CreateNamedForWriting(BaseFolderOf(state), kNewMapsListName, kListFile, state.gameDir + "\\");
    }
    // Set after the create call, so a file that could not be created leaves the draft closed and
    // nothing is written to it.
    draft.open = true;
    state.listFacts.begun = true;
  }, &state.failures.mapsList);
  return draft;
}

// shortNames[i] and state.mapNames[i] must be the same map: the first finds the file, the second
// is the name in the line. Sorting or inserting in one alone would give maps the wrong files and
// titles.
void WriteLooseLines(FileServices& files, AppState& state, MapsListDraft& draft,
                     const std::vector<Text>& shortNames, const std::optional<FolderLongNames>& longNames,
                     const PackMaps& packMaps, MapsListTitles* titles) {
  const std::shared_ptr<const FolderListing> listing = longNames ? longNames->listing() : nullptr;
  for (uint32_t i = 0; i < state.mapCount && i < shortNames.size() && TakesLines(draft, state); ++i) {
    RunTolerantStep([&] {
      const Text& entry = state.mapNames.at(i);
      if (shortNames[i].empty()) return;
      const DosEntry* file = listing ? listing->ByShortName(shortNames[i]) : nullptr;
      const std::string_view why = file ? WhyMenuCannotStart(file->hostName(), entry) : "its file is gone";
      if (!why.empty()) {
        NoteLeftOut(state, entry, why);
        return;
      }
      // With the maps' titles each header is read anyway: a map of another
      // game would fail when chosen. Its packed copy, if any, is the one
      // the game loads.
      if (titles && titles->loose && !packMaps.Find(entry)) {
        // file and longNames are both set here, as a map without a listing entry has already been
        // left out above. A file that fails to open is not judged and still gets its line.
        const std::unique_ptr<HostFileSource> bsp =
            HostFileSource::Open(longNames->hostFolder() + "/" + std::string(file->hostName()));
        if (bsp && IsQuake2HeaderOfAnotherGame(bsp->Read(0, static_cast<size_t>(std::min<uint64_t>(bsp->Size(), 8))))) {
          NoteLeftOut(state, entry, kOtherGamesMap);
          return;
        }
      }
      const Text title = titles ? LooseTitle(entry, shortNames[i], packMaps, *titles) : Text();
      WriteListLine(files, draft, entry, title);
    }, &state.failures.mapsList);
  }
}

void WritePackLines(FileServices& files, AppState& state, MapsListDraft& draft, const PackMaps& packMaps,
                    MapsListTitles* titles) {
  for (size_t i = 0; i < packMaps.maps.size() && TakesLines(draft, state); ++i) {
    RunTolerantStep([&] {
      const PackMap& map = packMaps.maps[i];
      // A loose map that was left out is not in draft.named, so a packed copy of it can still get
      // the line.
      if (draft.named.contains(map.displayName)) return;
      // Drops the first five characters, so maps/q2dm1.bsp is judged as q2dm1.bsp. substr throws
      // for a name shorter than that.
      const std::string_view why = WhyMenuCannotStart(std::string_view(map.entry.name).substr(5), map.displayName);
      if (!why.empty()) {
        // Only a map the report lists is worth a word.
        if (state.listPacks) NoteLeftOut(state, map.displayName, why);
        return;
      }
      if (titles && titles->packs && IsQuake2HeaderOfAnotherGame(titles->packs->FirstBytes(map, 8))) {
        if (state.listPacks) NoteLeftOut(state, map.displayName, kOtherGamesMap);
        return;
      }
      Text title;
      if (titles) {
        const Text* kept = titles->kept.Of(map.displayName);
        title = kept ? *kept : titles->packs ? titles->packs->Of(map) : Text();
      }
      WriteListLine(files, draft, map.displayName, title);
    }, &state.failures.mapsList);
  }
}

// Adds the loose maps before the packed ones, skipping names that already have a line. Unlike the
// other two writers it leaves maps out without a note, so they do not show up in the hint.
void WriteBaseGameLines(FileServices& files, AppState& state, MapsListDraft& draft,
                        const BaseGameMaps& baseMaps, MapsListTitles* titles) {
  for (size_t i = 0; i < baseMaps.loose.size() && TakesLines(draft, state); ++i) {
    RunTolerantStep([&] {
      const std::string& hostName = baseMaps.loose[i];
      const Text name = StemInUpperCase(hostName);
      if (draft.named.contains(name) || !WhyMenuCannotStart(hostName, name).empty()) return;
      Text title;
      if (titles) {
        if (const Text* kept = titles->kept.Of(name)) {
          title = *kept;
        } else if (const PackMap* packed = baseMaps.packs.Find(name); packed && titles->basePacks) {
          title = titles->basePacks->Of(*packed);
        } else if (titles->loose) {
          // titles->loose is just tested here, not asked: it was made for the folder of the
          // scanned maps, so the title is read from the file in BASEQ2 itself.
          if (const std::unique_ptr<HostFileSource> bsp =
                  HostFileSource::Open(baseMaps.looseFolder + "/" + hostName)) {
            title = BspTitle(*bsp);
          }
        }
      }
      WriteListLine(files, draft, name, title);
    }, &state.failures.mapsList);
  }
  for (size_t i = 0; i < baseMaps.packs.maps.size() && TakesLines(draft, state); ++i) {
    RunTolerantStep([&] {
      const PackMap& map = baseMaps.packs.maps[i];
      if (draft.named.contains(map.displayName) ||
          !WhyMenuCannotStart(std::string_view(map.entry.name).substr(5), map.displayName).empty()) {
        return;
      }
      Text title;
      if (titles) {
        const Text* kept = titles->kept.Of(map.displayName);
        title = kept ? *kept : titles->basePacks ? titles->basePacks->Of(map) : Text();
      }
      WriteListLine(files, draft, map.displayName, title);
    }, &state.failures.mapsList);
  }
}

void SealMapsList(FileServices& files, AppState& state, const MapsListDraft& draft) {
  if (state.recordMaps && state.listTitles) {
    // Each map of the report with the title its line gives it.
    state.mapRecords.resize(std::max<size_t>(state.mapRecords.size(), state.mapCount));
    for (size_t i = 0; i < state.mapCount && i < state.mapNames.size(); ++i) {
      // A map without a line is not found here and keeps whatever title its record had.
      const auto at = draft.named.find(state.mapNames[i]);
      if (at != draft.named.end()) state.mapRecords[i].title = at->second;
    }
  }
  state.listFacts.lines = draft.lines;
  if (!draft.open) {
    // A scan that failed before the list was begun leaves it, and says so.
    if (!draft.titlesOnly) state.failures.mapsList.Note(state.failures.scan);
    return;
  }
  // Discards an empty draft when nothing failed. After a failure the draft goes to SealReplacement
  // instead, together with both failures, whatever its number of lines.
  if (draft.lines == 0 && !state.failures.scan.failed && !state.failures.mapsList.failed) {
    // Maps the game could read none of would leave it an empty list.
    RunTolerantStep([&] { files.Discard(kListFile); });
    state.listFacts.begun = false;
  } else {
    RunTolerantStep([&] { SealReplacement(files, kListFile, state.failures.scan, state.failures.mapsList); },
                    &state.failures.mapsList);
  }
  const MapsListFacts& facts = state.listFacts;
  if (!facts.otherCase.empty()) {
    state.failedSteps.Hint("the game reads maps.lst, not " + facts.otherCase +
                           ": its titles went into maps.lst, and it is left as it was");
  }
  if (!facts.readInstead.empty()) {
    state.failedSteps.Hint("under the mod the game reads the maps.lst in " + facts.readInstead + ", not " +
                           facts.hostPath + "; take it out of that pack for the new list to be read");
  }
  if (!facts.leftOut.empty()) {
    std::string named;
    // Names at most kLeftOutNamed maps: with five left out, the hint counts 5, names three and
    // ends the names with ", ...".
    for (size_t i = 0; i < facts.leftOut.size() && i < kLeftOutNamed; ++i) {
      named += (i == 0 ? "" : ", ") + Cp437ToUtf8(facts.leftOut[i].name) + " (" + facts.leftOut[i].reason + ")";
    }
    if (facts.leftOut.size() > kLeftOutNamed) named += ", ...";
    const size_t n = facts.leftOut.size();
    state.failedSteps.Hint(std::to_string(n) + (n == 1 ? " map has" : " maps have") +
                           " no line in maps.lst, as the game's menu could not start " +
                           (n == 1 ? "it: " : "them: ") + named +
                           "; rename each file to its name in lower case, without blanks, ending in .bsp");
  }
}

// Does nothing for a list that was discarded or not begun, as neither is sealed. written is set
// after CloseSealed, so a failed close leaves it unset and is noted in mapsList.
void FinishMapsList(Services& services, AppState& state) {
  if (!services.files.IsSealed(kListFile)) return;
  RunTolerantStep([&] {
    services.files.CloseSealed(kListFile);
    state.listFacts.written = true;
  }, &state.failures.mapsList);
}

}  // namespace rorodir
