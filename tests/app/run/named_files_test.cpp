// The report and the map list written where the user named them by host
// path, or the report kept for standard output: the game folder untouched,
// and each replaced as the game folder's files are.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/cli/batch_summary.h"
#include "app/run/main_sequence.h"
#include "app/app_fixture.h"

namespace rorodir {
namespace {

namespace fs = std::filesystem;
using testing::AppRun;

// The last line holds the drive's free space, which other processes move
// between two runs.
std::string WithoutFreeSpace(const std::string& report) {
  const size_t last = report.rfind("C:\\ HAS");
  return last == std::string::npos ? report : report.substr(0, last);
}

// Drive C: holds QUAKE2 with three maps and its own list; Z: is the whole
// host tree, which holds the user's folder `mine` outside drive C.
class NamedFilesTest : public ::testing::Test {
 protected:
  NamedFilesTest() : run(MakeMachine()) {
    run.state.given = testing::Given("QUAKE2", "NO", "YES", "NO", "C:\\QUAKE2");
  }

  std::unique_ptr<FakeMachine> MakeMachine() {
    cFolder = root.MakeFolder("c");
    mine = root.MakeFolder("mine");
    root.MakeFolder("c/WORK");
    for (const char* map : {"m1", "m2", "m3"}) root.WriteFile(std::string("c/QUAKE2/BASEQ2/MAPS/") + map + ".bsp", "IBSP");
    root.WriteFile("c/QUAKE2/BASEQ2/maps.lst", kGameList);
    DriveTable drives;
    drives[2] = cFolder;
    drives[25] = "/";
    return std::make_unique<FakeMachine>(drives, cFolder + "/WORK");
  }

  void RunBatch(AppRun& on) {
    EXPECT_EQ(RunMainSequence(on.services, on.state, RunKind::kBatch), SequenceEnd::kNormal);
  }

  // The game folder as the run found it: no report, the game's own list.
  void ExpectGameFolderUntouched() {
    EXPECT_FALSE(fs::exists(cFolder + "/QUAKE2/RORODIR.TXT"));
    EXPECT_EQ(root.ReadFile("c/QUAKE2/BASEQ2/maps.lst"), kGameList);
  }

