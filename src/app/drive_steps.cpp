#include "app/drive_steps.h"

#include "app/game_folders.h"
#include "app/tolerant_step.h"
#include "dos/files.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"

namespace rorodir {

int16_t DriveNumber(std::string_view drive) {
  if (drive.empty()) return 0;
  return static_cast<int16_t>(UpperCaseChar(static_cast<uint8_t>(drive[0])) - 64);
}

void DiskFreeSpace(Machine& machine, std::string_view drive, uint16_t& clusterBytes,
                   int64_t& totalBytes, int64_t& freeBytes, const std::string& hostFolder) {
  // Only the low byte reaches DOS; past Z it names no drive.
  const int number = DriveNumber(drive) & 0xFF;
  FreeSpace space;
  if (number <= 26) space = DriveFreeSpace(machine, number, hostFolder);
  // The field keeps its 16 bits; the sizes come from the host's own 64-bit
  // products, so a cluster of 64 KB or more no longer zeroes them.
  clusterBytes = static_cast<uint16_t>(space.clusterBytes);
  totalBytes = space.totalBytes;
  freeBytes = space.freeBytes;
}

void RunDriveSteps(Services& services, AppState& state) {
  // Linux has no drive letters: a typed host path names its folder on the
  // drive that holds it, whatever drive is current. A relative path is made
  // whole from the directory current when it was given (nothing has changed
  // it since), so that the report and the list land in the folder the user
  // named and not below the map folder.
  // The first of these to fail is the map folder's failure. The report is
  // made from what they find: a failure other than a drive or folder not
  // being there spoils it.
  StepFailure* failure = &state.mapFolderFailure;
  StepFailure& spoiled = state.scanFailure;
  RunFeedingStep([&] {
    if (!state.gameDir.starts_with('/')) {
      state.gameDir = services.machine.disk.WholePath(state.gameDir);
      return;
    }
    // A host path code page 437 cannot write is taken as the host wrote it.
    const bool asGiven = state.givenHostDir && state.given.gameDir == state.gameDir;
    Text dos = asGiven ? services.machine.disk.DosPathOfHostPath(*state.givenHostDir).value_or(Text())
                       : services.files.DosPathOfHostPath(state.gameDir);
    if (dos.empty()) {
      throw DosError(error::kDeviceUnavailable, "Device unavailable",
                     "no drive holds " + Cp437ToUtf8(state.gameDir) +
                         "; set a RORODIR_DRIVE_ variable to a folder above it");
    }
    state.gameDir = std::move(dos);
  }, spoiled, failure);
  // Only a drive letter names a drive: "\QUAKE2" selects none, and its
  // failing is no failure of the run.
  const bool namesDrive = state.gameDir.size() >= 2 && state.gameDir[1] == ':';
  RunFeedingStep([&] {
    if (state.gameDir.empty()) return;  // no drive named: the current one stays
    services.files.SelectDrive(
        static_cast<char>(UpperCaseChar(static_cast<uint8_t>(state.gameDir[0]))));
  }, spoiled, namesDrive ? failure : nullptr);
  RunFeedingStep([&] {
    // A path without a drive letter lies on the current drive; its first
    // characters would name some other drive or none.
    if (!state.gameDir.empty() && (state.gameDir.size() < 2 || state.gameDir[1] != ':')) {
      state.gameDrive = services.files.CurrentDriveAndDirectory().substr(0, 3);
    } else {
      state.gameDrive = state.gameDir.substr(0, 3);
    }
  }, spoiled);
  RunFeedingStep([&] {
    // The free space of the file system the game folder is on.
    std::string gameFolder;
    if (!state.gameDir.empty()) {
      try {
        const ResolvedPath game = services.machine.disk.Resolve(state.gameDir);
        if (game.exists && game.kind == EntryKind::kFolder) gameFolder = game.hostPath;
      } catch (const DosError& e) {
        if (!IsAbsence(e)) throw;
      }
    }
    // A query the host fails leaves the figure unknown: the report is still
    // made, without it, and the run names the failure.
    RunTolerantStep([&] {
      DiskFreeSpace(services.machine, state.gameDrive, state.clusterBytes, state.totalBytes,
                    state.freeBytes, gameFolder);
    }, &state.freeSpaceFailure);
  }, spoiled);
  // The mod folder is found as any DOS name is; without it there is
  // nothing to list.
  RunFeedingStep([&] {
    if (state.modName.empty()) return;
    const ResolvedPath mod = services.machine.disk.Resolve(BaseFolderOf(state));
    if (!mod.exists || mod.kind != EntryKind::kFolder) {
      throw DosError(error::kPathNotFound, "Path not found",
                     mod.exists ? "not a folder" : "no such folder", mod.hostPath);
    }
  }, spoiled, &state.modFolderFailure);
  RunFeedingStep([&] {
    state.mapFolderMissing = true;
    if (state.modFolderFailure.failed) return;
    if (const Text mapFolder = MapFolderOf(state); !mapFolder.empty()) {
      services.files.ChangeDirectory(mapFolder);
    }
    state.mapFolderMissing = false;
  }, spoiled, failure);
}

}  // namespace rorodir
