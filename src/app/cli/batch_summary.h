#pragma once

// A batch run's summary line on standard output.

#include <string>

#include "app/state/app_state.h"

namespace rorodir {

// "12 maps; report C:\QUAKE2\RORODIR.TXT (/srv/quake2/RORODIR.TXT)\n",
// UTF-8; with --details, "; details C:\QUAKE2\RORODIR.LST (...)" before
// the line end.
std::string BatchSummary(const AppState& state);

}  // namespace rorodir
