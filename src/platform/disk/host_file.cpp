#include "platform/disk/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/dos_error.h"
#include "platform/signal_guard.h"

namespace rorodir {

std::optional<FileIdentity> IdentityOfPath(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, nullptr};
}

std::optional<FileSystemSpace> SpaceOfFileSystem(const std::string& hostFolder) {
  struct statvfs vfs {};
  if (::statvfs(hostFolder.c_str(), &vfs) != 0) return std::nullopt;
  FileSystemSpace space;
  space.blockBytes = static_cast<uint32_t>(vfs.f_frsize);
  space.totalBytes = static_cast<int64_t>(vfs.f_frsize) * static_cast<int64_t>(vfs.f_blocks);
  space.availableBytes = static_cast<int64_t>(vfs.f_frsize) * static_cast<int64_t>(vfs.f_bavail);
  return space;
}
namespace {

constexpr size_t kBufferBytes = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path a link finally names, following every link on the way: the
// real path of an existing target, or of the folder that would hold a
// missing one. nullopt for a loop or a target in no folder.
std::optional<std::string> FinalTarget(const std::string& link) {
  if (std::optional<std::string> real = RealPath(link)) return real;
  if (errno != ENOENT) return std::nullopt;
  // A dangling link: the file it names would be created.
  std::string at = link;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return std::nullopt;
      const std::optional<std::string> folder = RealPath(FolderOf(at));
      if (!folder) return std::nullopt;
      return (*folder == "/" ? "" : *folder) + "/" + NameOf(at);
    }
    if (!S_ISLNK(st.st_mode)) return std::nullopt;  // RealPath would have found it
    std::string next(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), next.data(), next.size());
    if (n <= 0 || static_cast<size_t>(n) >= next.size()) return std::nullopt;
    next.resize(static_cast<size_t>(n));
    at = next.front() == '/' ? next : FolderOf(at) + "/" + next;
  }
  return std::nullopt;
}

// Whether path (a real path) is folder or lies below it: by whole
// components, so that /games/quake2-old is not inside /games/quake2.
bool InsideReal(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

bool Inside(const std::string& path, const std::string& folder) {
  const std::optional<std::string> real = RealPath(folder);
  return real && InsideReal(path, *real);
}

// The folder at a real path, opened by walking down from the root without
// following a link: a folder swapped for a link since the path was made
// gives ELOOP or ENOTDIR, never the folder the link names. -1 and errno
// when it cannot be had.
int OpenFolderWithoutLinks(const std::string& realFolder) {
  int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  size_t start = 1;
  while (fd >= 0 && start < realFolder.size()) {
    size_t slash = realFolder.find('/', start);
    if (slash == std::string::npos) slash = realFolder.size();
    const std::string name = realFolder.substr(start, slash - start);
    start = slash + 1;
    if (name.empty()) continue;
    const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    fd = next;
  }
  return fd;
}

// Six letters and digits, as IsOwnTemporaryName expects.
std::string RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 32);
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005u + 1442695040888963407u;
      b = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string out;
  for (unsigned char b : bytes) out += kChars[b % 62];
  return out;
}

// DOS's number and words, and the host's own words beside them.
[[noreturn]] void HostFailure(int hostErrno, int number, const char* message) {
  throw DosError(number, message, std::strerror(hostErrno));
}

[[noreturn]] void Refuse() { throw DosError(error::kPermissionDenied, "Permission denied"); }

// A file this user may not replace because another user owns it: who, and
// what the user can do about it.
[[noreturn]] void RefuseOthersFile(uid_t owner) {
  std::string name = "uid " + std::to_string(owner);
  passwd entry {};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(owner, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name) {
    name = found->pw_name;
  }
  throw DosError(error::kPermissionDenied, "Permission denied",
                 "owned by " + name + ": remove it, or run as that user");
}

// Age in whole nanoseconds of a file's modification time against the
// same clock the kernel stamps files with; a time ahead of it (a coarse
// clock read before a fine stamp) is age 0.
int64_t AgeNanoseconds(const struct stat& st) {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int64_t nowNs = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  const int64_t stamped = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return std::max<int64_t>(0, nowNs - stamped);
}

