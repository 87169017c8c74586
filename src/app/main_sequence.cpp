/*
 * Draws the title screen, waits for a key and puts the drive, folder and screen back.
 * RunMainSequence calls start-up before exit, as the exit goes back to the folder that start-up
 * stored in state.startDir.
 */
#include "app/main_sequence.h"

#include "app/screen_text.h"
#include "app/tolerant_step.h"

namespace rorodir {

void RunStartUp(Services& services, AppState& state) {
  Console& console = services.console;
  console.SetTextMode();
  state.startDir = services.files.CurrentDriveAndDirectory();
  console.ClearScreen();
  console.SetColour(1);
  PrintCentered(console, kTitleLine, 80);
  console.SetCursor(2, 1);
  PrintCentered(console, kContactLine, 80);
  PrintAt(console, 25, 65, kAuthorLine);
  console.SetColour(7);
}

void RunNormalExit(Services& services, AppState& state) {
  RunTolerantStep([&] {
    // With C:\GAMES stored, C is selected; the test for empty keeps startDir[0] from reading a
    // character that is not there.
    if (!state.startDir.empty()) services.files.SelectDrive(state.startDir[0]);
  });
  RunTolerantStep([&] { services.files.ChangeDirectory(state.startDir); });
  RunTolerantStep([&] { services.console.ClearScreen(); });
}

SequenceEnd RunMainSequence(Services& services, AppState& state) {
  RunStartUp(services, state);
  // The questions and the work steps come here; until then one key ends it.
  services.console.WaitForKey();
  RunNormalExit(services, state);
  return SequenceEnd::kNormal;
}

}  // namespace rorodir
