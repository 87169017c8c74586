/*
 * Finds the maps stored in a folder's pack files and reads their titles, facts and first bytes.
 * ListPackMaps passes the folder's file names through LoadedPacks, reads each chosen pack's
 * directory and reduces the entries to one sorted map per display name. A pack's position in that
 * load order is both its priority and the index by which maps and the packed list refer to it, so
 * the packs must not be reordered afterwards. PackTitles then works from the finished PackMaps,
 * and its reads share the packs that Opened keeps open.
 */
#include "app/catalogue/pack_maps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/catalogue/map_scan.h"
#include "app/catalogue/map_titles.h"
#include "gamefiles/zip_directory.h"
#include "platform/disk/dos_names.h"

namespace rorodir {
namespace {

// A pack's directory, or nullopt for a pack left out; `reason` says why
// when the user should be told: a damaged pack the game cannot load either
// goes without a word, but the game may well load a large pack or one
// closed to this user.
std::optional<std::vector<PackEntry>> PackDirectory(const PackFile& pack, std::string& reason) {
  // Cleared first, so that an error left by an earlier call is not reported as the reason this
  // pack failed to open.
  errno = 0;
  const std::unique_ptr<HostFileSource> file = HostFileSource::Open(pack.hostPath);
  if (!file) {
    reason = errno != 0 ? std::strerror(errno) : "not a regular file";
    return std::nullopt;
  }
  // Stays at kDamaged unless a reader sets another refusal, so the reason remains empty and
  // ListPackMaps drops the pack silently.
  PackRefusal why = PackRefusal::kDamaged;
  std::optional<std::vector<PackEntry>> entries;
  if (!pack.zip) {
    entries = ReadPackDirectory(*file, &why);
  } else if (std::optional<std::vector<PackEntry>> plain = ReadPlainZipDirectory(*file)) {
    // Most archives are plain, and their directory is read without loading
    // libzip; libzip reads the others.
    return plain;
  } else if (const std::unique_ptr<ZipArchive> archive = ZipArchive::Open(*file, &why)) {
    entries = archive->Entries();
  }
  if (!entries && why == PackRefusal::kTooManyEntries) {
    reason = "more than 65,536 entries, more than this program reads";
  }
  return entries;
}

// The N of pakN.EXT (N from 0 to 99 without leading zeros, all in lower
// case); nullopt for any other name.
std::optional<uint32_t> PakNumber(std::string_view name, std::string_view ext) {
  // The length test comes first because the digit count below is a subtraction of unsigned sizes:
  // "pak.pak" has exactly 3 + 4 characters and stops here, while "pak12.pak" leaves "12".
  if (name.size() <= 3 + ext.size() || !name.starts_with("pak") || !name.ends_with(ext)) return std::nullopt;
  const std::string_view digits = name.substr(3, name.size() - 3 - ext.size());
  if (digits.empty() || digits.size() > 2 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  uint32_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  return number;
}

bool InLowerCase(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Where Quake 2 adds the pack: its group, then its number within it.
std::pair<int, uint32_t> SearchRank(std::string_view name) {
  // The pairs compare group first, then number: pak9.pak {0, 9} comes before pak10.pak {0, 10},
  // which byte order would reverse, and both come before pak0.pk3 {1, 0}. A name such as pak01.pak
  // is not a numbered one and falls into group 2.
  if (const std::optional<uint32_t> n = PakNumber(name, ".pak")) return {0, *n};
  if (const std::optional<uint32_t> n = PakNumber(name, ".pk3")) return {1, *n};
  return {name.ends_with(".pak") ? 2 : 3, 0};
}

}  // namespace

bool SearchedBefore(std::string_view a, std::string_view b) {
  const std::pair<int, uint32_t> rankA = SearchRank(a);
  const std::pair<int, uint32_t> rankB = SearchRank(b);
  // Only unnumbered packs of the same extension can tie here with different names; their byte
  // order decides, which keeps the result independent of the order the folder was listed in.
  if (rankA != rankB) return rankA < rankB;
  return a < b;
}

std::vector<std::string> LoadedPacks(std::vector<std::string> hostNames, bool quakeRules) {
  std::vector<std::string> loaded;
  if (quakeRules) {
    // Sorted for the binary search below. With pak0.pak, pak1.pak and pak3.pak present the loop
    // stops at 2, and pak3.pak is not loaded.
    std::sort(hostNames.begin(), hostNames.end());
    for (uint32_t n = 0;; ++n) {
      const std::string name = "pak" + std::to_string(n) + ".pak";
      if (!std::binary_search(hostNames.begin(), hostNames.end(), name)) break;
      loaded.push_back(name);
    }
    return loaded;
  }
  for (std::string& name : hostNames) {
    // The size test leaves out a file whose whole name is the extension, such as ".pak".
    if (InLowerCase(name) && (name.ends_with(".pak") || name.ends_with(".pk3")) && name.size() > 4) {
      loaded.push_back(std::move(name));
    }
  }
  std::sort(loaded.begin(), loaded.end(),
            [](const std::string& a, const std::string& b) { return SearchedBefore(a, b); });
  return loaded;
}

const PackMap* PackMaps::Find(const Text& displayName) const {
  // Relies on maps being sorted by display name, as ListPackMaps leaves it. The pointer returned
  // is into that vector and lasts only until the vector changes.
  const auto at = std::lower_bound(maps.begin(), maps.end(), displayName,
                                   [](const PackMap& map, const Text& name) { return map.displayName < name; });
  return at != maps.end() && at->displayName == displayName ? &*at : nullptr;
}

std::optional<Text> PackMapName(std::string_view entryName) {
  constexpr std::string_view kFolder = "maps/";
  // A bare "maps/" is refused here, so the file part below is never empty and front() may be
  // called on it.
  if (entryName.size() <= kFolder.size() || !entryName.starts_with(kFolder)) return std::nullopt;
  const std::string_view file = entryName.substr(kFolder.size());
  if (file.find('/') != std::string_view::npos || file.front() == '.' || !file.ends_with(".bsp")) {
    return std::nullopt;
  }
  const std::optional<std::string> longName = SafeLongName(file);
  if (!longName) return std::nullopt;
  Text name = DisplayName(*longName);
  // "maps/ .bsp" names nothing the game could be asked for.
  if (name.find_first_not_of(' ') == Text::npos) return std::nullopt;
  return name;
}

PackMaps ListPackMaps(const Disk& disk, const std::string& hostFolder, bool quakeRules) {
  PackMaps result;
  const bool withoutItemBoxes = quakeRules;
  const std::shared_ptr<const FolderListing> listing = disk.Listing(hostFolder);
  if (!listing) return result;
  std::vector<std::string> files;
  for (const DosEntry& e : listing->entries()) {
    if (e.kind == EntryKind::kFile && !e.hidden()) files.emplace_back(e.hostName());
  }
  for (const std::string& name : LoadedPacks(std::move(files), quakeRules)) {
    result.packs.push_back(PackFile{hostFolder + "/" + name, name.ends_with(".pk3")});
  }
  std::vector<PackMap> maps;
  for (size_t p = 0; p < result.packs.size(); ++p) {
    // A pack that could not be read (memory, a descriptor, an I/O error)
    // throws: the list would lack its maps.
    std::string reason;
    std::optional<std::vector<PackEntry>> entries = PackDirectory(result.packs[p], reason);
    if (!entries) {
      if (!reason.empty()) result.skipped.push_back(SkippedPack{result.packs[p].hostPath, std::move(reason)});
      continue;
    }
    for (PackEntry& entry : *entries) {
      // Looked for before the size test, which would otherwise drop a short list under Quake's
      // rules. Packs are walked in load order, so a later pack's list replaces an earlier one's.
      if (entry.name == "maps.lst") result.list = PackedList{p, entry};
      if (withoutItemBoxes && entry.length <= kItemBoxBytes) continue;
      if (std::optional<Text> name = PackMapName(entry.name)) {
        maps.push_back(PackMap{std::move(*name), p, std::move(entry)});
      }
    }
  }
  // The winner of each name first: the latest pack, then the first entry.
  // (Byte order as CompareText has it: std::string compares bytes unsigned.)
  std::vector<uint32_t> order(maps.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  // If packs 0 and 2 both hold BASE1, the copy from pack 2 sorts first and is the one std::unique
  // keeps below. Entries were appended in directory order, so the lower index is the earlier
  // entry; comparing it also settles ties that std::sort would leave in any order.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const int byName = maps[a].displayName.compare(maps[b].displayName);
    if (byName != 0) return byName < 0;
    if (maps[a].pack != maps[b].pack) return maps[a].pack > maps[b].pack;
    return a < b;
  });
  std::vector<PackMap> sorted;
  sorted.reserve(maps.size());
  for (uint32_t i : order) sorted.push_back(std::move(maps[i]));
  maps = std::move(sorted);
  maps.erase(std::unique(maps.begin(), maps.end(),
                         [](const PackMap& a, const PackMap& b) { return a.displayName == b.displayName; }),
             maps.end());
  result.maps = std::move(maps);
  return result;
}

void DropListedMaps(PackMaps& packMaps, const std::vector<Text>& sortedNames) {
  // The maps that remain keep their order, so Find still works afterwards.
  std::erase_if(packMaps.maps, [&](const PackMap& map) {
    return std::binary_search(sortedNames.begin(), sortedNames.end(), map.displayName);
  });
}

std::optional<std::string> ReadPackedList(const PackMaps& packMaps, size_t limit) {
  if (!packMaps.list || packMaps.list->pack >= packMaps.packs.size()) return std::nullopt;
  const PackFile& pack = packMaps.packs[packMaps.list->pack];
  const PackEntry& entry = packMaps.list->entry;
  const std::unique_ptr<HostFileSource> file = HostFileSource::Open(pack.hostPath);
  if (!file) return std::nullopt;
  if (!pack.zip) {
    SliceSource bytes(*file, entry.offset, entry.length);
    // The minimum is taken in 64 bits before the cast, so a large length is not cut off where
    // size_t is narrower.
    return bytes.Read(0, static_cast<size_t>(std::min<uint64_t>(bytes.Size(), limit)));
  }
  const std::unique_ptr<ZipArchive> archive = ZipArchive::Open(*file);
  if (!archive) return std::nullopt;
  const std::unique_ptr<ByteSource> bytes = archive->EntrySource(entry.offset);
  if (!bytes) return std::nullopt;
  return bytes->Read(0, static_cast<size_t>(std::min<uint64_t>(entry.length, limit)));
}

// A null file marks a pack that was tried and could not be used; a null zip beside an open file
// means a plain PACK file. The archive is opened over the file, so zip is declared last and
// destroyed first.
struct PackTitles::OpenPack {
  std::unique_ptr<HostFileSource> file;
  std::unique_ptr<ZipArchive> zip;
};

// Keeps a reference, so the PackMaps must outlive this object, and its packs must not grow, since
// there is one slot for each.
PackTitles::PackTitles(const PackMaps& packMaps) : packMaps_(packMaps), open_(packMaps.packs.size()) {}
// Defined here because destroying the slots needs the complete OpenPack.
PackTitles::~PackTitles() = default;

Text PackTitles::Of(const PackMap& map) {
  if (keepFacts_) {
    std::optional<MapFacts> facts = ReadFacts(map);
    const Text title = facts ? TitleOf(*facts) : Text();
    // A failed read is kept as nullopt too, so FactsOf does not try the map again.
    keptFacts_.insert_or_assign(map.displayName, std::move(facts));
    return title;
  }
  std::unique_ptr<OpenPack>& open = Opened(map);
  if (!open->file) return {};
  if (!open->zip) {
    SliceSource bsp(*open->file, map.entry.offset, map.entry.length);
    return BspTitle(bsp);
  }
  const std::unique_ptr<ByteSource> bsp = open->zip->EntrySource(map.entry.offset);
  return bsp ? BspTitle(*bsp) : Text();
}

// Call this before the titles are read: those read earlier left no facts behind.
void PackTitles::KeepFacts(GameEngine game) {
  game_ = game;
  keepFacts_ = true;
}

std::optional<MapFacts> PackTitles::FactsOf(const PackMap& map) {
  if (const auto kept = keptFacts_.find(map.displayName); kept != keptFacts_.end()) {
    std::optional<MapFacts> facts = std::move(kept->second);
    // The facts are moved out, so the entry goes with them; a second call for the same map reads
    // the pack again.
    keptFacts_.erase(kept);
    return facts;
  }
  return ReadFacts(map);
}

std::optional<MapFacts> PackTitles::ReadFacts(const PackMap& map) {
  std::unique_ptr<OpenPack>& open = Opened(map);
  if (!open->file) return std::nullopt;
  if (!open->zip) {
    SliceSource bsp(*open->file, map.entry.offset, map.entry.length);
    return ReadMapFacts(bsp, game_);
  }
  const std::unique_ptr<ByteSource> bsp = open->zip->EntrySource(map.entry.offset);
  if (!bsp) return std::nullopt;
  return ReadMapFacts(*bsp, game_);
}

std::unique_ptr<PackTitles::OpenPack>& PackTitles::Opened(const PackMap& map) {
  std::unique_ptr<OpenPack>& open = open_[map.pack];
  if (!open) {
    // Tried once: a pack that cannot be read again gives no titles. One
    // that fails to open (memory, a descriptor, an I/O error) throws, and
    // is tried again for the next map.
    auto opening = std::make_unique<OpenPack>();
    const PackFile& pack = packMaps_.packs[map.pack];
    opening->file = HostFileSource::Open(pack.hostPath);
    if (opening->file && pack.zip) {
      opening->zip = ZipArchive::Open(*opening->file);
      // Dropping the file as well lets callers test file alone: once it is set, a null zip can
      // only mean a PACK file.
      if (!opening->zip) opening->file.reset();
    }
    // Stored only when the opening is finished, so an exception above leaves the slot null.
    open = std::move(opening);
  }
  return open;
}

std::optional<std::string> PackTitles::FirstBytes(const PackMap& map, size_t n) {
  std::unique_ptr<OpenPack>& open = Opened(map);
  if (!open->file) return std::nullopt;
  if (!open->zip) {
    SliceSource bsp(*open->file, map.entry.offset, map.entry.length);
    return bsp.Read(0, static_cast<size_t>(std::min<uint64_t>(bsp.Size(), n)));
  }
  const std::unique_ptr<ByteSource> bsp = open->zip->EntrySource(map.entry.offset);
  if (!bsp) return std::nullopt;
  return bsp->Read(0, static_cast<size_t>(std::min<uint64_t>(map.entry.length, n)));
}

}  // namespace rorodir
