#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace rorodir {

// Host folder of each drive letter A..Z; an empty entry is no drive.
using DriveTable = std::array<std::string, 26>;

// RORODIR_DRIVE_A .. RORODIR_DRIVE_Z through getenv; Z: is "/" unless set
// (an empty value removes a drive). Folders are made absolute and
// normalised (no trailing slash except for "/").
DriveTable DriveTableFromEnvironment(
    const std::function<const char*(const char*)>& getenv);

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
  // "\" or "\GAMES\QUAKE2" (no drive letter) for the drive, or the current
  // drive when drive is 0.
  std::string CurrentDirectory(char drive = 0) const;
  // "C:\GAMES": the current drive and its directory.
  std::string CurrentDriveAndDirectory() const;
  // Changes the current directory of the drive the path names (the current
  // drive when it names none) without selecting it. DosError when missing.
  void ChangeDirectory(std::string_view dosPath);

  // The host folder of the drive ("" when there is none).
  const std::string& DriveFolder(char letter) const;
  // The host path of a DOS path, resolved against the drive's current
  // directory; DosError when the drive or a folder on the way is missing.
  // The last component need not exist.
  std::string HostPath(std::string_view dosPath) const;

 private:
  static int Index(char letter);
  DriveTable drives_;
  // Per drive: the current directory as host components below the root.
  std::array<std::string, 26> current_{};
  char currentDrive_ = 'Z';
};

}  // namespace rorodir
