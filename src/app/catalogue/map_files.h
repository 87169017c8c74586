#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/state/app_state.h"
#include "dos/files.h"

namespace rorodir {

// Takes out of the list the loose files whose long name does not end in
// .bsp: their short alias may (foo.bspx is FOO~1.BSP), yet they are no
// maps. shortNames keeps in step with the list.
void DropFilesThatAreNoMaps(AppState& state, std::vector<Text>& shortNames,
                            const std::optional<FolderLongNames>& longNames);

// Whether a map's first bytes (8 are enough) name the format of another
// game's maps than Quake 2's (a Quake map, which its engine refuses for the
// version). A header that names no format is left to the game.
bool IsQuake2HeaderOfAnotherGame(const std::optional<std::string>& first);

}  // namespace rorodir
