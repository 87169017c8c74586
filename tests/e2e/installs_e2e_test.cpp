// Runs in the real terminal on game folders as Linux users have them: deep
// in a home directory, without a map list of their own, named relative to
// where the program starts, and with every map in the packs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_checks.h"
#include "support/fake_machine.h"
#include "support/file_bytes.h"
#include "support/game_maps_list.h"
#include "support/pack_fixtures.h"
#include "support/process_run.h"
#include "support/pty_harness.h"

namespace rorodir {
namespace {

using e2e::PtyOptions;
using e2e::PtySession;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// No printer chosen; the drives are the test's own.
PtyOptions Options(const std::string& start, const std::vector<std::pair<char, std::string>>& drives) {
  PtyOptions options;
  options.workingDirectory = start;
  for (const auto& [letter, folder] : drives) {
    options.environment[std::string("RORODIR_DRIVE_") + letter] = folder;
  }
  options.unset = {"PRINTER", "LPDEST"};
  return options;
}

const std::vector<std::string> kAnswers = {"--game=quake2", "--print=no", "--maps-list=yes",
                                           "--view=no"};

// Drive Z: is a private folder holding a home directory; the game lies where
// Steam puts it, its paths far past the 66 characters of a DOS lookup, and
// no list of its own: the new one is maps.lst, every line read whole by
// the game, and the report names every map, the long one too.
TEST(RealInstallsTest, SteamLikeFolderKeepsEveryNameAndGetsMapsLst) {
  TempFolder z;
  const fs::path game = fs::path(z.path()) / "home/me/.local/share/Steam/steamapps/common/Quake 2";
  const std::string tooLong(70, 'q');
  for (const std::string& name : {std::string("base1"), std::string("my long map"), tooLong}) {
    WriteBytes(game / "baseq2/maps" / (name + ".bsp"), "IBSP");
  }
  PtyOptions options = Options(z.path() + "/home/me", {{'Z', z.path()}});
  options.arguments = kAnswers;
  options.arguments.push_back("--dir=Z:\\home\\me\\.local\\share\\Steam\\steamapps\\common\\Quake 2");
  PtySession session(options);
  e2e::ExpectNormalEnd(session, milliseconds(15000));

  EXPECT_FALSE(fs::exists(game / "baseq2/MAPS.LST"));
  const std::string list = ReadBytes(game / "baseq2/maps.lst");
  // MY LONG MAP, with its blanks, is the report's only: the menu cannot
  // start it.
  EXPECT_EQ(ReadMapsListAsTheGame(list), (std::vector<GameMapEntry>{{"BASE1", "BASE1"}})) << list;
  const std::string report = ReadBytes(game / "RORODIR.TXT");
  EXPECT_NE(report.find("THERE ARE 3 MAPS"), std::string::npos) << report;
  for (const std::string& name : {std::string("BASE1"), std::string("MY LONG MAP"), std::string(70, 'Q')}) {
    EXPECT_NE(report.find(name), std::string::npos) << name << "\n" << report;
  }
  EXPECT_EQ(report.find("ERROR"), std::string::npos) << report;
}

// A relative game folder, given with --dir or typed after OTHER, names the
// folder from where the program started: the report and the list land
// there, not below the map folder. Drive C: and D: are folders of the test.
struct RelativeCase {
  const char* name;
  const char* start;  // below the test's root
  const char* dir;
  bool typed;         // after OTHER, else with --dir
  const char* game;   // the game folder below the test's root
};

class RelativeGameFolderTest : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(RelativeGameFolderTest, TheReportAndTheListLandInTheFolderNamed) {
  const RelativeCase& c = GetParam();
  TempFolder root;
  for (const char* game : {"c/games/q2", "c/quake2"}) {
    for (const char* map : {"m1.bsp", "m2.bsp"}) {
      WriteBytes(fs::path(root.path()) / game / "baseq2/maps" / map, "IBSP");
    }
  }
  root.MakeFolder("c/games/work");
  root.MakeFolder("d");
  PtyOptions options =
      Options(root.path() + "/" + c.start, {{'C', root.path() + "/c"}, {'D', root.path() + "/d"}});
  options.arguments = kAnswers;
  if (!c.typed) options.arguments.push_back(std::string("--dir=") + c.dir);
  PtySession session(options);
  if (c.typed) {
    e2e::GiveOtherDirectory(session, c.dir);
  }
  e2e::ExpectNormalEnd(session, milliseconds(15000));

