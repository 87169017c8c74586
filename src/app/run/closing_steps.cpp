#include "app/run/closing_steps.h"

#include "app/state/game_folders.h"
#include "app/run/screen_text.h"
#include "app/state/tolerant_step.h"
#include "viewer/text_viewer.h"
#include "windows/windows.h"

namespace rorodir {

void RunPrinting(Services& services, AppState& state) {
  if (state.printAnswer != Answer::kYes) return;
  Printer& printer = services.machine.printer;
  StepFailure* failure = &state.failures.print;
  // Without the report this run wrote there is nothing to print: whatever
  // else bears its name (an old report, a link's target) is not read.
  if (!state.writtenReport) {
    failure->Note(DosError(error::kFileNotFound, "File not found", "no report was written"));
    return;
  }
  RunTolerantStep([&] { services.files.TypeToPrinter(kReportName, state.writtenReport); }, failure);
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
    // The viewer shows the report this run wrote, through the descriptor
    // the run holds: whatever bears its name now is never opened.
    if (!state.writtenReport) return;
    state.menuChoice = ViewTextFile(services, kReportName, state.menuBox, 8, state.showScrollBar,
                                    state.highlightAttr, &*state.writtenReport);
  });
}

}  // namespace rorodir
