// --mod: a mod folder of the game directory stands in for ID1 or BASEQ2,
// with its own maps, packs and list; the report goes into it.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/cli/batch_summary.h"
#include "app/run/failure_notes.h"
#include "app/run/main_sequence.h"
#include "app/app_fixture.h"
#include "support/pack_fixtures.h"

namespace rorodir {
namespace {

using testing::AppRun;
using testing::BspFile;
using testing::PackFile;
using testing::Worldspawn;
using testing::ZipFile;
namespace fs = std::filesystem;

class ModFolderTest : public ::testing::Test {
 protected:
  // MakeMachine uses root and cFolder while run is being built, so both must be declared before
  // run.
  ModFolderTest() : run(MakeMachine()) {}

  std::unique_ptr<FakeMachine> MakeMachine() {
    cFolder = root.MakeFolder("c");
    root.MakeFolder("c/WORK");
    // The base game's own maps and list, which a mod run leaves alone.
    root.WriteFile("c/quake2/baseq2/maps/base1.bsp", BspFile(Worldspawn("Outer Base")));
    root.WriteFile("c/quake2/baseq2/maps.lst", "base1 \"Outer Base\"\r\n");
    root.WriteFile("c/quake/id1/maps/e1m1.bsp", "x");
    DriveTable drives;
    drives[2] = cFolder;
    return std::make_unique<FakeMachine>(drives, cFolder + "/WORK");
  }

  // Runs with the map list answer YES and with packs and titles on. A test that needs other
  // answers sets the state itself, as the Quake one does.
  void Run(const char* game, const char* dir, const char* mod) {
    run.state.given = testing::Given(game, "NO", "YES", "NO", dir);
    run.state.modName = mod;
    run.state.listPacks = true;
    run.state.listTitles = true;
    EXPECT_EQ(RunMainSequence(run.services, run.state, RunKind::kBatch), SequenceEnd::kNormal);
  }

