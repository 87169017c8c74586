#include "app/run/main_sequence.h"

#include "app/run/failure_notes.h"
#include "app/run/closing_steps.h"
#include "app/run/drive_steps.h"
#include "app/run/map_scan_steps.h"
#include "app/run/progress.h"
#include "app/run/questions.h"
#include "app/report/details_list.h"
#include "app/report/report.h"
#include "app/run/screen_text.h"
#include "app/state/tolerant_step.h"

namespace rorodir {

void RunStartUp(Services& services, AppState& state) {
  Console& console = services.console;
  console.SetTextMode();
  state.startDir = services.files.Here();
  console.ClearScreen();
  console.SetColour(1);
  PrintCentered(console, kTitleLine, 80);
  console.SetCursor(2, 1);
  PrintCentered(console, kContactLine, 80);
  PrintAt(console, 25, 65, kAuthorLine);
  console.SetColour(7);
}

void RunNormalExit(Services& services, AppState& state) {
  RunTolerantStep([&] { services.files.CloseAll(); });
  RunTolerantStep([&] {
    if (state.startDir.drive != 0) services.files.SelectDrive(state.startDir.drive);
  });
  RunTolerantStep([&] { services.files.ChangeDirectory(state.startDir); });
  RunTolerantStep([&] { services.console.ClearScreen(); });
}

SequenceEnd RunMainSequence(Services& services, AppState& state, RunKind kind) {
  RunStartUp(services, state);
  if (!AskQuestions(services, state)) {
    // The immediate exit: screen, drive and directory stay as they are.
    services.files.CloseAll();
    return SequenceEnd::kImmediate;
  }
  // The title lines and the blank menu area stand on the terminal before
  // the work touches the disk: a slow disk shows no stale menu, and a run
  // given every answer no blank screen.
  if (kind == RunKind::kTerminal) RunTolerantStep([&] { services.machine.video.Present(); });
  // Tolerant mode from here on: every step below swallows its own failures.
  // Each failed group of steps is named for the end of the run.
  RunDriveSteps(services, state);
  // MAPS.LST is begun, written and sealed in the scan, and put in place
  // only after the report is written: the two files then reach the disk
  // in one wait, and neither replaces its old one when the scan failed.
  // In a folder that is no game folder nothing is scanned, written or
  // printed: the drive steps have said why.
  if (!state.failures.baseFolder.failed) {
    RunMapScan(services, state);
    NoteMapFolderFailure(state);
    NoteSkippedPacks(state);
    NoteFreeSpaceFailure(state);
    state.reportPlace = LocateReport(services, state);
    // RORODIR.LST is sealed before the report and put in place with MAPS.LST.
    if (state.listDetails) state.detailsPlace = LocateFile(services, DetailsPathOf(state));
    WriteDetailsList(services, state);
    WriteReport(services, state);
    FinishMapsList(services, state);
    FinishDetailsList(services, state);
    NoteMapsListFailure(services, state);
    NoteDetailsFailure(state);
    NoteReportFailure(state);
    RunPrinting(services, state);
    NotePrintFailure(state);
  }
  // A batch run's summary gives it instead.
  if (kind == RunKind::kTerminal) NotePacksHint(state);
  if (kind == RunKind::kTerminal) {
    RunTolerantStep([&] { RunProgressDisplay(services, state); });
    RunClosingScreen(services, state);
  }
  RunNormalExit(services, state);
  return SequenceEnd::kNormal;
}

}  // namespace rorodir
