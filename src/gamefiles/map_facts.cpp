/*
 * Turns the entity lump of a map into the facts shown for it: the lump's own fault is taken first,
 * then one scan of its text gives counts, message and perhaps a second fault, and from these
 * follow the kind and whether the game loads the map. Both readers end in MapFactsOf, so a map
 * judged from a first read gets the same rules.
 */
#include "gamefiles/map_facts.h"

namespace rorodir {

bool GameLoadsFormat(GameEngine game, MapFormat format) {
  switch (format) {
    case MapFormat::kIbsp38:
      return game == GameEngine::kQuake2;
    case MapFormat::kBsp29:
    case MapFormat::kBsp2:
    case MapFormat::k2psb:
      return game == GameEngine::kQuake;
    case MapFormat::kUnknown:
      break;
  }
  return false;
}

MapKind KindOfMap(const EntityCounts& counts) {
  // Deathmatch starts are tested first, since a single-player start beside them must not decide: 4
  // deathmatch starts, 1 single-player start and no monsters give kDeathmatch.
  if (counts.deathmatchStarts > 0) return counts.monsters > 0 ? MapKind::kBoth : MapKind::kDeathmatch;
  if (counts.monsters > 0 || counts.singleStarts > 0 || counts.coopStarts > 0) return MapKind::kSinglePlayer;
  return MapKind::kUnknown;
}

MapFacts MapFactsOf(const EntityLump& lump, GameEngine game) {
  MapFacts facts;
  facts.format = lump.format;
  facts.fault = lump.fault;
  // A lump with a fault is not scanned, so its counts stay zero and its kind unknown.
  if (lump.fault == MapFault::kNone) {
    const EntityScan scan = ScanEntities(lump.entities);
    facts.counts = scan.counts;
    // The scan's message is a view into the lump's text; the facts keep a copy that outlives it.
    if (scan.message) facts.message.emplace(*scan.message);
    if (scan.fault == EntityFault::kCutShort) facts.fault = MapFault::kEntitiesCutShort;
    if (scan.fault == EntityFault::kMalformed) facts.fault = MapFault::kEntitiesMalformed;
  }
  facts.kind = KindOfMap(facts.counts);
  // An unread large lump proves nothing against the map, so this fault alone leaves the answer to
  // the format.
  const bool stops = facts.fault != MapFault::kNone && facts.fault != MapFault::kLumpTooLarge;
  facts.loads = GameLoadsFormat(game, facts.format) && !stops;
  return facts;
}

MapFacts ReadMapFacts(ByteSource& bsp, GameEngine game) { return MapFactsOf(ReadBspEntities(bsp), game); }

MapFacts MapFactsAfterFirstRead(const std::optional<std::string>& first, ByteSource& bsp,
                                GameEngine game) {
  return MapFactsOf(BspEntitiesAfterFirstRead(first, bsp), game);
}

std::string_view MapFormatName(MapFormat format) {
  switch (format) {
    case MapFormat::kIbsp38: return "ibsp38";
    case MapFormat::kBsp29: return "bsp29";
    case MapFormat::kBsp2: return "bsp2";
    case MapFormat::k2psb: return "2psb";
    case MapFormat::kUnknown: break;
  }
  return "unknown";
}

std::string_view MapKindName(MapKind kind) {
  switch (kind) {
    case MapKind::kDeathmatch: return "deathmatch";
    case MapKind::kSinglePlayer: return "single player";
    case MapKind::kBoth: return "both";
    case MapKind::kUnknown: break;
  }
  return "unknown";
}

std::string_view MapFaultText(MapFault fault) {
  switch (fault) {
    case MapFault::kNone: return "";
    case MapFault::kHeaderCutShort: return "header cut short";
    case MapFault::kUnknownFormat: return "not a map format known";
    case MapFault::kLumpOutsideFile: return "entity lump outside the file";
    case MapFault::kLumpTooLarge: return "entity lump over 1 MiB, not read";
    case MapFault::kUnreadable: return "bytes that do not read";
    case MapFault::kEntitiesCutShort: return "entities cut short";
    case MapFault::kEntitiesMalformed: return "entities malformed";
  }
  return "";
}

}  // namespace rorodir
