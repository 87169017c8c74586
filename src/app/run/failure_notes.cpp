/*
 * Finds where the run's files lie and turns failed groups of steps into lines of
 * state.failedSteps. The locating functions ask the disk as it stands, so a relative path depends
 * on the directory current at the call. RunMainSequence therefore stores the places of the report
 * and the details list before those files are written, and the notes read them back afterwards.
 * The map folder's note needs the number of maps listed, so it has to follow the scan.
 */
#include "app/run/failure_notes.h"

#include "app/state/game_folders.h"
#include "app/mapslist/maps_list.h"
#include "app/state/named_file.h"

#include "dos/text.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"

namespace rorodir {
namespace {

std::string Shown(std::string_view cp437) { return Cp437ToUtf8(cp437); }

std::string_view LastName(std::string_view dosPath) {
  const size_t cut = dosPath.find_last_of("\\/:");
  return cut == std::string_view::npos ? dosPath : dosPath.substr(cut + 1);
}

}  // namespace

ReportPlace LocateFile(Services& services, const Text& dosPath) {
  // The given path is the fallback: it stays when it leads to a drive's root, when the folder has
  // no short-name path, and when Resolve throws.
  ReportPlace place{dosPath, ""};
  try {
    const Disk& disk = services.machine.disk;
    const ResolvedPath resolved = disk.Resolve(dosPath);
    place.hostPath = resolved.hostPath;
    std::vector<std::string> folder = resolved.components;
    if (folder.empty()) return place;
    // An existing file by its own short name; a new one as it will be made.
    std::string name;
    // A file not there yet has no short name to look up, so only its folder is looked up and its
    // own name is appended in upper case.
    if (!resolved.exists) {
      folder.pop_back();
      name = "\\" + UpperCase(LastName(dosPath));
    }
    if (const std::optional<std::string> dos = disk.DosPathOf(resolved.drive, folder, false)) {
      // The root comes back as "\" and name starts with one too. For a new A.TXT in the root of C
      // the first is dropped, giving C:\A.TXT and not C:\\A.TXT.
      const std::string at = *dos == "\\" && !name.empty() ? std::string() : *dos;
      place.dosPath = std::string(1, resolved.drive) + ":" + at + name;
    }
  } catch (const DosError& e) {
    // No such drive or folder: the step fails the same way. The host path
    // as far as it was found still tells where.
    place.hostPath = e.hostPath();
  }
  return place;
}

ReportPlace LocateNamedFile(Services& services, const std::string& hostPath) {
  ReportPlace place;
  try {
    place = LocateFile(services, NamedFileTarget(services.machine.disk, hostPath).path);
  } catch (const DosError&) {
    // Writing it fails the same way, and says why.
  }
  // Set after the try on purpose: it replaces the host path LocateFile found, and it still names
  // the file when the lookup threw and place is empty.
  place.hostPath = hostPath;
  return place;
}

ReportPlace LocateReport(Services& services, const AppState& state) {
  // The empty place is not printed: NoteReportFailure tests reportToOutput before it reads
  // reportPlace.
  if (state.reportToOutput) return {};
  if (state.reportFile) return LocateNamedFile(services, *state.reportFile);
  return LocateFile(services, ReportFolderOf(state) + "\\" + Text(kReportName));
}

void NoteMapFolderFailure(AppState& state) {
  const StepFailure& failure = state.failures.mapFolder;
  // A missing mod folder is said once, as such.
  if (state.failures.modFolder.failed) {
    // RunDriveSteps returns before entering the map folder once the mod folder has failed, so the
    // reason is taken from modFolder and not from mapFolder.
    state.failedSteps.Note("mod folder " + PlaceText(BaseFolderOf(state), state.failures.modFolder.hostPath) +
                               " not found",
                           state.failures.modFolder);
    return;
  }
  // A stock install keeps its maps in packs alone: with them listed, a
  // missing map folder costs nothing.
  if (state.listPacks && state.mapCount > 0) return;
  state.failedSteps.Note("map folder " + PlaceText(MapFolderOf(state), failure.hostPath) +
                             " not entered",
                         failure);
}

void NoteMapsListFailure(Services& services, AppState& state) {
  const StepFailure& failure = state.failures.mapsList;
  // Tested before the lookup below, so a list that was replaced costs no disk access here.
  if (!failure.failed) return;
  // The list's own host name (maps.lst when new); the DOS name MAPS.LST.
  const ReportPlace place =
      state.mapsListFile ? LocateNamedFile(services, *state.mapsListFile)
                         : LocateFile(services, MapsListPath(services.machine.disk, BaseFolderOf(state)));
  state.failedSteps.Note("map list " + PlaceText(place.dosPath, place.hostPath) + " not replaced",
                         failure);
}

void NoteReportFailure(AppState& state) {
  if (state.reportToOutput) {
    state.failedSteps.Note("report to standard output not written", state.failures.report);
    return;
  }
  // Located before WriteReport, whose last step changes the directory; a relative path resolved
  // here could lead elsewhere.
  const ReportPlace& place = state.reportPlace;
  state.failedSteps.Note("report " + PlaceText(place.dosPath, place.hostPath) + " not written",
                         state.failures.report);
}

void NoteDetailsFailure(AppState& state) {
  // detailsPlace is filled only when listDetails is set, so this test must come before it is read.
  if (!state.listDetails) return;
  const ReportPlace& place = state.detailsPlace;
  state.failedSteps.Note("map details " + PlaceText(place.dosPath, place.hostPath) + " not written",
                         state.failures.details);
}

void NotePrintFailure(AppState& state) {
  state.failedSteps.Note("printing failed", state.failures.print);
}

std::string PacksHint(const AppState& state) {
  // With 8 unlisted pack maps and mapCount 0 the hint is given; with 8 and mapCount 3 the text is
  // empty, as the report then has maps to show.
  if (state.unlistedPackMaps == 0 || state.mapCount != 0) return {};
  return "no map in " + Shown(MapFolderOf(state)) + ", but " + std::to_string(state.unlistedPackMaps) +
         " in the packs of " + Shown(BaseFolderOf(state)) + "; --packs lists them";
}

void NotePacksHint(AppState& state) {
  if (const std::string hint = PacksHint(state); !hint.empty()) state.failedSteps.Hint(hint);
}

void NoteSkippedPacks(AppState& state) {
  for (const SkippedPack& pack : state.skippedPacks) {
    state.failedSteps.Hint("pack " + pack.hostPath + " skipped, its maps not listed: " + pack.reason);
  }
}

void NoteFreeSpaceFailure(AppState& state) {
  // WriteReport drops its free space line on this same freeSpaceFailure, so the note and the
  // report must keep testing one field.
  state.failedSteps.Note("free space of " + Shown(state.gameDrive) + " unknown, left out of the report",
                         state.freeSpaceFailure);
}

}  // namespace rorodir
