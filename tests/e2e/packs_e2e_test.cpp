// Whole runs with --packs and --titles in the real terminal, on a Quake 2
// tree the test builds: loose maps with entity lumps, a PACK file, a ZIP
// file and packs that are broken or hostile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_checks.h"
#include "support/fake_machine.h"
#include "support/file_bytes.h"
#include "support/pack_fixtures.h"
#include "support/process_run.h"
#include "support/pty_harness.h"

namespace rorodir {
namespace {

using e2e::PtySession;
using std::chrono::milliseconds;
using testing::BspFile;
using testing::PackFile;
using testing::Worldspawn;
using testing::ZipFile;
namespace fs = std::filesystem;

// C:\QUAKE2 with two loose maps, two good packs and three bad ones; the
// game loads pak0.pak's BASE1, not the loose one.
fs::path BuildTree(const std::string& driveC) {
  const fs::path base = fs::path(driveC) / "quake2" / "baseq2";
  WriteBytes(base / "maps" / "base1.bsp", BspFile(Worldspawn("Outer Base")));
  WriteBytes(base / "maps" / "plain.bsp", BspFile("{ \"classname\" \"worldspawn\" }"));
  WriteBytes(base / "pak0.pak", PackFile({{"maps/q2dm1.bsp", BspFile(Worldspawn("The Edge\\nby id"))},
                                     {"maps/base1.bsp", BspFile(Worldspawn("Packed Base"))},
                                     {"pics/colormap.pcx", "pcx"}}));
  WriteBytes(base / "extra.pk3", ZipFile({{"maps/q2dm2.bsp", BspFile(Worldspawn("Tokay's Towers"))}}));
  std::string hostile = PackFile({{"maps/evil.bsp", "IBSP"}});
  testing::SetLe32(hostile, 8, 0xFFFFFFC0u);  // a directory length below zero
  WriteBytes(base / "pak1.pak", hostile);
  const std::string zip = ZipFile({{"maps/cut.bsp", BspFile(Worldspawn("Cut"))}});
  WriteBytes(base / "cut.pk3", zip.substr(0, zip.size() - 8));
  WriteBytes(base / "pak2.pak", std::string("PACK") + std::string(4, '\xff'));
  return base.parent_path();
}

// The files of a run with both options over the tree: titles in MAPS.LST,
// loose then pack maps in both. Gives the report.
std::string ExpectPackAndTitleFiles(const fs::path& quake2) {
  EXPECT_EQ(ReadBytes(quake2 / "baseq2" / "maps.lst"),
            "BASE1 \"Packed Base\"\r\nPLAIN PLAIN\r\nQ2DM1 \"The Edge\"\r\n"
            "Q2DM2 \"Tokay's Towers\"\r\n");
  const std::string report = ReadBytes(quake2 / "RORODIR.TXT");
  EXPECT_NE(report.find("\r\n\r\nBASE1         PLAIN         Q2DM1         Q2DM2         \r\n"),
            std::string::npos)
      << report;
  return report;
}

class PacksRunTest : public ::testing::Test {
 protected:

