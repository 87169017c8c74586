#pragma once

// The answers to the questions, as the menus' items name them.

#include <cstdint>
#include <string_view>

#include "dos/text.h"

namespace rorodir {

// The answer to GAME; kNone before it is asked.
enum class Game : uint8_t { kNone, kQuake, kQuake2, kQuit };

// The answer to a yes-or-no question; kNone before it is asked.
// kNotForQuake: the map list's answer for Quake, which keeps no MAPS.LST
// ("N" on the screen's terms).
enum class Answer : uint8_t { kNone, kYes, kNo, kQuit, kNotForQuake };

// A menu item's text as the answer it gives: "QUAKE", "QUAKE2", "QUIT";
// anything else is kNone.
inline Game GameNamed(std::string_view item) {
  if (item == "QUAKE") return Game::kQuake;
  if (item == "QUAKE2") return Game::kQuake2;
  if (item == "QUIT") return Game::kQuit;
  return Game::kNone;
}

// "YES", "NO", "QUIT", "N"; anything else is kNone.
inline Answer AnswerNamed(std::string_view item) {
  if (item == "YES") return Answer::kYes;
  if (item == "NO") return Answer::kNo;
  if (item == "QUIT") return Answer::kQuit;
  if (item == "N") return Answer::kNotForQuake;
  return Answer::kNone;
}

// The game's name in the report and the JSON record: "QUAKE", "QUAKE2";
// "" for no game.
inline Text GameText(Game game) {
  switch (game) {
    case Game::kQuake: return "QUAKE";
    case Game::kQuake2: return "QUAKE2";
    default: return {};
  }
}

}  // namespace rorodir
