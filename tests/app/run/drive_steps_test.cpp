#include "app/run/drive_steps.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/statvfs.h>

#include <filesystem>

#include "app/app_fixture.h"
#include "support/case_name.h"

namespace rorodir {
namespace {

using testing::AppRun;

struct NumberCase {
  const char* drive;
  int16_t number;
};

class DriveNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DriveNumberTest, FromTheFirstCharacter) {
  EXPECT_EQ(DriveNumber(GetParam().drive), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Cases, DriveNumberTest,
                         ::testing::Values(NumberCase{"", 0}, NumberCase{"C:\\", 3},
                                           NumberCase{"c:", 3}, NumberCase{"@", 0},
                                           NumberCase{"/", -17}, NumberCase{"A", 1},
                                           NumberCase{"z:\\", 26}, NumberCase{"[", 27},
                                           NumberCase{"1:\\", -15}), CaseName{});

// Drives C: and D: on temporary folders; the program starts in C:'s root.
class DriveStepsTest : public ::testing::Test {
 protected:
  DriveStepsTest() : run(MakeMachine()) {
    run.state.startDir = run.services.files.Here();
  }

  std::unique_ptr<FakeMachine> MakeMachine() {
    cFolder = root.MakeFolder("c");
    dFolder = root.MakeFolder("d");
    root.MakeFolder("c/QUAKE2/ID1/MAPS");
    root.MakeFolder("c/QUAKE2/BASEQ2/MAPS");
    root.MakeFolder("c/BASEQ2/MAPS");
    root.MakeFolder("d/GAMES/QUAKE/ID1/MAPS");
    DriveTable drives;
    drives[2] = cFolder;
    drives[3] = dFolder;
    return std::make_unique<FakeMachine>(drives, cFolder);
  }

  void Run(const char* gameName, const Text& gameDir) {
    run.state.gameName = GameNamed(gameName);
    run.state.gameDir = gameDir;
    RunDriveSteps(run.services, run.state);
  }
  Text Where() { return run.services.files.CurrentDriveAndDirectory(); }

