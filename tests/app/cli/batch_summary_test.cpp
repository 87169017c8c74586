#include "app/cli/batch_summary.h"
#include "app/run/failure_notes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "app/run/main_sequence.h"
#include "app/app_fixture.h"

namespace rorodir {
namespace {

using testing::AppRun;

// Drive C: holds QUAKE2 with 100 maps (a terminal run would show the
// progress display for two seconds); the run starts in C:\WORK.
class BatchRunTest : public ::testing::Test {
 protected:
  BatchRunTest() : run(MakeMachine()) {
    run.state.given = testing::Given("QUAKE2", "NO", "YES", "NO", "C:\\QUAKE2");
  }

  std::unique_ptr<FakeMachine> MakeMachine() {
    cFolder = root.MakeFolder("c");
    root.MakeFolder("c/WORK");
    for (int i = 1; i <= 100; ++i) {
      root.WriteFile("c/QUAKE2/BASEQ2/MAPS/m" + std::to_string(i) + ".bsp", "IBSP");
    }
    DriveTable drives;
    drives[2] = cFolder;
    return std::make_unique<FakeMachine>(drives, cFolder + "/WORK");
  }

  void RunBatch() {
    EXPECT_EQ(RunMainSequence(run.services, run.state, RunKind::kBatch), SequenceEnd::kNormal);
  }