  TempFolder driveC;
  TempFolder start;
};

TEST_F(PacksRunTest, ListsPackMapsWithTitlesAndShowsThemInTheViewer) {
  const fs::path quake2 = BuildTree(driveC.path());
  e2e::PtyOptions options = e2e::ProgramOptions(start.path(), driveC.path());
  options.arguments = {"--packs", "--titles"};
  PtySession session(options);
  e2e::ChooseItem(session, "GAME", 1);                              // QUAKE2
  e2e::ChooseItem(session, "PRINT", 1);                             // NO
  e2e::ChooseItem(session, "CUSTOMIZE QUAKE2 MAPS.LST", 0);         // YES
  e2e::ChooseItem(session, "VIEW MAPS ON SCREEN", 0);               // YES
  e2e::ChooseItem(session, "SELECT QUAKE or QUAKE2 DIRECTORY", 1);  // C:\QUAKE2

  // The viewer: the loose maps, then the pack maps, and the count of all.
  const auto reportShown = [&] {
    bool countShown = false;
    for (int row = 4; row <= 22; ++row) {
      countShown |= session.RowText(row).find("THERE ARE 4 MAPS ON RECORD") != std::string::npos;
    }
    return countShown && session.RowText(6).find("BASE1         PLAIN         Q2DM1         Q2DM2") !=
                             std::string::npos;
  };
  ASSERT_TRUE(session.WaitFor(reportShown, milliseconds(15000))) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  e2e::ExpectNormalEnd(session, milliseconds(30000));

  const std::string report = ExpectPackAndTitleFiles(quake2);
  EXPECT_EQ(report.find("EVIL"), std::string::npos);
  EXPECT_EQ(report.find("CUT"), std::string::npos);
}

TEST_F(PacksRunTest, WithoutTheOptionsTheRunIsAsBefore) {
  const fs::path quake2 = BuildTree(driveC.path());
  e2e::PtyOptions options = e2e::ProgramOptions(start.path(), driveC.path());
  options.arguments = {"--game=quake2", "--print=no", "--maps-list=yes", "--view=no",
                       "--dir=C:\\QUAKE2"};
  PtySession session(options);
  e2e::ExpectNormalEnd(session, milliseconds(30000));
  // The report lists the loose maps only; the list keeps the pack maps the
  // game's menu offers, as before the run.
  EXPECT_EQ(ReadBytes(quake2 / "baseq2" / "maps.lst"),
            "BASE1 BASE1\r\nPLAIN PLAIN\r\nQ2DM1 Q2DM1\r\nQ2DM2 Q2DM2\r\n");
  EXPECT_NE(ReadBytes(quake2 / "RORODIR.TXT").find("THERE ARE 2 MAPS"), std::string::npos);
}

// The same tree in a batch run: the same map list and report table, the
// count of all four maps in the summary, nothing on standard error.
TEST_F(PacksRunTest, BatchRunListsPackMapsWithTitles) {
  const fs::path quake2 = BuildTree(driveC.path());
  e2e::ProcessOptions batch;
  batch.argv = {"", "--batch", "--packs", "--titles", "--game=quake2", "--print=no",
                "--maps-list=yes", "--dir=C:\\QUAKE2"};
  batch.environment["RORODIR_DRIVE_C"] = driveC.path();
  batch.workingDirectory = start.path();
  const e2e::ProcessResult r = e2e::RunProcess(batch);
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "4 maps; report " + (quake2 / "RORODIR.TXT").string() +
                       " (C:\\QUAKE2\\RORODIR.TXT)\n");
  const std::string report = ExpectPackAndTitleFiles(quake2);
  EXPECT_NE(report.find("THERE ARE 4 MAPS ON RECORD"), std::string::npos) << report;
}

// C:\QUAKE2\XATRIX: a loose map also packed, a packed one, a list with a
// title of its own; the base game's list beside it.
fs::path BuildModTree(const std::string& driveC) {
  const fs::path quake2 = fs::path(driveC) / "quake2";
  WriteBytes(quake2 / "baseq2" / "maps" / "base1.bsp", BspFile(Worldspawn("Outer Base")));
  WriteBytes(quake2 / "baseq2" / "maps.lst", "base1 \"Outer Base\"\r\n");
  const fs::path mod = quake2 / "xatrix";
  WriteBytes(mod / "maps" / "xswamp.bsp", BspFile(Worldspawn("Loose swamp")));
  WriteBytes(mod / "pak0.pak", PackFile({{"maps/xswamp.bsp", BspFile(Worldspawn("The Swamp"))},
                                    {"maps/xware.bsp", BspFile(Worldspawn("Warehouse\x1b[31m"))}}));
  WriteBytes(mod / "maps.lst", "xware \"Hand-written\"\r\n");
  return quake2;
}

void ExpectModFiles(const fs::path& quake2) {
  EXPECT_EQ(ReadBytes(quake2 / "xatrix" / "maps.lst"),
            "XSWAMP \"The Swamp\"\r\nXWARE \"Hand-written\"\r\nBASE1 \"Outer Base\"\r\n");
  EXPECT_EQ(ReadBytes(quake2 / "baseq2" / "maps.lst"), "base1 \"Outer Base\"\r\n");
  EXPECT_FALSE(fs::exists(quake2 / "RORODIR.TXT"));
  const std::string report = ReadBytes(quake2 / "xatrix" / "RORODIR.TXT");
  EXPECT_NE(report.find("\r\n\r\nXSWAMP        XWARE         "), std::string::npos) << report;
  EXPECT_NE(report.find("\r\nQUAKE2 XATRIX MAPS\r\n"), std::string::npos) << report;
}

TEST_F(PacksRunTest, ModFolderInTheTerminal) {
  const fs::path quake2 = BuildModTree(driveC.path());
  e2e::PtyOptions options = e2e::ProgramOptions(start.path(), driveC.path());
  options.arguments = {"--packs", "--titles", "--mod=xatrix"};
  PtySession session(options);
  e2e::ChooseItem(session, "GAME", 1);                              // QUAKE2
  e2e::ChooseItem(session, "PRINT", 1);                             // NO
  e2e::ChooseItem(session, "CUSTOMIZE QUAKE2 MAPS.LST", 0);         // YES
  e2e::ChooseItem(session, "VIEW MAPS ON SCREEN", 0);               // YES
  e2e::ChooseItem(session, "SELECT QUAKE or QUAKE2 DIRECTORY", 1);  // C:\QUAKE2
  const auto reportShown = [&] {
    bool gameShown = false;
    for (int row = 4; row <= 22; ++row) {
      gameShown |= session.RowText(row).find("QUAKE2 XATRIX MAPS") != std::string::npos;
    }
    return gameShown && session.RowText(6).find("XSWAMP        XWARE") != std::string::npos;
  };
  ASSERT_TRUE(session.WaitFor(reportShown, milliseconds(15000))) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  e2e::ExpectNormalEnd(session, milliseconds(30000));
  ExpectModFiles(quake2);
}

e2e::ProcessResult RunBatch(const std::string& driveC, const std::string& start,
                            const std::vector<std::string>& extra) {
  e2e::ProcessOptions batch;
  batch.argv = {"", "--batch", "--game=quake2", "--print=no", "--maps-list=yes", "--dir=C:\\QUAKE2"};
  batch.argv.insert(batch.argv.end(), extra.begin(), extra.end());
  batch.environment["RORODIR_DRIVE_C"] = driveC;
  batch.workingDirectory = start;
  return e2e::RunProcess(batch);
}

TEST_F(PacksRunTest, ModFolderInABatchRun) {
  const fs::path quake2 = BuildModTree(driveC.path());
  const e2e::ProcessResult r = RunBatch(driveC.path(), start.path(), {"--packs", "--titles", "--mod=XATRIX"});
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2 maps; report " + (quake2 / "xatrix" / "RORODIR.TXT").string() +
                       " (C:\\QUAKE2\\XATRIX\\RORODIR.TXT)\n");
  ExpectModFiles(quake2);
}

