#pragma once

#include <string_view>

#include "app/state/app_state.h"
#include "dos/services.h"

namespace rorodir {

// Each part a tolerant step: RORODIR.TXT written into gameDir as
// file 1 (or into the file the user named, or kept for standard output),
// then gameDir made the current directory.
void WriteReport(Services& services, AppState& state);

// The report's fixed title and version lines.
inline constexpr const char* kReportTitle = "MERIDANE'S QUAKE & QUAKE 2 MAP PRINTER";
inline constexpr const char* kReportVersion = "MERIDANE'S QUAKE & QUAKE 2 MAP PRINTER version 2.1";

}  // namespace rorodir
