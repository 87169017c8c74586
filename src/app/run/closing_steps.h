#pragma once

#include "app/state/app_state.h"
#include "dos/services.h"

namespace rorodir {

// Printing, when printAnswer is kYes: the report's bytes, then form feed,
// CR, LF, as one print job. Each item a tolerant step; nothing on screen.
void RunPrinting(Services& services, AppState& state);

// The closing screen, after the progress display: rows 3-24 blanked, menuBox set to the
// viewer's edges, and with viewAnswer kYes the hint and the report viewer.
void RunClosingScreen(Services& services, AppState& state);

}  // namespace rorodir
