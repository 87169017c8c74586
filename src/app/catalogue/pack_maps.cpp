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

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (DosUpperChar(static_cast<uint8_t>(a[i])) != DosUpperChar(static_cast<uint8_t>(b[i]))) return false;
  }
  return true;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// A pack's directory, or nullopt for a pack left out; `reason` says why
// when the user should be told: a damaged pack the game cannot load either
// goes without a word, but the game may well load a large pack or one
// closed to this user.
std::optional<std::vector<PackEntry>> PackDirectory(const PackFile& pack, std::string& reason) {
  errno = 0;
  const std::unique_ptr<HostFileSource> file = HostFileSource::Open(pack.hostPath);
  if (!file) {
    reason = errno != 0 ? std::strerror(errno) : "not a regular file";
    return std::nullopt;
  }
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

// The N of a pakN.pak (any case, N without leading zeros); nullopt for any
// other name.
std::optional<uint32_t> PakNumber(std::string_view name) {
  if (name.size() < 8 || !SameIgnoringCase(name.substr(0, 3), "pak") || !EndsWithIgnoringCase(name, ".pak")) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(3, name.size() - 7);
  if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  uint32_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  return number;
}

}  // namespace

bool SearchedBefore(std::string_view a, std::string_view b) {
  const std::optional<uint32_t> numberA = PakNumber(a);
  const std::optional<uint32_t> numberB = PakNumber(b);
  if (numberA && numberB) return *numberA < *numberB;
  if (numberA || numberB) return numberA.has_value();
  return a < b;
}

const PackMap* PackMaps::Find(const Text& displayName) const {
  const auto at = std::lower_bound(maps.begin(), maps.end(), displayName,
                                   [](const PackMap& map, const Text& name) { return map.displayName < name; });
  return at != maps.end() && at->displayName == displayName ? &*at : nullptr;
}

std::optional<Text> PackMapName(std::string_view entryName) {
  constexpr std::string_view kFolder = "maps/";
  if (entryName.size() <= kFolder.size() || !SameIgnoringCase(entryName.substr(0, kFolder.size()), kFolder)) {
    return std::nullopt;
  }
  const std::string_view file = entryName.substr(kFolder.size());
  if (file.find('/') != std::string_view::npos || file.front() == '.' ||
      !EndsWithIgnoringCase(file, ".bsp")) {
    return std::nullopt;
  }
  const std::optional<std::string> longName = SafeLongName(file);
  if (!longName) return std::nullopt;
  Text name = DisplayName(*longName);
  // "maps/ .bsp" names nothing the game could be asked for.
  if (name.find_first_not_of(' ') == Text::npos) return std::nullopt;
  return name;
}

PackMaps ListPackMaps(const Disk& disk, const std::string& hostFolder, bool withoutItemBoxes) {
  PackMaps result;
  const std::shared_ptr<const FolderListing> listing = disk.Listing(hostFolder);
  if (!listing) return result;
  std::vector<const DosEntry*> found;
  for (const DosEntry& e : listing->entries()) {
    if (e.kind != EntryKind::kFile || e.hidden()) continue;
    if (EndsWithIgnoringCase(e.hostName(), ".pak") || EndsWithIgnoringCase(e.hostName(), ".pk3")) found.push_back(&e);
  }
  std::sort(found.begin(), found.end(),
            [](const DosEntry* a, const DosEntry* b) { return SearchedBefore(a->hostName(), b->hostName()); });
  for (const DosEntry* e : found) {
    result.packs.push_back(PackFile{hostFolder + "/" + std::string(e->hostName()), EndsWithIgnoringCase(e->hostName(), ".pk3")});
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
  std::erase_if(packMaps.maps, [&](const PackMap& map) {
    return std::binary_search(sortedNames.begin(), sortedNames.end(), map.displayName);
  });
}

struct PackTitles::OpenPack {
  std::unique_ptr<HostFileSource> file;
  std::unique_ptr<ZipArchive> zip;
};

PackTitles::PackTitles(const PackMaps& packMaps) : packMaps_(packMaps), open_(packMaps.packs.size()) {}
PackTitles::~PackTitles() = default;

Text PackTitles::Of(const PackMap& map) {
  if (keepFacts_) {
    std::optional<MapFacts> facts = ReadFacts(map);
    const Text title = facts ? TitleOf(*facts) : Text();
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

void PackTitles::KeepFacts(GameEngine game) {
  game_ = game;
  keepFacts_ = true;
}

std::optional<MapFacts> PackTitles::FactsOf(const PackMap& map) {
  if (const auto kept = keptFacts_.find(map.displayName); kept != keptFacts_.end()) {
    std::optional<MapFacts> facts = std::move(kept->second);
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
      if (!opening->zip) opening->file.reset();
    }
    open = std::move(opening);
  }
  return open;
}

}  // namespace rorodir
