#include "platform/disk/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/cp437.h"
#include "platform/disk/dos_names.h"
#include "platform/disk/host_file.h"
#include "platform/disk/name_sort.h"

namespace rorodir {
namespace {

EntryKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
  return EntryKind::kOther;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int64_t Nanos(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

namespace {

constexpr uint32_t kNoEntry = ShortNameTable::kNoShortName;

size_t HashOf(std::string_view s) { return NameHash(s); }

// A power of two at least twice n: probes stay short.
std::vector<uint32_t> EmptyTable(size_t n) {
  size_t size = 16;
  while (size < 2 * n) size *= 2;
  return std::vector<uint32_t>(size, kNoEntry);
}

// The slot holding an entry equal to the key, or the empty slot where it
// would go.
template <typename Equal>
size_t Probe(const std::vector<uint32_t>& table, size_t hash, Equal&& equal) {
  const size_t mask = table.size() - 1;
  size_t slot = hash & mask;
  while (table[slot] != kNoEntry && !equal(table[slot])) slot = (slot + 1) & mask;
  return slot;
}

// DosUpper(name) == upper, without making the upper-cased copy.
bool DosUpperEquals(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (size_t i = 0; i < upper.size(); ++i) {
    if (DosUpperChar(static_cast<uint8_t>(name[i])) != static_cast<uint8_t>(upper[i])) return false;
  }
  return true;
}

}  // namespace

FolderListing::FolderListing(std::vector<char> hostNames, std::vector<char> longNames,
                             std::vector<DosEntry> entries, std::vector<uint32_t> byShort)
    : hostNames_(std::move(hostNames)),
      longNames_(std::move(longNames)),
      entries_(std::move(entries)),
      byShort_(std::move(byShort)) {}

const DosEntry* FolderListing::ByHostName(std::string_view hostName) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), hostName,
                             [](const DosEntry& e, std::string_view n) { return e.hostName() < n; });
  return it != entries_.end() && it->hostName() == hostName ? &*it : nullptr;
}

const DosEntry* FolderListing::ByShortName(std::string_view upperShort) const {
  const uint32_t e = byShort_[Probe(byShort_, HashOf(upperShort),
                                    [&](uint32_t i) { return entries_[i].shortName == upperShort; })];
  return e == kNoEntry ? nullptr : &entries_[e];
}

const DosEntry* FolderListing::ByLongNameIgnoringCase(std::string_view upperLong) const {
  if (byLongUpper_.empty()) {
    byLongUpper_ = EmptyTable(entries_.size());
    std::string upper;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const std::string_view name = entries_[i].longName();
      if (name.empty()) continue;
      upper = DosUpper(name);
      const size_t slot = Probe(byLongUpper_, HashOf(upper),
                                [&](uint32_t e) { return DosUpperEquals(entries_[e].longName(), upper); });
      if (byLongUpper_[slot] == kNoEntry) byLongUpper_[slot] = static_cast<uint32_t>(i);
    }
  }
  const uint32_t e = byLongUpper_[Probe(byLongUpper_, HashOf(upperLong), [&](uint32_t i) {
    return DosUpperEquals(entries_[i].longName(), upperLong);
  })];
  return e == kNoEntry ? nullptr : &entries_[e];
}

const DosEntry* FolderListing::Find(std::string_view dosName) const {
  // A name that is already some entry's short name gives that entry: a host
  // name spelt like it is a valid short name in upper case, so it took that
  // short name itself (its case variants come later in byte order), and no
  // alias repeats a name taken.
  if (const DosEntry* e = ByShortName(dosName)) return e;
  const bool showable = IsShowableName(dosName);
  const DosEntry* e = showable ? ByHostName(Cp437ToUtf8(dosName)) : nullptr;
  if (e) return e;
  const std::string upper = DosUpper(dosName);
  e = ByShortName(upper);
  if (!e && showable) e = ByLongNameIgnoringCase(upper);
  return e;
}

