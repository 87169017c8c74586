#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One host folder as DOS sees it, and a small cache of such listings.
namespace rorodir {

enum class EntryKind : uint8_t { kFile, kFolder, kOther };

struct DosEntry {
  std::string hostName;   // the bytes the host stores
  std::string shortName;  // 8.3, upper case, code page 437
  std::string longName;   // code page 437, case kept; "" when not showable
  EntryKind kind = EntryKind::kOther;
  bool hidden = false;    // host name starts with a point
};

class FolderListing {
 public:
  // entries in byte order of their host names ("." and ".." left out).
  explicit FolderListing(std::vector<DosEntry> entries);
  const std::vector<DosEntry>& entries() const { return entries_; }
  const DosEntry* ByHostName(std::string_view hostName) const;
  // upperShort: an upper-cased 8.3 name.
  const DosEntry* ByShortName(std::string_view upperShort) const;
  // upperLong: an upper-cased long name; the first in byte order wins.
  const DosEntry* ByLongNameIgnoringCase(std::string_view upperLong) const;

 private:
  std::vector<DosEntry> entries_;
  // Looked up by string_view without building a key string.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Index = std::unordered_map<std::string, size_t, Hash, std::equal_to<>>;
  Index byShort_;
  Index byLongUpper_;
};

// Reads a folder once; nullptr (errno set) when it cannot be read.
std::shared_ptr<const FolderListing> ReadFolder(const std::string& hostFolder);

// Listings keyed by host path, reused while the folder's identity and
// modification times are unchanged. A listing read within trustAfter of the
// folder's last change is read again on its next use, since a change in the
// same clock tick would leave the times as they were. Folders whose times
// carry no fraction of a second (FAT keeps them to two seconds) wait
// kCoarseTrustAfter instead.
class FolderCache {
 public:
  static constexpr std::chrono::nanoseconds kCoarseTrustAfter = std::chrono::seconds(3);
  // recheckAfter: a trusted listing that a stat confirmed less than this
  // long ago is used without another stat. Zero: every use checks.
  explicit FolderCache(size_t capacity = 8,
                       std::chrono::nanoseconds trustAfter = kCoarseTrustAfter,
                       std::chrono::nanoseconds recheckAfter = std::chrono::nanoseconds(0))
      : capacity_(capacity), trustAfter_(trustAfter), recheckAfter_(recheckAfter) {}
  // readIfMissing false: only a listing already held and still valid.
  std::shared_ptr<const FolderListing> Get(const std::string& hostFolder, bool readIfMissing = true);
  // Lets lookups (readIfMissing false) reuse the listings last read of this
  // folder and of the folders above it, trusted or not, while their times
  // stay as they were: the names a directory search gave are looked up in
  // the listing they came from, not in a new read per name. One hold at a
  // time; a new read of a folder drops its part.
  void Hold(const std::string& hostFolder);
  void ReleaseHold();
  // This program has just created, renamed or removed an entry in the
  // folder: its listing is read again on the next use, and that reading is
  // trusted at once while the folder's times stay those of this change.
  void NoteOwnChange(const std::string& hostFolder);
  size_t reads() const { return reads_; }

 private:
  struct Slot {
    std::string hostFolder;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    bool trusted = false;
    bool held = false;
    uint64_t lastUse = 0;
    // Monotonic nanoseconds of the last stat that found the listing valid;
    // 0 when none has since it was read.
    int64_t confirmedAt = 0;
    // The folder's times right after this program's last change in it.
    bool ownTimesKnown = false;
    timespec ownModified{};
    timespec ownChanged{};
    std::shared_ptr<const FolderListing> listing;  // nullptr: read on next use
  };
  Slot* SlotFor(const std::string& hostFolder);
  Slot& NewSlot();
  size_t capacity_;
  std::chrono::nanoseconds trustAfter_;
  std::chrono::nanoseconds recheckAfter_;
  uint64_t uses_ = 0;
  size_t reads_ = 0;
  std::vector<Slot> slots_;
};

}  // namespace rorodir