int RemoveStaleTemporariesAt(int folderFd, std::chrono::seconds minAge) {
  const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return 0;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return 0;
  }
  const uid_t self = ::geteuid();
  const int64_t minAgeNs = std::chrono::duration_cast<std::chrono::nanoseconds>(minAge).count();
  int removed = 0;
  while (const dirent* d = ::readdir(dir)) {
    if (!IsOwnTemporaryName(d->d_name)) continue;
    const int fd = ::openat(folderFd, d->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    // Another user's leftover stays, root's run or not: it is theirs to
    // clear, and their own next run does.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == self &&
        AgeNanoseconds(st) >= minAgeNs && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Still the same file under that name? Then nobody is writing it.
      struct stat named {};
      if (::fstatat(folderFd, d->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          named.st_dev == st.st_dev && named.st_ino == st.st_ino &&
          ::unlinkat(folderFd, d->d_name, 0) == 0) {
        ++removed;
      }
    }
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

unsigned CreationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out = real;
  std::free(real);
  return out;
}

void ThrowHostError(int hostErrno, bool fileMissing) {
  switch (hostErrno) {
    case ENOENT:
      if (fileMissing) HostFailure(hostErrno, error::kFileNotFound, "File not found");
      HostFailure(hostErrno, error::kPathNotFound, "Path not found");
    case ENOTDIR:
      HostFailure(hostErrno, error::kPathNotFound, "Path not found");
    case EACCES: case EPERM: case EROFS: case ETXTBSY:
      HostFailure(hostErrno, error::kPermissionDenied, "Permission denied");
    case ENOSPC: case EDQUOT: case EFBIG:
      HostFailure(hostErrno, error::kDiskFull, "Disk full");
    case ENAMETOOLONG: case EILSEQ: case EINVAL:
      HostFailure(hostErrno, error::kBadFileName, "Bad file name");
    case EIO:
      HostFailure(hostErrno, error::kDeviceIoError, "Device I/O error");
    case ENOMEM: case ENOBUFS:
      HostFailure(hostErrno, error::kOutOfMemory, "Out of memory");
    case EMFILE: case ENFILE:
      HostFailure(hostErrno, error::kTooManyFiles, "Too many files");
    case ENXIO: case ENODEV:
      HostFailure(hostErrno, error::kDeviceUnavailable, "Device unavailable");
    default:
      HostFailure(hostErrno, error::kPathFileAccessError, "Path/File access error");
  }
}

bool IsHostAbsence(int hostErrno) {
  return hostErrno == ENOENT || hostErrno == ENOTDIR || hostErrno == ELOOP || hostErrno == EACCES ||
         hostErrno == EPERM;
}

std::shared_ptr<const int> PinDescriptor(int fd) {
  return std::shared_ptr<const int>(new int(fd), [](const int* held) {
    ::close(*held);
    delete held;
  });
}

bool IsOwnTemporaryName(std::string_view name) {
  // prefix, at least one character of name, '-', six random characters
  if (name.size() < kTemporaryPrefix.size() + 8) return false;
  if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return false;
  if (name[name.size() - 7] != '-') return false;
  for (char c : name.substr(name.size() - 6)) {
    const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letterOrDigit) return false;
  }
  return true;
}