const DosEntry* FolderListing::NextNamed(std::string_view dosName, const DosEntry* earlier) const {
  // Short names are unique within a listing: a match here is the entry
  // ByShortName, and so Find, would give.
  // Compared by std::less: an entry of another listing is merely no help.
  const std::less<const DosEntry*> before;
  if (earlier != nullptr && !entries_.empty() && !before(earlier, entries_.data()) &&
      before(earlier, &entries_.back()) && earlier[1].shortName == dosName) {
    return earlier + 1;
  }
  return nullptr;
}

std::shared_ptr<const FolderListing> ReadFolder(const std::string& hostFolder) {
  // Closed however the reading ends: a listing short of memory must not
  // keep the descriptor.
  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  } held{::open(hostFolder.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC)};
  const int fd = held.fd;
  if (fd < 0) return nullptr;
  // The names first go one after another into one block; the entries are
  // made once their order is known.
  struct Found {
    uint32_t at;
    uint16_t size;  // no more than its record, whose length has 16 bits
    EntryKind kind;
  };
  std::vector<char> hostNames;
  std::vector<Found> found;
  {
    // The folder's size tells about what its names take (on ext4 a little
    // more): room made once, not grown into. Pages never used cost nothing.
    constexpr size_t kMostReserved = 64 << 20;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
      const size_t bytes = std::min(static_cast<size_t>(st.st_size), kMostReserved);
      hostNames.reserve(bytes);
      found.reserve(bytes / 24);
    }
  }
  // The host's records read straight, 128 KB a call: a folder of many
  // thousand entries takes a few calls, not one per thousand entries and a
  // library call per entry.
  constexpr size_t kRecordBytes = 128 * 1024;
  const std::unique_ptr<char[]> records = std::make_unique_for_overwrite<char[]>(kRecordBytes);
  int readError = 0;
  while (!readError) {
    const ssize_t got = ::getdents64(fd, records.get(), kRecordBytes);
    if (got <= 0) {
      if (got < 0) readError = errno;
      break;
    }
    for (size_t at = 0; at < static_cast<size_t>(got);) {
      const auto* d = reinterpret_cast<const dirent64*>(records.get() + at);
      at += d->d_reclen;
      const std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      EntryKind kind = EntryKind::kOther;
      if (d->d_type == DT_REG) {
        kind = EntryKind::kFile;
      } else if (d->d_type == DT_DIR) {
        kind = EntryKind::kFolder;
      } else if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
        // A link counts as what it points to. One that points nowhere, a
        // loop, or an entry gone or closed to us since the listing is no
        // entry at all; one the host fails to examine fails the listing.
        struct stat st {};
        if (::fstatat(fd, d->d_name, &st, 0) != 0) {
          if (IsHostAbsence(errno)) continue;
          readError = errno;
          break;
        }
        kind = KindOf(st);
      }
      // Past 4 GB of names a place no longer fits the record: no host has
      // such a folder, but the listing fails rather than mixing names up.
      if (hostNames.size() + name.size() > UINT32_MAX) {
        readError = ENOMEM;
        break;
      }
      found.push_back({static_cast<uint32_t>(hostNames.size()), static_cast<uint16_t>(name.size()), kind});
      hostNames.insert(hostNames.end(), name.begin(), name.end());
    }
  }
  ::close(std::exchange(held.fd, -1));
  if (readError) {
    errno = readError;
    return nullptr;
  }
  const auto nameOf = [&](const Found& f) { return std::string_view(hostNames.data() + f.at, f.size); };
  // In byte order of host names.
  std::vector<uint32_t> order = ByteOrder(found.size(), [&](uint32_t i) { return nameOf(found[i]); });
  // The names are copied into that order once, and the entries made on the
  // way: every later pass, and the scan after, then reads them one after
  // another, not all over a block in the host's order. A long name spelt as
  // its host name is that name; the others go into a block of their own,
  // placed once the block is whole.
  struct OwnLongName {
    size_t entry;
    size_t at;
    size_t size;
  };
  std::vector<DosEntry> entries;
  entries.reserve(order.size());
  std::vector<ShortName> ownShortNames;
  ownShortNames.reserve(order.size());
  std::vector<char> longNames;
  std::vector<OwnLongName> ownLongNames;
  {
    std::vector<char> inOrder(hostNames.size());
    char* to = inOrder.data();
    for (uint32_t i : order) {
      const std::string_view host = nameOf(found[i]);
      std::memcpy(to, host.data(), host.size());
      const std::string_view name(to, host.size());
      to += host.size();
      DosEntry& e = entries.emplace_back();
      e.SetNames(name, name);
      e.kind = found[i].kind;
      const HostNameLook look = LookAtHostName(name);
      ownShortNames.push_back(look.own);
      if (look.plainLong) continue;
      const std::optional<std::string> longName = SafeLongName(name);
      ownLongNames.push_back({entries.size() - 1, longNames.size(), longName ? longName->size() : 0});
      if (longName) longNames.insert(longNames.end(), longName->begin(), longName->end());
    }
    hostNames = std::move(inOrder);
  }
  // Their room goes to the short names' table.
  found = {};
  order = {};
  ShortNameTable shortNames = AssignShortNames(std::move(ownShortNames),
                                               [&](size_t i) { return entries[i].hostName(); });
  for (size_t i = 0; i < entries.size(); ++i) entries[i].shortName = shortNames.names[i];
  for (const OwnLongName& own : ownLongNames) {
    DosEntry& e = entries[own.entry];
    e.SetNames(e.hostName(), std::string_view(longNames.data() + own.at, own.size));
  }
  // Moving the blocks keeps their bytes where the entries point.
  return std::make_shared<const FolderListing>(std::move(hostNames), std::move(longNames),
                                               std::move(entries), std::move(shortNames.slots));
}

