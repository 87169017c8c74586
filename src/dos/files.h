#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "dos/text.h"
#include "platform/disk/disk.h"
#include "platform/disk/host_file.h"
#include "platform/machine.h"

namespace rorodir {

// The DOS file and directory services over the machine's disk. Names and
// paths are code page 437 DOS paths; every failure is a DosError.
class FileServices {
 public:
  explicit FileServices(Machine& machine);
  ~FileServices();
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;

  // Drives and directories.
  Text CurrentDriveAndDirectory();              // "C:\GAMES"
  void SelectDrive(char letter);                // a missing drive fails
  void ChangeDirectory(std::string_view path);  // does not select the drive
  DrivePlace Here();                            // the current drive and directory
  void ChangeDirectory(const DrivePlace& place);
  // A host path ("/games/quake2", code page 437) as the DOS path of the
  // drive whose folder holds it ("Z:\GAMES\QUAKE2"); "" when none does.
  Text DosPathOfHostPath(std::string_view hostPath);

  // Directory search over ordinary files: "" at the end, or when the
  // folder or drive is not there; DosError when the host fails to read the
  // folder. Names are short names as stored.
  Text FirstMatch(std::string_view pattern);
  Text NextMatch();
  // The same into a text kept from match to match, or nowhere (name null);
  // false at the end.
  bool NextMatch(Text* name);
  // The folder the last FirstMatch searched, and the listing its matches
  // came from; "" and null when that folder was not there.
  const std::string& SearchedFolder() const;
  const std::shared_ptr<const FolderListing>& SearchedListing() const;
  // True when that folder was not there at all (not merely closed to us).
  bool SearchedFolderGone() const;
  bool FileExists(std::string_view name);

  // Text files under small file numbers.
  // within: a DOS folder the file finally written must lie in, whatever
  // links lead there ("" for the drive's folder alone); a denied access
  // otherwise.
  void CreateForWriting(std::string_view name, int number, std::string_view within = {});
  // A text file kept in memory and written as a file is; its bytes go
  // wherever the caller sends them once it is whole.
  void CreateInMemory(int number);
  // Its bytes, the number free again.
  std::string CloseInMemory(int number);
  // The same for the file of that very host name in a DOS folder, even
  // where a file of the name in other letter case is there.
  void CreateNamedForWriting(std::string_view folder, std::string_view hostName, int number,
                             std::string_view within = {});
  void WriteText(int number, std::string_view text);
  void EndLine(int number);
  // WriteText then EndLine.
  void WriteLine(int number, std::string_view text);
  void OpenForReading(std::string_view name, int number);
  // The file of identity, read through the descriptor it holds, whatever
  // now bears its name; without one, name when it is still that file.
  void OpenForReading(std::string_view name, const FileIdentity& identity, int number);
  // Up to CR (eating a following LF), Ctrl-Z or the end. Bytes past
  // keepAtMost are read and dropped, so a huge line costs no memory.
  Text ReadLine(int number, size_t keepAtMost = SIZE_MAX);
  bool EndOfFile(int number);
  int64_t Length(int number);
  int64_t Position(int number);
  void SetPosition(int number, int64_t position);
  // Up to max bytes at offset, the position unchanged; 0 at the end.
  size_t ReadBytesAt(int number, int64_t offset, char* out, size_t max);
  // True when the file read was written to since the last look (or
  // since it was opened); what was read ahead is dropped then.
  bool Changed(int number);
  // A file written replaces the old one; the new file's identity then.
  std::optional<FileIdentity> Close(int number);
  // A file written, made ready to replace the old one, its number free
  // again: CloseSealed puts it in place. Files sealed before another is
  // closed reach the disk in the same wait. DosError as Close.
  void Seal(int number);
  std::optional<FileIdentity> CloseSealed(int number);
  bool IsSealed(int number) const;
  // True when the name is that very file.
  bool IsFile(std::string_view name, const FileIdentity& identity);
  // Closes a file; one being written leaves the old file as it was.
  void Discard(int number);
  // Discards every open file, sealed ones too.
  void CloseAll();
  int LowestFreeNumber();

  // The file's bytes, unchanged, to the printer (TYPE name > PRN).
  // With `only`, that file is read (as OpenForReading with it does).
  void TypeToPrinter(std::string_view name, const std::optional<FileIdentity>& only = std::nullopt);

 private:
  struct State;
  Machine& machine_;
  State* state_;
};

// Print zones: a padded name ends at the next column that is a multiple
// of this.
inline constexpr int64_t kZoneWidth = 14;

// The column a line at `column` is padded to: the next print zone, 1 to 14
// blanks on, never 0.
inline constexpr size_t NextZone(size_t column) {
  return column + static_cast<size_t>(kZoneWidth) - column % static_cast<size_t>(kZoneWidth);
}

// Free space of a drive from the host's figures, 64-bit. A drive that does
// not exist gives zeros; DosError when the host cannot say.
struct FreeSpace {
  uint32_t clusterBytes = 0;
  int64_t totalBytes = 0;
  int64_t freeBytes = 0;
};

// driveNumber: 0 for the current drive, 1 for A, 2 for B, ...
// hostFolder: a folder of that drive whose own file system counts (the
// drive's folder when it is "" or cannot be examined).
FreeSpace DriveFreeSpace(Machine& machine, int driveNumber, const std::string& hostFolder = {});

// The long-name lookup: a short path in, the stored long path (or, with bit
// 1 of options, its last component) out, for a path of any length; ""
// when the path is not there. A lookup the host fails to make (no
// descriptor, no memory) is a DosError, never an empty name.
Text LongFileName(Machine& machine, std::string_view path, uint8_t options);

// LongFileName(machine, folder + name, options) for many names of one
// folder: the folder is resolved once and each name found in its listing.
class FolderLongNames {
 public:
  // folder: a DOS path ending in a backslash. DosError when the host
  // fails to read it (a folder not there is no error). With `listed`, the
  // listing a search of that folder read, taken for its names instead of
  // a new one: the names then are those the search matched, whatever
  // changed since; the folder is still looked for, and one not found at
  // listedFolder is not resolved.
  FolderLongNames(Machine& machine, std::string_view folder,
                  std::shared_ptr<const FolderListing> listed = nullptr, std::string_view listedFolder = {});
  Text Of(std::string_view name, uint8_t options) const;
  // The folder as resolved, and its listing; "" and null when it was not.
  const std::string& hostFolder() const { return hostFolder_; }
  const std::shared_ptr<const FolderListing>& listing() const { return listing_; }

 private:
  Machine& machine_;
  std::string folder_;
  std::string hostFolder_;
  bool resolved_ = false;
  Text prefix_;  // "C:\QUAKE2\baseq2\maps": the folder's long path
  std::shared_ptr<const FolderListing> listing_;
  // The last entry Of found: a sorted list of the folder's short names
  // mostly asks for the one after it.
  mutable const DosEntry* lastFound_ = nullptr;
};

}  // namespace rorodir