  TempFolder root;
  std::string cFolder;
  std::string dFolder;
  AppRun run;
};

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
  EXPECT_EQ(run.state.gameDrive, "d:\\");
}

TEST_F(DriveStepsTest, MissingMapFolderLeavesTheCurrentDirectory) {
  Run("QUAKE2", "D:\\GAMES\\QUAKE");
  // The drive is selected all the same; only the change of directory fails.
  EXPECT_EQ(Where(), "D:\\");
}

TEST_F(DriveStepsTest, MissingDriveKeepsTheCurrentDriveAndGivesZeros) {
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

TEST_F(DriveStepsTest, EmptyGameDirUsesTheMapFolderOfTheCurrentDrive) {
  Run("QUAKE2", "");
  EXPECT_EQ(run.state.gameDrive, "");
  EXPECT_EQ(Where(), "C:\\BASEQ2\\MAPS");
}

// A drive alone that does not exist stays as given, all of it the drive
// text (one that exists names its current directory, made whole below).
TEST_F(DriveStepsTest, ShortGameDirGivesAllOfItAsDrive) {
  Run("QUAKE", "Q:");
  EXPECT_EQ(run.state.gameDrive, "Q:");
}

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

// With the default drive table Z: is "/", but the game folder may lie on
// a file system of its own: the report gives that one's space.
TEST(FreeSpace, IsThatOfTheFileSystemHoldingTheGameFolder) {
  char folder[] = "/dev/shm/rdXXXXXX";
  if (::mkdtemp(folder) == nullptr) GTEST_SKIP() << "no /dev/shm here";
  struct statvfs game {};
  struct statvfs root {};
  ASSERT_EQ(::statvfs(folder, &game), 0);
  ASSERT_EQ(::statvfs("/", &root), 0);
  if (game.f_fsid == root.f_fsid) {
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "/dev/shm is on the file system of /";
  }
  std::filesystem::create_directories(std::string(folder) + "/baseq2/maps");
  DriveTable drives;
  drives[25] = "/";
  AppRun run(std::make_unique<FakeMachine>(drives, "/"));
  run.state.gameName = Game::kQuake2;
  run.state.gameDir = folder;
  RunDriveSteps(run.services, run.state);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(run.state.gameDrive, "Z:\\");
  EXPECT_EQ(run.state.totalBytes, static_cast<int64_t>(game.f_frsize) * static_cast<int64_t>(game.f_blocks));
}

// Paths typed after OTHER that name no drive letter. Drives C: and D: on
// folders of their own, E: on a folder inside C:'s, Z: the whole host tree;
// the program starts on `start`.
struct TypedPathCase {
  const char* name;
  const char* typed;    // "@/..." stands for the test's root folder
  char start;           // the drive the program starts on
  char drive;           // the drive of gameDir and gameDrive
  const char* gameDir;  // its DOS path ("" to skip the check)
  const char* maps;     // the map folder made current, below the root;
                        // "" when it does not exist
};

class TypedPathTest : public ::testing::TestWithParam<TypedPathCase> {
 protected:
  TypedPathTest() : run(MakeMachine()) {}

  std::unique_ptr<FakeMachine> MakeMachine() {
    for (const char* folder : {"c/QUAKE2/BASEQ2/MAPS", "c/My Games/Quake 2/BASEQ2/MAPS",
                               "c/deep/Q2/BASEQ2/MAPS", "d/QUAKE2/BASEQ2/MAPS",
                               "elsewhere/Q2/BASEQ2/MAPS", "c/back\\slash/BASEQ2/MAPS"}) {
      root.MakeFolder(folder);
    }
    std::filesystem::create_symlink(root.path() + "/c/QUAKE2", root.path() + "/link");
    drives[2] = root.path() + "/c";
    drives[3] = root.path() + "/d";
    drives[4] = root.path() + "/c/deep";
    drives[25] = "/";
    const std::string start = drives[GetParam().start - 'A'];
    return std::make_unique<FakeMachine>(drives, start);
  }

  TempFolder root;
  DriveTable drives;
  AppRun run;
};

TEST_P(TypedPathTest, NamesTheDriveThatHoldsIt) {
  const TypedPathCase& c = GetParam();
  std::string typed = c.typed;
  if (typed.starts_with('@')) typed = root.path() + typed.substr(1);
  run.state.gameName = Game::kQuake2;
  run.state.gameDir = typed;
  RunDriveSteps(run.services, run.state);

  const std::string drive = std::string(1, c.drive) + ":\\";
  EXPECT_EQ(run.state.gameDrive, drive);
  if (*c.gameDir) {
    EXPECT_EQ(run.state.gameDir, c.gameDir);
  }
  if (typed.starts_with('/')) {
    EXPECT_EQ(run.state.gameDir.substr(0, 3), drive);
  }
  const Text where = run.services.files.CurrentDriveAndDirectory();
  EXPECT_EQ(where[0], c.drive) << where;
  if (*c.maps) {
    EXPECT_EQ(run.machine.disk.HostPath(where),
              std::filesystem::canonical(root.path() + "/" + c.maps).string())
        << where;
  } else {
    EXPECT_EQ(where, drive) << where;  // the map folder is missing: the root stays
  }
  // That drive's space, not zeros from a drive named by a slash.
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(drives[c.drive - 'A'].c_str(), &vfs), 0);
  EXPECT_EQ(run.state.clusterBytes, static_cast<uint16_t>(vfs.f_frsize));
  EXPECT_EQ(run.state.totalBytes, static_cast<int64_t>(vfs.f_frsize) * static_cast<int64_t>(vfs.f_blocks));
  EXPECT_GT(run.state.freeBytes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedPathTest,
    ::testing::Values(
        TypedPathCase{"HostPathOnCFromD", "@/c/QUAKE2", 'D', 'C', "C:\\QUAKE2",
                      "c/QUAKE2/BASEQ2/MAPS"},
        TypedPathCase{"LongNamesAsTheHostWritesThem", "@/c/My Games/Quake 2", 'D', 'C',
                      "C:\\My Games\\Quake 2", "c/My Games/Quake 2/BASEQ2/MAPS"},
        TypedPathCase{"ABackslashInANameByItsShortName", "@/c/back\\slash", 'D', 'C', "",
                      "c/back\\slash/BASEQ2/MAPS"},
        TypedPathCase{"TheLongestPrefixWins", "@/c/deep/Q2", 'C', 'E', "E:\\Q2",
                      "c/deep/Q2/BASEQ2/MAPS"},
        TypedPathCase{"OnlyZHoldsIt", "@/elsewhere/Q2", 'C', 'Z', "", "elsewhere/Q2/BASEQ2/MAPS"},
        TypedPathCase{"ThroughALink", "@/link", 'D', 'C', "C:\\QUAKE2", "c/QUAKE2/BASEQ2/MAPS"},
        TypedPathCase{"DotsAndSlashes", "@/d/../c//QUAKE2/./", 'D', 'C', "C:\\QUAKE2",
                      "c/QUAKE2/BASEQ2/MAPS"},
        TypedPathCase{"AMissingFolderStaysAsTyped", "@/c/NoSuch", 'D', 'C', "C:\\NoSuch", ""},
        TypedPathCase{"ADriveFolderItself", "@/d", 'C', 'D', "D:\\", ""},
        TypedPathCase{"DosPathOnTheCurrentDrive", "\\QUAKE2", 'D', 'D', "\\QUAKE2",
                      "d/QUAKE2/BASEQ2/MAPS"},
        TypedPathCase{"RelativeDosPath", "QUAKE2", 'C', 'C', "C:\\QUAKE2", "c/QUAKE2/BASEQ2/MAPS"},
        // One letter is a folder's name, not a drive.
        TypedPathCase{"OneLetterRelativePath", "Q", 'D', 'D', "D:\\Q", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A relative game folder is made whole from the directory current when it
// was given, before the change into the map folder: the report and the
// list land in the folder the user named. The program starts in
// C:\GAMES\WORK; drive D:'s own directory is D:\GAMES.
struct RelativeCase {
  const char* name;
  const char* given;
  const char* gameDir;  // as made whole
  const char* maps;     // the map folder made current, below the test's root
};

class RelativeGameDirTest : public ::testing::TestWithParam<RelativeCase> {
 protected:
  RelativeGameDirTest() : run(MakeMachine()) {}

  std::unique_ptr<FakeMachine> MakeMachine() {
    for (const char* folder : {"c/games/work/q2/baseq2/maps", "c/games/Q2/baseq2/maps",
                               "c/games/work/games/quake2/baseq2/maps", "c/QUAKE2/baseq2/maps",
                               "d/games/quake2/baseq2/maps", "c/games/work/My Q2/baseq2/maps", "c/games/work/baseq2/maps", "d/games/baseq2/maps"}) {
      root.MakeFolder(folder);
    }
    DriveTable drives;
    drives[2] = root.path() + "/c";
    drives[3] = root.path() + "/d";
    auto machine = std::make_unique<FakeMachine>(drives, root.path() + "/c/games/work");
    machine->disk->ChangeDirectory("D:\\GAMES");
    return machine;
  }

  TempFolder root;
  AppRun run;
};

TEST_P(RelativeGameDirTest, IsMadeWholeBeforeTheChangeIntoTheMapFolder) {
  const RelativeCase& c = GetParam();
  run.state.gameName = Game::kQuake2;
  run.state.gameDir = c.given;
  RunDriveSteps(run.services, run.state);
  EXPECT_EQ(run.state.gameDir, c.gameDir);
  EXPECT_EQ(run.state.gameDrive, std::string(c.gameDir).substr(0, 3));
  const Text where = run.services.files.CurrentDriveAndDirectory();
  EXPECT_EQ(run.machine.disk.HostPath(where), root.path() + "/" + c.maps) << where;
  // The report's path names the game folder, from the map folder too.
  EXPECT_EQ(run.machine.disk.HostPath(run.state.gameDir + "\\RORODIR.TXT"),
            root.path() + "/" + std::string(c.maps).substr(0, std::string(c.maps).size() - 12) +
                "/RORODIR.TXT");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeGameDirTest,
    ::testing::Values(
        RelativeCase{"AName", "q2", "C:\\games\\work\\q2", "c/games/work/q2/baseq2/maps"},
        RelativeCase{"TheCurrentFolder", ".", "C:\\games\\work", "c/games/work/baseq2/maps"},
        RelativeCase{"UpAndDown", "..\\Q2", "C:\\games\\Q2", "c/games/Q2/baseq2/maps"},
        RelativeCase{"NeverAboveTheRoot", "..\\..\\..\\..\\QUAKE2", "C:\\QUAKE2",
                     "c/QUAKE2/baseq2/maps"},
        RelativeCase{"DriveRelative", "D:QUAKE2", "D:\\games\\QUAKE2", "d/games/quake2/baseq2/maps"},
        RelativeCase{"ADriveAlone", "D:", "D:\\games", "d/games/baseq2/maps"},
        RelativeCase{"DriveRelativeOnTheCurrentDrive", "c:q2", "C:\\games\\work\\q2",
                     "c/games/work/q2/baseq2/maps"},
        RelativeCase{"HostSlashes", "games/quake2", "C:\\games\\work\\games\\quake2",
                     "c/games/work/games/quake2/baseq2/maps"},
        RelativeCase{"DotsOnTheWay", "./games/../q2/", "C:\\games\\work\\q2",
                     "c/games/work/q2/baseq2/maps"},
        RelativeCase{"ABlankInAName", "My Q2", "C:\\games\\work\\My Q2",
                     "c/games/work/My Q2/baseq2/maps"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MissingCase {
  const char* drive;
};

class MissingDriveSpaceTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingDriveSpaceTest, GivesZeros) {
  AppRun run;  // only C: and Z: exist
  uint16_t clusterBytes = 1;
  int64_t totalBytes = 1;
  int64_t freeBytes = 1;
  DiskFreeSpace(run.machine, GetParam().drive, clusterBytes, totalBytes, freeBytes);
  EXPECT_EQ(clusterBytes, 0);
  EXPECT_EQ(totalBytes, 0);
  EXPECT_EQ(freeBytes, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingDriveSpaceTest,
                         ::testing::Values(MissingCase{"Q:\\"}, MissingCase{"q"},
                                           MissingCase{"/"}, MissingCase{"["},
                                           MissingCase{"\x84:\\"}), CaseName{});

}  // namespace
}  // namespace rorodir