FolderCache::Slot* FolderCache::SlotFor(const std::string& hostFolder) {
  for (Slot& s : slots_) {
    if (s.hostFolder == hostFolder) return &s;
  }
  return nullptr;
}

bool FolderStamp::operator==(const FolderStamp& other) const {
  return device == other.device && inode == other.inode && SameTime(modified, other.modified) &&
         SameTime(changed, other.changed);
}

std::optional<FolderStamp> StampOfFolder(const std::string& hostFolder) {
  struct stat st {};
  if (::stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderStamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
}

std::shared_ptr<const FolderListing> FolderCache::Get(const std::string& hostFolder,
                                                     bool readIfMissing) {
  ++uses_;
  struct stat st {};
  if (::stat(hostFolder.c_str(), &st) != 0) return nullptr;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return nullptr;
  }
  Slot* slot = SlotFor(hostFolder);
  if (slot && slot->device == st.st_dev && slot->inode == st.st_ino &&
      SameTime(slot->modified, st.st_mtim) && SameTime(slot->changed, st.st_ctim)) {
    slot->lastUse = uses_;
    return slot->listing;
  }
  if (!readIfMissing) return nullptr;
  // The listing it held is out of date: it goes before the new one comes.
  if (slot) {
    *slot = Slot{};
    slot = nullptr;
  }
  timespec wall{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  std::shared_ptr<const FolderListing> listing = ReadFolder(hostFolder);
  ++reads_;
  ++readsByFolder_[hostFolder];
  if (!listing) return nullptr;
  const bool coarse = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  const int64_t window = std::max(trustAfter_, coarse ? kCoarseTrustAfter : trustAfter_).count();
  const int64_t last = std::max(Nanos(st.st_mtim), Nanos(st.st_ctim));
  if (Nanos(wall) - last < window) return listing;
  for (Slot& s : slots_) {
    if (s.hostFolder.empty()) slot = &s;
  }
  if (!slot && slots_.size() < capacity_) slot = &slots_.emplace_back();
  if (!slot) {
    slot = &*std::min_element(slots_.begin(), slots_.end(),
                              [](const Slot& a, const Slot& b) { return a.lastUse < b.lastUse; });
  }
  *slot = Slot{hostFolder, st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, uses_, listing};
  return listing;
}

}  // namespace rorodir