// A mod folder that is not there: said on standard error, status 1, in the
// terminal once it is given back as in a batch run; the base game's files
// stay.
TEST_F(PacksRunTest, MissingModFolderFailsClearly) {
  const fs::path quake2 = BuildModTree(driveC.path());
  const std::string said = "rorodir: mod folder " + (quake2 / "rogue").string() +
                           " (C:\\QUAKE2\\rogue) not found: ";
  const e2e::ProcessResult r = RunBatch(driveC.path(), start.path(), {"--packs", "--mod=rogue"});
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 1) << r.Describe();
  EXPECT_EQ(r.err.find(said), 0u) << r.err;
  EXPECT_EQ(r.err.find("map folder"), std::string::npos) << r.err;

  e2e::PtyOptions options = e2e::ProgramOptions(start.path(), driveC.path());
  options.arguments = {"--game=quake2", "--print=no", "--maps-list=yes", "--view=no",
                       "--dir=C:\\QUAKE2", "--titles", "--mod=rogue"};
  PtySession session(options);
  e2e::ExpectEndWithStatus(session, 1, milliseconds(30000));
  EXPECT_NE(e2e::ScreenAsText(session).find(said), std::string::npos) << session.ScreenDump();
  EXPECT_EQ(ReadBytes(quake2 / "baseq2" / "maps.lst"), "base1 \"Outer Base\"\r\n");
  EXPECT_FALSE(fs::exists(quake2 / "RORODIR.TXT"));
  EXPECT_FALSE(fs::exists(quake2 / "rogue"));
}