int RemoveStaleTemporaries(const std::string& hostFolder, std::chrono::seconds minAge) {
  const int folderFd = ::open(hostFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return 0;
  const int removed = RemoveStaleTemporariesAt(folderFd, minAge);
  ::close(folderFd);
  return removed;
}

ReplacingWriter::ReplacingWriter(const std::string& targetPath, const WriteFault& fault,
                                 const std::string& driveFolder, const std::string& boundary)
    : target_(targetPath), fault_(fault) {
  // Never a file outside the drive or the boundary, reached through a
  // linked file or folder: as root that could be any file of the system,
  // and a drive of "/" holds them all.
  const auto allowed = [&](const std::string& path) {
    return Inside(path, driveFolder) && (boundary.empty() || Inside(path, boundary));
  };
  // The folder is checked by its path and then held open: every later step
  // is made in the folder held, so a folder swapped for a link after the
  // check changes nothing. A swap between the check and the opening shows
  // as a link on the way; the check is made again, a few times at most.
  for (int attempt = 0; folderFd_ < 0; ++attempt) {
    std::string target = targetPath;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      // Replace the file the link names, not the link.
      const std::optional<std::string> final = FinalTarget(target);
      if (!final || !allowed(*final)) Refuse();
      target = *final;
    }
    const std::optional<std::string> folder = RealPath(FolderOf(target));
    if (!folder) ThrowHostError(errno, false);
    if (!allowed(*folder)) Refuse();
    folderFd_ = OpenFolderWithoutLinks(*folder);
    if (folderFd_ >= 0) {
      name_ = NameOf(target);
      target_ = (*folder == "/" ? "" : *folder) + "/" + name_;
      break;
    }
    const int problem = errno;
    if (problem == ELOOP || problem == ENOTDIR || problem == ENOENT) {
      if (attempt < 3) continue;
      Refuse();
    }
    ThrowHostError(problem, false);
  }
  struct stat st {};
  if (::fstatat(folderFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // A link here now was put after the check: not followed.
    if (S_ISLNK(st.st_mode)) Refuse();
    if (!S_ISREG(st.st_mode)) {
      throw DosError(error::kPathFileAccessError, "Path/File access error",
                     S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    }
    if (::faccessat(folderFd_, name_.c_str(), W_OK, 0) != 0) {
      const int problem = errno;
      if ((problem == EACCES || problem == EPERM) && st.st_uid != ::geteuid()) RefuseOthersFile(st.st_uid);
      ThrowHostError(problem);
    }
    keepMode_ = true;
    keepOwner_ = true;
    mode_ = st.st_mode & 07777 & ~static_cast<unsigned>(S_ISUID | S_ISGID);
    owner_ = st.st_uid;
    group_ = st.st_gid;
  } else if (::geteuid() == 0 && ::fstat(folderFd_, &st) == 0) {
    // Root's new file belongs to whoever owns the folder: a run under sudo
    // leaves the user's own folder usable by the user.
    keepOwner_ = true;
    owner_ = st.st_uid;
    group_ = st.st_gid;
  }
  RemoveStaleTemporariesAt(folderFd_, std::chrono::seconds(0));
  const std::string stem = std::string(kTemporaryPrefix) + name_.substr(0, 200) + "-";
  const std::string shownFolder = FolderOf(target_);
  for (int attempt = 0; fd_ < 0; ++attempt) {
    std::string name = stem + RandomSuffix();
    // Made before the file: once it exists nothing may fail to allocate
    // before this writer owns it and will take it away.
    std::string temporary = (shownFolder == "/" ? "" : shownFolder) + "/" + name;
    // The name is known to the signal handler before the file exists, and
    // the file comes with its slot armed or not at all.
    auto removal = std::make_unique<TemporaryRemoval>(name, folderFd_);
    {
      BlockEndingSignals block;
      fd_ = ::openat(folderFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ >= 0) removal->Arm();
    }
    if (fd_ < 0 && (errno != EEXIST || attempt >= 100)) ThrowHostError(errno, false);
    if (fd_ < 0) continue;
    // Between the open and the lock the file looks like a dead writer's to
    // another run, which may take it away: then it is made again.
    ::flock(fd_, LOCK_EX);
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd_, &mine) != 0 || ::fstatat(folderFd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        mine.st_dev != named.st_dev || mine.st_ino != named.st_ino) {
      {
        BlockEndingSignals block;
        ::close(fd_);
        fd_ = -1;
        removal->Disarm();
      }
      continue;
    }
    temporaryName_ = std::move(name);
    temporary_ = std::move(temporary);
    removal_ = std::move(removal);
  }
}

ReplacingWriter::~ReplacingWriter() {
  Abandon();
  if (folderFd_ >= 0) ::close(folderFd_);
}

void ReplacingWriter::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    pendingSize_ = 0;
    ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
    removal_.reset();
  }
}

void ReplacingWriter::WriteSlowly(std::string_view bytes) {
  if (fd_ < 0 && !failedErrno_) failedErrno_ = EBADF;
  if (failedErrno_) ThrowHostError(failedErrno_);
  if (pendingSize_ + bytes.size() > kPendingBytes) Flush();
  if (!failedErrno_) {
    if (bytes.size() >= kPendingBytes) {
      WriteThrough(bytes);
    } else {
      if (!pending_) pending_ = std::make_unique_for_overwrite<char[]>(kPendingBytes);
      Append(bytes);
    }
  }
  if (failedErrno_) ThrowHostError(failedErrno_);
}

void ReplacingWriter::Flush() {
  if (pendingSize_ == 0 || failedErrno_) return;
  WriteThrough(std::string_view(pending_.get(), pendingSize_));
  pendingSize_ = 0;
}

void ReplacingWriter::WriteThrough(std::string_view bytes) {
  // The test seam stops the host's writes where a full disk would.
  int injected = 0;
  if (fault_.failAtByte >= 0 && written_ + static_cast<int64_t>(bytes.size()) > fault_.failAtByte) {
    bytes = bytes.substr(0, static_cast<size_t>(std::max<int64_t>(0, fault_.failAtByte - written_)));
    injected = fault_.hostError;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, at_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failedErrno_ = n < 0 ? errno : ENOSPC;
      return;
    }
    done += static_cast<size_t>(n);
    written_ += n;
    at_ += n;
    end_ = std::max(end_, at_);
  }
  if (injected) failedErrno_ = injected;
}

