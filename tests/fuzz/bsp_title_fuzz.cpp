// Titles and map facts over arbitrary compiled-map bytes and arbitrary
// entity text: a title is at most 60 characters of code page 437 without
// control characters or double quotes, the facts agree with the lump the
// title read takes and with the title, and no read goes past the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/catalogue/map_titles.h"
#include "app/mapslist/maps_list_line.h"
#include "fuzz_support.h"
#include "gamefiles/bsp_file.h"
#include "gamefiles/map_facts.h"

namespace {

void CheckTitle(const rorodir::Text& title) {
  FUZZ_CHECK(title.size() <= rorodir::kMaxTitle);
  for (char c : title) {
    const auto b = static_cast<uint8_t>(c);
    FUZZ_CHECK(b >= 0x20 && b != 0x7F && c != '"');
  }
  FUZZ_CHECK(title.empty() || (title.front() != ' ' && title.back() != ' '));
}

// Counts that could stand in text of `size` bytes: each entity takes two
// tokens at least, and each start or monster is one entity.
void CheckCounts(const rorodir::EntityCounts& counts, size_t size) {
  FUZZ_CHECK(uint64_t{counts.entities} * 2 <= size);
  const uint64_t counted = uint64_t{counts.singleStarts} + counts.deathmatchStarts + counts.coopStarts +
                           counts.monsters;
  FUZZ_CHECK(counted <= counts.entities);
}

bool SameCounts(const rorodir::EntityCounts& a, const rorodir::EntityCounts& b) {
  return a.entities == b.entities && a.singleStarts == b.singleStarts &&
         a.deathmatchStarts == b.deathmatchStarts && a.coopStarts == b.coopStarts && a.monsters == b.monsters;
}

// A map's facts beside the lump the title read gives for the same bytes.
void CheckFacts(std::string_view bytes, rorodir::GameEngine game) {
  using namespace rorodir;
  MemorySource source(bytes);
  const MapFacts facts = ReadMapFacts(source, game);
  MemorySource again(bytes);
  const std::optional<std::string> lump = ReadEntityLump(again);
  const bool textFault = facts.fault == MapFault::kEntitiesCutShort || facts.fault == MapFault::kEntitiesMalformed;
  FUZZ_CHECK(lump.has_value() == (facts.fault == MapFault::kNone || textFault));
  FUZZ_CHECK(facts.kind == KindOfMap(facts.counts));
  FUZZ_CHECK(!facts.loads || GameLoadsFormat(game, facts.format));
  FUZZ_CHECK(!facts.loads || facts.fault == MapFault::kNone || facts.fault == MapFault::kLumpTooLarge);
  FUZZ_CHECK(facts.fault != MapFault::kUnreadable);  // memory always reads
  FUZZ_CHECK(!MapFormatName(facts.format).empty() && !MapKindName(facts.kind).empty());
  FUZZ_CHECK((facts.fault == MapFault::kNone) == MapFaultText(facts.fault).empty());
  if (lump) {
    CheckCounts(facts.counts, lump->size());
    FUZZ_CHECK(facts.message == WorldspawnMessage(*lump));
    FUZZ_CHECK(CleanTitle(facts.message.value_or("")) == MapTitle(*lump));
  } else {
    FUZZ_CHECK(facts.counts.entities == 0 && !facts.message);
  }
  // With the first bytes in hand, the same facts.
  const size_t first = bytes.size() < kEntityLumpFirstRead ? bytes.size() : kEntityLumpFirstRead;
  MemorySource rest(bytes);
  const MapFacts split = MapFactsAfterFirstRead(std::string(bytes.substr(0, first)), rest, game);
  FUZZ_CHECK(split.format == facts.format && split.fault == facts.fault && split.loads == facts.loads &&
             split.message == facts.message && SameCounts(split.counts, facts.counts));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rorodir;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  MemorySource source(bytes);
  if (const auto lump = ReadEntityLump(source)) {
    FUZZ_CHECK(lump->size() <= kMaxEntityLump && lump->size() <= size);
  }
  CheckTitle(BspTitle(source));
  CheckTitle(MapTitle(bytes));
  Text line;
  AppendMapsListLine(line, "NAME", MapTitle(bytes));
  FUZZ_CHECK(line.find_first_of("\r\n") == Text::npos);
  // The bytes as entity text: the title read is the counting pass cut short.
  const EntityScan scan = ScanEntities(bytes);
  CheckCounts(scan.counts, size);
  FUZZ_CHECK(scan.message == WorldspawnMessage(bytes));
  CheckFacts(bytes, GameEngine::kQuake);
  CheckFacts(bytes, GameEngine::kQuake2);
  return 0;
}
