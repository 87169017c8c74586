#pragma once

#include "app/state/app_state.h"
#include "dos/services.h"

namespace rorodir {

// The five questions, the typed directory after "OTHER", and
// Quake's "N" for the map list. False when the user chose "QUIT" or left a
// question with Esc: the program then ends at once.
bool AskQuestions(Services& services, AppState& state);

}  // namespace rorodir
