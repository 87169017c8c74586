// A map folder that another process moves or changes while the run reads
// it: the files are made from one listing, or the run fails and says so.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/catalogue/map_scan.h"
#include "app/mapslist/maps_list.h"
#include "app/run/main_sequence.h"
#include "app/run/map_scan_steps.h"
#include "app/app_fixture.h"
#include "support/pack_fixtures.h"

namespace rorodir {
namespace {

using testing::AppRun;
using Names = std::vector<Text>;

const Names kAll{"ALPHA", "BRAVO", "CHARLIE"};

constexpr const char* kChanged = "the map folder changed during the scan";
constexpr const char* kOldReport = "old report\r\n";
constexpr const char* kOldList = "OLD OLD\r\n";

// What another process does to the map folder once its listing was taken:
// the first call comes right after it, each later one after the next
// listing of any folder.
using FolderChange = std::function<void(const std::string& maps, int call)>;

void RenameOrFail(const std::string& from, const std::string& to) {
  ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0) << from << " -> " << to;
}

struct ChangeCase {
  const char* name;
  bool titles;
  FolderChange change;
  bool fails;       // the run fails, the old list stays
  bool reportKept;  // a failing run keeps the old report too
  Names listed;     // the maps of a run that does not fail
};

// Drive C: holds QUAKE2 with maps ALPHA, BRAVO and CHARLIE, an old report and an old
// list; a batch run of Quake 2 writes both again.
class ChangingMapFolderTest : public ::testing::TestWithParam<ChangeCase> {
 protected:
  ChangingMapFolderTest() : run(MakeMachine()) {
    run.state.given = testing::Given("QUAKE2", "NO", "YES", "NO", "C:\\QUAKE2");
    run.state.listTitles = GetParam().titles;
    maps = cFolder + "/QUAKE2/BASEQ2/MAPS";
    run.fake->disk->afterListing = [this](const std::string& hostFolder) {
      if (calls == 0 && hostFolder != maps) return;
      GetParam().change(maps, calls++);
    };
  }

  std::unique_ptr<FakeMachine> MakeMachine() {
    cFolder = root.MakeFolder("c");
    for (const char* name : {"alpha.bsp", "bravo.bsp", "charlie.bsp"}) {
      root.WriteFile(std::string("c/QUAKE2/BASEQ2/MAPS/") + name, "IBSP");
    }
    root.WriteFile("c/QUAKE2/RORODIR.TXT", kOldReport);
    root.WriteFile("c/QUAKE2/BASEQ2/maps.lst", kOldList);
    DriveTable drives;
    drives[2] = cFolder;
    return std::make_unique<FakeMachine>(drives, cFolder);
  }

