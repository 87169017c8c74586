#pragma once

// A batch run's summary line: on standard output, or on standard error
// when the report itself goes to standard output.

#include <string>

#include "app/state/app_state.h"

namespace rorodir {

// "12 maps; report /srv/quake2/RORODIR.TXT (C:\QUAKE2\RORODIR.TXT)\n",
// UTF-8; with --details, "; details /srv/quake2/RORODIR.LST (...)" before
// the line end.
std::string BatchSummary(const AppState& state);

}  // namespace rorodir
