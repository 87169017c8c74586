#pragma once

// A file the user named by its host path ("--report=~/q2.txt") to be
// written instead of one in the game's folders.

#include <string>

#include "dos/text.h"
#include "platform/disk/disk.h"

namespace rorodir {

// Where a file is written: its DOS path, and the folder a link it is may
// lead into (FileServices::CreateForWriting's `within`).
struct FileTarget {
  Text path;
  Text within;
};

// The file at an absolute host path, through the drive table. The folder
// named is the user's own choice, whatever links lead there; a link the
// file itself is may lead only into that folder (or one below it), so that
// a link planted in a shared folder such as /tmp cannot send the write to
// another. DosError when no drive holds the folder, or when the name would
// reach another file of the folder (one differing only in case).
FileTarget NamedFileTarget(const Disk& disk, const std::string& hostPath);

}  // namespace rorodir
