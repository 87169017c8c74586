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

struct PackMaps {
  std::vector<PackFile> packs;  // in the order the game searches them
  std::vector<PackMap> maps;    // in byte order of display names, each once
  std::vector<SkippedPack> skipped;

  // The map of that display name; nullptr when no pack holds it.
  const PackMap* Find(const Text& displayName) const;
};

// Whether the game searches the pack named a (a host file name) before the
// one named b, so that b's copy of a file wins: the numbered pakN.pak by
// their numbers (pak10 after pak9), then the other packs in byte order.
bool SearchedBefore(std::string_view a, std::string_view b);

// The display name of a pack entry that is a map: directly under maps/ (any
// case), ending in .bsp (any case), its name shown by the rules of a loose
// map's long name (upper case, every trailing .BSP removed). nullopt for
// any other entry and for a name that cannot be shown safely, is hidden or
// is blank.
std::optional<Text> PackMapName(std::string_view entryName);

// Quake's own map list leaves out every packed BSP of this size or less:
// the ammo and health boxes its pak0.pak keeps under maps/.
inline constexpr uint64_t kItemBoxBytes = 32 * 1024;

// The maps in the *.PAK (PACK) and *.PK3 (ZIP) files directly in
// hostFolder, any case, hidden files left out; with withoutItemBoxes, not
// those of kItemBoxBytes or less. A bad pack is skipped as a whole; so are
// one of too many entries and one closed to us, each noted in `skipped`. Where
// packs share a map, the copy the game loads counts: that of the pack it
// searches last (SearchedBefore), and within a pack the first entry.
// A pack the host could not read (no memory or descriptor, an I/O error)
// throws DosError or std::bad_alloc instead of being skipped.
PackMaps ListPackMaps(const Disk& disk, const std::string& hostFolder, bool withoutItemBoxes = false);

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
