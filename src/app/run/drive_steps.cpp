#include "app/run/drive_steps.h"

#include "app/catalogue/map_scan.h"
#include "app/state/game_folders.h"
#include "app/state/tolerant_step.h"
#include "dos/files.h"
#include "platform/disk/dos_names.h"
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

namespace {

// gameDir as a whole DOS path. Linux has no drive letters: a typed host
// path names its folder on the drive that holds it, whatever drive is
// current. A relative path is made whole from the directory current when
// it was given (nothing has changed it since), so that the report and the
// list land in the folder the user named and not below the map folder.
Text WholeGameDir(Services& services, const AppState& state) {
  if (!state.gameDir.starts_with('/')) return services.machine.disk.WholePath(state.gameDir);
  // A host path code page 437 cannot write is taken as the host wrote it.
  const bool asGiven = state.givenHostDir && state.given.gameDir == state.gameDir;
  Text dos = asGiven ? services.machine.disk.DosPathOfHostPath(*state.givenHostDir).value_or(Text())
                     : services.files.DosPathOfHostPath(state.gameDir);
  if (dos.empty()) {
    throw DosError(error::kDeviceUnavailable, "Device unavailable",
                   "no drive holds " + Cp437ToUtf8(state.gameDir) +
                       "; set a RORODIR_DRIVE_ variable to a folder above it");
  }
  return dos;
}

// "C:\" of gameDir. A path without a drive letter lies on the current
// drive; its first characters would name some other drive or none.
Text GameDriveOf(Services& services, const Text& gameDir) {
  if (!gameDir.empty() && (gameDir.size() < 2 || gameDir[1] != ':')) {
    return services.files.CurrentDriveAndDirectory().substr(0, 3);
  }
  return gameDir.substr(0, 3);
}

// The host folder of gameDir, whose file system's free space counts; ""
// when it is not there.
std::string GameHostFolder(const Disk& disk, const Text& gameDir) {
  if (gameDir.empty()) return {};
  try {
    const ResolvedPath game = disk.Resolve(gameDir);
    if (game.exists && game.kind == EntryKind::kFolder) return game.hostPath;
  } catch (const DosError& e) {
    if (!IsAbsence(e)) throw;
  }
  return {};
}

// The mod folder is found as any DOS name is; without it there is
// nothing to list.
void CheckModFolder(const Disk& disk, const AppState& state) {
  if (state.modName.empty()) return;
  const ResolvedPath mod = disk.Resolve(BaseFolderOf(state));
  if (!mod.exists || mod.kind != EntryKind::kFolder) {
    throw DosError(error::kPathNotFound, "Path not found", mod.exists ? "not a folder" : "no such folder",
                   mod.hostPath);
  }
}

// The last component of a DOS path.
std::string_view LastComponent(std::string_view dosPath) {
  const size_t cut = dosPath.find_last_of("\\:");
  return cut == std::string_view::npos ? dosPath : dosPath.substr(cut + 1);
}

// A game folder that is there but holds no ID1 or BASEQ2 is some other
// folder (a wrong game picked, the home folder, the base folder itself):
// a report or list written there would replace a good one or lie about it.
// Said at once; a game folder that is not there fails as before, on the
// way to its map folder.
void CheckBaseFolder(Services& services, AppState& state) {
  if (!state.modName.empty() || state.gameDir.empty()) return;
  const Disk& disk = services.machine.disk;
  ResolvedPath game;
  try {
    game = disk.Resolve(state.gameDir);
  } catch (const DosError& e) {
    if (IsAbsence(e)) return;
    throw;
  }
  if (!game.exists || game.kind != EntryKind::kFolder) return;
  const Text base = BaseFolderOf(state);
  const ResolvedPath found = disk.Resolve(base);
  if (found.exists && found.kind == EntryKind::kFolder) return;
  const Text baseName(LastComponent(base));
  const std::string gameText = state.gameName == Game::kQuake ? "Quake" : "Quake 2";
  std::string line = "no " + baseName + " folder in " + PlaceText(state.gameDir, game.hostPath) + ": no " +
                     gameText + " game folder; nothing written";
  // The base folder itself given: its parent is the game folder.
  if (UpperCase(LastComponent(state.gameDir)) == baseName) {
    const size_t cut = state.gameDir.find_last_of('\\');
    const std::string parentHost = game.hostPath.substr(0, game.hostPath.find_last_of('/'));
    if (cut != Text::npos) {
      const Text parent = cut <= 2 ? state.gameDir.substr(0, cut + 1) : state.gameDir.substr(0, cut);
      line += "; " + PlaceText(parent, parentHost.empty() ? "/" : parentHost) +
              ", the folder above it, is likely the game folder";
    }
  }
  state.failures.baseFolder.Note(line);
  state.failures.report.Note(state.failures.baseFolder);
  state.failedSteps.Note(line);
}

}  // namespace

void RunDriveSteps(Services& services, AppState& state) {
  // The first of these to fail is the map folder's failure. The report is
  // made from what they find: a failure other than a drive or folder not
  // being there spoils it.
  StepFailure* failure = &state.failures.mapFolder;
  StepFailure& spoiled = state.failures.scan;
  const Disk& disk = services.machine.disk;
  RunFeedingStep([&] { state.gameDir = WholeGameDir(services, state); }, spoiled, failure);
  // Only a drive letter names a drive: "\QUAKE2" selects none, and its
  // failing is no failure of the run.
  const bool namesDrive = state.gameDir.size() >= 2 && state.gameDir[1] == ':';
  RunFeedingStep([&] {
    if (state.gameDir.empty()) return;  // no drive named: the current one stays
    services.files.SelectDrive(static_cast<char>(UpperCaseChar(static_cast<uint8_t>(state.gameDir[0]))));
  }, spoiled, namesDrive ? failure : nullptr);
  RunFeedingStep([&] { state.gameDrive = GameDriveOf(services, state.gameDir); }, spoiled);
  // A query the host fails leaves the figure unknown: the report is still
  // made, without it, and the run names the failure.
  RunFeedingStep([&] {
    const std::string gameFolder = GameHostFolder(disk, state.gameDir);
    RunTolerantStep([&] {
      DiskFreeSpace(services.machine, state.gameDrive, state.clusterBytes, state.totalBytes,
                    state.freeBytes, gameFolder);
    }, &state.freeSpaceFailure);
  }, spoiled);
  RunFeedingStep([&] { CheckModFolder(disk, state); }, spoiled, &state.failures.modFolder);
  RunFeedingStep([&] { CheckBaseFolder(services, state); }, spoiled);
  RunFeedingStep([&] {
    state.mapFolderMissing = true;
    if (state.failures.modFolder.failed || state.failures.baseFolder.failed) return;
    if (const Text mapFolder = MapFolderOf(state); !mapFolder.empty()) {
      // A base folder without its map folder is a stock install, whose
      // maps all lie in packs: no loose maps, and no failure.
      ResolvedPath maps;
      try {
        maps = disk.Resolve(mapFolder);
        if (!maps.exists) return;
      } catch (const DosError& e) {
        if (!IsAbsence(e)) throw;
      }
      try {
        services.files.ChangeDirectory(mapFolder);
      } catch (const DosError& e) {
        // There a moment ago and gone now: moved by another program. Its
        // maps would be missing from both files, so neither is made.
        if (maps.exists && IsAbsence(e)) ThrowMapFolderChanged(maps.hostPath);
        throw;
      }
    }
    state.mapFolderMissing = false;
  }, spoiled, failure);
}

}  // namespace rorodir
