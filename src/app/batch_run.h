#pragma once

// What a run without a terminal tells: one summary line on standard output,
// and a line on standard error for each file or print job that failed.

#include <string>

#include "app/app_state.h"
#include "dos/services.h"

namespace rorodir {

// Where the report goes. Call it where the report step will create it
// (the game's map folder current): a relative gameDir resolves as it will.
ReportPlace LocateReport(Services& services, const AppState& state);

// "12 maps; report C:\QUAKE2\RORODIR.TXT (/srv/quake2/RORODIR.TXT)\n",
// UTF-8.
std::string BatchSummary(const AppState& state);
// One line per failed step, each "rorodir: ...\n"; empty when all went well.
std::string BatchFailures(const AppState& state);

}  // namespace rorodir
