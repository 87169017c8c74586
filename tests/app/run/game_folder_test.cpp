// A folder that is no game folder: nothing is written or replaced there,
// and the run says where the game folder likely is. A base folder without
// its map folder is a stock install, no failure.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/cli/batch_summary.h"
#include "app/run/main_sequence.h"
#include "app/app_fixture.h"
#include "support/pack_fixtures.h"

namespace rorodir {
namespace {

using testing::AppRun;
namespace fs = std::filesystem;

// One wrong folder per row. The name becomes the test's suffix, game and dir go in as the user's
// answers, and said is compared with the whole failure text, so a change of wording in the run has
// to be followed here.
struct WrongFolderCase {
  const char* name;
  const char* game;
  const char* dir;   // as given
  const char* said;  // on standard error, {C} for drive C's folder
};

class WrongFolderTest : public ::testing::TestWithParam<WrongFolderCase> {};

TEST_P(WrongFolderTest, LeavesEveryFileAsItWas) {
  const WrongFolderCase& c = GetParam();
  TempFolder root;
  const std::string cFolder = root.MakeFolder("c");
  root.MakeFolder("c/WORK");
  // The folders are lower case on disk while the cases give C:\QUAKE2, so the DOS path has to
  // match ignoring case; the expected messages then show the host spelling, {C}/quake2.
  root.WriteFile("c/quake2/baseq2/maps/base1.bsp", testing::BspFile("{\n\"classname\" \"worldspawn\"\n}\n"));
  root.WriteFile("c/quake2/baseq2/maps.lst", "base1 \"Outer Base\"\r\n");
  root.WriteFile("c/quake2/RORODIR.TXT", "a good report\r\n");
  std::set<std::string> before;
  // The snapshot holds paths only, folders included. It shows a file added or removed, but not one
  // rewritten in place.
  for (const auto& e : fs::recursive_directory_iterator(cFolder)) before.insert(e.path().string());

  DriveTable drives;
  // Drives are indexed from A: as 0, so 2 is C:.
  drives[2] = cFolder;
  AppRun run(std::make_unique<FakeMachine>(drives, cFolder + "/WORK"));
  // The map list answer is YES, so a run that wrongly took the folder would have a list to write
  // as well as a report.
  run.state.given = testing::Given(c.game, "NO", "YES", "NO", c.dir);
  run.state.listPacks = true;
  // A refused folder still ends the sequence normally; the failure shows in failedSteps, not in
  // the returned value.
  EXPECT_EQ(RunMainSequence(run.services, run.state, RunKind::kBatch), SequenceEnd::kNormal);

  std::string said = c.said;
  // Replaces every {C}, as TheBaseFolderItself has two of them. The search restarts from the front
  // each time, which ends because the folder put in holds no {C} itself.
  for (size_t at = said.find("{C}"); at != std::string::npos; at = said.find("{C}")) said.replace(at, 3, cFolder);
  EXPECT_EQ(run.state.failedSteps.Text(), said);
  EXPECT_TRUE(run.state.failedSteps.any());
  EXPECT_EQ(BatchSummary(run.state), "0 maps; no report written\n");
  std::set<std::string> after;
  for (const auto& e : fs::recursive_directory_iterator(cFolder)) after.insert(e.path().string());
  EXPECT_EQ(after, before);
  // Equal path sets would miss an overwritten file, so the old report and list are compared by
  // content too.
  EXPECT_EQ(root.ReadFile("c/quake2/RORODIR.TXT"), "a good report\r\n");
  EXPECT_EQ(root.ReadFile("c/quake2/baseq2/maps.lst"), "base1 \"Outer Base\"\r\n");
}

// Only the third case expects the hint about the folder above, since C:\QUAKE2 does hold BASEQ2.
// The first folder is a Quake 2 one asked for as QUAKE, and C:\WORK is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrongFolderTest,
    ::testing::Values(
        WrongFolderCase{"QuakeOnAQuake2Folder", "QUAKE", "C:\\QUAKE2",
                        "rorodir: no ID1 folder in {C}/quake2 (C:\\QUAKE2): no Quake game folder; "
                        "nothing written\n"},
        WrongFolderCase{"SomeOtherFolder", "QUAKE2", "C:\\WORK",
                        "rorodir: no BASEQ2 folder in {C}/WORK (C:\\WORK): no Quake 2 game folder; "
                        "nothing written\n"},
        WrongFolderCase{"TheBaseFolderItself", "QUAKE2", "C:\\QUAKE2\\BASEQ2",
                        "rorodir: no BASEQ2 folder in {C}/quake2/baseq2 (C:\\QUAKE2\\BASEQ2): no "
                        "Quake 2 game folder; nothing written; {C}/quake2 (C:\\QUAKE2), the folder "
                        "above it, is likely the game folder\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stock install: its maps lie in pak0.pak, and there is no map folder.
// The run goes on with status 0 and gives the packs hint.
TEST(StockInstall, WithoutMapFolderIsNoFailure) {
  TempFolder root;
  const std::string cFolder = root.MakeFolder("c");
  root.MakeFolder("c/WORK");
  // The one map in this pack is the "1 in the packs" of the summary below, while the map count
  // itself stays 0.
  root.WriteFile("c/quake2/baseq2/pak0.pak",
                 testing::PackFile({{"maps/base1.bsp", testing::BspFile("{\n\"classname\" \"worldspawn\"\n}\n")}}));
  DriveTable drives;
  drives[2] = cFolder;
  AppRun run(std::make_unique<FakeMachine>(drives, cFolder + "/WORK"));
  run.state.given = testing::Given("QUAKE2", "NO", "NO", "NO", "C:\\QUAKE2");
  EXPECT_EQ(RunMainSequence(run.services, run.state, RunKind::kBatch), SequenceEnd::kNormal);
  // Both checks are needed: failedSteps can hold a note as text without counting it as a failure.
  EXPECT_FALSE(run.state.failedSteps.any()) << run.state.failedSteps.Text();
  EXPECT_EQ(run.state.failedSteps.Text(), "");
  EXPECT_EQ(BatchSummary(run.state), "0 maps; report " + cFolder +
                                         "/quake2/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT)\nno map in C:\\QUAKE2\\BASEQ2\\MAPS, but 1 "
                                         "in the packs of C:\\QUAKE2\\BASEQ2; --packs lists them\n");
  // With no map listed the report is still written, unlike in a folder that is refused.
  EXPECT_TRUE(fs::exists(cFolder + "/quake2/RORODIR.TXT"));
}

}  // namespace
}  // namespace rorodir
