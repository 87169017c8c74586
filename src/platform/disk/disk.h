#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/host_file.h"
#include "platform/disk/host_folder.h"

namespace rorodir {

// Host folder of each drive letter A..Z; an empty entry is no drive.
using DriveTable = std::array<std::string, 26>;

// RORODIR_DRIVE_A .. RORODIR_DRIVE_Z through getenv; Z: is "/" unless set
// (an empty value removes a drive). Folders are made absolute and
// normalised (no trailing slash except for "/").
DriveTable DriveTableFromEnvironment(
    const std::function<const char*(const char*)>& getenv);

// A DOS path resolved against the host tree.
struct ResolvedPath {
  char drive = 0;                       // 'A'..'Z'
  std::vector<std::string> components;  // host names below the drive's root
  // Per component: its long name, or its short name when it has none. The
  // current directory's own folders get theirs only when asked for (it
  // takes a listing of each); otherwise they are their host names.
  std::vector<std::string> longNames;
  std::string hostPath;
  bool exists = false;  // false: the last component matched nothing and is
                        // the name as written, for a new file
  EntryKind kind = EntryKind::kOther;   // of the existing entry
};

// A drive and a folder on it as host components below its root: a place to
// come back to without its DOS name, which would take a listing of every
// folder on the way.
struct DrivePlace {
  char drive = 0;
  std::vector<std::string> components;
  bool operator==(const DrivePlace&) const = default;
};

// The DOS kernel's drives and current directories over the host tree.
// Texts in and out are code page 437 DOS paths.
class Disk {
 public:
  // hostWorkingDirectory: the process's working directory; it decides the
  // start drive (longest drive-folder prefix) and that drive's directory.
  Disk(DriveTable drives, std::string hostWorkingDirectory);

  bool DriveExists(char letter) const;
  char CurrentDrive() const { return currentDrive_; }
  // DosError when the drive does not exist.
  void SelectDrive(char letter);
  // "\" or "\GAMES\QUAKE2" in short names (no drive letter) for the drive,
  // or the current drive when drive is 0.
  std::string CurrentDirectory(char drive = 0) const;
  // "C:\GAMES": the current drive and its directory. DosError when there
  // is no drive at all.
  std::string CurrentDriveAndDirectory() const;
  // Changes the current directory of the drive the path names (the current
  // drive when it names none) without selecting it. DosError when missing.
  void ChangeDirectory(std::string_view dosPath);
  // The current drive and its directory; DosError when there is no drive.
  DrivePlace Here() const;
  // ChangeDirectory to a place: its drive's directory, the drive not
  // selected. DosError when the drive or the folder went away.
  void ChangeDirectory(const DrivePlace& place);

  // A host path (UTF-8, absolute) as "C:\GAMES\QUAKE2": on the drive whose
  // folder holds it, the longest prefix winning, links resolved as for the
  // start directory; nullopt when no drive holds it.
  std::optional<std::string> DosPathOfHostPath(std::string_view hostPath) const;

  // A relative DOS path ("Q2", "..\\Q2", "C:QUAKE2", "games/quake2") made
  // whole against its drive's current directory, the names on the way as
  // the host writes them: "C:\\GAMES\\Q2". "." and ".." are taken out,
  // never above the root. A whole path, an empty one, and one on a drive
  // that does not exist come back as they are.
  std::string WholePath(std::string_view dosPath) const;

  // The host folder of the drive ("" when there is none).
  const std::string& DriveFolder(char letter) const;

  // Component by component: \ and / separate, . and .. never climb above
  // the root, a name matches exactly, else by short name, else ignoring
  // case. DosError (device unavailable) for a missing drive and (path not
  // found) for a missing folder on the way; the last component need not
  // exist. withLongNames: longNames for the current directory's folders
  // too, from their listings.
  ResolvedPath Resolve(std::string_view dosPath, bool withLongNames = false) const;
  std::string HostPath(std::string_view dosPath) const { return Resolve(dosPath).hostPath; }

  // "\QUAKE2\BASEQ2" from host components, in short or long names (an
  // entry without a long name gives its short one); nullopt when a
  // component is not there. A host name that is a valid 8.3 name in upper
  // case is its own short name: its folder is not listed for it.
  std::optional<std::string> DosPathOf(char drive, const std::vector<std::string>& components,
                                       bool longNames) const;

  // The folder's listing, read once and reused while the folder is
  // unchanged; nullptr when the folder is not there (missing, no folder, a
  // loop, closed to us); DosError when the host fails to read it.
  std::shared_ptr<const FolderListing> Listing(const std::string& hostFolder) const;
  // How many folder listings have been read from the host, in all and by
  // host folder.
  size_t ListingReads() const { return cache_.reads(); }
  const std::map<std::string, size_t>& ListingReadsByFolder() const { return cache_.readsByFolder(); }
  std::string HostFolderOf(char drive, const std::vector<std::string>& components) const;

  // Every file written through this disk obeys it (tests inject failures).
  WriteFault writeFault;
  // Nonzero: every free-space query fails with this errno (tests).
  int freeSpaceFault = 0;
  // The space of a host folder's file system; nullopt with errno set when
  // the host fails the query.
  std::optional<FileSystemSpace> QueryFreeSpace(const std::string& hostFolder) const;
  // Called with each folder's host path after its listing was taken (tests
  // change folders between the reads of a step).
  std::function<void(const std::string& hostFolder)> afterListing;
  // A writer that replaces hostPath, a file of the drive. Through a link it
  // writes only inside the drive's folder.
  // With a boundary (a host folder) it writes only inside that one too.
  std::unique_ptr<ReplacingWriter> OpenReplacing(const std::string& hostPath, char drive,
                                                 const std::string& boundary = {}) const;

 private:
  static int Index(char letter);
  struct HeldPath {
    char drive;
    std::vector<std::string> components;  // below the drive's folder
  };
  std::optional<HeldPath> DriveHolding(std::string_view realHostPath) const;
  struct Match {
    std::string hostName;
    std::string longName;
    EntryKind kind;
  };
  std::optional<Match> FindEntry(const std::string& hostFolder, std::string_view name) const;

  DriveTable drives_;
  // Per drive: the current directory as host components below the root.
  std::array<std::vector<std::string>, 26> current_{};
  char currentDrive_ = 'Z';
  // Host times move at least once a clock tick; 55 ms is the DOS tick.
  mutable FolderCache cache_{8, std::chrono::milliseconds(100)};
};

}  // namespace rorodir
