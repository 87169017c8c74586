#include "app/run/questions.h"

#include <string_view>

#include "app/run/found_installs.h"
#include "dos/console.h"
#include "menu/pick_list.h"
#include "windows/windows.h"

namespace rorodir {
namespace {

constexpr std::string_view kQuit = "QUIT";
constexpr std::string_view kOther = "OTHER";

// One PickList call on the shared menu state. The chosen entry, or nothing
// for Esc (and for a number that names no entry).
const Text* Ask(Services& services, AppState& state, std::string_view title, uint8_t bottom,
                uint8_t right) {
  state.menuTitle = Text(title);
  state.menuBox.bottom = bottom;
  state.menuBox.right = right;
  state.menuChoice = PickList(services, state.menuItems, state.sortOrder, state.menuBox,
                              state.menuTitle, state.showScrollBar, state.highlightAttr);
  if (state.menuChoice < 1 || state.menuChoice > static_cast<int>(state.menuItems.size())) {
    return nullptr;
  }
  return &state.menuItems[state.menuChoice - 1];
}

void ClearMenuArea(Services& services, const AppState& state) {
  ClearArea(services, 3, 5, state.menuBox.bottom, state.menuBox.right, 0);
}

// One question of the menu. False ends the program. An answer given on the
// command line stands for the question: nothing is drawn.
template <typename Value>
bool AskChoice(Services& services, AppState& state, std::string_view title, uint8_t right,
               const std::optional<Value>& given, Value& answer, Value (*named)(std::string_view)) {
  if (given) {
    answer = *given;
    return true;
  }
  const Text* chosen = Ask(services, state, title, 7, right);
  if (chosen) answer = named(*chosen);
  ClearMenuArea(services, state);
  return chosen && *chosen != kQuit;
}

// The game directory. False ends the program.
bool AskDirectory(Services& services, AppState& state) {
  state.menuItems = {"C:\\QUAKE", "C:\\QUAKE2", "D:\\QUAKE", "D:\\QUAKE2", "OTHER", "QUIT"};
  if (state.given.gameDir) {
    state.gameDir = *state.given.gameDir;
    return true;
  }
  const Text* chosen = Ask(services, state, "SELECT QUAKE or QUAKE2 DIRECTORY", 10, 50);
  ClearMenuArea(services, state);
  if (!chosen) return false;
  state.gameDir = *chosen;
  if (*chosen == kOther) {
    Console& console = services.console;
    console.SetColour(5);
    console.SetCursor(3, 2);
    // The line starts with the game's install, where one was found. What
    // is typed is taken as it stands, even "QUIT"; a host path whole.
    const Text proposed = ProposedDirectory(FindInstalls(state.installPlaces), GameText(state.gameName),
                                            state.installPlaces.home);
    const TypedDirectory typed = DirectoryAnswer(
        console.LineInput("WHERE IS QUAKE or QUAKE2 DIRECTORY", true, proposed),
        HomeLookupFor(state.installPlaces.home));
    state.gameDir = typed.gameDir;
    if (typed.hostDir) {
      // From here on it stands as a --dir of such a host path does.
      state.given.gameDir = typed.gameDir;
      state.givenHostDir = typed.hostDir;
    }
    console.SetColour(7);
    ClearArea(services, 3, 1, 3, 80, 0);
  }
  return *chosen != kQuit;
}

}  // namespace

bool AskQuestions(Services& services, AppState& state) {
  state.menuItems = {"QUAKE", "QUAKE2", "QUIT"};
  const GivenAnswers& given = state.given;
  if (!AskChoice(services, state, "GAME", 15, given.gameName, state.gameName, GameNamed)) return false;
  state.menuItems[0] = "YES";
  state.menuItems[1] = "NO";
  if (!AskChoice(services, state, "PRINT", 15, given.printAnswer, state.printAnswer, AnswerNamed)) {
    return false;
  }
  if (!AskChoice(services, state, "CUSTOMIZE QUAKE2 MAPS.LST", 36, given.mapsListAnswer,
                 state.mapsListAnswer, AnswerNamed)) {
    return false;
  }
  if (!AskChoice(services, state, "VIEW MAPS ON SCREEN", 30, given.viewAnswer, state.viewAnswer,
                 AnswerNamed)) {
    return false;
  }

  if (!AskDirectory(services, state)) return false;

  if (state.gameName == Game::kQuake) state.mapsListAnswer = Answer::kNotForQuake;
  return true;
}

}  // namespace rorodir
