#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/dos_names.h"

// One host folder as DOS sees it, and a small cache of such listings.
namespace rorodir {

enum class EntryKind : uint8_t { kFile, kFolder, kOther };

// Names held by the listing the entry belongs to, in 40 bytes rather than
// two views' 48: a folder of a hundred thousand entries is a megabyte
// fewer to touch.
class DosEntry {
 public:
  // The bytes the host stores.
  std::string_view hostName() const { return {hostData_, hostSize_}; }
  // Code page 437, case kept; "" when not showable.
  std::string_view longName() const { return {longData_, longSize_}; }
  // The host name starts with a point.
  bool hidden() const { return hostSize_ > 0 && hostData_[0] == '.'; }
  // The long name, or the short one where there is none.
  std::string_view ShownName() const {
    return longSize_ == 0 ? shortName.view() : longName();
  }
  // A host name's record counts its length in 16 bits, and a long name
  // is no longer than its host name.
  void SetNames(std::string_view host, std::string_view longName) {
    hostData_ = host.data();
    hostSize_ = static_cast<uint16_t>(host.size());
    longData_ = longName.data();
    longSize_ = static_cast<uint16_t>(longName.size());
  }

 private:
  const char* hostData_ = nullptr;
  const char* longData_ = nullptr;

 public:
  ShortName shortName;  // 8.3, upper case, code page 437
  EntryKind kind = EntryKind::kOther;

 private:
  uint16_t hostSize_ = 0;
  uint16_t longSize_ = 0;
};
static_assert(sizeof(DosEntry) == 40);

class FolderListing {
 public:
  // entries in byte order of their host names ("." and ".." left out),
  // their names held in the two blocks: a folder of tens of thousands of
  // entries would otherwise give each name a string of its own.
  // byShort: the short names' table (ShortNameTable::slots).
  FolderListing(std::vector<char> hostNames, std::vector<char> longNames, std::vector<DosEntry> entries,
                std::vector<uint32_t> byShort);
  const std::vector<DosEntry>& entries() const { return entries_; }
  const DosEntry* ByHostName(std::string_view hostName) const;
  // upperShort: an upper-cased 8.3 name.
  const DosEntry* ByShortName(std::string_view upperShort) const;
  // upperLong: an upper-cased long name; the first in byte order wins.
  const DosEntry* ByLongNameIgnoringCase(std::string_view upperLong) const;
  // The entry a DOS name (code page 437) names as a path component: the
  // one whose host name it spells, else the one whose short name it is in
  // upper case, else the first whose long name it is ignoring case.
  const DosEntry* Find(std::string_view dosName) const;
  // The entry after an earlier answer when its short name is dosName, else
  // nullptr: names looked up in order mostly follow one another in the
  // listing, and such a hit is the entry Find would give.
  const DosEntry* NextNamed(std::string_view dosName, const DosEntry* earlier) const;

 private:
  std::vector<char> hostNames_;
  std::vector<char> longNames_;
  std::vector<DosEntry> entries_;
  // Open-addressed tables of entry numbers, kNoEntry where empty; the long
  // names' table is made when first needed (a path typed in long names).
  std::vector<uint32_t> byShort_;
  mutable std::vector<uint32_t> byLongUpper_;
};

// A folder's identity and times: two equal stamps, nothing entered or
// left it in between (as far as the host's times tell).
struct FolderStamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FolderStamp& other) const;
};
// nullopt when the path names no folder that can be examined.
std::optional<FolderStamp> StampOfFolder(const std::string& hostFolder);

// Reads a folder once; nullptr (errno set) when it cannot be read.
std::shared_ptr<const FolderListing> ReadFolder(const std::string& hostFolder);

// Listings keyed by host path, by one rule: a listing is used again while
// the folder's identity and modification times are those it was read
// under, and those times were at least trustAfter old when the reading
// began (kCoarseTrustAfter where they carry no fraction of a second, as on
// FAT, which keeps them to two seconds). A change within the same clock
// tick as a reading could leave the times as they were; any later change,
// this program's own included, moves them. Any other folder is read afresh
// at each use.
class FolderCache {
 public:
  static constexpr std::chrono::nanoseconds kCoarseTrustAfter = std::chrono::seconds(3);
  explicit FolderCache(size_t capacity = 8,
                       std::chrono::nanoseconds trustAfter = kCoarseTrustAfter)
      : capacity_(capacity), trustAfter_(trustAfter) {}
  // readIfMissing false: only a listing held and still current.
  std::shared_ptr<const FolderListing> Get(const std::string& hostFolder, bool readIfMissing = true);
  size_t reads() const { return reads_; }
  const std::map<std::string, size_t>& readsByFolder() const { return readsByFolder_; }

 private:
  struct Slot {
    std::string hostFolder;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    uint64_t lastUse = 0;
    std::shared_ptr<const FolderListing> listing;
  };
  Slot* SlotFor(const std::string& hostFolder);
  size_t capacity_;
  std::chrono::nanoseconds trustAfter_;
  uint64_t uses_ = 0;
  size_t reads_ = 0;
  // A few folders a run: the game's, its mod's and map folder, the start.
  std::map<std::string, size_t> readsByFolder_;
  std::vector<Slot> slots_;
};

}  // namespace rorodir
