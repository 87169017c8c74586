#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dos/files.h"
#include "dos/text.h"
#include "gamefiles/map_facts.h"
#include "gamefiles/pack_files.h"
#include "platform/disk/host_file.h"

namespace rorodir {

// A title is at most this many characters.
inline constexpr size_t kMaxTitle = 60;

// A title as MAPS.LST gives it: the first line of raw, without escape
// sequences (each dropped whole) and control characters, a tab a blank,
// double quotes turned into single ones, UTF-8 in code page 437 and any
// other byte from 80h on the letter of its low seven bits (the games'
// alternate-colour letters), blanks trimmed, cut to kMaxTitle characters.
Text CleanTitle(std::string_view raw);

// The title of a map's entity text: the worldspawn entity's "message",
// cleaned; "" when there is none.
Text MapTitle(std::string_view entities);

// The title the facts' worldspawn message gives; "" for none.
Text TitleOf(const MapFacts& facts);

// The title of the compiled map in bsp; "" when it has none or cannot be
// read. Reads the first few kilobytes and the entity lump only.
Text BspTitle(ByteSource& bsp);

// The entity lump of the loose map file called name in the open folder.
// A map of up to a few kilobytes takes one read and no look at its size.
// DosError when the host fails to open or read it (no
// descriptor, no memory, an I/O error): that is no map without a title.
std::optional<std::string> ReadLooseEntityLump(const HostFolderFiles& folder, const std::string& name);
// A loose map's facts take their first read this large: a small map (the
// usual custom map's lump lies near its end) comes in one read, with no look
// at its size and no second read, and the page cache has read ahead that
// far anyway.
inline constexpr size_t kLooseFactsFirstRead = 2 * kEntityLumpFirstRead;

// The facts of that map in reads as ReadLooseEntityLump's, its first one
// kLooseFactsFirstRead; nullopt when it is no file that
// can be read (gone, a FIFO), DosError as above.
std::optional<MapFacts> ReadLooseMapFacts(const HostFolderFiles& folder, const std::string& name,
                                          GameEngine game);

// The titles of the loose maps, found by their short names in the listing
// the long names come from and opened in that folder.
class LooseTitles {
 public:
  // DosError when the host fails to open the folder for a reason other
  // than its absence: the titles would all be missing.
  explicit LooseTitles(const FolderLongNames& folder);
  // "" when the map has none, or is not there.
  Text Of(const Text& shortName) const;
  // A title already known from the map's facts: Of gives it without
  // reading the map again.
  void KnowTitle(const Text& shortName, Text title);
  // The open folder and the host name of a map in it, for reads of their
  // own (ReadLooseMapFacts); null and nullopt when it is not there.
  const HostFolderFiles* folder() const { return folder_.get(); }
  std::optional<std::string> HostNameOf(const Text& shortName) const;

 private:
  std::unique_ptr<HostFolderFiles> folder_;
  std::shared_ptr<const FolderListing> listing_;
  std::unordered_map<Text, Text> knownTitles_;
};

}  // namespace rorodir
