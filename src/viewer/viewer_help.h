#pragma once

#include "dos/services.h"
#include "windows/window_record.h"

namespace rorodir {

// A small window over the viewer's text that lists its keys, in the
// viewer window's frame and colours; the next key closes it and is used up.
void ShowViewerHelp(Services& services, const WindowRecord& viewer);

}  // namespace rorodir