// The bundled demo tree shows each option: pack maps without the item
// boxes, titles from the copy the game loads and from the old list, the mod.
TEST_F(PacksRunTest, TheDemoTreeShowsTheOptions) {
  const char* source = ::getenv("RORODIR_SOURCE");
  ASSERT_NE(source, nullptr) << "RORODIR_SOURCE is not set";
  fs::copy(fs::path(source) / "demo" / "drive-c", driveC.path(), fs::copy_options::recursive);
  const fs::path quake2 = fs::path(driveC.path()) / "quake2";

  e2e::ProcessResult r = RunBatch(driveC.path(), start.path(), {"--packs", "--titles"});
  ASSERT_TRUE(r.finished && r.exited && r.code == 0) << r.Describe();
  const std::string list = ReadBytes(quake2 / "baseq2" / "maps.lst");
  for (const char* line : {"BUNKER1 \"Old\"\r\n", "CANYON1 \"Canyon Run (from the old list)\"\r\n",
                           "BASE1 \"Outer Base (demo)\"\r\n", "BASE2 \"Installation (demo)\"\r\n",
                           "Q2DM9 \"Gold Arena (demo)\"\r\n", "ARENA1 \"arena1.bsp (demo)\"\r\nARENA10 "}) {
    EXPECT_NE(list.find(line), std::string::npos) << line << "\n" << list;
  }

  r = RunBatch(driveC.path(), start.path(), {"--packs", "--titles", "--mod=dusk"});
  ASSERT_TRUE(r.finished && r.exited && r.code == 0) << r.Describe();
  // The mod's maps, then the base game's, which start under it too.
  const std::string dusk = ReadBytes(quake2 / "dusk" / "maps.lst");
  EXPECT_TRUE(dusk.starts_with("DUSKFORT \"Fort at Dusk (hand-written)\"\r\nDUSKYARD \"Dusk Yard, packed (demo)\"\r\n"
                               "DUSKFALL \"Nightfall Keep (demo)\"\r\nARENA1 "))
      << dusk;
  EXPECT_NE(dusk.find("\r\nBASE1 \"Outer Base (demo)\"\r\n"), std::string::npos) << dusk;

  e2e::ProcessOptions quake;
  quake.argv = {"", "--batch", "--game=quake", "--print=no", "--maps-list=no", "--dir=C:\\QUAKE",
                "--packs"};
  quake.environment["RORODIR_DRIVE_C"] = driveC.path();
  quake.workingDirectory = start.path();
  r = e2e::RunProcess(quake);
  ASSERT_TRUE(r.finished && r.exited && r.code == 0) << r.Describe();
  const std::string report = ReadBytes(fs::path(driveC.path()) / "quake" / "RORODIR.TXT");
  EXPECT_NE(report.find("E3M1          START"), std::string::npos) << report;
  EXPECT_EQ(report.find("B_SHELL0"), std::string::npos) << report;
  quake.argv.push_back("--mod=ember");
  r = e2e::RunProcess(quake);
  ASSERT_TRUE(r.finished && r.exited && r.code == 0) << r.Describe();
  EXPECT_NE(ReadBytes(fs::path(driveC.path()) / "quake" / "ember" / "RORODIR.TXT").find("EMBER1        EMBER2"),
            std::string::npos);
}

