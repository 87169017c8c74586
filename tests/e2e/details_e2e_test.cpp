// --details and the map facts in whole runs on a copy of the demo tree:
// RORODIR.LST beside RORODIR.TXT in the real terminal (the viewer still
// shows the report) and in a batch run, and the facts as JSON fields.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/list_note.h"
#include "e2e/run_checks.h"
#include "support/fake_machine.h"
#include "support/file_bytes.h"
#include "support/process_run.h"
#include "support/pty_harness.h"

namespace rorodir {
namespace {

using e2e::PtySession;
using nlohmann::json;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// The demo maps whose lines say what each is for.
const std::vector<std::string> kDemoLines = {
    "FRAGYARD      deathmatch      8    0 ibsp38  Frag Yard (demo, deathmatch)\r\n",
    "GARRISON1     single player   0    9 ibsp38  Garrison (demo, single player)\r\n",
    "HALFMAP       unknown         0    0 ibsp38  (entity lump outside the file)\r\n",
    "SLIPGATE      both            4    3 bsp29   Slipgate Port (a Quake map)\r\n",
};

class DetailsRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(RORODIR_TEST_SOURCE_DIR) / "demo" / "drive-c", driveC.path(), fs::copy_options::recursive);
    quake2 = fs::path(driveC.path()) / "quake2";
  }
  e2e::ProcessResult RunBatch(std::vector<std::string> extra) {
    e2e::ProcessOptions batch;
    batch.argv = {"", "--batch", "--game=quake2", "--print=no", "--maps-list=yes", "--dir=C:\\QUAKE2"};
    batch.argv.insert(batch.argv.end(), extra.begin(), extra.end());
    batch.environment["RORODIR_DRIVE_C"] = driveC.path();
    batch.workingDirectory = start.path();
    return e2e::RunProcess(batch);
  }
  void ExpectDemoLines() {
    const std::string list = ReadBytes(quake2 / "RORODIR.LST");
    EXPECT_TRUE(list.starts_with("NAME          KIND           DM MONS FORMAT  TITLE\r\n")) << list;
    for (const std::string& line : kDemoLines) EXPECT_NE(list.find(line), std::string::npos) << line << list;
  }

  TempFolder driveC, start;
  fs::path quake2;
};

TEST_F(DetailsRunTest, InTheTerminalTheListIsWrittenAndTheViewerShowsTheReport) {
  e2e::PtyOptions options = e2e::ProgramOptions(start.path(), driveC.path());
  options.arguments = {"--titles", "--details"};
  PtySession session(options);
  e2e::ChooseItem(session, "GAME", 1);                              // QUAKE2
  e2e::ChooseItem(session, "PRINT", 1);                             // NO
  e2e::ChooseItem(session, "CUSTOMIZE QUAKE2 MAPS.LST", 0);         // YES
  e2e::ChooseItem(session, "VIEW MAPS ON SCREEN", 0);               // YES
  e2e::ChooseItem(session, "SELECT QUAKE or QUAKE2 DIRECTORY", 1);  // C:\QUAKE2
  const auto reportShown = [&] {
    for (int row = 1; row <= 25; ++row) {
      if (session.RowText(row).find("ARENA1        ARENA10") != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(session.WaitFor(reportShown, milliseconds(15000))) << session.ScreenDump();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(session.RowText(row).find("FORMAT"), std::string::npos) << session.ScreenDump();
  }
  session.SendKey(VTERM_KEY_ESCAPE);
  e2e::ExpectNormalEnd(session, milliseconds(30000));
  ExpectDemoLines();
}

// A batch run names both files; the report is the one a run without
// --details writes.
TEST_F(DetailsRunTest, ABatchRunNamesTheSecondFile) {
  e2e::ProcessResult r = RunBatch({"--titles", "--details"});
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  EXPECT_EQ(e2e::WithoutListNote(r.err), "");
  EXPECT_NE(r.out.find("; report " + (quake2 / "RORODIR.TXT").string() + " (C:\\QUAKE2\\RORODIR.TXT); details " +
                       (quake2 / "RORODIR.LST").string() + " (C:\\QUAKE2\\RORODIR.LST)\n"),
            std::string::npos)
      << r.out;
  ExpectDemoLines();
  const std::string report = ReadBytes(quake2 / "RORODIR.TXT");
  fs::remove(quake2 / "RORODIR.LST");
  r = RunBatch({"--titles"});
  ASSERT_TRUE(r.finished && r.exited && r.code == 0) << r.Describe();
  EXPECT_FALSE(fs::exists(quake2 / "RORODIR.LST"));
  const std::string again = ReadBytes(quake2 / "RORODIR.TXT");
  // All but the time and the free space, which may move between the runs.
  EXPECT_EQ(report.substr(0, report.find("THERE ARE")), again.substr(0, again.find("THERE ARE")));
}

// The facts by name on the demo: the Quake map does not load, the map cut
// short says why, and the run went on to the end.
TEST_F(DetailsRunTest, JsonFieldsOnTheDemo) {
  const e2e::ProcessResult r = RunBatch({"--titles", "--json"});
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  const json document = json::parse(r.out);
  std::map<std::string, json> maps;
  for (const json& map : document.at("maps")) {
    maps[map.at("name").get<std::string>()] = map;
    for (const char* field : {"format", "loads", "starts", "monsters", "entities", "kind"}) {
      EXPECT_TRUE(map.contains(field)) << field << " " << map;
    }
  }
  EXPECT_EQ(maps["FRAGYARD"].at("starts").at("deathmatch"), 8);
  EXPECT_EQ(maps["FRAGYARD"].at("kind"), "deathmatch");
  EXPECT_EQ(maps["GARRISON1"].at("monsters"), 9);
  EXPECT_EQ(maps["GARRISON1"].at("kind"), "single player");
  EXPECT_EQ(maps["SLIPGATE"].at("format"), "bsp29");
  EXPECT_EQ(maps["SLIPGATE"].at("loads"), false);
  EXPECT_EQ(maps["HALFMAP"].at("reason"), "entity lump outside the file");
  EXPECT_EQ(maps["HALFMAP"].at("loads"), false);
  // The old list's own title is kept, and its map's facts are still read.
  EXPECT_EQ(maps["CANYON1"].at("title"), "Canyon Run (from the old list)");
  EXPECT_EQ(maps["CANYON1"].at("format"), "ibsp38");
  EXPECT_EQ(maps["CANYON1"].at("loads"), true);
  EXPECT_EQ(document.at("report").at("written"), true);
}

}  // namespace
}  // namespace rorodir