bool ReplacingWriter::Seal() {
  if (fd_ < 0) return false;
  if (sealed_) return true;
  // A write that failed has said so; one that fails only now says so here.
  const bool failedBefore = failedErrno_ != 0;
  Flush();
  if (failedErrno_) {
    const int failure = failedErrno_;
    Abandon();
    if (failedBefore) return false;
    ThrowHostError(failure);
  }
  if (keepOwner_) {
    // As root both; as an ordinary user perhaps the group; else ours.
    if (::fchown(fd_, owner_, group_) != 0) (void)!::fchown(fd_, static_cast<uid_t>(-1), group_);
  }
  // Nothing more is written: the buffer goes, not to be held beside the
  // next file's while this one waits.
  pending_.reset();
  if (::fchmod(fd_, keepMode_ ? mode_ : CreationMode()) != 0) FailCommit(errno);
  // Only a start: the wait, and what fails in it, belongs to fdatasync.
  (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  sealed_ = true;
  return true;
}

void ReplacingWriter::FailCommit(int problem) {
  ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
  const int fd = fd_;
  fd_ = -1;
  removal_.reset();
  ::close(fd);
  ThrowHostError(problem);
}

bool ReplacingWriter::Commit() {
  if (!Seal()) return false;
  int problem = 0;
  if (::fdatasync(fd_) != 0 && errno != EINVAL) problem = errno;
  struct stat st {};
  if (!problem && ::fstat(fd_, &st) != 0) problem = errno;
  // Renamed while still locked: an unlocked temporary is a dead writer's,
  // which the next writer in the folder removes at once.
  if (!problem && ::renameat(folderFd_, temporaryName_.c_str(), folderFd_, name_.c_str()) != 0) problem = errno;
  if (problem) FailCommit(problem);
  const int fd = fd_;
  fd_ = -1;
  removal_.reset();
  // The new file stays open with its identity: those who read it later
  // know it is this very file.
  // Above the standard streams: with one of them closed at the start the
  // file could otherwise stand in for it, and a message would go into it.
  ::flock(fd, LOCK_UN);
  const int pin = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  committed_ = FileIdentity{st.st_dev, st.st_ino, nullptr};
  if (pin >= 0) {
    try {
      committed_.pin = PinDescriptor(pin);
    } catch (const std::bad_alloc&) {
      ::close(pin);
    }
  }
  return true;
}

int64_t ReplacingWriter::Position() const { return at_ + static_cast<int64_t>(pendingSize_); }

int64_t ReplacingWriter::Length() const { return std::max(end_, Position()); }

void ReplacingWriter::SetPosition(int64_t position) {
  if (position < 0) throw DosError(error::kIllegalFunctionCall, "Illegal function call");
  Flush();
  if (failedErrno_) ThrowHostError(failedErrno_);
  if (fd_ < 0) ThrowHostError(EBADF);
  at_ = position;
}

HostReader::HostReader(const std::string& hostPath) {
  // A FIFO put at the name would hold a blocking open for good.
  fd_ = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) ThrowHostError(errno);
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw DosError(error::kFileNotFound, "File not found");
  }
  buffer_.resize(kBufferBytes);
  version_ = Version();
}

std::unique_ptr<HostReader> HostReader::OfDescriptor(int fd) {
  std::unique_ptr<HostReader> reader(new HostReader());
  reader->fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (reader->fd_ < 0) ThrowHostError(errno);
  struct stat st {};
  if (::fstat(reader->fd_, &st) != 0) ThrowHostError(errno);
  if (!S_ISREG(st.st_mode)) throw DosError(error::kFileNotFound, "File not found");
  reader->buffer_.resize(kBufferBytes);
  reader->version_ = reader->Version();
  return reader;
}

size_t HostReader::ReadAt(int64_t offset, char* out, size_t max) const {
  if (offset < 0) throw DosError(error::kIllegalFunctionCall, "Illegal function call");
  for (;;) {
    const ssize_t n = ::pread(fd_, out, max, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowHostError(errno);
    return static_cast<size_t>(n);
  }
}

bool HostReader::DropIfChanged() {
  const std::pair<int64_t, int64_t> now = Version();
  if (now == version_) return false;
  version_ = now;
  bufferStart_ = Position();
  pos_ = length_ = 0;
  longLine_ = LongLine{};
  return true;
}

FileIdentity HostReader::Identity() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowHostError(errno);
  return FileIdentity{st.st_dev, st.st_ino, nullptr};
}

HostReader::~HostReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool HostReader::Fill() {
  if (pos_ < length_) return true;
  bufferStart_ += static_cast<int64_t>(length_);
  pos_ = length_ = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer_.data(), buffer_.size(), bufferStart_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowHostError(errno);
    length_ = static_cast<size_t>(n);
    return n > 0;
  }
}