  TempFolder root;
  std::string cFolder;
  AppRun run;
};

// No key is read (the empty script would throw), the clock is never waited
// for, and the run still ends where it started.
TEST_F(BatchRunTest, WritesTheFilesWithoutKeysOrWaits) {
  run.state.given.printAnswer = Answer::kYes;
  RunBatch();
  EXPECT_EQ(run.keyboard.waitingCalls, 0);
  EXPECT_TRUE(run.keyboard.pages.empty());
  EXPECT_EQ(run.fake->clock.waits, 0);
  EXPECT_EQ(run.state.mapCount, 100u);
  const std::string report = root.ReadFile("c/QUAKE2/RORODIR.TXT");
  ASSERT_FALSE(report.empty());
  EXPECT_TRUE(std::filesystem::exists(cFolder + "/QUAKE2/BASEQ2/maps.lst"));
  ASSERT_EQ(run.fake->printer.jobs.size(), 1u);
  EXPECT_EQ(run.fake->printer.jobs[0], report + "\f\r\n");
  EXPECT_EQ(run.services.files.CurrentDriveAndDirectory(), "C:\\WORK");
  EXPECT_EQ(BatchSummary(run.state),
            "100 maps; report " + cFolder + "/QUAKE2/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT)\n");
  EXPECT_EQ(run.state.failedSteps.Text(), "");
}

// The same answers in the terminal give the same files (the fake clock and
// the same drive make even the footer equal).
TEST_F(BatchRunTest, FilesEqualThoseOfARunWithTheSameAnswersAsKeys) {
  RunBatch();
  const std::string report = root.ReadFile("c/QUAKE2/RORODIR.TXT");
  const std::string list = root.ReadFile("c/QUAKE2/BASEQ2/maps.lst");
  std::filesystem::remove(cFolder + "/QUAKE2/RORODIR.TXT");
  std::filesystem::remove(cFolder + "/QUAKE2/BASEQ2/maps.lst");

  AppRun terminal(std::make_unique<FakeMachine>(DriveTable{{"", "", cFolder}}, cFolder + "/WORK"));
  // QUAKE2, print NO, map list YES, view NO, C:\QUAKE2.
  terminal.keyboard.ChooseAll({2, 2, 1, 2, 2});
  EXPECT_EQ(RunMainSequence(terminal.services, terminal.state), SequenceEnd::kNormal);
  EXPECT_GT(terminal.fake->clock.waits, 0);
  auto withoutFreeSpace = [](std::string text) {
    // The last line holds the drive's free space, which other processes
    // move between the two runs; the real-terminal test compares it too.
    const size_t last = text.rfind("C:\\ HAS");
    return last == std::string::npos ? text : text.substr(0, last);
  };
  EXPECT_EQ(withoutFreeSpace(root.ReadFile("c/QUAKE2/RORODIR.TXT")), withoutFreeSpace(report));
  EXPECT_EQ(root.ReadFile("c/QUAKE2/BASEQ2/maps.lst"), list);
}

struct FailureCase {
  const char* name;
  const char* folderInTheWay;  // a folder where the program wants a file
  bool printerFails;
  const char* gameDir;
  const char* summary;                // the start of what follows the map count, {C} as below
  std::vector<const char*> failures;  // whole lines; {C} stands for drive C's folder
};

std::string WithFolder(std::string text, const std::string& folder) {
  for (size_t at = text.find("{C}"); at != std::string::npos; at = text.find("{C}", at)) {
    text.replace(at, 3, folder);
  }
  return text;
}

class BatchFailureTest : public BatchRunTest, public ::testing::WithParamInterface<FailureCase> {};

// The same lines end a run in the terminal (see the real-terminal tests).
TEST_P(BatchFailureTest, NamesEachFailedStepInHostTerms) {
  const FailureCase& c = GetParam();
  if (*c.folderInTheWay) root.MakeFolder(std::string("c/") + c.folderInTheWay);
  run.fake->printer.failing = c.printerFails;
  run.state.given.printAnswer = c.printerFails ? Answer::kYes : Answer::kNo;
  run.state.given.gameDir = c.gameDir;
  RunBatch();
  const std::string summary = BatchSummary(run.state);
  const std::string summaryStart = WithFolder(c.summary, cFolder);
  EXPECT_EQ(summary.substr(summary.find(';'), summaryStart.size()), summaryStart);
  std::string expected;
  for (const char* line : c.failures) expected += WithFolder(line, cFolder) + "\n";
  EXPECT_EQ(run.state.failedSteps.Text(), expected);
  EXPECT_EQ(run.state.failedSteps.any(), !c.failures.empty());

  // A run in the terminal with the same answers names the same steps.
  AppRun terminal(std::make_unique<FakeMachine>(DriveTable{{"", "", cFolder}}, cFolder + "/WORK"));
  terminal.fake->printer.failing = c.printerFails;
  terminal.state.given = run.state.given;
  EXPECT_EQ(RunMainSequence(terminal.services, terminal.state, RunKind::kTerminal),
            SequenceEnd::kNormal);
  EXPECT_EQ(terminal.state.failedSteps.Text(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchFailureTest,
    ::testing::Values(
        FailureCase{"ReportInTheWay", "QUAKE2/RORODIR.TXT", false, "C:\\QUAKE2",
                    "; no report written\n",
                    {"rorodir: report {C}/QUAKE2/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT) not "
                     "written: Is a directory (error 75)"}},
        FailureCase{"MapListInTheWay", "QUAKE2/BASEQ2/maps.lst", false, "C:\\QUAKE2",
                    "; report {C}/QUAKE2/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT)",
                    {"rorodir: map list {C}/QUAKE2/BASEQ2/maps.lst (C:\\QUAKE2\\BASEQ2\\MAPS.LST) "
                     "not replaced: Is a directory (error 75)"}},
        // A relative game directory is made whole from the start folder;
        // both files are named from the drive's root.
        FailureCase{"RelativeMapListInTheWay", "QUAKE2/BASEQ2/maps.lst", false, "..\\quake2",
                    "; report {C}/QUAKE2/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT)",
                    {"rorodir: map list {C}/QUAKE2/BASEQ2/maps.lst (C:\\QUAKE2\\BASEQ2\\MAPS.LST) "
                     "not replaced: Is a directory (error 75)"}},
        FailureCase{"PrinterFails", "", true, "C:\\QUAKE2", "; report {C}/QUAKE2/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT)",
                    {"rorodir: printing failed: Device fault (error 25)"}},
        // A drive letter no setting maps names the setting.
        FailureCase{"UnmappedDrive", "", false, "D:\\QUAKE2", "; no report written\n",
                    {"rorodir: map folder D:\\QUAKE2\\BASEQ2\\MAPS not entered: drive D: is not "
                     "mapped; set RORODIR_DRIVE_D (error 68)",
                     "rorodir: report D:\\QUAKE2\\RORODIR.TXT not written: drive D: is not mapped; "
                     "set RORODIR_DRIVE_D (error 68)"}},
        // The host path is the folder as far as it was found and the rest
        // as given; with no map found the list is left alone, no failure.
        FailureCase{"MissingFolder", "", false, "\\NOPE", "; no report written\n",
                    {"rorodir: map folder {C}/NOPE/BASEQ2/MAPS (\\NOPE\\BASEQ2\\MAPS) not entered: "
                     "No such file or directory (error 76)",
                     "rorodir: report {C}/NOPE/RORODIR.TXT (\\NOPE\\RORODIR.TXT) not written: No "
                     "such file or directory (error 76)"}},
        FailureCase{"MapFolderIsAFile", "", false, "C:\\QUAKE2\\BASEQ2\\MAPS\\M1.BSP",
                    "; no report written\n",
                    {"rorodir: map folder {C}/QUAKE2/BASEQ2/MAPS/m1.bsp/BASEQ2/MAPS "
                     "(C:\\QUAKE2\\BASEQ2\\MAPS\\M1.BSP\\BASEQ2\\MAPS) not entered: Not a directory "
                     "(error 76)",
                     "rorodir: report {C}/QUAKE2/BASEQ2/MAPS/m1.bsp/RORODIR.TXT "
                     "(C:\\QUAKE2\\BASEQ2\\MAPS\\M1.BSP\\RORODIR.TXT) not written: Not a directory "
                     "(error 76)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The report's DOS path is given in short names from the drive's root, even
// when the directory was given in other letter case or as a relative path.
TEST_F(BatchRunTest, ReportPlaceInShortNames) {
  root.MakeFolder("c/Games/Quake 2 Gold/baseq2/maps");
  run.state.given.gameDir = "c:\\games\\quake 2 gold";
  run.state.given.mapsListAnswer = Answer::kNo;
  RunBatch();
  EXPECT_EQ(BatchSummary(run.state), "0 maps; report " + cFolder +
                                          "/Games/Quake 2 Gold/RORODIR.TXT (C:\\GAMES\\QUAKE2~1\\RORODIR.TXT)\n");
}

// A game folder given as a deep host path: the run lists its map folder
// once and no folder above the game folder, however deep it lies. Only the
// summary's short names may list one, once, for a name whose short name
// only its folder's listing can tell: an alias (STEAMA~1), a case twin on
// the way, a valid 8.3 name of many lower-case letters.
struct DeepCase {
  const char* name;
  std::vector<std::string> above;  // host folders from the drive's root down
  const char* twin;                // a folder made beside the first, or ""
  const char* reportPath;
  size_t listedAbove;
};

class DeepGameFolderTest : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepGameFolderTest, ListsNoFolderAboveTheGameFolder) {
  const DeepCase& c = GetParam();
  TempFolder root;
  const std::string drive = root.MakeFolder("c");
  std::string above = drive;
  for (const std::string& name : c.above) above += "/" + name;
  const std::string game = above + "/quake2";
  for (int i = 0; i < 20; ++i) root.WriteFile(game.substr(root.path().size() + 1) + "/baseq2/maps/m" + std::to_string(i) + ".bsp", "IBSP");
  root.WriteFile(game.substr(root.path().size() + 1) + "/baseq2/maps/long map name.bsp", "IBSP");
  if (*c.twin) root.MakeFolder("c/" + std::string(c.twin));
  // Listings of folders changed within the last clock tick are not kept:
  // these must be older, as an installed game's are.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  DriveTable drives;
  drives[2] = drive;
  AppRun run(std::make_unique<FakeMachine>(drives, drive));
  run.state.given = {Game::kQuake2, Answer::kNo, Answer::kYes, Answer::kNo, Text(game)};
  run.state.givenHostDir = game;
  EXPECT_EQ(RunMainSequence(run.services, run.state, RunKind::kBatch), SequenceEnd::kNormal);
  EXPECT_EQ(run.state.mapCount, 21u);
  EXPECT_EQ(BatchSummary(run.state), "21 maps; report " + game + "/RORODIR.TXT (" + std::string(c.reportPath) + ")\n");
  const std::map<std::string, size_t>& reads = run.fake->disk->ListingReadsByFolder();
  size_t listedAbove = 0;
  for (const auto& [folder, count] : reads) {
    if (game.starts_with(folder) && folder.size() < game.size()) {
      listedAbove += count;
      EXPECT_EQ(count, 1u) << folder;
    }
  }
  EXPECT_EQ(listedAbove, c.listedAbove);
  const auto maps = reads.find(game + "/baseq2/maps");
  ASSERT_NE(maps, reads.end());
  EXPECT_EQ(maps->second, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DeepGameFolderTest,
    ::testing::Values(
        DeepCase{"TwelveLevels", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, "",
                 "C:\\A\\B\\C\\D\\E\\F\\G\\H\\I\\J\\K\\L\\QUAKE2\\RORODIR.TXT", 0},
        DeepCase{"MixedCase", {"home", "Me", "Games", "steamapps", "common"}, "",
                 "C:\\HOME\\ME\\GAMES\\STEAMA~1\\COMMON\\QUAKE2\\RORODIR.TXT", 2},
        DeepCase{"CaseTwinOnTheWay", {"games", "q"}, "GAMES",
                 "C:\\GAMES~1\\Q\\QUAKE2\\RORODIR.TXT", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The host path as the summary shows it: controls, C1 controls (a CSI in
// UTF-8 acts on a terminal) and bytes that are no UTF-8 become '?'.
TEST(BatchSummaryText, ShowsNoControlOfTheHostPath) {
  AppState state;
  state.reportPlace = {"C:\\Q\\RORODIR.TXT", "/g/a\x1b[2Jb\xc2\x9b" "c\xff\xc3\xa9/RORODIR.TXT"};
  EXPECT_EQ(BatchSummary(state),
            "0 maps; report /g/a?[2Jb?c?\xc3\xa9/RORODIR.TXT (C:\\Q\\RORODIR.TXT)\n");
}

}  // namespace
}  // namespace rorodir
