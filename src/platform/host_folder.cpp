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
  auto it = byShort_.find(std::string(upperShort));
  return it == byShort_.end() ? nullptr : &entries_[it->second];
}

const DosEntry* FolderListing::ByLongNameIgnoringCase(std::string_view upperLong) const {
  auto it = byLongUpper_.find(std::string(upperLong));
  return it == byLongUpper_.end() ? nullptr : &entries_[it->second];
}

std::shared_ptr<const FolderListing> ReadFolder(const std::string& hostFolder) {
  DIR* dir = ::opendir(hostFolder.c_str());
  if (!dir) return nullptr;
  std::vector<DosEntry> entries;
  const int fd = ::dirfd(dir);
  errno = 0;
  while (const dirent* d = ::readdir(dir)) {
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
      struct stat st {};
      if (::fstatat(fd, d->d_name, &st, 0) == 0) e.kind = KindOf(st);
    }
    entries.push_back(std::move(e));
  }
  const int readError = errno;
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

std::shared_ptr<const FolderListing> FolderCache::Get(const std::string& hostFolder,
                                                     bool readIfMissing) {
  struct stat st {};
  if (::stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (errno == 0) errno = ENOTDIR;
    return nullptr;
  }
  ++uses_;
  auto slot = std::find_if(slots_.begin(), slots_.end(),
                           [&](const Slot& s) { return s.hostFolder == hostFolder; });
  if (slot != slots_.end() && (slot->trusted || (slot->held && !readIfMissing)) &&
      slot->device == st.st_dev &&
      slot->inode == st.st_ino && SameTime(slot->modified, st.st_mtim) &&
      SameTime(slot->changed, st.st_ctim)) {
    slot->lastUse = uses_;
    return slot->listing;
  }
  if (!readIfMissing) return nullptr;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::shared_ptr<const FolderListing> listing = ReadFolder(hostFolder);
  ++reads_;
  if (!listing) return nullptr;
  if (slot == slots_.end()) {
    if (slots_.size() < capacity_) {
      slot = slots_.insert(slots_.end(), Slot{});
    } else {
      slot = std::min_element(slots_.begin(), slots_.end(),
                              [](const Slot& a, const Slot& b) { return a.lastUse < b.lastUse; });
    }
  }
  slot->hostFolder = hostFolder;
  slot->device = st.st_dev;
  slot->inode = st.st_ino;
  slot->modified = st.st_mtim;
  slot->changed = st.st_ctim;
  // Trusted only when the read began trustAfter_ or more after the last
  // change, so that any later change must move the times.
  auto nanos = [](const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  const int64_t last = std::max(nanos(st.st_mtim), nanos(st.st_ctim));
  slot->trusted = nanos(now) - last >= trustAfter_.count();
  slot->held = false;
  slot->lastUse = uses_;
  slot->listing = listing;
  return listing;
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
