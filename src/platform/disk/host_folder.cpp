#include "platform/disk/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/byte_order.h"
#include "platform/cp437.h"
#include "platform/disk/dos_names.h"
#include "platform/disk/host_file.h"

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

constexpr uint32_t kNoEntry = UINT32_MAX;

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

bool SameIgnoringCase(std::string_view longName, std::string_view upper) {
  if (longName.size() != upper.size()) return false;
  for (size_t i = 0; i < upper.size(); ++i) {
    if (DosUpperChar(static_cast<uint8_t>(longName[i])) != static_cast<uint8_t>(upper[i])) return false;
  }
  return true;
}

}  // namespace

FolderListing::FolderListing(std::vector<DosEntry> entries)
    : entries_(std::move(entries)), byShort_(EmptyTable(entries_.size())) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const std::string_view name = entries_[i].shortName;
    const size_t slot = Probe(byShort_, HashOf(name),
                              [&](uint32_t e) { return entries_[e].shortName == name; });
    if (byShort_[slot] == kNoEntry) byShort_[slot] = static_cast<uint32_t>(i);
  }
}

const DosEntry* FolderListing::ByHostName(std::string_view hostName) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), hostName,
                             [](const DosEntry& e, std::string_view n) { return e.hostName < n; });
  return it != entries_.end() && it->hostName == hostName ? &*it : nullptr;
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
      const std::string& name = entries_[i].longName;
      if (name.empty()) continue;
      upper = DosUpper(name);
      const size_t slot = Probe(byLongUpper_, HashOf(upper),
                                [&](uint32_t e) { return SameIgnoringCase(entries_[e].longName, upper); });
      if (byLongUpper_[slot] == kNoEntry) byLongUpper_[slot] = static_cast<uint32_t>(i);
    }
  }
  const uint32_t e = byLongUpper_[Probe(byLongUpper_, HashOf(upperLong), [&](uint32_t i) {
    return SameIgnoringCase(entries_[i].longName, upperLong);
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

std::shared_ptr<const FolderListing> ReadFolder(const std::string& hostFolder) {
  // Closed however the reading ends: a listing short of memory must not
  // keep the descriptor.
  std::unique_ptr<DIR, int (*)(DIR*)> held(::opendir(hostFolder.c_str()), &::closedir);
  DIR* dir = held.get();
  if (!dir) return nullptr;
  std::vector<DosEntry> entries;
  const int fd = ::dirfd(dir);
  int readError = 0;
  for (;;) {
    // Examining an entry sets errno; only readdir's own may fail the listing.
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (!d) {
      readError = errno;
      break;
    }
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    DosEntry e;
    e.hostName = name;
    e.hidden = name.front() == '.';
    if (d->d_type == DT_REG) {
      e.kind = EntryKind::kFile;
    } else if (d->d_type == DT_DIR) {
      e.kind = EntryKind::kFolder;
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
      e.kind = KindOf(st);
    }
    entries.push_back(std::move(e));
  }
  held.reset();
  if (readError) {
    errno = readError;
    return nullptr;
  }
  // In byte order of host names, the entries moved into place without a
  // second copy of the listing.
  MoveIntoOrder(entries, ByteOrder(entries.size(), [&](uint32_t i) {
    return std::string_view(entries[i].hostName);
  }));
  {
    const std::vector<ShortName> shortNames = AssignShortNames(
        entries.size(), [&](size_t i) { return std::string_view(entries[i].hostName); });
    for (size_t i = 0; i < entries.size(); ++i) entries[i].shortName = shortNames[i];
  }
  for (DosEntry& e : entries) e.longName = SafeLongName(e.hostName).value_or(std::string());
  return std::make_shared<const FolderListing>(std::move(entries));
}

FolderCache::Slot* FolderCache::SlotFor(const std::string& hostFolder) {
  for (Slot& s : slots_) {
    if (s.hostFolder == hostFolder) return &s;
  }
  return nullptr;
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
