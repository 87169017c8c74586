// The map list as the game's start-server menu reads and starts it: the
// list the game opens, every map its menu offered, each line one the menu
// can start, the titles kept byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/run/main_sequence.h"
#include "app/catalogue/pack_maps.h"
#include "app/app_fixture.h"
#include "support/game_maps_list.h"
#include "support/pack_fixtures.h"

namespace rorodir {
namespace {

using testing::AppRun;
using testing::BspFile;
using testing::PackFile;
using testing::Worldspawn;
namespace fs = std::filesystem;

class MenuListTest : public ::testing::Test {
 protected:
  MenuListTest() {
    cFolder = root.MakeFolder("c");
    root.MakeFolder("c/WORK");
  }

  // A batch run: QUAKE2, print NO, map list YES, view NO, C:\QUAKE2.
  AppState Run(const char* mod = "", bool titles = false, bool packs = false) {
    DriveTable drives;
    drives[2] = cFolder;
    AppRun run(std::make_unique<FakeMachine>(drives, cFolder + "/WORK"));
    run.state.given = testing::Given("QUAKE2", "NO", "YES", "NO", "C:\\QUAKE2");
    run.state.modName = mod;
    run.state.listTitles = titles;
    run.state.listPacks = packs;
    EXPECT_EQ(RunMainSequence(run.services, run.state, RunKind::kBatch), SequenceEnd::kNormal);
    EXPECT_FALSE(run.state.failedSteps.any()) << run.state.failedSteps.Text();
    return std::move(run.state);
  }

  std::string List(const std::string& folder = "baseq2") { return root.ReadFile("c/quake2/" + folder + "/maps.lst"); }

  // Every entry of the list, read as the game reads it, starts a map of
  // the folders given (loose maps by host name, pack entries exactly).
  void ExpectEveryEntryStarts(const std::string& list, const std::vector<std::string>& looseFolders,
                              const std::set<std::string>& packEntries) {
    for (const GameMapEntry& entry : ReadMapsListAsTheGame(list)) {
      const std::vector<std::string> tried = FilesTheMenuTries(entry.name);
      bool found = packEntries.contains("maps/" + tried[1]);
      for (const std::string& folder : looseFolders) {
        for (const std::string& file : tried) found |= fs::is_regular_file(cFolder + "/quake2/" + folder + "/" + file);
      }
      EXPECT_TRUE(found) << entry.name << " in\n" << list;
    }
  }

