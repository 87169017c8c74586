/*
 * Joins gameDir with the mod's or the game's folder name as plain strings, without looking at the
 * disk.
 */
#include "app/state/game_folders.h"

namespace rorodir {

Text BaseFolderOf(const AppState& state) {
  if (state.gameName != Game::kQuake && state.gameName != Game::kQuake2) return {};
  if (!state.modName.empty()) return state.gameDir + "\\" + state.modName;
  return state.gameDir + (state.gameName == Game::kQuake ? "\\ID1" : "\\BASEQ2");
}

Text MapFolderOf(const AppState& state) {
  const Text base = BaseFolderOf(state);
  // An empty base must stay empty: "\MAPS" alone would name a folder in the current drive's root.
  return base.empty() ? base : base + "\\MAPS";
}

Text MapsListOf(const AppState& state) {
  const Text base = BaseFolderOf(state);
  return base.empty() ? base : base + "\\" + Text(kMapsListName);
}

Text ReportFolderOf(const AppState& state) {
  // gameName plays no part here, so kNone still gives a folder.
  return state.modName.empty() ? state.gameDir : state.gameDir + "\\" + state.modName;
}

Text GameLineOf(const AppState& state) {
  const Text game = GameText(state.gameName);
  return state.modName.empty() ? game : game + " " + UpperCase(state.modName);
}

}  // namespace rorodir