  static constexpr const char* kGameList = "m1 \"Game Title One\"\r\n";
  TempFolder root;
  std::string cFolder;
  std::string mine;
  AppRun run;
};

TEST_F(NamedFilesTest, ReportAndListGoWhereTheyAreNamedAndThePrinterGetsThatReport) {
  root.WriteFile("mine/q2 maps, old.txt", "OLD REPORT\r\n");
  run.state.reportFile = mine + "/q2 maps, old.txt";
  run.state.mapsListFile = mine + "/maps.lst";
  run.state.given.printAnswer = Answer::kYes;
  RunBatch(run);
  EXPECT_EQ(run.state.failedSteps.Text(), "");
  const std::string report = root.ReadFile("mine/q2 maps, old.txt");
  EXPECT_NE(report.find("THERE ARE 3 MAPS"), std::string::npos) << report;
  // The title the game's own list gives stays, with or without --titles.
  EXPECT_EQ(root.ReadFile("mine/maps.lst"), "M1 \"Game Title One\"\r\nM2 M2\r\nM3 M3\r\n");
  ExpectGameFolderUntouched();
  ASSERT_EQ(run.fake->printer.jobs.size(), 1u);
  EXPECT_EQ(run.fake->printer.jobs[0], report + "\f\r\n");
  // The host path as named leads; the DOS path through drive Z: follows.
  const std::string summary = BatchSummary(run.state);
  EXPECT_EQ(summary.rfind("3 maps; report " + mine + "/q2 maps, old.txt (Z:\\", 0), 0u) << summary;
  EXPECT_TRUE(std::string(summary).ends_with("\\Q2MAPS~1.TXT)\n")) << summary;
  // Nothing of the replacement is left beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(mine), fs::directory_iterator()), 2);
}

// Standard output's report: the very bytes a file would hold, kept only
// once whole, printed from them; no file is written anywhere.
TEST_F(NamedFilesTest, ReportForStandardOutputIsTheReportsBytes) {
  run.state.reportFile = mine + "/r.txt";
  RunBatch(run);
  const std::string asFile = root.ReadFile("mine/r.txt");
  fs::remove(mine + "/r.txt");

  AppRun output(MakeMachine());
  output.state.given = run.state.given;
  output.state.given.printAnswer = Answer::kYes;
  output.state.reportToOutput = true;
  RunBatch(output);
  EXPECT_EQ(output.state.failedSteps.Text(), "");
  ASSERT_TRUE(output.state.reportBytes);
  EXPECT_EQ(WithoutFreeSpace(*output.state.reportBytes), WithoutFreeSpace(asFile));
  EXPECT_TRUE(output.state.reportBytes->ends_with(" MEGABYTES LEFT\r\n"));
  EXPECT_FALSE(output.state.writtenReport);
  ASSERT_EQ(output.fake->printer.jobs.size(), 1u);
  EXPECT_EQ(output.fake->printer.jobs[0], *output.state.reportBytes + "\f\r\n");
  EXPECT_TRUE(fs::is_empty(mine));
  EXPECT_FALSE(fs::exists(cFolder + "/QUAKE2/RORODIR.TXT"));
  EXPECT_EQ(BatchSummary(output.state), "3 maps; report on standard output\n");
}

// Titles stay from the list being replaced: the user's own when it is
// there, else the game's.
TEST_F(NamedFilesTest, TitlesComeFromTheNamedListOrElseTheGames) {
  run.state.listTitles = true;
  run.state.mapsListFile = mine + "/maps.lst";
  RunBatch(run);
  EXPECT_EQ(root.ReadFile("mine/maps.lst"), "M1 \"Game Title One\"\r\nM2 M2\r\nM3 M3\r\n");

  root.WriteFile("mine/maps.lst", "m2 \"My Own Two\"\r\n");
  AppRun again(MakeMachine());
  again.state.given = run.state.given;
  again.state.listTitles = true;
  again.state.mapsListFile = mine + "/maps.lst";
  RunBatch(again);
  EXPECT_EQ(again.state.failedSteps.Text(), "");
  EXPECT_EQ(root.ReadFile("mine/maps.lst"), "M1 M1\r\nM2 \"My Own Two\"\r\nM3 M3\r\n");
  EXPECT_EQ(root.ReadFile("c/QUAKE2/BASEQ2/maps.lst"), kGameList);
}

// The folder named is the user's choice, links on the way included; a link
// the file itself is may lead only into that folder (a link planted in a
// shared folder leads anywhere), and a new name may not stand for another
// file by letter case.
struct PlaceCase {
  const char* name;
  bool mapsList;       // the case is the list's, else the report's
  const char* named;   // below `mine`
  const char* written;  // below the temporary root where the file lands; "" for refused
  const char* failure;  // the line said, {N} the named path; "" for none
};

class NamedPlaceTest : public NamedFilesTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(NamedPlaceTest, WritesOnlyTheFileNamed) {
  const PlaceCase& c = GetParam();
  root.WriteFile("mine/deep/real.txt", "OLD\r\n");
  root.WriteFile("outside/victim", "VICTIM\r\n");
  root.WriteFile("mine/R.TXT", "OTHER CASE\r\n");
  fs::create_symlink(mine + "/deep", mine + "/via");
  fs::create_symlink("deep/real.txt", mine + "/inside-link.txt");
  fs::create_symlink("../outside/victim", mine + "/outside-link.txt");
  const std::string named = mine + "/" + c.named;
  (c.mapsList ? run.state.mapsListFile : run.state.reportFile) = named;
  RunBatch(run);

  std::string failure = c.failure;
  if (const size_t at = failure.find("{N}"); at != std::string::npos) failure.replace(at, 3, named);
  const std::string said = run.state.failedSteps.Text();
  if (failure.empty()) {
    EXPECT_EQ(said, "");
  } else {
    EXPECT_NE(said.find(failure), std::string::npos) << said;
  }
  if (*c.written) {
    const std::string bytes = root.ReadFile(c.written);
    EXPECT_NE(bytes.find(c.mapsList ? "M2 M2\r\n" : "THERE ARE"), std::string::npos) << bytes;
  }
  EXPECT_EQ(root.ReadFile("outside/victim"), "VICTIM\r\n");
  EXPECT_EQ(root.ReadFile("mine/R.TXT"), "OTHER CASE\r\n");
  EXPECT_TRUE(fs::is_symlink(mine + "/inside-link.txt"));
  EXPECT_TRUE(fs::is_symlink(mine + "/outside-link.txt"));
  if (c.mapsList) {
    EXPECT_EQ(root.ReadFile("c/QUAKE2/BASEQ2/maps.lst"), kGameList);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamedPlaceTest,
    ::testing::Values(
        PlaceCase{"FolderThroughALink", false, "via/r.txt", "mine/deep/r.txt", ""},
        PlaceCase{"ListFolderThroughALink", true, "via/maps.lst", "mine/deep/maps.lst", ""},
        PlaceCase{"LinkIntoItsFolder", false, "inside-link.txt", "mine/deep/real.txt", ""},
        PlaceCase{"LinkOutOfItsFolder", false, "outside-link.txt", "",
                  "not written: Permission denied (error 70)"},
        PlaceCase{"ListLinkOutOfItsFolder", true, "outside-link.txt", "",
                  "rorodir: map list {N} ("},
        PlaceCase{"OtherLetterCase", false, "r.txt", "",
                  "rorodir: report {N} not written: another file, R.TXT, takes that name ignoring case"},
        PlaceCase{"MissingFolder", false, "nowhere/r.txt", "",
                  "not written: No such file or directory (error 76)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir
