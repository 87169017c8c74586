/*
 * Checks how entity text and BSP headers turn into facts about a map: its format, entity counts,
 * kind, title, fault and whether a game loads it. Small builders write entity text and BspFile
 * wraps it in a header of a chosen format; bare text then goes through ScanEntities and whole
 * files through ReadMapFacts. Damaged files come from patching or cutting a good one, and
 * unreadable bytes from a source that fails past a given offset. The last cases read maps from the
 * demo tree, so their expected counts must change together with those files.
 */
#include "gamefiles/map_facts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/pack_fixtures.h"

namespace rorodir {
namespace {

using testing::BspFile;
using testing::BspFormat;
using testing::SetLe32;

// An entity of the classname, with an origin as real ones have.
std::string Entity(const std::string& classname) {
  // The classname goes in without escaping, so a quote inside it would end the value early. The
  // closing newline lets entities be joined end to end.
  return "{\n\"classname\" \"" + classname + "\"\n\"origin\" \"0 0 24\"\n}\n";
}

// Has no origin, unlike the other entities, and still counts as an entity: a lump holding just
// this gives a total of 1.
std::string World(const std::string& message) {
  return "{\n\"classname\" \"worldspawn\"\n\"message\" \"" + message + "\"\n}\n";
}

// Adds no separator of its own, since the entities end in a newline; zero times gives an empty
// text.
std::string Repeat(const std::string& entity, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += entity;
  return text;
}

// One lump text with the result a scan of it must give. ScanEntities takes the text directly, so
// no BSP header plays a part here.
struct FactsCase {
  const char* name;
  std::string entities;
  // The first number also covers the worldspawn and entities of no special class, so it can exceed
  // the sum of the rest: in {11, 1, 8, 0, 0} the two left over are the worldspawn and a light.
  EntityCounts counts;  // entities, single, deathmatch, coop, monsters
  // Follows from the counts alone, as KindOfMap is given nothing else; a lump with a fault can
  // therefore still have a kind.
  MapKind kind;
  EntityFault fault;
  // nullopt says that no worldspawn message was reached, which is a different result from a
  // message that is empty.
  std::optional<std::string> message;
};

std::vector<FactsCase> FactsCases() {
  // Put in front of a case, it adds one to the entity total and makes Arena the expected message.
  const std::string world = World("Arena");
  // The rows fix these rules for the kind. Deathmatch starts without monsters give kDeathmatch,
  // even beside a single start; with monsters they give kBoth. Without deathmatch starts, a single
  // start, a cooperative start or a monster is enough for kSinglePlayer, and with none of them the
  // kind is kUnknown. Monsters go by prefix: monster_ counts, monster and xmonster_dog do not.
  return {
      {"EightDeathmatchStarts",
       world + Entity("info_player_start") + Repeat(Entity("info_player_deathmatch"), 8) + Entity("light"),
       {11, 1, 8, 0, 0}, MapKind::kDeathmatch, EntityFault::kNone, "Arena"},
      {"MonstersAndAStart",
       world + Entity("info_player_start") + Entity("monster_soldier") + Entity("monster_army") +
           Entity("monster_") + Entity("item_health"),
       {6, 1, 0, 0, 3}, MapKind::kSinglePlayer, EntityFault::kNone, "Arena"},
      {"DeathmatchStartsAndMonsters",
       world + Repeat(Entity("info_player_deathmatch"), 2) + Entity("monster_dog") + Entity("info_player_coop"),
       {5, 0, 2, 1, 1}, MapKind::kBoth, EntityFault::kNone, "Arena"},
      {"CooperativeStartsAlone", world + Repeat(Entity("info_player_coop"), 3), {4, 0, 0, 3, 0},
       MapKind::kSinglePlayer, EntityFault::kNone, "Arena"},
      {"MonstersWithoutAStart", world + Entity("monster_tank"), {2, 0, 0, 0, 1}, MapKind::kSinglePlayer,
       EntityFault::kNone, "Arena"},
      {"NoStartsNorMonsters", world + Entity("light") + Entity("func_door"), {3, 0, 0, 0, 0},
       MapKind::kUnknown, EntityFault::kNone, "Arena"},
      {"Empty", "", {0, 0, 0, 0, 0}, MapKind::kUnknown, EntityFault::kNone, std::nullopt},
      {"KeysInOtherCase",
       world + "{ \"CLASSNAME\" \"info_player_deathmatch\" }\n{ \"ClassName\" \"monster_ogre\" }\n"
               "{ \"classNAME\" \"info_player_start\" }\n",
       {4, 1, 1, 0, 1}, MapKind::kBoth, EntityFault::kNone, "Arena"},
      // The games find spawn functions by the exact name: these spawn nothing.
      {"ClassnamesMatchedWithTheirCase",
       world + Entity("Info_Player_Deathmatch") + Entity("MONSTER_army") + Entity("info_player_start ") +
           Entity("monster") + Entity("xmonster_dog"),
       {6, 0, 0, 0, 0}, MapKind::kUnknown, EntityFault::kNone, "Arena"},
      {"LastClassnameCounts", world + "{ \"classname\" \"light\" \"classname\" \"monster_dog\" }",
       {2, 0, 0, 0, 1}, MapKind::kSinglePlayer, EntityFault::kNone, "Arena"},
      {"EntityWithoutClassname", world + "{ \"origin\" \"0 0 0\" }\n{ }", {3, 0, 0, 0, 0}, MapKind::kUnknown,
       EntityFault::kNone, "Arena"},
      {"UnquotedTokensAndComments",
       "// made by hand\n{ classname worldspawn message Bare }\n// a start\n"
       "{ classname info_player_deathmatch } { classname info_player_deathmatch }",
       {3, 0, 2, 0, 0}, MapKind::kDeathmatch, EntityFault::kNone, "Bare"},
      {"WorldspawnNotFirst", Entity("info_player_start") + World("Late") + World("Second worldspawn"),
       {3, 1, 0, 0, 0}, MapKind::kSinglePlayer, EntityFault::kNone, "Late"},
      // The engines read the lump as a C string: what follows a NUL is not there.
      {"NulEndsTheText", world + Entity("monster_dog") + std::string(1, '\0') + Entity("monster_dog") + "}{",
       {2, 0, 0, 0, 1}, MapKind::kSinglePlayer, EntityFault::kNone, "Arena"},
      {"WorldspawnPastANul", Entity("info_player_start") + std::string(1, '\0') + World("Hidden"),
       {1, 1, 0, 0, 0}, MapKind::kSinglePlayer, EntityFault::kNone, std::nullopt},
      {"NulInAComment", World("Arena") + std::string("// note\0", 8) + Entity("monster_dog"), {1, 0, 0, 0, 0},
       MapKind::kUnknown, EntityFault::kNone, "Arena"},
      {"NulAtTheEnd", world + Entity("info_player_deathmatch") + std::string(1, '\0'), {2, 0, 1, 0, 0},
       MapKind::kDeathmatch, EntityFault::kNone, "Arena"},
      // Faults: the counts are of the entities closed before them.
      {"CutInsideAnEntity", world + Entity("info_player_deathmatch") + "{ \"classname\" \"monster_dog\"",
       {2, 0, 1, 0, 0}, MapKind::kDeathmatch, EntityFault::kCutShort, "Arena"},
      {"CutInsideAValue", world + "{ \"classname\" \"info_player_de", {1, 0, 0, 0, 0}, MapKind::kUnknown,
       EntityFault::kCutShort, "Arena"},
      {"CutAfterAKey", world + "{ \"classname\" ", {1, 0, 0, 0, 0}, MapKind::kUnknown, EntityFault::kCutShort,
       "Arena"},
      {"WorldspawnCutShortKeepsItsMessage", "{ \"classname\" \"worldspawn\" \"message\" \"Open\"",
       {0, 0, 0, 0, 0}, MapKind::kUnknown, EntityFault::kCutShort, "Open"},
      {"TextBetweenEntities", world + Entity("monster_dog") + "garbage" + Entity("monster_dog"),
       {2, 0, 0, 0, 1}, MapKind::kSinglePlayer, EntityFault::kMalformed, "Arena"},
      {"BraceWhereAValueBelongs", world + "{ \"classname\" }" + Entity("monster_dog"), {1, 0, 0, 0, 0},
       MapKind::kUnknown, EntityFault::kMalformed, "Arena"},
      {"BraceWhereAKeyBelongs", world + "{ \"classname\" \"monster_dog\" {", {1, 0, 0, 0, 0}, MapKind::kUnknown,
       EntityFault::kMalformed, "Arena"},
      {"NoEntitiesAtAll", "garbage", {0, 0, 0, 0, 0}, MapKind::kUnknown, EntityFault::kMalformed,
       std::nullopt},
  };
}

// Runs once for each row of FactsCases, so a failure names the row and the other rows still run.
class EntityScanTest : public ::testing::TestWithParam<FactsCase> {};

TEST_P(EntityScanTest, CountsTheEntitiesWritten) {
  const FactsCase& c = GetParam();
  // A faulty lump is scanned the same way: the scan returns the fault beside the counts gathered
  // so far, so the checks below need no separate path for it.
  const EntityScan scan = ScanEntities(c.entities);
  EXPECT_EQ(scan.counts.entities, c.counts.entities);
  EXPECT_EQ(scan.counts.singleStarts, c.counts.singleStarts);
  EXPECT_EQ(scan.counts.deathmatchStarts, c.counts.deathmatchStarts);
  EXPECT_EQ(scan.counts.coopStarts, c.counts.coopStarts);
  EXPECT_EQ(scan.counts.monsters, c.counts.monsters);
  EXPECT_EQ(scan.fault, c.fault);
  EXPECT_EQ(KindOfMap(scan.counts), c.kind) << MapKindName(KindOfMap(scan.counts));
  EXPECT_EQ(scan.message, c.message);
  // The title read is the same pass, stopped at the worldspawn.
  EXPECT_EQ(WorldspawnMessage(c.entities), scan.message);
}

// The case name becomes the last part of the test name. GoogleTest wants these unique within the
// suite and made of letters and digits, which is why the names are single words without spaces or
// dashes.
INSTANTIATE_TEST_SUITE_P(Cases, EntityScanTest, ::testing::ValuesIn(FactsCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Lumps of many entities in every spelling the games accept, in an order
// that mixes the kinds: the counts are the numbers written.
TEST(EntityScan, CountsMatchTheEntitiesWrittenInAnyOrderAndSpelling) {
  // How many entities of each class to write. The worldspawn is not among them, so the expected
  // total is one more than the sum.
  struct Mix {
    uint32_t single, deathmatch, coop, monsters, others;
  };
  // The mixes include a lone start, a lone deathmatch start, hundreds of monsters and 3000
  // entities that must raise nothing but the total.
  const std::vector<Mix> mixes = {{1, 0, 0, 0, 0},   {1, 16, 0, 0, 40}, {0, 0, 4, 250, 900},
                                  {2, 8, 2, 13, 7},  {0, 1, 0, 0, 0},   {0, 0, 0, 0, 3000}};
  // Keys match in any case, but the classnames below keep their exact spelling because values are
  // matched with their case.
  const std::vector<std::string> keyCase = {"classname", "CLASSNAME", "ClassName"};
  const std::vector<std::string> monsters = {"monster_army", "monster_soldier_light", "monster_boss2"};
  for (const Mix& mix : mixes) {
    std::vector<std::string> classnames;
    classnames.insert(classnames.end(), mix.single, "info_player_start");
    classnames.insert(classnames.end(), mix.deathmatch, "info_player_deathmatch");
    classnames.insert(classnames.end(), mix.coop, "info_player_coop");
    // Cycles through the names: 13 monsters become five monster_army and four of each other name,
    // and the scan must still say 13.
    for (uint32_t i = 0; i < mix.monsters; ++i) classnames.push_back(monsters[i % monsters.size()]);
    classnames.insert(classnames.end(), mix.others, "light");
    // The worldspawn comes first and is kept out of the shuffle.
    std::string text = World("Mixed");
    uint32_t seed = 7;
    while (!classnames.empty()) {
      // The seed is fixed and unsigned arithmetic wraps, so every run writes the same order.
      // Multiplier and increment are both odd, so the lowest bit flips at each step: from 7 the
      // first seed is even and gives a bare entity, the second is odd and gives a quoted one, and
      // so on.
      seed = seed * 1103515245u + 12345u;
      // The lowest bits of such a generator repeat after a few steps, so the pick uses higher
      // ones. The loop condition keeps the divisor above zero.
      const size_t pick = (seed >> 8) % classnames.size();
      const std::string& key = keyCase[(seed >> 4) % keyCase.size()];
      // Quoted or bare, the origin before or after the classname.
      if (seed & 1) {
        text += "{\n\"origin\" \"1 2 3\"\n\"" + key + "\" \"" + classnames[pick] + "\"\n}\n";
      } else {
        text += "{ " + key + " " + classnames[pick] + " angle 90 }\n";
      }
      // Taking the pick out writes each classname exactly once, which makes the numbers of the mix
      // the expected counts, and it brings the loop to its end.
      classnames.erase(classnames.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    const EntityScan scan = ScanEntities(text);
    EXPECT_EQ(scan.fault, EntityFault::kNone);
    EXPECT_EQ(scan.counts.singleStarts, mix.single);
    EXPECT_EQ(scan.counts.deathmatchStarts, mix.deathmatch);
    EXPECT_EQ(scan.counts.coopStarts, mix.coop);
    EXPECT_EQ(scan.counts.monsters, mix.monsters);
    // The leading 1 is the worldspawn: the mix {2, 8, 2, 13, 7} must give 33 entities.
    EXPECT_EQ(scan.counts.entities, 1 + mix.single + mix.deathmatch + mix.coop + mix.monsters + mix.others);
    EXPECT_EQ(scan.message, "Mixed");
  }
}

// A format as the fixture writes it, the format and name the reader must report, and the answer
// expected from each engine.
struct FormatCase {
  const char* name;
  BspFormat format;
  MapFormat mapFormat;
  const char* formatName;
  bool quakeLoads;
  bool quake2Loads;
};

class MapFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Each format read from its header, and which game loads it; a Quake map
// in a Quake 2 folder is read whole but does not load.
TEST_P(MapFormatTest, IsReadFromTheHeaderAndLoadedByItsGame) {
  const FormatCase& c = GetParam();
  // One worldspawn, three deathmatch starts and one monster make the 5 entities expected below,
  // and starts together with a monster make the kind kBoth.
  const std::string bsp =
      BspFile(World("Edge") + Repeat(Entity("info_player_deathmatch"), 3) + Entity("monster_dog"), c.format);
  // The same bytes go through both engines. Just the answer about loading may differ; format,
  // counts, kind and message must not depend on the game asked for.
  for (const auto& [game, loads] : {std::pair{GameEngine::kQuake, c.quakeLoads},
                                   std::pair{GameEngine::kQuake2, c.quake2Loads}}) {
    // A new source for each engine keeps one reading from depending on what the other did.
    MemorySource source(bsp);
    const MapFacts facts = ReadMapFacts(source, game);
    EXPECT_EQ(facts.format, c.mapFormat);
    EXPECT_EQ(MapFormatName(facts.format), c.formatName);
    EXPECT_EQ(facts.loads, loads);
    // With no fault in the file, loading comes down to the format alone, so this function and the
    // facts must agree.
    EXPECT_EQ(GameLoadsFormat(game, c.mapFormat), loads);
    EXPECT_EQ(facts.fault, MapFault::kNone);
    EXPECT_EQ(facts.message, "Edge");
    EXPECT_EQ(facts.counts.entities, 5u);
    EXPECT_EQ(facts.counts.deathmatchStarts, 3u);
    EXPECT_EQ(facts.counts.monsters, 1u);
    EXPECT_EQ(facts.kind, MapKind::kBoth);
  }
}

// Each row is true for exactly one engine: Quake 2 takes ibsp38, Quake takes the other three.
INSTANTIATE_TEST_SUITE_P(
    Formats, MapFormatTest,
    ::testing::Values(FormatCase{"Quake2", BspFormat::kQuake2, MapFormat::kIbsp38, "ibsp38", false, true},
                      FormatCase{"Quake", BspFormat::kQuake, MapFormat::kBsp29, "bsp29", true, false},
                      FormatCase{"Bsp2", BspFormat::kBsp2, MapFormat::kBsp2, "bsp2", true, false},
                      FormatCase{"TwoPsb", BspFormat::k2psb, MapFormat::k2psb, "2psb", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole file as bytes, with the format still recognised in it and the fault expected. A format
// can be known although the file is damaged.
struct DamageCase {
  const char* name;
  std::string bytes;
  MapFormat format;
  MapFault fault;
  bool loads;  // in its own game
};

std::vector<DamageCase> DamageCases() {
  // Kept valid, so that a fault found in a patched file comes from the patch. The EntitiesCutShort
  // row drops the last three characters, a newline, the closing brace and a newline, which leaves
  // the last entity open.
  const std::string entities = World("Edge") + Entity("info_player_deathmatch");
  const std::string good = BspFile(entities, BspFormat::kQuake2);
  const std::string quake = BspFile(entities, BspFormat::kQuake);
  std::string version = good;
  // The version follows the four magic bytes; 39 in place of 38 makes the whole format unknown,
  // although the magic still fits.
  SetLe32(version, 4, 39);
  std::string pastEnd = good;
  // Bytes 8 to 11 hold the offset of the entity lump. An offset equal to the file size leaves no
  // room for a lump that has a length.
  SetLe32(pastEnd, 8, static_cast<uint32_t>(good.size()));
  std::string longer = good;
  // Bytes 12 to 15 hold the length of the lump. One byte more than the text is enough to reach
  // past the end, so this tests the exact limit.
  SetLe32(longer, 12, static_cast<uint32_t>(entities.size() + 1));
  std::string negativeLength = good;
  // All bits set is -1 as a signed number and over four billion as an unsigned one; either way the
  // lump must be refused.
  SetLe32(negativeLength, 12, 0xFFFFFFFFu);
  std::string negativeOffset = quake;
  // A Quake header has no magic before its version, so the lump offset sits at byte 4 instead of
  // 8. This value is the lowest signed 32-bit number.
  SetLe32(negativeOffset, 4, 0x80000000u);
  return {
      {"Empty", "", MapFormat::kUnknown, MapFault::kHeaderCutShort, false},
      {"TwoBytes", "IB", MapFormat::kUnknown, MapFault::kHeaderCutShort, false},
      {"MagicWithoutVersion", "IBSP", MapFormat::kUnknown, MapFault::kHeaderCutShort, false},
      {"Quake2HeaderCut", good.substr(0, 100), MapFormat::kIbsp38, MapFault::kHeaderCutShort, false},
      {"QuakeHeaderCut", quake.substr(0, 12), MapFormat::kBsp29, MapFault::kHeaderCutShort, false},
      {"OtherVersion", version, MapFormat::kUnknown, MapFault::kUnknownFormat, false},
      {"OtherMagic", "VBSP" + good.substr(4), MapFormat::kUnknown, MapFault::kUnknownFormat, false},
      {"NotAMap", "Demo maps, generated; not game data.\r\n", MapFormat::kUnknown, MapFault::kUnknownFormat,
       false},
      {"LumpPastTheEnd", pastEnd, MapFormat::kIbsp38, MapFault::kLumpOutsideFile, false},
      {"LumpRunsPastTheEnd", longer, MapFormat::kIbsp38, MapFault::kLumpOutsideFile, false},
      {"NegativeLength", negativeLength, MapFormat::kIbsp38, MapFault::kLumpOutsideFile, false},
      {"NegativeOffset", negativeOffset, MapFormat::kBsp29, MapFault::kLumpOutsideFile, false},
      {"FileCutInTheLump", good.substr(0, good.size() - 5), MapFormat::kIbsp38, MapFault::kLumpOutsideFile,
       false},
      // Not read, so nothing is known against it.
      {"LumpTooLarge", BspFile(std::string(kMaxEntityLump + 1, ' '), BspFormat::kQuake2), MapFormat::kIbsp38,
       MapFault::kLumpTooLarge, true},
      {"EntitiesCutShort", BspFile(entities.substr(0, entities.size() - 3), BspFormat::kBsp2),
       MapFormat::kBsp2, MapFault::kEntitiesCutShort, false},
      {"EntitiesMalformed", BspFile("not entities", BspFormat::kQuake), MapFormat::kBsp29,
       MapFault::kEntitiesMalformed, false},
  };
}

class DamagedMapTest : public ::testing::TestWithParam<DamageCase> {};

// A damaged map says why, and nothing is thrown for it.
TEST_P(DamagedMapTest, SaysWhyAndDoesNotLoad) {
  const DamageCase& c = GetParam();
  // Picks the engine that would take the format, so that a false answer about loading comes from
  // the damage and not from the wrong game. An unknown format goes to Quake, and no row of that
  // kind expects to load.
  const GameEngine game = c.format == MapFormat::kIbsp38 ? GameEngine::kQuake2 : GameEngine::kQuake;
  MemorySource source(c.bytes);
  const MapFacts facts = ReadMapFacts(source, game);
  EXPECT_EQ(facts.format, c.format);
  EXPECT_EQ(facts.fault, c.fault) << MapFaultText(facts.fault);
  EXPECT_EQ(facts.loads, c.loads);
  // These two faults lie in the text, so the lump was read before they were found. With the others
  // in the table the scan never starts.
  const bool lumpRead = c.fault == MapFault::kEntitiesCutShort || c.fault == MapFault::kEntitiesMalformed;
  // Without a scan the facts must keep their empty values. After a text fault they may hold what
  // came before it, so nothing is asserted about them here.
  if (!lumpRead) {
    EXPECT_EQ(facts.counts.entities, 0u);
    EXPECT_EQ(facts.kind, MapKind::kUnknown);
    EXPECT_FALSE(facts.message);
  }
  // The lump alone, as the title read takes it, is refused for a fault of
  // the file and given for one of its text.
  MemorySource again(c.bytes);
  // LumpTooLarge is refused here too, although such a map is still said to load.
  EXPECT_EQ(ReadEntityLump(again).has_value(), lumpRead);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedMapTest, ::testing::ValuesIn(DamageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A source that gives its first bytes and then fails, as a packed entry
// that does not unpack past some point.
class FailsAfterSource : public MemorySource {
 public:
  // The second argument is the number of leading bytes that can be read; the size of the file
  // itself stays as it is.
  FailsAfterSource(std::string_view bytes, uint64_t good) : MemorySource(bytes), good_(good) {}
  bool ReadAt(uint64_t offset, size_t length, char* out) override {
    // A read that passes the limit by one byte fails whole and fills in nothing; one that ends
    // exactly at the limit succeeds. The failure is a false result, not an exception.
    if (offset + length > good_) return false;
    return MemorySource::ReadAt(offset, length, out);
  }

 private:
  uint64_t good_;
};

TEST(MapFacts, BytesThatDoNotReadAreAFaultOfTheirOwn) {
  // The entities are 59 bytes each and the worldspawn 45, so the text has 11845 bytes.
  const std::string entities = World("Far") + Repeat(Entity("info_player_deathmatch"), 200);
  // Both fillers rely on this: a lump longer than the first read must end beyond the bytes the
  // source will give, even when it begins within them.
  ASSERT_GT(entities.size(), kEntityLumpFirstRead);
  // The lump across the first read's end, and after it.
  for (size_t filler : {size_t{64}, size_t{kEntityLumpFirstRead}}) {
    const std::string bsp = BspFile(entities, BspFormat::kQuake2, filler);
    // The header and what else lies in the first read arrive, so the format is known; the fault
    // comes from the rest of the lump.
    FailsAfterSource source(bsp, kEntityLumpFirstRead);
    const MapFacts facts = ReadMapFacts(source, GameEngine::kQuake2);
    EXPECT_EQ(facts.fault, MapFault::kUnreadable) << filler;
    EXPECT_FALSE(facts.loads);
    EXPECT_EQ(facts.format, MapFormat::kIbsp38);
    // The same file with every byte readable gives all 200 starts, which shows that the failing
    // source caused the fault above and not the file.
    FailsAfterSource whole(bsp, bsp.size());
    EXPECT_EQ(ReadMapFacts(whole, GameEngine::kQuake2).counts.deathmatchStarts, 200u) << filler;
  }
  // The same four bytes read without trouble count as a header cut short. Here even they cannot be
  // read, and that must be told apart.
  FailsAfterSource nothing("IBSP", 0);
  EXPECT_EQ(ReadMapFacts(nothing, GameEngine::kQuake2).fault, MapFault::kUnreadable);
  MemorySource empty("");
  // No first bytes at all means that the first read failed. This is kUnreadable, while an empty
  // file that does read is kHeaderCutShort.
  EXPECT_EQ(MapFactsAfterFirstRead(std::nullopt, empty, GameEngine::kQuake).fault, MapFault::kUnreadable);
}

// With the first bytes in hand only the rest of the lump is read: the same
// facts as from the whole map.
TEST(MapFacts, AfterTheFirstReadTheSameAsFromTheWholeMap) {
  // At 48 bytes for each monster and 47 for the worldspawn the text has 5807 bytes; the fillers
  // move its start further into the file.
  const std::string entities = World("Split") + Repeat(Entity("monster_dog"), 120);
  for (size_t filler : {size_t{10}, size_t{3000}, size_t{5000}}) {
    const std::string bsp = BspFile(entities, BspFormat::kQuake, filler);
    // The source covers the whole map, so offsets in the header keep their meaning when the rest
    // of the lump is fetched.
    MemorySource rest(bsp);
    const MapFacts facts =
        MapFactsAfterFirstRead(bsp.substr(0, kEntityLumpFirstRead), rest, GameEngine::kQuake);
    EXPECT_EQ(facts.fault, MapFault::kNone) << filler;
    EXPECT_EQ(facts.counts.monsters, 120u) << filler;
    EXPECT_EQ(facts.kind, MapKind::kSinglePlayer);
    EXPECT_EQ(facts.message, "Split");
    EXPECT_TRUE(facts.loads);
  }
}

// The reasons go into the records as they stand: each says something, and
// no two say the same.
TEST(MapFaultText, EachFaultHasItsOwnWords) {
  std::set<std::string_view> texts;
  // Listed by hand: a fault added to the enum is not checked until it is added here too.
  const MapFault faults[] = {MapFault::kHeaderCutShort,   MapFault::kUnknownFormat, MapFault::kLumpOutsideFile,
                             MapFault::kLumpTooLarge,     MapFault::kUnreadable,    MapFault::kEntitiesCutShort,
                             MapFault::kEntitiesMalformed};
  for (MapFault fault : faults) {
    EXPECT_FALSE(MapFaultText(fault).empty());
    texts.insert(MapFaultText(fault));
  }
  // The set keeps equal texts once, so two faults with the same words would make it smaller than
  // the list.
  EXPECT_EQ(texts.size(), std::size(faults));
  // No fault gives an empty text, which is why kNone is left out of the list above.
  EXPECT_EQ(MapFaultText(MapFault::kNone), "");
}

// A map file of the demo tree and the facts it must give for the game in whose folder it lies.
struct DemoMapCase {
  const char* file;  // below demo/drive-c
  GameEngine game;   // whose folder it is in
  MapFormat format;
  bool loads;
  MapFault fault;
  EntityCounts counts;
  MapKind kind;
};

class DemoMapTest : public ::testing::TestWithParam<DemoMapCase> {};

// The demo's maps that show the facts, read from the tree as a run reads
// them.
TEST_P(DemoMapTest, TellsWhatTheMapIs) {
  const DemoMapCase& c = GetParam();
  // Built from the source directory that the build passes in, so the test does not depend on where
  // it is started.
  const std::string path = std::string(RORODIR_TEST_SOURCE_DIR) + "/demo/drive-c/" + c.file;
  const std::unique_ptr<HostFileSource> source = HostFileSource::Open(path);
  // Stops this case when the file does not open, before the pointer is used.
  ASSERT_TRUE(source) << path;
  const MapFacts facts = ReadMapFacts(*source, c.game);
  EXPECT_EQ(facts.format, c.format);
  EXPECT_EQ(facts.loads, c.loads);
  EXPECT_EQ(facts.fault, c.fault) << MapFaultText(facts.fault);
  EXPECT_EQ(facts.counts.entities, c.counts.entities);
  EXPECT_EQ(facts.counts.singleStarts, c.counts.singleStarts);
  EXPECT_EQ(facts.counts.deathmatchStarts, c.counts.deathmatchStarts);
  EXPECT_EQ(facts.counts.coopStarts, c.counts.coopStarts);
  EXPECT_EQ(facts.counts.monsters, c.counts.monsters);
  EXPECT_EQ(facts.kind, c.kind);
}

// slipgate.bsp is a Quake map in a Quake 2 folder: it has no fault and its entities are counted,
// but it does not load. halfmap.bsp has a known format, but its lump lies outside the file, so
// nothing is counted. In garrison1.bsp the worldspawn, 1 start, 2 cooperative starts and 9
// monsters make up the 13.
INSTANTIATE_TEST_SUITE_P(
    Maps, DemoMapTest,
    ::testing::Values(
        DemoMapCase{"quake2/baseq2/maps/fragyard.bsp", GameEngine::kQuake2, MapFormat::kIbsp38, true,
                    MapFault::kNone, {11, 1, 8, 0, 0}, MapKind::kDeathmatch},
        DemoMapCase{"quake2/baseq2/maps/garrison1.bsp", GameEngine::kQuake2, MapFormat::kIbsp38, true,
                    MapFault::kNone, {13, 1, 0, 2, 9}, MapKind::kSinglePlayer},
        DemoMapCase{"quake2/baseq2/maps/slipgate.bsp", GameEngine::kQuake2, MapFormat::kBsp29, false,
                    MapFault::kNone, {9, 1, 4, 0, 3}, MapKind::kBoth},
        DemoMapCase{"quake2/baseq2/maps/halfmap.bsp", GameEngine::kQuake2, MapFormat::kIbsp38, false,
                    MapFault::kLumpOutsideFile, {0, 0, 0, 0, 0}, MapKind::kUnknown},
        DemoMapCase{"quake2/baseq2/maps/bunker1.bsp", GameEngine::kQuake2, MapFormat::kIbsp38, true,
                    MapFault::kNone, {2, 1, 0, 0, 0}, MapKind::kSinglePlayer},
        DemoMapCase{"quake/id1/maps/bigkeep.bsp", GameEngine::kQuake, MapFormat::kBsp2, true, MapFault::kNone,
                    {10, 1, 0, 0, 8}, MapKind::kSinglePlayer}),
    [](const auto& info) {
      // The stem drops folders and extension, since slashes and dots are not allowed in a test
      // name. Two maps with the same stem in different folders would clash.
      std::string name = std::filesystem::path(info.param.file).stem().string();
      // Turns fragyard into Fragyard. The cast to unsigned char is needed because toupper is
      // undefined for negative values other than EOF.
      name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
      return name;
    });

}  // namespace
}  // namespace rorodir