  TempFolder root;
  std::string cFolder;
  AppRun run;
};

// xswamp lies both loose and in pak0.pak, yet is listed once. The loose map leads the names, and
// the packed ones follow.
TEST_F(ModFolderTest, Quake2ModListsItsOwnMapsPacksAndList) {
  root.WriteFile("c/quake2/xatrix/maps/xswamp.bsp", BspFile(Worldspawn("Swamp")));
  root.WriteFile("c/quake2/xatrix/pak0.pak",
                 PackFile({{"maps/xware.bsp", BspFile(Worldspawn("Warehouse"))},
                           {"maps/xswamp.bsp", BspFile(Worldspawn("The Swamp (packed)"))}}));
  root.WriteFile("c/quake2/xatrix/extra.pk3", ZipFile({{"maps/xintell.bsp", BspFile(Worldspawn("Intel"))}}));
  root.WriteFile("c/quake2/xatrix/maps.lst", "xintell \"Intelligence Center\"\r\n");
  const std::string baseList = root.ReadFile("c/quake2/baseq2/maps.lst");
  Run("QUAKE2", "C:\\QUAKE2", "XATRIX");

  EXPECT_EQ(run.state.mapNames, (std::vector<Text>{"XSWAMP", "XINTELL", "XWARE"}));
  // Three sources of titles meet here. XSWAMP takes the packed copy's title over the loose file's
  // "Swamp", XINTELL keeps the old list's title over the map's own "Intel", and XWARE has only its
  // worldspawn message.
  EXPECT_EQ(root.ReadFile("c/quake2/xatrix/maps.lst"),
            "XSWAMP \"The Swamp (packed)\"\r\nXINTELL \"Intelligence Center\"\r\nXWARE \"Warehouse\"\r\n"
            // The base game's maps start under the mod too: its menu keeps them.
            "BASE1 \"Outer Base\"\r\n");
  EXPECT_EQ(root.ReadFile("c/quake2/baseq2/maps.lst"), baseList);
  const std::string report = root.ReadFile("c/quake2/xatrix/RORODIR.TXT");
  EXPECT_NE(report.find("\r\nQUAKE2 XATRIX MAPS\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("THERE ARE 3 MAPS"), std::string::npos) << report;
  EXPECT_FALSE(fs::exists(cFolder + "/quake2/RORODIR.TXT"));
  // BASE1 is in the written list but is not counted: the summary says 3 maps, not 4.
  EXPECT_EQ(BatchSummary(run.state),
            "3 maps; report " + cFolder + "/quake2/xatrix/RORODIR.TXT (C:\\QUAKE2\\XATRIX\\RORODIR.TXT)\n");
  EXPECT_EQ(run.state.failedSteps.Text(), "");
}

// A new list of a mod is made as the engines look for it.
TEST_F(ModFolderTest, Quake2ModWithoutAListGetsOne) {
  // This mod has a pack only, with neither a map folder nor a list of its own.
  root.WriteFile("c/quake2/ctf/pak0.pak", PackFile({{"maps/q2ctf1.bsp", BspFile(Worldspawn("McKinley"))}}));
  Run("QUAKE2", "C:\\QUAKE2", "ctf");
  EXPECT_EQ(run.state.mapNames, (std::vector<Text>{"Q2CTF1"}));
  const fs::path folder = cFolder + "/quake2/ctf";
  // The folder is walked by exact file name because a host that tells letter case apart could hold
  // both spellings side by side. Either one is accepted, but there must be exactly one.
  int lists = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() == "maps.lst" || entry.path().filename() == "MAPS.LST") {
      ++lists;
      EXPECT_EQ(root.ReadFile("c/quake2/ctf/" + entry.path().filename().string()),
                "Q2CTF1 \"McKinley\"\r\nBASE1 \"Outer Base\"\r\n");
    }
  }
  EXPECT_EQ(lists, 1);
  EXPECT_NE(root.ReadFile("c/quake2/ctf/RORODIR.TXT").find("QUAKE2 CTF MAPS"), std::string::npos);
}

// b_box.bsp, 100 bytes in the pack, must be left out, while hip1m2 with 40000 bytes is listed. The
// loose hip1m1.bsp is listed although it is one byte long, so a loose file is not held to its
// size.
TEST_F(ModFolderTest, QuakeModListsItsMapsAndPacks) {
  const std::string map(40000, 'm');
  root.WriteFile("c/quake/hipnotic/maps/hip1m1.bsp", "x");
  root.WriteFile("c/quake/hipnotic/pak0.pak",
                 PackFile({{"maps/hip1m2.bsp", map}, {"maps/b_box.bsp", std::string(100, 'b')}}));
  // Run is not used here because the map list answer is no, given in its short form, and titles
  // stay off.
  run.state.given = testing::Given("QUAKE", "NO", "N", "NO", "C:\\QUAKE");
  run.state.modName = "Hipnotic";
  run.state.listPacks = true;
  EXPECT_EQ(RunMainSequence(run.services, run.state, RunKind::kBatch), SequenceEnd::kNormal);
  EXPECT_EQ(run.state.mapNames, (std::vector<Text>{"HIP1M1", "HIP1M2"}));
  const std::string report = root.ReadFile("c/quake/hipnotic/RORODIR.TXT");
  // The heading has the mod's name in upper case, though it was given as Hipnotic and the folder
  // is lower case on disk.
  EXPECT_NE(report.find("\r\nQUAKE HIPNOTIC MAPS\r\n"), std::string::npos) << report;
  EXPECT_EQ(run.state.failedSteps.Text(), "");
}

// A mod folder that is not there is said once, as such; nothing of any
// other folder is listed, and the base game's files stay as they were.
TEST_F(ModFolderTest, MissingModFolderIsAFailedStep) {
  // A map in the start directory is bait: a run that fell back to the current folder when the
  // mod's is missing would count it, and mapCount would not be 0.
  root.WriteFile("c/WORK/stray.bsp", "IBSP");
  const std::string baseList = root.ReadFile("c/quake2/baseq2/maps.lst");
  Run("QUAKE2", "C:\\QUAKE2", "rogue");
  EXPECT_EQ(run.state.mapCount, 0u);
  EXPECT_EQ(root.ReadFile("c/quake2/baseq2/maps.lst"), baseList);
  EXPECT_FALSE(fs::exists(cFolder + "/quake2/RORODIR.TXT"));
  const std::string said = run.state.failedSteps.Text();
  EXPECT_TRUE(run.state.failedSteps.any());
  // Position 0 means this message opens the text, with the mod name spelled as it was given.
  EXPECT_EQ(said.find("rorodir: mod folder " + cFolder + "/quake2/rogue (C:\\QUAKE2\\rogue) not found: "), 0u)
      << said;
  // A second complaint, about the map folder inside the missing mod folder, would only repeat the
  // same fault.
  EXPECT_EQ(said.find("map folder"), std::string::npos) << said;
}

}  // namespace
}  // namespace rorodir
