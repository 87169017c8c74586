#pragma once

// What a run tells when it is over: the failed work steps, each named in
// host terms (see FailedSteps), and where the files it wrote lie.

#include <string>

#include "app/state/app_state.h"
#include "dos/services.h"

namespace rorodir {

// Where a file named by a DOS path lies: the path in short names from the
// drive's root, and the host path ("" when the path leads nowhere). Call
// it with the directory current that the step writing the file will have.
ReportPlace LocateFile(Services& services, const Text& dosPath);
// Where a file the user named by its host path lies: the host path as
// named, and its DOS path when a drive holds it.
ReportPlace LocateNamedFile(Services& services, const std::string& hostPath);
// Where the report goes: gameDir\RORODIR.TXT, the file the user named, or
// nowhere (standard output).
ReportPlace LocateReport(Services& services, const AppState& state);

// Each names its group of steps in state.failedSteps when it failed. The
// map folder's is noted after the scan: maps found in packs make its
// absence no failure.
void NoteMapFolderFailure(AppState& state);
void NoteMapsListFailure(Services& services, AppState& state);
void NoteReportFailure(AppState& state);
void NoteDetailsFailure(AppState& state);
void NotePrintFailure(AppState& state);

// "no map in C:\QUAKE2\BASEQ2\MAPS, but 8 in the packs of C:\QUAKE2\BASEQ2;
// --packs lists them" when the run found only pack maps and did not list
// them; "" otherwise. A batch summary ends with it, a run in the terminal
// says it with the failed steps.
std::string PacksHint(const AppState& state);
void NotePacksHint(AppState& state);
// A line per pack left out, with its reason; no failure, the status stays.
void NoteSkippedPacks(AppState& state);
// The free space the host could not give, named as a failure.
void NoteFreeSpaceFailure(AppState& state);

}  // namespace rorodir
