#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rorodir {

// Where the entity text stopped being entities, as the program reads it.
// The engines' own parsers stop a map's start with an error at a text cut
// short, a stray token between entities or a brace for a value.
enum class EntityFault : uint8_t {
  kNone,
  kCutShort,   // the text ends inside an entity
  kMalformed,  // a token other than "{" between entities, "{" where a key
               // belongs, "}" where a value belongs
};

// Entities by their classname, matched with its case as the games find
// their spawn functions; keys are matched ignoring case. Only entities
// closed by their "}" count.
struct EntityCounts {
  uint32_t entities = 0;
  uint32_t singleStarts = 0;      // info_player_start
  uint32_t deathmatchStarts = 0;  // info_player_deathmatch
  uint32_t coopStarts = 0;        // info_player_coop
  uint32_t monsters = 0;          // monster_*, whatever follows the prefix
};

// What one pass over an entity text finds.
struct EntityScan {
  // The worldspawn entity's "message" as its bytes stand (see
  // WorldspawnMessage).
  std::optional<std::string_view> message;
  EntityCounts counts;
  // The first fault; the counts are of the entities before it.
  EntityFault fault = EntityFault::kNone;
};

// Every entity of the text, in one pass: the tokens are read once and
// nothing is copied. The text ends at its first NUL between tokens, as
// the engines read it as a C string.
EntityScan ScanEntities(std::string_view entities);

// The "message" of the entity whose classname is worldspawn, as its bytes
// stand; nullopt when it has none or the text holds no worldspawn. The same
// pass, ended once the worldspawn entity is read.
std::optional<std::string_view> WorldspawnMessage(std::string_view entities);

}  // namespace rorodir
