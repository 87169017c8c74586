// The facts of each map (format, whether the game loads it, its starts,
// monsters and entities) in the run's records and JSON, and RORODIR.LST.

#include "app/catalogue/map_details.h"
#include "app/cli/batch_json.h"
#include "app/cli/batch_summary.h"
#include "app/report/details_list.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "app/run/main_sequence.h"
#include "app/app_fixture.h"
#include "support/pack_fixtures.h"
#include "support/resource_limits.h"
#include "support/sanitizer_build.h"

namespace rorodir {
namespace {

using nlohmann::json;
using testing::AppRun;
using testing::BspFile;
using testing::BspFormat;

std::string Entity(const std::string& classname, const std::string& key = "classname") {
  return "{\n\"" + key + "\" \"" + classname + "\"\n\"origin\" \"0 0 0\"\n}\n";
}

std::string World(const std::string& message) {
  return "{\n\"classname\" \"worldspawn\"\n\"message\" \"" + message + "\"\n}\n";
}

std::string Times(int n, const std::string& text) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// The maps of the fixture, with the entities each one was written with.
struct MapCase {
  std::string file;
  std::string bytes;
};

std::vector<MapCase> Maps() {
  const std::string crowd = World("Crowd") + Times(1000, Entity("info_player_deathmatch"));
  const std::string cut = BspFile(World("Half") + Entity("info_player_start"));
  return {
      {"fragyard.bsp",
       BspFile(World("Frag Yard") + Entity("info_player_start") + Times(8, Entity("info_player_deathmatch")))},
      // Keys in any case; a classname in another case is another entity.
      {"garrison.bsp", BspFile(World("Garrison") + Entity("info_player_start") +
                               Times(2, Entity("info_player_coop", "ClassName")) +
                               Times(3, Entity("monster_soldier")) + Entity("monster_tank", "CLASSNAME") +
                               Entity("MONSTER_TANK"))},
      {"slipgate.bsp", BspFile(World("Slipgate") + Times(4, Entity("info_player_deathmatch")) +
                                   Times(3, Entity("monster_ogre")),
                               BspFormat::kQuake)},
      {"halfmap.bsp", cut.substr(0, cut.size() - 20)},
      {"broken.bsp", BspFile(World("Broken") + "{\n\"classname\" \"info_player_start\"\n")},
      {"junk.bsp", "IBSP"},
      {"crowd.bsp", BspFile(crowd)},
      {"a very long map name.bsp", BspFile(World(std::string(60, 'm')) + Entity("info_player_start"))},
  };
}

// Drive C: holds QUAKE2 with the maps above; the run starts in C:\WORK.
class MapDetailsTest : public ::testing::Test {
 protected:
  MapDetailsTest() : run(MakeMachine()) {
    run.state.given = testing::Given("QUAKE2", "NO", "YES", "NO", "C:\\QUAKE2");
    run.state.recordMaps = true;
    run.state.listTitles = true;
    run.state.readMapFacts = true;
    run.state.listDetails = true;
  }

  std::unique_ptr<FakeMachine> MakeMachine() {
    cFolder = root.MakeFolder("c");
    root.MakeFolder("c/WORK");
    for (const MapCase& map : Maps()) root.WriteFile("c/QUAKE2/BASEQ2/MAPS/" + map.file, map.bytes);
    DriveTable drives;
    drives[2] = cFolder;
    return std::make_unique<FakeMachine>(drives, cFolder + "/WORK");
  }

  void RunBatch() {
    EXPECT_EQ(RunMainSequence(run.services, run.state, RunKind::kBatch), SequenceEnd::kNormal);
  }

  // The maps of the JSON document by name.
  std::map<std::string, json> JsonMaps() {
    const json document = json::parse(BatchJson(run.state, run.machine.disk));
    std::map<std::string, json> maps;
    for (const json& map : document.at("maps")) maps[map.at("name").get<std::string>()] = map;
    return maps;
  }