int HostReader::Peek() {
  if (!Fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

std::pair<int64_t, int64_t> HostReader::Version() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return {-1, -1};
  return {st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

std::string HostReader::ReadLine(size_t keepAtMost) {
  const int64_t start = Position();
  if (start == longLine_.start && (keepAtMost <= longLine_.keptAtMost || longLine_.text.size() < longLine_.keptAtMost) &&
      Version() == longLine_.version) {
    SetPosition(longLine_.next);
    return longLine_.text.substr(0, std::min(keepAtMost, longLine_.text.size()));
  }
  std::string line;
  const int64_t firstBuffer = bufferStart_;
  while (Fill()) {
    const char* begin = buffer_.data() + pos_;
    const char* end = buffer_.data() + length_;
    // memchr runs far faster than a byte loop, which a line of a gigabyte
    // without an end shows.
    const char* stop = static_cast<const char*>(std::memchr(begin, '\r', static_cast<size_t>(end - begin)));
    if (!stop) stop = end;
    if (const void* eof = std::memchr(begin, kCtrlZ, static_cast<size_t>(stop - begin)))
      stop = static_cast<const char*>(eof);
    const size_t room = keepAtMost - std::min(keepAtMost, line.size());
    line.append(begin, std::min(room, static_cast<size_t>(stop - begin)));
    pos_ += static_cast<size_t>(stop - begin);
    if (stop == end) continue;
    if (*stop == kCtrlZ) break;  // stays: it ends the file as well
    ++pos_;                      // the CR
    if (Peek() == '\n') ++pos_;
    break;
  }
  if (bufferStart_ != firstBuffer) {
    longLine_ = {start, Position(), keepAtMost, line, Version()};
  }
  return line;
}

std::string HostReader::ReadChunk(size_t max) {
  if (!Fill()) return {};
  const size_t n = std::min(max, length_ - pos_);
  std::string out(buffer_.data() + pos_, n);
  pos_ += n;
  return out;
}

int64_t HostReader::Length() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowHostError(errno);
  return st.st_size;
}

void HostReader::SetPosition(int64_t position) {
  if (position < 0) throw DosError(error::kIllegalFunctionCall, "Illegal function call");
  if (position >= bufferStart_ && position <= bufferStart_ + static_cast<int64_t>(length_)) {
    pos_ = static_cast<size_t>(position - bufferStart_);
    return;
  }
  bufferStart_ = position;
  pos_ = length_ = 0;
}

std::unique_ptr<HostFolderFiles> HostFolderFiles::Open(const std::string& hostFolder) {
  const int fd = ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && IsHostAbsence(errno)) return nullptr;
  if (fd < 0) ThrowHostError(errno, false);
  return std::unique_ptr<HostFolderFiles>(new HostFolderFiles(fd));
}

HostFolderFiles::~HostFolderFiles() { ::close(fd_); }

std::optional<HostFolderFiles::Start> HostFolderFiles::ReadStart(const std::string& name,
                                                                 size_t firstBytes) const {
  // Non-blocking, so that a FIFO in its place cannot stall the open.
  const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // A file gone or closed to us has no contents; one the host cannot open
  // for want of a descriptor or of memory is a failure.
  if (fd < 0 && !IsHostAbsence(errno) && errno != ENXIO && errno != ENODEV) ThrowHostError(errno);
  if (fd < 0) return std::nullopt;
  Start start;
  start.first.resize(firstBytes);
  ssize_t got;
  do {
    got = ::pread(fd, start.first.data(), firstBytes, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EIO || errno == ENOMEM)) {
    const int failure = errno;
    ::close(fd);
    ThrowHostError(failure);
  }
  if (got < 0) {
    ::close(fd);
    return std::nullopt;
  }
  start.first.resize(static_cast<size_t>(got));
  if (static_cast<size_t>(got) < firstBytes) {
    // A short read of a file is its end. (A FIFO or a device fails the
    // read or fills it.)
    ::close(fd);
    return start;
  }
  start.rest = HostFileSource::Adopt(fd);
  if (!start.rest) return std::nullopt;
  return start;
}

bool HostFolderFiles::Holds(const std::string& name) const {
  struct stat st{};
  if (::fstatat(fd_, name.c_str(), &st, 0) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  // Closed to us is still there.
  if (IsHostAbsence(errno)) return true;
  ThrowHostError(errno);
}

std::unique_ptr<HostFileSource> HostFolderFiles::OpenFile(const std::string& name) const {
  return HostFileSource::OpenAt(fd_, name);
}

}  // namespace rorodir
