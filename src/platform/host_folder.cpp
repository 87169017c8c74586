#include "platform/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_names.h"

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

int64_t MonotonicNanos() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return Nanos(now);
}

}  // namespace

FolderListing::FolderListing(std::vector<DosEntry> entries) : entries_(std::move(entries)) {
  byShort_.reserve(entries_.size());
  byLongUpper_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    byShort_.emplace(entries_[i].shortName, i);
    if (!entries_[i].longName.empty()) byLongUpper_.emplace(DosUpper(entries_[i].longName), i);
  }
}

const DosEntry* FolderListing::ByHostName(std::string_view hostName) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), hostName,
                             [](const DosEntry& e, std::string_view n) { return e.hostName < n; });
  return it != entries_.end() && it->hostName == hostName ? &*it : nullptr;
}

const DosEntry* FolderListing::ByShortName(std::string_view upperShort) const {
  auto it = byShort_.find(upperShort);
  return it == byShort_.end() ? nullptr : &entries_[it->second];
}

const DosEntry* FolderListing::ByLongNameIgnoringCase(std::string_view upperLong) const {
  auto it = byLongUpper_.find(upperLong);
  return it == byLongUpper_.end() ? nullptr : &entries_[it->second];
}

std::shared_ptr<const FolderListing> ReadFolder(const std::string& hostFolder) {
  DIR* dir = ::opendir(hostFolder.c_str());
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
      // entry at all.
      struct stat st {};
      if (::fstatat(fd, d->d_name, &st, 0) != 0) continue;
      e.kind = KindOf(st);
    }
    entries.push_back(std::move(e));
  }
  ::closedir(dir);
  if (readError) {
    errno = readError;
    return nullptr;
  }
  std::sort(entries.begin(), entries.end(),
            [](const DosEntry& a, const DosEntry& b) { return a.hostName < b.hostName; });
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const DosEntry& e : entries) names.push_back(e.hostName);
  std::vector<std::string> shortNames = AssignShortNames(names);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].shortName = std::move(shortNames[i]);
    entries[i].longName = SafeLongName(entries[i].hostName).value_or(std::string());
  }
  return std::make_shared<const FolderListing>(std::move(entries));
}

FolderCache::Slot* FolderCache::SlotFor(const std::string& hostFolder) {
  for (Slot& s : slots_) {
    if (s.hostFolder == hostFolder) return &s;
  }
  return nullptr;
}

FolderCache::Slot& FolderCache::NewSlot() {
  if (slots_.size() < capacity_) return slots_.emplace_back();
  Slot& oldest = *std::min_element(slots_.begin(), slots_.end(),
                                   [](const Slot& a, const Slot& b) { return a.lastUse < b.lastUse; });
  oldest = Slot{};
  return oldest;
}

std::shared_ptr<const FolderListing> FolderCache::Get(const std::string& hostFolder,
                                                     bool readIfMissing) {
  ++uses_;
  Slot* slot = SlotFor(hostFolder);
  // The program is the only writer it cares about during a run, and tells
  // the cache of its own changes: another writer's change may go unseen for
  // recheckAfter_, one clock tick, in exchange for a stat per folder and
  // lookup.
  int64_t now = 0;
  if (slot && slot->listing && slot->trusted && slot->confirmedAt && recheckAfter_.count() > 0) {
    now = MonotonicNanos();
    if (now - slot->confirmedAt < recheckAfter_.count()) {
      slot->lastUse = uses_;
      return slot->listing;
    }
  }
  struct stat st {};
  if (::stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (errno == 0) errno = ENOTDIR;
    return nullptr;
  }
  if (slot && slot->listing && (slot->trusted || (slot->held && !readIfMissing)) &&
      slot->device == st.st_dev && slot->inode == st.st_ino &&
      SameTime(slot->modified, st.st_mtim) && SameTime(slot->changed, st.st_ctim)) {
    slot->lastUse = uses_;
    if (slot->trusted) slot->confirmedAt = now ? now : MonotonicNanos();
    return slot->listing;
  }
  if (!readIfMissing) return nullptr;
  timespec wall{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  std::shared_ptr<const FolderListing> listing = ReadFolder(hostFolder);
  ++reads_;
  if (!listing) return nullptr;
  if (!slot) slot = &NewSlot();
  const bool own = slot->ownTimesKnown && slot->device == st.st_dev &&
                   slot->inode == st.st_ino && SameTime(slot->ownModified, st.st_mtim) &&
                   SameTime(slot->ownChanged, st.st_ctim);
  slot->hostFolder = hostFolder;
  slot->device = st.st_dev;
  slot->inode = st.st_ino;
  slot->modified = st.st_mtim;
  slot->changed = st.st_ctim;
  // Trusted when the read began trustAfter_ or more after the last change,
  // so that any later change must move the times; or when that change was
  // this program's own, read after it was made.
  const bool coarse = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  const int64_t window = std::max(trustAfter_, coarse ? kCoarseTrustAfter : trustAfter_).count();
  const int64_t last = std::max(Nanos(st.st_mtim), Nanos(st.st_ctim));
  slot->trusted = own || Nanos(wall) - last >= window;
  slot->held = false;
  slot->confirmedAt = 0;
  slot->lastUse = uses_;
  slot->listing = listing;
  return listing;
}

void FolderCache::NoteOwnChange(const std::string& hostFolder) {
  struct stat st {};
  const bool known = ::stat(hostFolder.c_str(), &st) == 0;
  Slot* named = SlotFor(hostFolder);
  // The same folder may be cached under another path (a linked drive).
  for (Slot& s : slots_) {
    if (&s == named || (known && s.device == st.st_dev && s.inode == st.st_ino)) {
      s.listing = nullptr;
      s.held = false;
      s.ownTimesKnown = false;
    }
  }
  if (!known) return;
  Slot& slot = named ? *named : NewSlot();
  slot.hostFolder = hostFolder;
  slot.device = st.st_dev;
  slot.inode = st.st_ino;
  slot.ownTimesKnown = true;
  slot.ownModified = st.st_mtim;
  slot.ownChanged = st.st_ctim;
  slot.lastUse = ++uses_;
}

void FolderCache::Hold(const std::string& hostFolder) {
  // The folders on the way there too: every lookup passes through them.
  for (Slot& s : slots_) {
    const std::string& f = s.hostFolder;
    s.held = f == hostFolder || f == "/" ||
             (hostFolder.size() > f.size() && hostFolder.compare(0, f.size(), f) == 0 &&
              hostFolder[f.size()] == '/');
  }
}

void FolderCache::ReleaseHold() {
  for (Slot& s : slots_) s.held = false;
}

}  // namespace rorodir