  TempFolder root;
  std::string cFolder;
  AppRun run;
};

TEST_F(MapDetailsTest, TheListHasALineAMapInTheReportsOrder) {
  RunBatch();
  // Nothing fails; the list's note on the maps the menu cannot start is no
  // failure.
  EXPECT_FALSE(run.state.failedSteps.any()) << run.state.failedSteps.Text();
  EXPECT_EQ(root.ReadFile("c/QUAKE2/RORODIR.LST"),
            "NAME          KIND           DM MONS FORMAT  TITLE\r\n"
            "A VERY LONG > single player   0    0 ibsp38  mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm>\r\n"
            "BROKEN        unknown         0    0 ibsp38  (entities cut short)\r\n"
            "CROWD         deathmatch    >99    0 ibsp38  Crowd\r\n"
            "FRAGYARD      deathmatch      8    0 ibsp38  Frag Yard\r\n"
            "GARRISON      single player   0    4 ibsp38  Garrison\r\n"
            "HALFMAP       unknown         0    0 ibsp38  (entity lump outside the file)\r\n"
            "JUNK          unknown         0    0 unknown (header cut short)\r\n"
            "SLIPGATE      both            4    3 bsp29   Slipgate\r\n");
  EXPECT_EQ(BatchSummary(run.state), "8 maps; report " + cFolder +
                                         "/QUAKE2/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT); details " + cFolder +
                                         "/QUAKE2/RORODIR.LST (C:\\QUAKE2\\RORODIR.LST)\n");
}

// Each field by name, the counts those the maps were written with; the
// damaged maps say why and the run went on to write both files.
TEST_F(MapDetailsTest, JsonGivesEachMapsFacts) {
  RunBatch();
  // Nothing fails; the list's note on the maps the menu cannot start is no
  // failure.
  EXPECT_FALSE(run.state.failedSteps.any()) << run.state.failedSteps.Text();
  std::map<std::string, json> maps = JsonMaps();
  ASSERT_EQ(maps.size(), 8u);
  const json& fragyard = maps["FRAGYARD"];
  EXPECT_EQ(fragyard.at("format"), "ibsp38");
  EXPECT_EQ(fragyard.at("loads"), true);
  EXPECT_EQ(fragyard.at("starts"), json({{"single", 1}, {"deathmatch", 8}, {"coop", 0}}));
  EXPECT_EQ(fragyard.at("monsters"), 0);
  EXPECT_EQ(fragyard.at("entities"), 10);
  EXPECT_EQ(fragyard.at("kind"), "deathmatch");
  EXPECT_FALSE(fragyard.contains("reason"));
  EXPECT_EQ(fragyard.at("title"), "Frag Yard");

  const json& garrison = maps["GARRISON"];
  EXPECT_EQ(garrison.at("starts"), json({{"single", 1}, {"deathmatch", 0}, {"coop", 2}}));
  EXPECT_EQ(garrison.at("monsters"), 4);
  EXPECT_EQ(garrison.at("entities"), 9);
  EXPECT_EQ(garrison.at("kind"), "single player");

  // A Quake map in the Quake 2 folder: read whole, but not loaded.
  const json& slipgate = maps["SLIPGATE"];
  EXPECT_EQ(slipgate.at("format"), "bsp29");
  EXPECT_EQ(slipgate.at("loads"), false);
  EXPECT_EQ(slipgate.at("kind"), "both");
  EXPECT_FALSE(slipgate.contains("reason"));

  const std::map<std::string, std::string> reasons = {
      {"HALFMAP", "entity lump outside the file"},
      {"BROKEN", "entities cut short"},
      {"JUNK", "header cut short"},
  };
  for (const auto& [name, reason] : reasons) {
    const json& map = maps[name];
    EXPECT_EQ(map.at("reason"), reason) << map;
    EXPECT_EQ(map.at("loads"), false) << map;
    EXPECT_EQ(map.at("kind"), "unknown") << map;
  }
  EXPECT_TRUE(std::filesystem::exists(cFolder + "/QUAKE2/RORODIR.TXT"));
  EXPECT_TRUE(std::filesystem::exists(cFolder + "/QUAKE2/BASEQ2/maps.lst"));
}

// RORODIR.TXT is the same with the list or without, and JSON without
// --titles or --details has no facts.
TEST_F(MapDetailsTest, TheReportStaysAsItWasAndNoFactsUnasked) {
  RunBatch();
  const std::string withDetails = root.ReadFile("c/QUAKE2/RORODIR.TXT");
  std::filesystem::remove(cFolder + "/QUAKE2/RORODIR.LST");
  std::filesystem::remove(cFolder + "/QUAKE2/RORODIR.TXT");

  AppRun plain(MakeMachine());
  plain.state.given = run.state.given;
  plain.state.recordMaps = true;
  EXPECT_EQ(RunMainSequence(plain.services, plain.state, RunKind::kBatch), SequenceEnd::kNormal);
  // All but the free space, which the host's disk gives.
  const auto uptoFreeSpace = [](const std::string& report) { return report.substr(0, report.rfind("C:\\ HAS")); };
  EXPECT_EQ(uptoFreeSpace(root.ReadFile("c/QUAKE2/RORODIR.TXT")), uptoFreeSpace(withDetails));
  EXPECT_FALSE(std::filesystem::exists(cFolder + "/QUAKE2/RORODIR.LST"));
  const json document = json::parse(BatchJson(plain.state, plain.machine.disk));
  for (const json& map : document.at("maps")) {
    EXPECT_FALSE(map.contains("format")) << map;
    EXPECT_FALSE(map.contains("kind")) << map;
  }
}

// A list the run cannot replace (a folder in its place) keeps the report,
// and says so.
TEST_F(MapDetailsTest, AListNotWrittenIsNamedAndTheReportStillIs) {
  root.MakeFolder("c/QUAKE2/RORODIR.LST");
  RunBatch();
  EXPECT_TRUE(run.state.failures.details.failed);
  EXPECT_NE(run.state.failedSteps.Text().find("rorodir: map details " + cFolder + "/QUAKE2/RORODIR.LST (C:\\QUAKE2\\RORODIR.LST)"), std::string::npos)
      << run.state.failedSteps.Text();
  EXPECT_FALSE(run.state.failures.report.failed);
  EXPECT_NE(BatchSummary(run.state).find("; no details written"), std::string::npos);
}

// A kept title spares the title read, never the facts: every map of the
// JSON has them, the title the kept one.
TEST_F(MapDetailsTest, AKeptTitleStillHasTheMapsFacts) {
  root.WriteFile("c/QUAKE2/BASEQ2/maps.lst", "fragyard \"Kept Yard\"\r\n");
  RunBatch();
  std::map<std::string, json> maps = JsonMaps();
  EXPECT_EQ(maps["FRAGYARD"].at("title"), "Kept Yard");
  EXPECT_EQ(maps["FRAGYARD"].at("starts").at("deathmatch"), 8);
  EXPECT_EQ(maps["FRAGYARD"].at("kind"), "deathmatch");
}

// Quake reads the Quake formats and the records have them without a map
// list (Quake has none) or titles.
TEST_F(MapDetailsTest, QuakeLoadsItsFormatsWithoutAMapList) {
  root.WriteFile("c/QUAKE/ID1/MAPS/keep.bsp", BspFile(World("Keep") + Entity("monster_army"), BspFormat::kBsp2));
  root.WriteFile("c/QUAKE/ID1/MAPS/start.bsp", BspFile(World("Start") + Entity("info_player_start"), BspFormat::k2psb));
  root.WriteFile("c/QUAKE/ID1/MAPS/q2map.bsp", BspFile(World("Q2") + Entity("info_player_start")));
  run.state.given = testing::Given("QUAKE", "NO", "NO", "NO", "C:\\QUAKE");
  run.state.listTitles = false;
  RunBatch();
  std::map<std::string, json> maps = JsonMaps();
  ASSERT_EQ(maps.size(), 3u);
  EXPECT_EQ(maps["KEEP"].at("format"), "bsp2");
  EXPECT_EQ(maps["KEEP"].at("loads"), true);
  EXPECT_EQ(maps["KEEP"].at("kind"), "single player");
  EXPECT_EQ(maps["START"].at("format"), "2psb");
  EXPECT_EQ(maps["START"].at("loads"), true);
  EXPECT_EQ(maps["Q2MAP"].at("format"), "ibsp38");
  EXPECT_EQ(maps["Q2MAP"].at("loads"), false);
  EXPECT_NE(root.ReadFile("c/QUAKE/RORODIR.LST").find("START         single player   0    0 2psb    Start\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace rorodir

namespace rorodir {
namespace {

// Facts read are not read again: a loose map's title known from them is
// the list's without a read (its file emptied since changes nothing), and
// a pack map's title read keeps its facts for the facts' turn.
TEST(KeptFacts, ATitleReadSparesTheFactsRead) {
  FakeMachine fake;
  const std::string bytes = BspFile(World("Kept") + Times(3, Entity("info_player_deathmatch")));
  fake.driveC->WriteFile("Q2/MAPS/kept.bsp", bytes);
  fake.driveC->WriteFile("Q2/MAPS/other.bsp", bytes);
  fake.driveC->WriteFile("Q2/pak0.pak", testing::PackFile({{"maps/packed.bsp", bytes}}));

  const FolderLongNames folder(fake.machine, "C:\\Q2\\MAPS\\");
  LooseTitles loose(folder);
  loose.KnowTitle("KEPT.BSP", "Known");
  fake.driveC->WriteFile("Q2/MAPS/kept.bsp", "");
  EXPECT_EQ(loose.Of("KEPT.BSP"), "Known");
  EXPECT_EQ(loose.Of("OTHER.BSP"), "Kept");
  std::optional<MapFacts> facts;

  PackMaps packMaps = ListPackMaps(fake.machine.disk, fake.driveC->path() + "/Q2");
  ASSERT_EQ(packMaps.maps.size(), 1u);
  PackTitles packs(packMaps);
  packs.KeepFacts(GameEngine::kQuake);
  EXPECT_EQ(packs.Of(packMaps.maps[0]), "Kept");
  facts = packs.FactsOf(packMaps.maps[0]);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->format, MapFormat::kIbsp38);
  EXPECT_FALSE(facts->loads);  // the game the titles were kept for
  EXPECT_EQ(facts->counts.deathmatchStarts, 3u);
}

// A map the host fails to read (no descriptor left) says why in its
// record, the others still read, and RORODIR.LST keeps its old copy.
TEST(MapDetailsShortage, AHostFailureIsTheMapsReasonAndKeepsTheOldList) {
  RORODIR_SKIP_WITHOUT_SPARE_DESCRIPTORS();
  FakeMachine fake;
  for (const char* name : {"a.bsp", "b.bsp"}) {
    fake.driveC->WriteFile(std::string("Q2/BASEQ2/MAPS/") + name, BspFile(World("T")));
  }
  fake.driveC->WriteFile("Q2/RORODIR.LST", "OLD\r\n");
  Services services{fake.machine};
  AppState state;
  state.gameName = Game::kQuake2;
  state.gameDir = "C:\\Q2";
  state.listDetails = true;
  state.mapCount = 2;
  state.mapNames = {"A", "B"};
  state.mapRecords.resize(2);
  const std::optional<FolderLongNames> folder(std::in_place, fake.machine, "C:\\Q2\\BASEQ2\\MAPS\\");
  LooseTitles loose(*folder);
  {
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    DescriptorLimit limit(lowest);
    ASSERT_TRUE(limit.set());
    ReadLooseMapDetails(state, folder, {"A.BSP", "B.BSP"}, &loose);
  }
  for (const MapRecord& record : state.mapRecords) {
    EXPECT_FALSE(record.facts);
    EXPECT_FALSE(record.readFailure.empty());
  }
  EXPECT_TRUE(state.failures.details.failed);
  WriteDetailsList(services, state);
  FinishDetailsList(services, state);
  EXPECT_EQ(fake.driveC->ReadFile("Q2/RORODIR.LST"), "OLD\r\n");

  // With descriptors again, both read.
  state.failures.details = {};
  ReadLooseMapDetails(state, folder, {"A.BSP", "B.BSP"}, &loose);
  EXPECT_TRUE(state.mapRecords[0].facts && state.mapRecords[1].facts);
  EXPECT_FALSE(state.failures.details.failed);
}

// Enough maps for several reading threads: each record gets its own map's
// facts and title, in the report's order.
TEST(MapDetailsMany, EachRecordHasItsOwnMap) {
  FakeMachine fake;
  constexpr int kMaps = 1200;
  AppState state;
  state.gameName = Game::kQuake2;
  state.mapCount = kMaps;
  std::vector<Text> shortNames;
  for (int i = 0; i < kMaps; ++i) {
    const std::string name = "M" + std::to_string(1000 + i);
    fake.driveC->WriteFile("Q2/MAPS/" + name + ".bsp",
                           BspFile(World("Map " + std::to_string(i)) + Times(i % 7, Entity("monster_army"))));
    state.mapNames.push_back(name);
    shortNames.push_back(name + ".BSP");
  }
  state.mapRecords.resize(kMaps);
  const std::optional<FolderLongNames> folder(std::in_place, fake.machine, "C:\\Q2\\MAPS\\");
  LooseTitles loose(*folder);
  ReadLooseMapDetails(state, folder, shortNames, &loose);
  EXPECT_FALSE(state.failures.details.failed);
  for (int i = 0; i < kMaps; ++i) {
    const MapRecord& record = state.mapRecords[i];
    ASSERT_TRUE(record.facts) << i;
    EXPECT_EQ(record.facts->counts.monsters, static_cast<uint32_t>(i % 7)) << i;
    EXPECT_EQ(record.ownTitle, "Map " + std::to_string(i));
    // The list takes the title without a read.
    EXPECT_EQ(loose.Of(shortNames[i]), record.ownTitle);
  }
}

}  // namespace
}  // namespace rorodir