// A 2 MB .pk3 whose 60 entries share one stream of 2 GiB: each would
// unpack it all to reach its entity lump. The run gives those maps no
// title and ends in its ordinary time (the figure is in bench/).
TEST_F(PacksRunTest, ASharedStreamPackCostsNoMoreThanItsSize) {
  const fs::path quake2 = BuildTree(driveC.path());
  WriteBytes(quake2 / "baseq2" / "shared.pk3", testing::SharedStreamPk3(60));
  e2e::ProcessOptions batch;
  batch.argv = {"", "--batch", "--packs", "--titles", "--game=quake2", "--print=no",
                "--maps-list=yes", "--dir=C:\\QUAKE2"};
  batch.environment["RORODIR_DRIVE_C"] = driveC.path();
  batch.workingDirectory = start.path();
  batch.limit = milliseconds(60000);  // unbounded, the run took minutes
  const e2e::ProcessResult r = e2e::RunProcess(batch);
  ASSERT_TRUE(r.finished) << r.Describe();
  EXPECT_TRUE(r.exited && r.code == 0) << r.Describe();
  const std::string list = ReadBytes(quake2 / "baseq2" / "maps.lst");
  EXPECT_NE(list.find("Q2DM1 \"The Edge\"\r\n"), std::string::npos) << list;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "M" + std::to_string(i);
    EXPECT_NE(list.find("\r\n" + name + " " + name + "\r\n"), std::string::npos) << name << "\n" << list;
  }
  EXPECT_EQ(list.find("Far"), std::string::npos);
}

// Under a memory limit at each size from 4 MB up to the first that lets
// the run finish, over a pack of 60,000 maps: each run lists the loose map
// and every pack map, or fails with status 1, says so and leaves the old
// list byte for byte. Never the loose map alone with status 0.
TEST_F(PacksRunTest, AMemoryLimitNeverDropsThePackMaps) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer build cannot run under a memory limit";
#endif
  const fs::path base = fs::path(driveC.path()) / "quake2" / "baseq2";
  WriteBytes(base / "maps" / "loose.bsp", "IBSP");
  std::vector<testing::NamedFile> packed;
  for (int i = 0; i < 60000; ++i) packed.push_back({"maps/p" + std::to_string(100000 + i) + ".bsp", "IBSP"});
  WriteBytes(base / "pak0.pak", PackFile(packed));
  const std::string oldList = "old old\r\n";
  const char* binary = std::getenv("RORODIR_BINARY");
  ASSERT_NE(binary, nullptr);
  int failed = 0;
  bool finished = false;
  for (int megabytes = 4; megabytes <= 64 && !finished; ++megabytes) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    WriteBytes(base / "maps.lst", oldList);
    e2e::ProcessOptions batch;
    batch.argv = {"/bin/sh", "-c", "ulimit -v " + std::to_string(megabytes * 1024) + " && exec \"$0\" \"$@\"",
                  binary, "--batch", "--packs", "--game=quake2", "--print=no", "--maps-list=yes",
                  "--dir=C:\\QUAKE2"};
    batch.environment["RORODIR_DRIVE_C"] = driveC.path();
    batch.workingDirectory = start.path();
    const e2e::ProcessResult r = e2e::RunProcess(batch);
    ASSERT_TRUE(r.finished && r.exited) << r.Describe();
    const std::string list = ReadBytes(base / "maps.lst");
    if (r.code == 0) {
      EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 60001) << r.Describe();
      EXPECT_EQ(list.find("LOOSE LOOSE\r\nP100000 P100000\r\n"), 0u) << r.Describe();
      finished = true;
    } else {
      ++failed;
      EXPECT_EQ(r.code, 1) << r.Describe();
      EXPECT_EQ(r.err.find("rorodir: "), 0u) << r.Describe();  // the failure said
      EXPECT_EQ(list, oldList) << r.Describe();
    }
  }
  EXPECT_TRUE(finished) << "no limit let the run finish";
  EXPECT_GT(failed, 0) << "no limit made the run fail";
}

}  // namespace
}  // namespace rorodir
