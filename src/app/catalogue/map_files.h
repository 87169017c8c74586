#pragma once

#include <optional>
#include <vector>

#include "app/state/app_state.h"
#include "dos/files.h"

namespace rorodir {

// Takes out of the list the loose files whose long name does not end in
// .bsp: their short alias may (foo.bspx is FOO~1.BSP), yet they are no
// maps. shortNames keeps in step with the list.
void DropFilesThatAreNoMaps(AppState& state, std::vector<Text>& shortNames,
                            const std::optional<FolderLongNames>& longNames);

}  // namespace rorodir
