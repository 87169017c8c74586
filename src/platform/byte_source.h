#pragma once

// Bytes read at offsets, never past the end: what the game-file readers
// take their input from, in memory, in part of another source or in a host
// file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rorodir {

// Bytes read at offsets, never past the end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Exactly length bytes at offset into out, or false (past the end, bytes
  // that are not there any more or do not decode). DosError when the
  // bytes could not be read.
  virtual bool ReadAt(uint64_t offset, size_t length, char* out) = 0;
  // length bytes at offset, or nullopt.
  std::optional<std::string> Read(uint64_t offset, size_t length);
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, size_t length, char* out) override;

 private:
  std::string_view bytes_;
};

// A regular host file, its size fixed when opened.
class HostFileSource : public ByteSource {
 public:
  // nullptr when the path is no regular file that can be read (missing,
  // closed to us, a FIFO or a device, which is never opened for reading);
  // DosError when the host could not open it (no descriptor left, no
  // memory, an I/O error).
  static std::unique_ptr<HostFileSource> Open(const std::string& hostPath);
  // The same for a name in the folder open as folderFd (AT_FDCWD: the
  // working directory), without walking the folder's path again.
  static std::unique_ptr<HostFileSource> OpenAt(int folderFd, const std::string& name);
  // An open descriptor, closed with the source or at once when it is no
  // regular file.
  static std::unique_ptr<HostFileSource> Adopt(int fd);
  ~HostFileSource() override;
  HostFileSource(const HostFileSource&) = delete;
  HostFileSource& operator=(const HostFileSource&) = delete;
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, size_t length, char* out) override;

 private:
  HostFileSource(int fd, uint64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
  int fd_;
  uint64_t size_;
  std::string path_;  // for messages
};

// length bytes of base from offset on (clipped to base's end).
class SliceSource : public ByteSource {
 public:
  SliceSource(ByteSource& base, uint64_t offset, uint64_t length);
  uint64_t Size() const override { return length_; }
  bool ReadAt(uint64_t offset, size_t length, char* out) override;

 private:
  ByteSource& base_;
  uint64_t offset_;
  uint64_t length_;
};

}  // namespace rorodir
