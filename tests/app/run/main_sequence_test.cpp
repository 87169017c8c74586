#include "app/run/main_sequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/app_fixture.h"

namespace rorodir {
namespace {

using testing::AppRun;

// Drive C: with a small Quake 2 installation; the program starts in
// C:\WORK so that the return to the start directory shows.
class WholeRunTest : public ::testing::Test {
 protected:
  WholeRunTest() : run(MakeMachine()) {}

  std::unique_ptr<FakeMachine> MakeMachine() {
    cFolder = root.MakeFolder("c");
    root.MakeFolder("c/WORK");
    for (const char* map : {"base1.bsp", "Big Hall.bsp", "ZZZ.BSP"}) {
      root.WriteFile(std::string("c/QUAKE2/BASEQ2/MAPS/") + map, "IBSP");
    }
    DriveTable drives;
    drives[2] = cFolder;
    return std::make_unique<FakeMachine>(drives, cFolder + "/WORK");
  }
  std::string Report() { return root.ReadFile("c/QUAKE2/RORODIR.TXT"); }

  TempFolder root;
  std::string cFolder;
  AppRun run;
};

TEST_F(WholeRunTest, RunsFromStartToEnd) {
  // QUAKE2, print YES, map list YES, view YES, C:\QUAKE2; Esc leaves the viewer.
  run.keyboard.ChooseAll({2, 1, 1, 1, 2}).Esc();
  EXPECT_EQ(RunMainSequence(run.services, run.state), SequenceEnd::kNormal);
  EXPECT_TRUE(run.keyboard.script.empty());
  EXPECT_EQ(run.state.mapCount, 3u);
  EXPECT_EQ(run.state.gameDrive, "C:\\");
  EXPECT_TRUE(std::filesystem::exists(root.path() + "/c/QUAKE2/BASEQ2/maps.lst"));
  ASSERT_FALSE(Report().empty());
  ASSERT_EQ(run.fake->printer.jobs.size(), 1u);
  EXPECT_EQ(run.fake->printer.jobs[0], Report() + "\f\r\n");
  // The viewer showed the report above the hint.
  const Video::Page& viewer = run.keyboard.pages.back();
  EXPECT_NE(testing::RowText(viewer, 3, 2, 78).find("RORODIR.TXT"), std::string::npos);
  EXPECT_EQ(testing::RowText(viewer, 24, 31, 47), "PRESS ESC TO EXIT");
  // Back where it started, the screen blank.
  EXPECT_EQ(run.services.files.CurrentDriveAndDirectory(), "C:\\WORK");
  EXPECT_TRUE(run.RowsBlank(1, 25));
}

// A pasted page of keys the menu refuses (Tab), and Esc behind it: every
// key is read in order, no tone waits its ticks while keys wait, and the
// Esc ends the program at once.
TEST_F(WholeRunTest, ARefusedPasteCostsNoTimeAndAnEscBehindItActs) {
  run.keyboard.Type(std::string(3000, '\t')).Esc().TypedAlready();
  EXPECT_EQ(RunMainSequence(run.services, run.state), SequenceEnd::kImmediate);
  EXPECT_TRUE(run.keyboard.script.empty());
  EXPECT_EQ(run.fake->video.bells, 3000);  // the terminal rings once for the burst
  EXPECT_EQ(run.fake->clock.waits, 0);
}

// Everything typed ahead in one go: the five answers, OTHER and a path far
// beyond 15 keys with its Enter. The keys wait in order and each question
// takes its own.
TEST_F(WholeRunTest, FiveAnswersAndAPathTypedAheadAtOnce) {
  std::string typed = "C:\\QUAKE2";
  for (int i = 0; i < 25; ++i) typed += "\\.";
  // QUAKE2, print NO, map list YES, view NO, OTHER.
  run.keyboard.ChooseAll({2, 2, 1, 2, 5}).Type(typed).Enter().TypedAlready();
  EXPECT_EQ(RunMainSequence(run.services, run.state), SequenceEnd::kNormal);
  EXPECT_TRUE(run.keyboard.script.empty());
  EXPECT_EQ(run.state.gameDir, typed);
  EXPECT_EQ(run.state.mapCount, 3u);
  EXPECT_FALSE(Report().empty());
  // BIG HALL and ZZZ (ZZZ.BSP) are the report's only: the run says so, and
  // fails nothing.
  EXPECT_FALSE(run.state.failedSteps.any());
  EXPECT_EQ(run.state.failedSteps.Text().rfind("rorodir: 2 maps have no line in maps.lst", 0), 0u)
      << run.state.failedSteps.Text();
}

// The title lines and a blank menu area are on the terminal before the
// work first reads the disk: given every answer as an option, and after
// the last answer taken in its menu (which then no longer stands).
TEST_F(WholeRunTest, TheTitleScreenIsShownBeforeTheDiskIsRead) {
  for (const bool asOptions : {true, false}) {
    SCOPED_TRACE(asOptions ? "answers as options" : "answers in the menus");
    AppRun fresh(MakeMachine());
    if (asOptions) {
      fresh.state.given = testing::Given("QUAKE2", "NO", "YES", "NO", "C:\\QUAKE2");
    } else {
      fresh.keyboard.ChooseAll({2, 2, 1, 2, 2});  // QUAKE2, NO, YES, NO, C:\QUAKE2
    }
    std::optional<Video::Page> shownAtFirstRead;
    fresh.fake->disk->afterListing = [&](const std::string&) {
      if (!shownAtFirstRead) shownAtFirstRead = fresh.fake->video.shown;
    };
    ASSERT_EQ(RunMainSequence(fresh.services, fresh.state), SequenceEnd::kNormal);
    EXPECT_EQ(fresh.state.mapCount, 3u);
    ASSERT_TRUE(shownAtFirstRead.has_value());
    const Video::Page& page = *shownAtFirstRead;
    EXPECT_NE(testing::RowText(page, 1).find(kTitleLine), std::string::npos) << testing::RowText(page, 1);
    EXPECT_NE(testing::RowText(page, 2).find(kContactLine), std::string::npos) << testing::RowText(page, 2);
    EXPECT_EQ(testing::RowText(page, 25, 65, 64 + static_cast<int>(std::string_view(kAuthorLine).size())),
              kAuthorLine);
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(testing::RowText(page, row), std::string(80, ' ')) << row;
  }
}

TEST_F(WholeRunTest, FailingPrinterIsSkippedAndTheRunGoesOn) {
  run.fake->printer.failing = true;
  run.keyboard.ChooseAll({2, 1, 2, 2, 2});
  EXPECT_EQ(RunMainSequence(run.services, run.state), SequenceEnd::kNormal);
  EXPECT_TRUE(run.fake->printer.jobs.empty());
  EXPECT_FALSE(Report().empty());
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/c/QUAKE2/BASEQ2/maps.lst"));
  EXPECT_EQ(run.services.files.CurrentDriveAndDirectory(), "C:\\WORK");
  EXPECT_TRUE(run.RowsBlank(1, 25));
}

TEST_F(WholeRunTest, MissingGameDirectoryStillEndsNormally) {
  // QUAKE, print NO, NO, view YES, D:\QUAKE (no drive D:): no report, so the
  // viewer opens no window and reads no key.
  run.keyboard.ChooseAll({1, 2, 2, 1, 3});
  EXPECT_EQ(RunMainSequence(run.services, run.state), SequenceEnd::kNormal);
  EXPECT_TRUE(run.keyboard.script.empty());
  EXPECT_EQ(run.state.freeBytes, 0);
  EXPECT_TRUE(run.fake->printer.jobs.empty());
  EXPECT_EQ(run.services.files.CurrentDriveAndDirectory(), "C:\\WORK");
  EXPECT_TRUE(run.RowsBlank(1, 25));
}

TEST_F(WholeRunTest, QuakeLeavesAMapListAloneWhateverTheAnswer) {
  root.WriteFile("c/QUAKE/ID1/MAPS/E1M1.BSP", "IBSP");
  root.WriteFile("c/QUAKE/BASEQ2/MAPS.LST", "OLD OLD\r\n");
  // QUAKE, print NO, map list YES, view NO, C:\QUAKE.
  run.keyboard.ChooseAll({1, 2, 1, 2, 1});
  EXPECT_EQ(RunMainSequence(run.services, run.state), SequenceEnd::kNormal);
  EXPECT_EQ(run.state.mapsListAnswer, Answer::kNotForQuake);
  EXPECT_EQ(run.state.mapCount, 1u);
  EXPECT_EQ(root.ReadFile("c/QUAKE/BASEQ2/MAPS.LST"), "OLD OLD\r\n");
  EXPECT_FALSE(root.ReadFile("c/QUAKE/RORODIR.TXT").empty());
}

TEST_F(WholeRunTest, TypedPathWithSlashesFindsTheGame) {
  // "OTHER" with a lower-case drive letter and forward slashes.
  run.keyboard.ChooseAll({2, 2, 2, 2, 5}).Type("c:/QUAKE2").Enter();
  EXPECT_EQ(RunMainSequence(run.services, run.state), SequenceEnd::kNormal);
  EXPECT_EQ(run.state.mapCount, 3u);
  EXPECT_FALSE(Report().empty());
}

}  // namespace
}  // namespace rorodir
