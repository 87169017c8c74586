#pragma once

#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_source.h"

// Host files under the DOS file services: safe replacement on write,
// buffered reading, and DosError numbers for host errors.
namespace rorodir {

class TemporaryRemoval;

// The path of an existing file or folder with every link followed (the
// file's own and its folders'); nullopt, errno set, when there is none.
std::optional<std::string> RealPath(const std::string& path);

// The DosError a host errno stands for; fileMissing chooses between "file
// not found" and "path not found" for ENOENT.
[[noreturn]] void ThrowHostError(int hostErrno, bool fileMissing = true);

// True for a host error that means the entry is not there to be had: it is
// missing, no folder, a link loop, or closed to us. Any other (no memory,
// no descriptor left, an I/O error) is a failure, never an absence.
bool IsHostAbsence(int hostErrno);

// A test seam on the write path: once the bytes a writer of the disk has
// handed the host would pass failAtByte, the host's write stops there and
// fails with hostError, as a full disk does. Negative: no fault.
struct WriteFault {
  int64_t failAtByte = -1;
  int hostError = ENOSPC;
};

// Which file a path named when it was written or read.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  // The file held open with its identity (where one is), so that no other
  // file can be given its inode while the identity stands.
  std::shared_ptr<const int> pin;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The identity of the file a path names now, links followed; nullopt when
// it cannot be examined.
std::optional<FileIdentity> IdentityOfPath(const std::string& hostPath);

// The size of the file system that holds a host folder, in bytes;
// nullopt when it cannot be examined.
struct FileSystemSpace {
  uint32_t blockBytes = 0;
  int64_t totalBytes = 0;
  int64_t availableBytes = 0;
};
std::optional<FileSystemSpace> SpaceOfFileSystem(const std::string& hostFolder);

// A pin that closes the descriptor when the last identity holding it goes.
std::shared_ptr<const int> PinDescriptor(int fd);

// The prefix of this program's temporary files.
inline constexpr std::string_view kTemporaryPrefix = ".rorodir-";

// True for a name this program gives its temporary files:
// ".rorodir-<name>-XXXXXX".
bool IsOwnTemporaryName(std::string_view name);

// Removes this program's leftover temporary files in a folder: only regular
// files of the own naming pattern, owned by this user (root too leaves
// other users' alone), not locked by a live writer (a writer holds its lock
// from the moment the name is its own until the rename) and at least minAge
// old, a time ahead of the clock counting as age 0. Returns how many went.
// Never fails.
int RemoveStaleTemporaries(const std::string& hostFolder,
                           std::chrono::seconds minAge = std::chrono::seconds(0));

// Writes a file as a hidden temporary beside the target, locked while it is
// written, and renames it over the target on Commit, keeping the old file's
// permission bits (never set-user-ID or set-group-ID) and, where this
// process may set them, its owner and group; a new file written as root
// takes the owner and group of its folder. The folder is opened once and
// every step (temporary, rename, removal) is made in the folder held, so a
// folder swapped for a link after the check changes nothing. An old file
// this user may not write, owned by another, is refused naming its owner. A target that is a symbolic
// link is replaced behind the link. The file finally written must lie
// inside driveFolder, whatever links lead there (the file's own or its
// folders'); otherwise, or for a loop, the constructor fails as a denied
// access and nothing is written. Written bytes wait in memory,
// tens of kilobytes at a time, until they go to the host together: a write
// the host cannot store fails at the call that passes them on, or at
// Commit. After a failed write every further write fails and Commit leaves
// the old file alone. Destroying an uncommitted writer removes the
// temporary, and so does a signal that ends the program; after SIGKILL the
// next writer in the folder removes it.
class ReplacingWriter {
 public:
  // boundary: a folder the file finally written must lie in as well
  // (empty: the drive's folder alone bounds it).
  ReplacingWriter(const std::string& targetPath, const WriteFault& fault,
                  const std::string& driveFolder = "/", const std::string& boundary = {});
  ~ReplacingWriter();
  ReplacingWriter(const ReplacingWriter&) = delete;
  ReplacingWriter& operator=(const ReplacingWriter&) = delete;

  // Inline for the common case, bytes that fit the buffer: a report or a
  // map list is written a few bytes at a time.
  void Write(std::string_view bytes) {
    if (pendingSize_ + bytes.size() <= kPendingBytes && bytes.size() < kPendingBytes && pending_ &&
        failedErrno_ == 0 && fd_ >= 0) {
      Append(bytes);
      return;
    }
    WriteSlowly(bytes);
  }
  // False when an earlier write failed (the temporary is gone, the target
  // untouched); DosError when the replacement itself fails, or the last
  // bytes cannot be stored.
  bool Commit();
  // The first half of Commit: the bytes written out and started on their
  // way to the disk, the file not yet in place. A Commit after it waits
  // for them; files sealed before any is committed share that wait. False
  // and DosError as Commit.
  bool Seal();
  void Abandon();

  int64_t Position() const;
  int64_t Length() const;
  void SetPosition(int64_t position);
  const std::string& temporaryPath() const { return temporary_; }
  // The file Commit put in the target's place.
  const FileIdentity& committed() const { return committed_; }

