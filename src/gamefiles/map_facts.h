#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gamefiles/bsp_file.h"
#include "gamefiles/entities.h"

namespace rorodir {

// The game whose folder the map lies in.
enum class GameEngine : uint8_t { kQuake, kQuake2 };

// Whether the game loads maps of the format: Quake 2 its own "IBSP" 38
// only; Quake version 29 and both forms of BSP2, which its engine reads
// beside it. No game loads a format the program does not know.
bool GameLoadsFormat(GameEngine game, MapFormat format);

// What a map is for, from its entities:
// - deathmatch: deathmatch starts and no monsters (a single-player start
//   beside them is where the game falls back to, not a level);
// - both: deathmatch starts and monsters;
// - single player: no deathmatch starts, and monsters or a single-player
//   or cooperative start;
// - unknown: none of these (no entities read, or none of those).
enum class MapKind : uint8_t { kUnknown, kDeathmatch, kSinglePlayer, kBoth };
MapKind KindOfMap(const EntityCounts& counts);

// What the program tells of a map.
struct MapFacts {
  MapFormat format = MapFormat::kUnknown;
  // The game loads the format and nothing found in the map stops it: false
  // for a damaged header, lump or entity text; an entity lump too large to
  // read leaves it to the format.
  bool loads = false;
  EntityCounts counts;
  MapKind kind = MapKind::kUnknown;
  MapFault fault = MapFault::kNone;
  // The worldspawn message as its bytes stand, not yet a title.
  std::optional<std::string> message;
};

// The facts of an entity lump as read, in one pass over its text.
MapFacts MapFactsOf(const EntityLump& lump, GameEngine game);

// The same read from the map: its first 4 KB and its entity lump only.
// DosError or std::bad_alloc as for ReadBspEntities, never for a damaged map.
MapFacts ReadMapFacts(ByteSource& bsp, GameEngine game);
MapFacts MapFactsAfterFirstRead(const std::optional<std::string>& first, ByteSource& bsp,
                                GameEngine game);

// "ibsp38", "bsp29", "bsp2", "2psb" or "unknown".
std::string_view MapFormatName(MapFormat format);
// "deathmatch", "single player", "both" or "unknown".
std::string_view MapKindName(MapKind kind);
// Why, in a few words: "header cut short"; "" for kNone.
std::string_view MapFaultText(MapFault fault);

}  // namespace rorodir