  TempFolder root;
  std::string cFolder;
};

// A stock install: its titled list inside pak0.pak, more maps in pak1.pak,
// no map folder. The list written holds every map the menu offered, with
// the stock titles; then with a few loose maps, those first.
TEST_F(MenuListTest, StockInstallKeepsItsMenu) {
  root.WriteFile("c/quake2/baseq2/pak0.pak",
                 PackFile({{"maps/base1.bsp", BspFile(Worldspawn("Outer Base (map)"))},
                           {"maps/q2dm1.bsp", BspFile(Worldspawn("The Edge (map)"))},
                           {"maps.lst", "base1 \"Outer Base\"\nq2dm1 \"The Edge\"\n"}}));
  root.WriteFile("c/quake2/baseq2/pak1.pak", PackFile({{"maps/q2dm2.bsp", BspFile(Worldspawn("Towers"))}}));
  const std::set<std::string> packed = {"maps/base1.bsp", "maps/q2dm1.bsp", "maps/q2dm2.bsp"};
  Run();
  EXPECT_EQ(List(), "BASE1 \"Outer Base\"\r\nQ2DM1 \"The Edge\"\r\nQ2DM2 Q2DM2\r\n");
  ExpectEveryEntryStarts(List(), {}, packed);

  root.WriteFile("c/quake2/baseq2/maps/base1.bsp", BspFile(Worldspawn("Loose")));
  root.WriteFile("c/quake2/baseq2/maps/e1.bsp", BspFile(Worldspawn("E One")));
  const AppState state = Run();
  EXPECT_EQ(state.mapNames, (std::vector<Text>{"BASE1", "E1"}));
  EXPECT_EQ(List(), "BASE1 \"Outer Base\"\r\nE1 E1\r\nQ2DM1 \"The Edge\"\r\nQ2DM2 Q2DM2\r\n");
  ExpectEveryEntryStarts(List(), {"baseq2/maps"}, packed);
  EXPECT_EQ(ReadMapsListAsTheGame(List()).size(), 4u);
}

// A list in other letter case is never read by the game: maps.lst is the
// one written, with that list's titles, and the other stays as it was.
struct OtherCaseCase {
  const char* name;
  const char* lowerList;  // nullptr: none
  const char* expected;
};

class OtherCaseListTest : public MenuListTest, public ::testing::WithParamInterface<OtherCaseCase> {};

TEST_P(OtherCaseListTest, WritesMapsLstAndLeavesTheOther) {
  root.WriteFile("c/quake2/baseq2/maps/base1.bsp", BspFile(Worldspawn("From the map")));
  root.WriteFile("c/quake2/baseq2/maps/base2.bsp", BspFile(Worldspawn("Second")));
  root.WriteFile("c/quake2/baseq2/MAPS.LST", "base1 \"Upper\"\r\n");
  if (GetParam().lowerList) root.WriteFile("c/quake2/baseq2/maps.lst", GetParam().lowerList);
  const AppState state = Run();
  EXPECT_EQ(List(), GetParam().expected);
  EXPECT_EQ(root.ReadFile("c/quake2/baseq2/MAPS.LST"), "base1 \"Upper\"\r\n");
  const std::string said = state.failedSteps.Text();
  const std::string note = "rorodir: the game reads maps.lst, not " + cFolder + "/quake2/baseq2/MAPS.LST";
  EXPECT_EQ(said.find(note), 0u) << said;
  EXPECT_EQ(said.find(note, 1), std::string::npos) << said;
  ExpectEveryEntryStarts(List(), {"baseq2/maps"}, {});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OtherCaseListTest,
    ::testing::Values(OtherCaseCase{"Alone", nullptr, "BASE1 \"Upper\"\r\nBASE2 BASE2\r\n"},
                      OtherCaseCase{"BesideMapsLst", "base2 \"Lower\"\r\n",
                                    "BASE1 \"Upper\"\r\nBASE2 \"Lower\"\r\n"},
                      OtherCaseCase{"MapsLstWins", "base1 \"Lower\"\r\n", "BASE1 \"Lower\"\r\nBASE2 BASE2\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A title of its own stays exactly as the list holds it, with or without
// --titles, run after run: a code page 437 byte is never cleaned away.
TEST_F(MenuListTest, TitlesStayByteForByteOverRuns) {
  root.WriteFile("c/quake2/baseq2/maps/lavatemple.bsp", BspFile(Worldspawn("Lava (map)")));
  root.WriteFile("c/quake2/baseq2/maps/cafe.bsp", BspFile(Worldspawn("Cafe (map)")));
  root.WriteFile("c/quake2/baseq2/maps/plain.bsp", BspFile(Worldspawn("Plain (map)")));
  const std::string list = "lavatemple \"My hand-written title\"\r\nCAFE \"Caf\x82 \x1b[1m\"\r\n";
  root.WriteFile("c/quake2/baseq2/maps.lst", list);
  Run();
  const std::string first = List();
  EXPECT_EQ(first, "CAFE \"Caf\x82 \x1b[1m\"\r\nLAVATEMPLE \"My hand-written title\"\r\nPLAIN PLAIN\r\n");
  Run("", true);
  EXPECT_EQ(List(), "CAFE \"Caf\x82 \x1b[1m\"\r\nLAVATEMPLE \"My hand-written title\"\r\nPLAIN \"Plain (map)\"\r\n");
  const std::string second = List();
  for (int run = 0; run < 2; ++run) {
    Run("", true);
    EXPECT_EQ(List(), second);
  }
}

// The names the menu cannot start stay in the report only; a file whose
// long name does not end in .bsp is no map; case twins give one line.
TEST_F(MenuListTest, OnlyNamesTheMenuCanStartHaveALine) {
  const std::vector<std::string> files = {
      "UPPER.BSP", "MixedCase.bsp", "lavatemple.BSP", "My Map.bsp", " lead.bsp", "caf\xc3\xa9.bsp",
      "\xe2\x82\xacuro.bsp", "Q\"uo.bsp", "A.BSP", "a.bsp", "foo.bspx", "bar.bsp2", "x.bsp.bsp",
      "dm.v2.bsp", "semi;colon.bsp", "good.bsp", std::string(64, 'l') + ".bsp", std::string(63, 'k') + ".bsp"};
  for (const std::string& file : files) root.WriteFile("c/quake2/baseq2/maps/" + file, "IBSP");
  const AppState state = Run();
  const std::string kept(63, 'K');
  EXPECT_EQ(List(), "A A\r\nDM.V2 DM.V2\r\nGOOD GOOD\r\n" + kept + " " + kept + "\r\n");
  ExpectEveryEntryStarts(List(), {"baseq2/maps"}, {});
  for (const Text& name : state.mapNames) {
    EXPECT_FALSE(name.starts_with("FOO") || name.starts_with("BAR")) << name;
  }
  EXPECT_EQ(state.mapCount, files.size() - 2);
  EXPECT_EQ(state.listFacts.leftOut.size(), state.mapCount - 4);
  const std::string said = state.failedSteps.Text();
  EXPECT_NE(said.find("rorodir: " + std::to_string(state.mapCount - 4) + " maps have no line in maps.lst"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("rename each file to its name in lower case, without blanks"), std::string::npos) << said;
}

// Under a mod the menu offers the mod's maps, then the base game's; a list
// in the mod's own pack is read before the one written, and the run says so.
TEST_F(MenuListTest, AModsListKeepsTheBaseGamesMaps) {
  root.WriteFile("c/quake2/baseq2/maps/base1.bsp", BspFile(Worldspawn("Outer Base")));
  root.WriteFile("c/quake2/baseq2/pak0.pak", PackFile({{"maps/q2dm1.bsp", BspFile(Worldspawn("Edge"))},
                                                      {"maps.lst", "q2dm1 \"The Edge\"\r\n"}}));
  root.MakeFolder("c/quake2/rogue");
  AppState state = Run("rogue");
  EXPECT_EQ(List("rogue"), "BASE1 BASE1\r\nQ2DM1 \"The Edge\"\r\n");

  root.WriteFile("c/quake2/rogue/maps/rmap.bsp", BspFile(Worldspawn("Rogue map")));
  root.WriteFile("c/quake2/rogue/maps/base1.bsp", BspFile(Worldspawn("Rogue's base1")));
  state = Run("rogue");
  EXPECT_EQ(List("rogue"), "BASE1 BASE1\r\nRMAP RMAP\r\nQ2DM1 \"The Edge\"\r\n");
  ExpectEveryEntryStarts(List("rogue"), {"rogue/maps", "baseq2/maps"}, {"maps/q2dm1.bsp"});
  EXPECT_EQ(state.failedSteps.Text(), "");

  root.WriteFile("c/quake2/rogue/pak0.pak", PackFile({{"maps.lst", "rmap \"Rogue's own\"\r\n"}}));
  state = Run("rogue");
  EXPECT_EQ(List("rogue"), "BASE1 BASE1\r\nRMAP \"Rogue's own\"\r\nQ2DM1 \"The Edge\"\r\n");
  EXPECT_EQ(state.failedSteps.Text(), "rorodir: under the mod the game reads the maps.lst in " + cFolder +
                                          "/quake2/rogue/pak0.pak, not " + cFolder +
                                          "/quake2/rogue/maps.lst; take it out of that pack for the new "
                                          "list to be read\n");
}

// With --titles each header is read: a Quake map in a Quake 2 folder, which
// the engine refuses, has no line; without --titles it is not looked at.
TEST_F(MenuListTest, WithTitlesAnotherGamesMapHasNoLine) {
  root.WriteFile("c/quake2/baseq2/maps/base1.bsp", BspFile(Worldspawn("Outer Base")));
  root.WriteFile("c/quake2/baseq2/maps/e1m1.bsp", BspFile(Worldspawn("Slipgate"), testing::BspFormat::kQuake));
  root.WriteFile("c/quake2/baseq2/pak0.pak",
                 PackFile({{"maps/e1m2.bsp", BspFile(Worldspawn("Castle"), testing::BspFormat::kBsp2)},
                           {"maps/q2dm1.bsp", BspFile(Worldspawn("The Edge"))}}));
  AppState state = Run("", true, true);
  EXPECT_EQ(List(), "BASE1 \"Outer Base\"\r\nQ2DM1 \"The Edge\"\r\n");
  EXPECT_EQ(state.mapNames, (std::vector<Text>{"BASE1", "E1M1", "E1M2", "Q2DM1"}));
  ASSERT_EQ(state.listFacts.leftOut.size(), 2u);
  EXPECT_EQ(state.listFacts.leftOut[0].name, "E1M1");
  EXPECT_EQ(state.listFacts.leftOut[1].name, "E1M2");
  root.WriteFile("c/quake2/baseq2/maps.lst", "");
  Run();
  EXPECT_EQ(List(), "BASE1 BASE1\r\nE1M1 E1M1\r\nE1M2 E1M2\r\nQ2DM1 Q2DM1\r\n");
}

// For --json with --titles the maps get their titles though the list is
// not rewritten; the list stays as it was.
TEST_F(MenuListTest, TitlesWithoutRewritingTheList) {
  root.WriteFile("c/quake2/baseq2/maps/base1.bsp", BspFile(Worldspawn("Outer Base")));
  root.WriteFile("c/quake2/baseq2/maps/base2.bsp", BspFile(Worldspawn("Installation")));
  root.WriteFile("c/quake2/baseq2/maps.lst", "base2 \"Mine\"\r\n");
  DriveTable drives;
  drives[2] = cFolder;
  AppRun run(std::make_unique<FakeMachine>(drives, cFolder + "/WORK"));
  run.state.given = testing::Given("QUAKE2", "NO", "NO", "NO", "C:\\QUAKE2");
  run.state.listTitles = true;
  run.state.recordMaps = true;
  EXPECT_EQ(RunMainSequence(run.services, run.state, RunKind::kBatch), SequenceEnd::kNormal);
  ASSERT_EQ(run.state.mapRecords.size(), 2u);
  EXPECT_EQ(run.state.mapRecords[0].title, "Outer Base");
  EXPECT_EQ(run.state.mapRecords[1].title, "Mine");
  EXPECT_FALSE(run.state.listFacts.written);
  EXPECT_EQ(List(), "base2 \"Mine\"\r\n");
}

}  // namespace
}  // namespace rorodir