  TempFolder root;
  std::string cFolder;
  std::string maps;
  int calls = 0;
  AppRun run;
};

TEST_P(ChangingMapFolderTest, ListsWhatOneListingHeldOrFailsSayingSo) {
  const ChangeCase& c = GetParam();
  ASSERT_EQ(RunMainSequence(run.services, run.state, RunKind::kBatch), SequenceEnd::kNormal);
  ASSERT_GT(calls, 0) << "the map folder was never listed";
  const std::string failures = run.state.failedSteps.Text();
  EXPECT_EQ(failures.find("Subscript"), std::string::npos) << failures;
  if (c.fails) {
    EXPECT_TRUE(run.state.failedSteps.any());
    EXPECT_NE(failures.find(kChanged), std::string::npos) << failures;
    EXPECT_EQ(root.ReadFile("c/QUAKE2/BASEQ2/maps.lst"), kOldList);
    // A report made all the same (the folder was there again for the long
    // names) lists every map of the listing.
    const std::string report = root.ReadFile("c/QUAKE2/RORODIR.TXT");
    EXPECT_EQ(report == kOldReport, c.reportKept);
    if (report != kOldReport) {
      for (const char* name : {"ALPHA", "BRAVO", "CHARLIE"}) {
        EXPECT_NE(report.find(name), std::string::npos) << report;
      }
    }
    return;
  }
  EXPECT_EQ(failures, "");
  EXPECT_EQ(run.state.mapNames, c.listed);
  std::string expectedList;
  for (const Text& name : c.listed) expectedList += name + " " + name + "\r\n";
  EXPECT_EQ(root.ReadFile("c/QUAKE2/BASEQ2/maps.lst"), expectedList);
  EXPECT_NE(root.ReadFile("c/QUAKE2/RORODIR.TXT"), kOldReport);
}

void AwayForGood(const std::string& maps, int call) {
  if (call == 0) RenameOrFail(maps, maps + ".x");
}
// Away and back before the next read: every read finds it as listed.
void AwayAndBack(const std::string& maps, int call) {
  if (call != 0) return;
  RenameOrFail(maps, maps + ".x");
  RenameOrFail(maps + ".x", maps);
}
// Away for one read only.
void AwayAtTheNextRead(const std::string& maps, int call) {
  if (call == 0) RenameOrFail(maps, maps + ".x");
  if (call == 1) RenameOrFail(maps + ".x", maps);
}
void OneMapGone(const std::string& maps, int call) {
  if (call == 0) std::filesystem::remove(maps + "/bravo.bsp");
}
// As a download or a sync tool does: one new file, one deleted.
void OneNewOneGone(const std::string& maps, int call) {
  if (call != 0) return;
  std::FILE* added = std::fopen((maps + "/d.bsp").c_str(), "w");
  ASSERT_NE(added, nullptr);
  std::fclose(added);
  std::filesystem::remove(maps + "/bravo.bsp");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangingMapFolderTest,
    ::testing::Values(ChangeCase{"FolderAwayAfterItsListing", false, AwayForGood, true, true, {}},
                      ChangeCase{"FolderAwayAfterItsListingWithTitles", true, AwayForGood, true, true, {}},
                      ChangeCase{"FolderAwayAndBackBetweenReads", false, AwayAndBack, false, false, kAll},
                      ChangeCase{"FolderAwayAndBackWithTitles", true, AwayAndBack, false, false, kAll},
                      ChangeCase{"FolderAwayAtTheNextRead", false, AwayAtTheNextRead, false, false, kAll},
                      ChangeCase{"ListedMapGoneBeforeItsTitleIsRead", true, OneMapGone, true, false, {}},
                      ChangeCase{"NewAndGoneFilesAfterTheListing", false, OneNewOneGone, false, false, kAll},
                      ChangeCase{"NewAndGoneFilesWithTitles", true, OneNewOneGone, true, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The drive steps entered the map folder; it is moved away before the scan
// lists it: no list of none, but a failure that says why.
TEST(ChangingMapFolder, AFolderGoneBeforeItsListingFailsTheScan) {
  FakeMachine fake;
  Services services{fake.machine};
  AppState state;
  state.gameName = Game::kQuake2;
  state.gameDir = "C:\\QUAKE2";
  fake.driveC->WriteFile("QUAKE2/BASEQ2/MAPS/a.bsp", "IBSP");
  services.files.ChangeDirectory("C:\\QUAKE2\\BASEQ2\\MAPS");
  const std::string maps = fake.driveC->path() + "/QUAKE2/BASEQ2/MAPS";
  RenameOrFail(maps, maps + ".x");
  const MapFolderListing listed = ListLooseMaps(services.files, state);
  EXPECT_EQ(state.mapCount, 0u);
  EXPECT_EQ(listed.listing, nullptr);
  EXPECT_TRUE(state.failures.scan.failed);
  EXPECT_NE(state.failures.scan.reason.find(kChanged), std::string::npos) << state.failures.scan.reason;
  // A map folder the drive steps found missing is no change.
  AppState missing = state;
  missing.failures = {};
  missing.mapFolderMissing = true;
  ListLooseMaps(services.files, missing);
  EXPECT_FALSE(missing.failures.scan.failed);
}

// The drive steps found no map folder: with --packs that is a stock
// install, listed from its packs alone. One that is there once the scan
// runs was moved away and back meanwhile: the run fails rather than list
// the pack maps alone.
TEST(ChangingMapFolder, AMissingMapFolderThereDuringTheScanFailsIt) {
  for (const bool there : {false, true}) {
    SCOPED_TRACE(there ? "there during the scan" : "missing throughout");
    FakeMachine fake;
    Services services{fake.machine};
    AppState state;
    state.gameName = Game::kQuake2;
    state.gameDir = "C:\\QUAKE2";
    state.mapsListAnswer = Answer::kYes;
    state.listPacks = true;
    state.mapFolderMissing = true;
    fake.driveC->WriteFile("QUAKE2/BASEQ2/pak0.pak", testing::PackFile({{"maps/packed.bsp", "IBSP"}}));
    if (there) fake.driveC->WriteFile("QUAKE2/BASEQ2/MAPS/loose.bsp", "IBSP");
    RunMapScan(services, state);
    FinishMapsList(services, state);
    const std::string list = fake.driveC->path() + "/QUAKE2/BASEQ2/maps.lst";
    EXPECT_EQ(state.failures.scan.failed, there);
    if (there) {
      EXPECT_NE(state.failures.scan.reason.find(kChanged), std::string::npos) << state.failures.scan.reason;
      EXPECT_FALSE(std::filesystem::exists(list));
    } else {
      EXPECT_EQ(fake.driveC->ReadFile("QUAKE2/BASEQ2/maps.lst"), "PACKED PACKED\r\n");
    }
  }
}

}  // namespace
}  // namespace rorodir
