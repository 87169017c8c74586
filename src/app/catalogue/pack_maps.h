#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/state/skipped_pack.h"
#include "dos/text.h"
#include "platform/disk/disk.h"
#include "gamefiles/map_facts.h"
#include "gamefiles/pack_files.h"

namespace rorodir {

// A map stored in a pack file.
struct PackMap {
  Text displayName;
  size_t pack = 0;  // index into PackMaps::packs
  PackEntry entry;
};

struct PackFile {
  std::string hostPath;
  bool zip = false;
};

// A maps.lst stored in a pack.
struct PackedList {
  size_t pack = 0;  // index into PackMaps::packs
  PackEntry entry;
};

struct PackMaps {
  std::vector<PackFile> packs;  // in the order the game searches them
  std::vector<PackMap> maps;    // in byte order of display names, each once
  std::vector<SkippedPack> skipped;
  // The maps.lst the game reads from the packs: that of the last one
  // searched that holds it.
  std::optional<PackedList> list;

  // The map of that display name; nullptr when no pack holds it.
  const PackMap* Find(const Text& displayName) const;
};

// The packs of a folder the game loads, in the order it adds them: the
// last one wins where packs share a file. Quake 2: pak0.pak ... pak99.pak
// by number, pak0.pk3 ... pak99.pk3 by number, then the other .pak, then
// the other .pk3 (in byte order here, where the game takes the folder's
// order); a name not in lower case is never loaded. Quake: pak0.pak,
// pak1.pak, ... up to the first number missing, and no other. hostNames:
// the folder's file names.
std::vector<std::string> LoadedPacks(std::vector<std::string> hostNames, bool quakeRules);

// Whether Quake 2 adds the pack named a before the one named b (both
// names it loads), so that b's copy of a file wins.
bool SearchedBefore(std::string_view a, std::string_view b);

// The display name of a pack entry that is a map the game can load:
// directly under maps/, ending in .bsp, both in lower case as the game asks
// for them (a lookup in a pack is exact), its name shown by the rules of a
// loose map's long name (upper case, every trailing .BSP removed). nullopt
// for any other entry and for a name that cannot be shown safely, is
// hidden or is blank.
std::optional<Text> PackMapName(std::string_view entryName);

// Quake's own map list leaves out every packed BSP of this size or less:
// the ammo and health boxes its pak0.pak keeps under maps/.
inline constexpr uint64_t kItemBoxBytes = 32 * 1024;

// The maps in the packs the game loads directly in hostFolder (PACK .pak
// and ZIP .pk3 files, LoadedPacks), hidden files left out; by Quake's
// rules (quakeRules), not those of kItemBoxBytes or less. A bad pack is
// skipped as a whole; so are one of too many entries and one closed to us,
// each noted in `skipped`. Where packs share a map, the copy the game loads
// counts: that of the pack it adds last, and within a pack the first entry.
// A pack the host could not read (no memory or descriptor, an I/O error)
// throws DosError or std::bad_alloc instead of being skipped.
PackMaps ListPackMaps(const Disk& disk, const std::string& hostFolder, bool quakeRules = false);

// The bytes of a pack's maps.lst, up to limit; nullopt when the pack is
// gone or damaged. DosError or std::bad_alloc when the host could not read it.
std::optional<std::string> ReadPackedList(const PackMaps& packMaps, size_t limit);

// Drops the maps whose display name is in sortedNames (sorted by
// CompareText).
void DropListedMaps(PackMaps& packMaps, const std::vector<Text>& sortedNames);

// The titles of pack maps, each pack opened when first needed and kept open.
class PackTitles {
 public:
  explicit PackTitles(const PackMaps& packMaps);
  ~PackTitles();
  PackTitles(const PackTitles&) = delete;
  PackTitles& operator=(const PackTitles&) = delete;
  // "" when the map has none or its pack is gone or damaged; DosError or
  // std::bad_alloc when the host could not read it.
  Text Of(const PackMap& map);
  // From now on each title read keeps its map's facts (for game), so that
  // FactsOf reads no map twice.
  void KeepFacts(GameEngine game);
  // The map's facts, those a title read kept (handed over once) or read
  // now; nullopt when its pack is gone or damaged. Throws as Of.
  std::optional<MapFacts> FactsOf(const PackMap& map);
  // The map's first n bytes (fewer for a shorter map); nullopt when its
  // pack is gone or damaged.
  std::optional<std::string> FirstBytes(const PackMap& map, size_t n);

 private:
  struct OpenPack;
  std::optional<MapFacts> ReadFacts(const PackMap& map);
  std::unique_ptr<OpenPack>& Opened(const PackMap& map);

  const PackMaps& packMaps_;
  std::vector<std::unique_ptr<OpenPack>> open_;
  GameEngine game_ = GameEngine::kQuake2;
  bool keepFacts_ = false;
  std::unordered_map<Text, std::optional<MapFacts>> keptFacts_;
};

}  // namespace rorodir
