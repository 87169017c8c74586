#include "app/run/closing_steps.h"

#include "app/run/failure_notes.h"
#include "app/state/game_folders.h"
#include "app/state/named_file.h"
#include "app/run/screen_text.h"
#include "app/state/tolerant_step.h"
#include "viewer/text_viewer.h"
#include "windows/windows.h"

namespace rorodir {
namespace {

// The report this run wrote: the file the user named, in short names as a
// directory search matches them, or RORODIR.TXT of the current folder.
Text WrittenReportName(Services& services, const AppState& state) {
  if (!state.reportFile) return Text(kReportName);
  return LocateFile(services, NamedFileTarget(services.machine.disk, *state.reportFile).path).dosPath;
}

}  // namespace

void RunPrinting(Services& services, AppState& state) {
  if (state.printAnswer != Answer::kYes) return;
  Printer& printer = services.machine.printer;
  StepFailure* failure = &state.failures.print;
  if (state.reportBytes) {
    // A report that went to standard output is printed from its bytes.
    RunTolerantStep([&] { printer.PrintBytes(*state.reportBytes); }, failure);
  } else if (state.writtenReport) {
    RunTolerantStep(
        [&] { services.files.TypeToPrinter(WrittenReportName(services, state), state.writtenReport); },
        failure);
  } else {
    // Without the report this run wrote there is nothing to print: whatever
    // else bears its name (an old report, a link's target) is not read.
    failure->Note(DosError(error::kFileNotFound, "File not found", "no report was written"));
    return;
  }
  RunTolerantStep([&] { printer.PrintBytes("\f\r\n"); }, failure);
  // Whatever the two items printed leaves as one job.
  RunTolerantStep([&] { printer.EndJob(); }, failure);
}

void RunClosingScreen(Services& services, AppState& state) {
  RunTolerantStep([&] { ClearArea(services, 3, 1, 24, 80, 0); });
  state.menuBox.top = 3;
  state.menuBox.left = 2;
  state.menuBox.bottom = 23;
  state.menuBox.right = 78;
  if (state.viewAnswer != Answer::kYes) return;
  RunTolerantStep([&] {
    Console& console = services.console;
    console.SetColour(15);
    console.SetCursor(24, 1);
    PrintCentered(console, "PRESS ESC TO EXIT", 80);
  });
  RunTolerantStep([&] {
    // The viewer shows the report this run wrote, wherever it was named,
    // through the descriptor the run holds: whatever bears its name now is
    // never opened.
    if (!state.writtenReport) return;
    state.menuChoice = ViewTextFile(services, WrittenReportName(services, state), state.menuBox, 8,
                                    state.showScrollBar, state.highlightAttr, &*state.writtenReport);
  });
}

}  // namespace rorodir
