#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/state/app_state.h"
#include "dos/services.h"

namespace rorodir {

// 0 for the current drive ("" or a first character "@"), 1 for A, 2 for B,
// ...; any other first character gives a number that names no drive.
int16_t DriveNumber(std::string_view drive);

// The host's figures for the drive, 64-bit; zeros for a drive that does not
// exist. With hostFolder (a folder of that drive), those of the file system
// that folder is on. Never fails.
void DiskFreeSpace(Machine& machine, std::string_view drive, uint16_t& clusterBytes,
                   int64_t& totalBytes, int64_t& freeBytes, const std::string& hostFolder = {});

// The drive steps, each a tolerant step: a host path in gameDir made the DOS
// path of the drive that holds it (a relative one made whole from the
// current directory), the drive of gameDir, gameDrive (the
// current drive's for a path without a drive letter), its free space, and
// the game's map directory made current.
void RunDriveSteps(Services& services, AppState& state);

}  // namespace rorodir