 private:
  std::string target_;
  std::string temporary_;
  // The folder both files lie in, held open from the check on: the
  // temporary, its rename and its removal are made in it by name.
  int folderFd_ = -1;
  std::string name_;           // the target's name in that folder
  std::string temporaryName_;
  // An ending signal removes the temporary while it is armed here.
  std::unique_ptr<TemporaryRemoval> removal_;
  int fd_ = -1;
  bool keepMode_ = false;
  bool keepOwner_ = false;
  bool sealed_ = false;
  unsigned mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  int64_t written_ = 0;  // bytes the host took
  int failedErrno_ = 0;
  const WriteFault& fault_;
  int64_t at_ = 0;      // where the host's next write goes
  int64_t end_ = 0;     // the length on the host
  // Finished and unfinished lines alike wait here: a write call per line
  // would cost more than the scan it records.
  static constexpr size_t kPendingBytes = 64 * 1024;
  std::unique_ptr<char[]> pending_;  // bytes due at at_, made at the first write
  size_t pendingSize_ = 0;
  FileIdentity committed_;
  // Into the buffer, which has room for them.
  void Append(std::string_view bytes) {
    // An empty view may hold no pointer at all, which memcpy must not see.
    if (!bytes.empty()) std::memcpy(pending_.get() + pendingSize_, bytes.data(), bytes.size());
    pendingSize_ += bytes.size();
  }
  void WriteSlowly(std::string_view bytes);
  void Flush();
  void WriteThrough(std::string_view bytes);
  [[noreturn]] void FailCommit(int problem);
};

// Buffered reading of an open host file.
class HostReader {
 public:
  // Opens a regular file without blocking (a FIFO or a device in its
  // place is refused before any read); DosError when it cannot.
  explicit HostReader(const std::string& hostPath);
  // Reads the file open as fd (duplicated, so the caller keeps its own).
  static std::unique_ptr<HostReader> OfDescriptor(int fd);
  ~HostReader();
  HostReader(const HostReader&) = delete;
  HostReader& operator=(const HostReader&) = delete;

  // The next byte, or -1 at the physical end.
  int Peek();
  // Up to CR (a following LF eaten with it), Ctrl-Z (left in place) or the
  // end; bytes past keepAtMost are read and dropped.
  std::string ReadLine(size_t keepAtMost);
  // Reads up to max bytes; empty at the end.
  std::string ReadChunk(size_t max);
  // Up to max bytes at offset into out, the position unchanged; 0 at the
  // end.
  size_t ReadAt(int64_t offset, char* out, size_t max) const;
  // True when the file's size or modification time differs from the last
  // look; bytes read ahead are then dropped.
  bool DropIfChanged();
  int64_t Position() const { return bufferStart_ + static_cast<int64_t>(pos_); }
  int64_t Length() const;
  void SetPosition(int64_t position);
  FileIdentity Identity() const;

 private:
  bool Fill();
  // The file's size and change time, to tell whether it changed.
  std::pair<int64_t, int64_t> Version() const;
  HostReader() = default;
  int fd_ = -1;
  std::pair<int64_t, int64_t> version_{-1, -1};
  std::vector<char> buffer_;
  // The last line that ran past the buffer: reading it again from its
  // start (the viewer's End does) need not scan it again.
  struct LongLine {
    int64_t start = -1;
    int64_t next = 0;          // where the line after it starts
    size_t keptAtMost = 0;     // the limit it was read with
    std::string text;
    std::pair<int64_t, int64_t> version;
  };
  LongLine longLine_;
  size_t pos_ = 0;
  size_t length_ = 0;
  int64_t bufferStart_ = 0;
};

// A host folder held open, so that the files in it are opened by name
// without walking its path again: the door through which the program's
// own work reads the files of a game.
class HostFolderFiles {
 public:
  // nullptr when the folder is not there to be had (IsHostAbsence);
  // DosError when the host fails to open it (no descriptor, no memory).
  static std::unique_ptr<HostFolderFiles> Open(const std::string& hostFolder);
  ~HostFolderFiles();
  HostFolderFiles(const HostFolderFiles&) = delete;
  HostFolderFiles& operator=(const HostFolderFiles&) = delete;

  // A file's first bytes, and the file to read the rest from when there
  // may be more. A file of up to firstBytes takes one read and no look at
  // its size (rest is then null).
  struct Start {
    std::string first;
    std::unique_ptr<HostFileSource> rest;
  };
  // nullopt when the name is no regular file that can be read (gone,
  // closed to us, a FIFO or a device, which is never waited on); DosError
  // when the host fails to open or read it (no descriptor, no memory, an
  // I/O error): that is no file without contents.
  std::optional<Start> ReadStart(const std::string& name, size_t firstBytes) const;
  // The whole file, as HostFileSource::OpenAt opens it.
  std::unique_ptr<HostFileSource> OpenFile(const std::string& name) const;
  // False when the folder no longer holds the name (or a link of it leads
  // nowhere now); DosError when the host fails to look.
  bool Holds(const std::string& name) const;

 private:
  explicit HostFolderFiles(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace rorodir
