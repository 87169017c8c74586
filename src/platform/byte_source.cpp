#include "platform/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_error.h"

namespace rorodir {
namespace {

// The errors that say a file is not there to be read: a pack skipped like
// a bad one. Any other is the host failing to read it.
bool IsAbsence(int hostErrno) {
  switch (hostErrno) {
    case ENOENT: case ENOTDIR: case ELOOP: case EACCES: case EPERM:
    case ENXIO: case ENODEV: case ENAMETOOLONG:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void ThrowReadFailure(int hostErrno, const std::string& path) {
  if (hostErrno == EIO)
    throw DosError(error::kDeviceIoError, "Device I/O error", std::strerror(hostErrno), path);
  throw DosError(error::kPathFileAccessError, "Path/File access error", std::strerror(hostErrno), path);
}

}  // namespace

std::optional<std::string> ByteSource::Read(uint64_t offset, size_t length) {
  // Checked before the buffer is made, so a wild length allocates nothing.
  if (offset > Size() || length > Size() - offset) return std::nullopt;
  std::string bytes(length, '\0');
  if (!ReadAt(offset, length, bytes.data())) return std::nullopt;
  return bytes;
}

bool MemorySource::ReadAt(uint64_t offset, size_t length, char* out) {
  if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
  if (length > 0) std::memcpy(out, bytes_.data() + offset, length);
  return true;
}

std::unique_ptr<HostFileSource> HostFileSource::Open(const std::string& hostPath) {
  return OpenAt(AT_FDCWD, hostPath);
}

std::unique_ptr<HostFileSource> HostFileSource::OpenAt(int folderFd, const std::string& name) {
  // Non-blocking, so that a FIFO in its place cannot stall the open.
  const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 && IsAbsence(errno)) return nullptr;
  if (fd < 0) ThrowReadFailure(errno, name);
  std::unique_ptr<HostFileSource> source = Adopt(fd);
  if (source) source->path_ = name;
  return source;
}

std::unique_ptr<HostFileSource> HostFileSource::Adopt(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int failure = errno;
    ::close(fd);
    ThrowReadFailure(failure, "");
  }
  if (!S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<HostFileSource>(new HostFileSource(fd, static_cast<uint64_t>(st.st_size), ""));
}

HostFileSource::~HostFileSource() { ::close(fd_); }

bool HostFileSource::ReadAt(uint64_t offset, size_t length, char* out) {
  // The size is the one seen at the open: a file that grew since is read
  // no further, one that shrank fails the read.
  if (offset > size_ || length > size_ - offset) return false;
  while (length > 0) {
    const ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowReadFailure(errno, path_);
    if (got == 0) return false;  // shrunk since it was opened
    out += got;
    offset += static_cast<uint64_t>(got);
    length -= static_cast<size_t>(got);
  }
  return true;
}

SliceSource::SliceSource(ByteSource& base, uint64_t offset, uint64_t length)
    : base_(base),
      offset_(std::min(offset, base.Size())),
      length_(std::min(length, base.Size() - std::min(offset, base.Size()))) {}

bool SliceSource::ReadAt(uint64_t offset, size_t length, char* out) {
  if (offset > length_ || length > length_ - offset) return false;
  return base_.ReadAt(offset_ + offset, length, out);
}

}  // namespace rorodir