  const fs::path game = fs::path(root.path()) / c.game;
  EXPECT_EQ(ReadBytes(game / "baseq2/maps.lst"), "M1 M1\r\nM2 M2\r\n");
  EXPECT_NE(ReadBytes(game / "RORODIR.TXT").find("THERE ARE 2 MAPS"), std::string::npos);
  // Nothing went into the map folder, or the start folder unless it is the
  // game's.
  EXPECT_FALSE(fs::exists(game / "baseq2/maps/RORODIR.TXT"));
  if (std::string(c.start) != c.game) {
    EXPECT_FALSE(fs::exists(fs::path(root.path()) / c.start / "RORODIR.TXT"));
  }
  EXPECT_FALSE(fs::exists(game / "baseq2/maps/baseq2")) << game;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeGameFolderTest,
    ::testing::Values(RelativeCase{"ANameWithDir", "c/games", "q2", false, "c/games/q2"},
                      RelativeCase{"TheCurrentFolderWithDir", "c/games/q2", ".", false, "c/games/q2"},
                      RelativeCase{"HostSlashesWithDir", "c", "games/q2", false, "c/games/q2"},
                      RelativeCase{"UpAndDownTyped", "c/games/work", "..\\Q2", true, "c/games/q2"},
                      RelativeCase{"DriveRelativeTyped", "d", "C:QUAKE2", true, "c/quake2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stock install: every map in pak0.pak, none loose. Without --packs the
// run says, once the shell's screen is back, how many maps the packs hold
// and which option lists them; the status stays 0. A batch run ends its
// summary with the same words.
class PacksHintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path base = fs::path(driveC.path()) / "quake2/baseq2";
    fs::create_directories(base / "maps");
    WriteBytes(base / "pak0.pak", testing::PackFile({{"maps/base1.bsp", "IBSP"},
                                                {"maps/q2dm1.bsp", "IBSP"},
                                                {"pics/colormap.pcx", "pcx"}}));
  }

  TempFolder driveC;
  TempFolder start;
};

TEST_F(PacksHintTest, ATerminalRunSaysSoAfterTheScreenIsRestored) {
  PtyOptions options = Options(start.path(), {{'C', driveC.path()}});
  options.arguments = kAnswers;
  options.arguments.push_back("--dir=C:\\QUAKE2");
  PtySession session(options);
  e2e::ExpectNormalEnd(session, milliseconds(15000));
  const std::string screen = session.ScreenDump();
  EXPECT_NE(screen.find("rorodir: no map in C:\\QUAKE2\\BASEQ2\\MAPS, but 2 in the packs of"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("--packs lists them"), std::string::npos) << screen;
}

TEST_F(PacksHintTest, ABatchSummaryEndsWithIt) {
  e2e::ProcessOptions batch;
  batch.argv = {"", "--batch", "--game=quake2", "--print=no", "--maps-list=yes", "--dir=C:\\QUAKE2"};
  batch.environment["RORODIR_DRIVE_C"] = driveC.path();
  batch.workingDirectory = start.path();
  const e2e::ProcessResult r = e2e::RunProcess(batch);
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  EXPECT_EQ(r.out, "0 maps; report " + driveC.path() +
                       "/quake2/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT)\n"
                       "no map in C:\\QUAKE2\\BASEQ2\\MAPS, but 2 in the packs of C:\\QUAKE2\\BASEQ2; "
                       "--packs lists them\n");
  EXPECT_EQ(r.err, "");
  // With the option the maps are listed and nothing more is said.
  batch.argv.push_back("--packs");
  const e2e::ProcessResult listed = e2e::RunProcess(batch);
  EXPECT_EQ(listed.out, "2 maps; report " + driveC.path() +
                            "/quake2/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT)\n");
}

}  // namespace
}  // namespace rorodir
