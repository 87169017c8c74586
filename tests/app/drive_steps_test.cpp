/*
 * Checks how the game directory's first characters select a drive, how the map folder is entered
 * and how the drive's space is measured. The fixture builds real temporary folders, maps them to
 * drives C and D, and runs the steps through Run. Tests then compare the current directory and the
 * values left in the state. A missing drive or folder is not an error: the steps go on, with zeros
 * for the space of a missing drive.
 */
#include "app/drive_steps.h"

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace rorodir {
namespace {

using testing::AppRun;

struct NumberCase {
  const char* drive;
  int16_t number;
};

class DriveNumberTest : public ::testing::TestWithParam<NumberCase> {};

// The number is the upper-case character code minus 64: C is 67, giving 3, and '/' is 47, giving
// -17. Nothing limits it to 1 through 26, so a caller must check the range before using it to pick
// a drive. An empty text gives 0.
TEST_P(DriveNumberTest, FromTheFirstCharacter) {
  EXPECT_EQ(DriveNumber(GetParam().drive), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Cases, DriveNumberTest,
                         ::testing::Values(NumberCase{"", 0}, NumberCase{"C:\\", 3},
                                           NumberCase{"c:", 3}, NumberCase{"@", 0},
                                           NumberCase{"/", -17}, NumberCase{"A", 1},
                                           NumberCase{"z:\\", 26}, NumberCase{"[", 27},
                                           NumberCase{"1:\\", -15}));

// Drives C: and D: on temporary folders; the program starts in C:'s root.
class DriveStepsTest : public ::testing::Test {
 protected:
  // MakeMachine fills cFolder and dFolder and uses root while run is being initialized, so those
  // three must be declared before run.
  DriveStepsTest() : run(MakeMachine()) {
    run.state.startDir = run.services.files.CurrentDriveAndDirectory();
  }

  std::unique_ptr<FakeMachine> MakeMachine() {
    cFolder = root.MakeFolder("c");
    dFolder = root.MakeFolder("d");
    root.MakeFolder("c/QUAKE2/ID1/MAPS");
    root.MakeFolder("c/QUAKE2/BASEQ2/MAPS");
    // A map folder directly in the root, for the test with an empty game directory.
    root.MakeFolder("c/BASEQ2/MAPS");
    root.MakeFolder("d/GAMES/QUAKE/ID1/MAPS");
    DriveTable drives;
    // The table counts from zero with A: at 0, so C: is 2 and D: is 3, one less than DriveNumber
    // gives.
    drives[2] = cFolder;
    drives[3] = dFolder;
    return std::make_unique<FakeMachine>(drives, cFolder);
  }

  void Run(const char* gameName, const Text& gameDir) {
    run.state.gameName = gameName;
    run.state.gameDir = gameDir;
    RunDriveSteps(run.services, run.state);
  }
  Text Where() { return run.services.files.CurrentDriveAndDirectory(); }

  // Declared first, so it is built before the machine that uses its folders and destroyed after
  // it.
  TempFolder root;
  std::string cFolder;
  std::string dFolder;
  AppRun run;
};

// The game name alone picks the subfolder: this folder holds both ID1 and BASEQ2. The drive is the
// first three characters of the path.
TEST_F(DriveStepsTest, QuakeInAQuake2FolderLooksInItsId1Maps) {
  Run("QUAKE", "C:\\QUAKE2");
  EXPECT_EQ(Where(), "C:\\QUAKE2\\ID1\\MAPS");
  EXPECT_EQ(run.state.gameDrive, "C:\\");
}

TEST_F(DriveStepsTest, Quake2LooksInBaseq2Maps) {
  Run("QUAKE2", "C:\\QUAKE2");
  EXPECT_EQ(Where(), "C:\\QUAKE2\\BASEQ2\\MAPS");
}

TEST_F(DriveStepsTest, LowerCaseDriveLetterSelectsTheDrive) {
  Run("QUAKE", "d:\\games\\quake");
  EXPECT_EQ(Where(), "D:\\GAMES\\QUAKE\\ID1\\MAPS");
  // The drive text keeps the letter case as typed, while the current directory is reported in
  // upper case.
  EXPECT_EQ(run.state.gameDrive, "d:\\");
}

TEST_F(DriveStepsTest, MissingMapFolderLeavesTheCurrentDirectory) {
  Run("QUAKE2", "D:\\GAMES\\QUAKE");
  // The drive is selected all the same; only the change of directory fails.
  EXPECT_EQ(Where(), "D:\\");
}

TEST_F(DriveStepsTest, MissingDriveKeepsTheCurrentDriveAndGivesZeros) {
  // Starts from values other than zero, so the zeros below prove that the step wrote them.
  run.state.clusterBytes = 512;
  run.state.totalBytes = 99;
  run.state.freeBytes = 99;
  Run("QUAKE2", "Q:\\QUAKE2");
  EXPECT_EQ(Where(), "C:\\");
  EXPECT_EQ(run.state.gameDrive, "Q:\\");
  EXPECT_EQ(run.state.clusterBytes, 0);
  EXPECT_EQ(run.state.totalBytes, 0);
  EXPECT_EQ(run.state.freeBytes, 0);
}

// With no directory in front, the map folder is looked up from the root of the current drive.
TEST_F(DriveStepsTest, EmptyGameDirUsesTheMapFolderOfTheCurrentDrive) {
  Run("QUAKE2", "");
  EXPECT_EQ(run.state.gameDrive, "");
  EXPECT_EQ(Where(), "C:\\BASEQ2\\MAPS");
}

// The text is shorter than the three characters of a drive, so all of it is taken.
TEST_F(DriveStepsTest, ShortGameDirGivesAllOfItAsDrive) {
  Run("QUAKE", "D:");
  EXPECT_EQ(run.state.gameDrive, "D:");
}

// The figures come from the host's disk, so only their relations can be tested; a full disk may
// have 0 bytes free.
TEST_F(DriveStepsTest, ExistingDriveReportsItsSpace) {
  uint16_t clusterBytes = 0;
  int64_t totalBytes = 0;
  int64_t freeBytes = 0;
  DiskFreeSpace(run.machine, "d:\\", clusterBytes, totalBytes, freeBytes);
  EXPECT_GT(clusterBytes, 0);
  EXPECT_GT(totalBytes, 0);
  EXPECT_GE(freeBytes, 0);
  EXPECT_LE(freeBytes, totalBytes);
}

struct MissingCase {
  const char* drive;
};

class MissingDriveSpaceTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingDriveSpaceTest, GivesZeros) {
  AppRun run;  // only C: and Z: exist
  // The outputs start at 1, so a function that returned early without writing them would fail.
  uint16_t clusterBytes = 1;
  int64_t totalBytes = 1;
  int64_t freeBytes = 1;
  DiskFreeSpace(run.machine, GetParam().drive, clusterBytes, totalBytes, freeBytes);
  EXPECT_EQ(clusterBytes, 0);
  EXPECT_EQ(totalBytes, 0);
  EXPECT_EQ(freeBytes, 0);
}

// Q is a valid letter without a drive, in both cases and with or without the rest of the path. The
// others are not letters: '/' gives -17 and '[' gives 27, both outside the 26 drives, and the last
// begins with a byte above ASCII.
INSTANTIATE_TEST_SUITE_P(Cases, MissingDriveSpaceTest,
                         ::testing::Values(MissingCase{"Q:\\"}, MissingCase{"q"},
                                           MissingCase{"/"}, MissingCase{"["},
                                           MissingCase{"\x84:\\"}));

}  // namespace
}  // namespace rorodir
