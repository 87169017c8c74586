#pragma once

// What a batch run with --json prints instead of its summary line: the
// catalogue as one JSON document, for another program to read. The fields
// are described in the manual page (BATCH RUNS).

#include <string>

#include "app/state/app_state.h"
#include "platform/disk/disk.h"

namespace rorodir {

// The document, UTF-8, ending in a line end. The run must have kept its
// map records (state.recordMaps). `disk` gives the game folder's host path.
std::string BatchJson(const AppState& state, const Disk& disk);

}  // namespace rorodir
