/*
 * Finds the maps inside a folder's .pak and .pk3 files and, on request, reads their titles.
 * ListPackMaps gathers the packs, takes the map entries from each directory and keeps one winner
 * for each display name. DropListedMaps then thins that result by names the caller already has,
 * and PackMapTitles reopens the packs for the maps still left. Each map refers to its pack by
 * index into PackMaps::packs, so that vector must keep its order while the maps are in use.
 */
#include "app/pack_maps.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "app/map_scan.h"
#include "app/map_titles.h"
#include "platform/dos_names.h"

namespace rorodir {
namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return DosUpper(text.substr(text.size() - suffix.size())) == DosUpper(suffix);
}

// A pack's directory, or nullopt for a bad pack.
std::optional<std::vector<PackEntry>> PackDirectory(const PackFile& pack) {
  const std::unique_ptr<HostFileSource> file = HostFileSource::Open(pack.hostPath);
  if (!file) return std::nullopt;
  if (!pack.zip) return ReadPackDirectory(*file);
  const std::unique_ptr<ZipArchive> archive = ZipArchive::Open(*file);
  if (!archive) return std::nullopt;
  return archive->Entries();
}

}  // namespace

// Folder and extension match in either letter case, so "MAPS/x.BSP" passes while "maps/a/x.bsp"
// and "maps/.bsp" give nullopt. The size test comes first and leaves at least one character after
// the folder, which file.front() below needs.
std::optional<Text> PackMapName(std::string_view entryName) {
  constexpr std::string_view kFolder = "maps/";
  if (entryName.size() <= kFolder.size() || DosUpper(entryName.substr(0, kFolder.size())) != "MAPS/") {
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
  if (name.empty()) return std::nullopt;
  return name;
}

PackMaps ListPackMaps(const Disk& disk, const std::string& hostFolder) {
  PackMaps result;
  const std::shared_ptr<const FolderListing> listing = disk.Listing(hostFolder);
  if (!listing) return result;
  for (const DosEntry& e : listing->entries()) {
    if (e.kind != EntryKind::kFile || e.hidden) continue;
    const bool pak = EndsWithIgnoringCase(e.hostName, ".pak");
    const bool pk3 = EndsWithIgnoringCase(e.hostName, ".pk3");
    if (pak || pk3) result.packs.push_back(PackFile{hostFolder + "/" + e.hostName, pk3});
  }
  std::vector<PackMap> maps;
  for (size_t p = 0; p < result.packs.size(); ++p) {
    std::optional<std::vector<PackEntry>> entries;
    try {
      entries = PackDirectory(result.packs[p]);
    } catch (const std::exception&) {
      // Out of memory on a pack that passed every bound: skipped like a bad one.
    }
    if (!entries) continue;
    for (PackEntry& entry : *entries) {
      if (std::optional<Text> name = PackMapName(entry.name)) {
        // The name was made from entry.name before the entry is moved away; p ties the map to its
        // pack.
        maps.push_back(PackMap{std::move(*name), p, std::move(entry)});
      }
    }
  }
  // The winner of each name first: the latest pack, then the first entry.
  std::stable_sort(maps.begin(), maps.end(), [](const PackMap& a, const PackMap& b) {
    const int order = CompareText(a.displayName, b.displayName);
    if (order != 0) return order < 0;
    return a.pack > b.pack;
  });
  // unique drops only neighbours, so it relies on the sort above: a name found in packs 0 and 2
  // stands as 2, 0 and the copy from pack 2 stays.
  maps.erase(std::unique(maps.begin(), maps.end(),
                         [](const PackMap& a, const PackMap& b) { return a.displayName == b.displayName; }),
             maps.end());
  result.maps = std::move(maps);
  return result;
}

// sortedNames must be in CompareText order, or the binary search can miss names. Only maps are
// erased; the packs stay, so the remaining indexes hold.
void DropListedMaps(PackMaps& packMaps, const std::vector<Text>& sortedNames) {
  std::erase_if(packMaps.maps, [&](const PackMap& map) {
    return std::binary_search(sortedNames.begin(), sortedNames.end(), map.displayName,
                              [](const Text& a, const Text& b) { return CompareText(a, b) < 0; });
  });
}

// The result runs parallel to packMaps.maps, with an empty title where none could be read.
// Grouping the maps by pack lets each pack be opened once, and one without maps not at all.
std::vector<Text> PackMapTitles(const PackMaps& packMaps) {
  std::vector<Text> titles(packMaps.maps.size());
  std::vector<std::vector<size_t>> byPack(packMaps.packs.size());
  for (size_t i = 0; i < packMaps.maps.size(); ++i) byPack[packMaps.maps[i].pack].push_back(i);
  for (size_t p = 0; p < byPack.size(); ++p) {
    if (byPack[p].empty()) continue;
    // The try is inside the loop, so a failure keeps the titles already read and the next pack
    // still gets its turn.
    try {
      const std::unique_ptr<HostFileSource> file = HostFileSource::Open(packMaps.packs[p].hostPath);
      if (!file) continue;
      if (!packMaps.packs[p].zip) {
        for (size_t i : byPack[p]) {
          const PackEntry& entry = packMaps.maps[i].entry;
          SliceSource bsp(*file, entry.offset, entry.length);
          titles[i] = BspTitle(bsp);
        }
        continue;
      }
      const std::unique_ptr<ZipArchive> archive = ZipArchive::Open(*file);
      if (!archive) continue;
      for (size_t i : byPack[p]) {
        if (const std::unique_ptr<ByteSource> bsp = archive->EntrySource(packMaps.maps[i].entry.offset)) {
          titles[i] = BspTitle(*bsp);
        }
      }
    } catch (const std::exception&) {
      // A pack that cannot be read again gives no titles.
    }
  }
  return titles;
}

}  // namespace rorodir
