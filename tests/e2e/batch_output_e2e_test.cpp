// What a batch run prints for another program: --quiet, nothing when all
// went well; --json, the catalogue as JSON, read back here and compared
// with the report and the map list the same run wrote. On a copy of the
// bundled demo tree.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/list_note.h"
#include "support/fake_machine.h"
#include "support/file_bytes.h"
#include "support/process_run.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Blanks, tabs and line ends run together into one blank.
std::string Collapsed(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
    if (!blank) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

class BatchOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(RORODIR_TEST_SOURCE_DIR) / "demo" / "drive-c", driveC.path(),
             fs::copy_options::recursive);
    quake2 = fs::path(driveC.path()) / "quake2";
  }
  ProcessOptions Options(std::vector<std::string> extra, const std::string& dir = "C:\\QUAKE2") {
    ProcessOptions options;
    options.argv = {"", "--batch", "--game=quake2", "--print=no", "--maps-list=yes", "--dir=" + dir};
    options.argv.insert(options.argv.end(), extra.begin(), extra.end());
    options.environment["RORODIR_DRIVE_C"] = driveC.path();
    options.workingDirectory = start.path();
    return options;
  }
  ProcessResult Run(std::vector<std::string> extra, const std::string& dir = "C:\\QUAKE2") {
    return RunProcess(Options(std::move(extra), dir));
  }
  TempFolder driveC, start;
  fs::path quake2;
};

TEST_F(BatchOutput, QuietPrintsNothingWhenEveryStepSucceeds) {
  const ProcessResult r = Run({"--quiet", "--packs"});
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::exists(quake2 / "RORODIR.TXT"));
  EXPECT_TRUE(fs::exists(quake2 / "baseq2" / "maps.lst"));
}

// A failure still goes to standard error with status 1, and the summary
// comes with it, so that the mail cron sends tells the whole story.
TEST_F(BatchOutput, QuietStillSaysAFailure) {
  fs::create_directories(quake2 / "RORODIR.TXT");  // the report cannot replace a folder
  const ProcessResult r = Run({"--quiet"});
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 1) << r.Describe();
  EXPECT_NE(r.out.find("no report written"), std::string::npos) << r.Describe();
  EXPECT_NE(r.err.find("rorodir: report " + (quake2 / "RORODIR.TXT").string() + " (C:\\QUAKE2\\RORODIR.TXT)"),
            std::string::npos)
      << r.Describe();
}

// The document read back: every field, and the maps in the report's order
// with the titles MAPS.LST gave them.
TEST_F(BatchOutput, JsonIsTheCatalogueTheReportShows) {
  const ProcessResult r = Run({"--json", "--packs", "--titles"});
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  const json doc = json::parse(r.out);  // throws, and fails the test, if it is no JSON

  // The list: where it is, that it was written, its lines, and each map the
  // menu could not start, which the run names on standard error too.
  const json& mapsList = doc.at("mapsList");
  EXPECT_EQ(fs::path(mapsList.at("host").get<std::string>()), quake2 / "baseq2" / "maps.lst");
  EXPECT_EQ(mapsList.at("written"), true);
  std::set<std::string> leftOut;
  for (const json& map : mapsList.at("leftOut")) {
    leftOut.insert(map.at("name").get<std::string>());
    EXPECT_FALSE(map.at("reason").get<std::string>().empty()) << map;
  }
  EXPECT_TRUE(leftOut.contains("MY MAP")) << mapsList;
  EXPECT_TRUE(leftOut.contains("DARKHALL")) << mapsList;
  EXPECT_EQ(r.err, "rorodir: " + std::to_string(mapsList.at("leftOut").size()) +
                       " maps have no line in maps.lst" + r.err.substr(r.err.find(", as the game")))
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  EXPECT_EQ(doc.at("game"), "QUAKE2");
  EXPECT_TRUE(doc.at("mod").is_null());
  EXPECT_EQ(doc.at("gameDir").at("dos"), "C:\\QUAKE2");
  EXPECT_EQ(fs::path(doc.at("gameDir").at("host").get<std::string>()), quake2);
  EXPECT_GT(doc.at("freeBytes").get<int64_t>(), 0);
  EXPECT_GE(doc.at("totalBytes").get<int64_t>(), doc.at("freeBytes").get<int64_t>());
  EXPECT_EQ(doc.at("report").at("dos"), "C:\\QUAKE2\\RORODIR.TXT");
  EXPECT_EQ(fs::path(doc.at("report").at("host").get<std::string>()), quake2 / "RORODIR.TXT");
  EXPECT_EQ(doc.at("report").at("written"), true);

  const json& maps = doc.at("maps");
  ASSERT_TRUE(maps.is_array());
  EXPECT_EQ(doc.at("mapCount").get<size_t>(), maps.size());
  const std::string report = ReadBytes(quake2 / "RORODIR.TXT");
  const std::string list = ReadBytes(quake2 / "baseq2" / "maps.lst");
  EXPECT_EQ(mapsList.at("lines").get<size_t>(), static_cast<size_t>(std::count(list.begin(), list.end(), '\n')));
  EXPECT_NE(report.find("THERE ARE " + std::to_string(maps.size()) + " MAPS"), std::string::npos)
      << report;

  // The report's table, read as the names one after another.
  const size_t tableStart = report.find("\r\n\r\n") + 4;
  const size_t tableEnd = report.find("\r\n\r\nQUAKE2 MAPS");
  ASSERT_LT(tableStart, tableEnd) << report;
  std::string names;
  int loose = 0, packed = 0, titled = 0;
  for (const json& map : maps) {
    const std::string name = map.at("name");
    names += (names.empty() ? "" : " ") + name;
    if (map.contains("file")) {
      ++loose;
      EXPECT_FALSE(map.contains("pack")) << map;
      EXPECT_TRUE(fs::is_regular_file(map.at("file").get<std::string>())) << map;
      EXPECT_EQ(fs::path(map.at("file").get<std::string>()).parent_path(),
                quake2 / "baseq2" / "maps")
          << map;
    } else {
      ++packed;
      EXPECT_TRUE(fs::is_regular_file(map.at("pack").get<std::string>())) << map;
      EXPECT_EQ(map.at("entry").get<std::string>().rfind("maps/", 0), 0u) << map;
    }
    // A name the menu can start stands in maps.lst with the title it was
    // given, or twice.
    if (leftOut.contains(name)) continue;
    const std::string line = map.contains("title")
                                 ? name + " \"" + map.at("title").get<std::string>() + "\"\r\n"
                                 : name + " " + name + "\r\n";
    titled += map.contains("title");
    EXPECT_NE(list.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(Collapsed(names), Collapsed(report.substr(tableStart, tableEnd - tableStart)));
  EXPECT_GT(loose, 0);
  EXPECT_GT(packed, 0);
  EXPECT_GT(titled, 0);

  // A pack map from the demo, with its pack, entry and title.
  bool base1 = false;
  for (const json& map : maps) {
    if (map.at("name") != "BASE1") continue;
    base1 = true;
    EXPECT_EQ(fs::path(map.at("pack").get<std::string>()), quake2 / "baseq2" / "pak0.pak");
    EXPECT_EQ(map.at("entry"), "maps/base1.bsp");
    EXPECT_EQ(map.at("title"), "Outer Base (demo)");
  }
  EXPECT_TRUE(base1) << r.out;
}

// Without --titles no map has one; a mod is named; the report's place is
// the mod's.
TEST_F(BatchOutput, JsonOfAModWithoutTitles) {
  const ProcessResult r = Run({"--json", "--mod=dusk"});
  ASSERT_TRUE(r.finished && r.exited && r.code == 0) << r.Describe();
  const json doc = json::parse(r.out);
  EXPECT_EQ(doc.at("mod"), "dusk");
  EXPECT_EQ(fs::path(doc.at("report").at("host").get<std::string>()),
            quake2 / "dusk" / "RORODIR.TXT");
  ASSERT_FALSE(doc.at("maps").empty());
  for (const json& map : doc.at("maps")) EXPECT_FALSE(map.contains("title")) << map;
}

// A failed step: the document still comes, the report marked not written,
// the failure on standard error and status 1.
TEST_F(BatchOutput, JsonWithAFailedReport) {
  fs::create_directories(quake2 / "RORODIR.TXT");
  const ProcessResult r = Run({"--json"});
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 1) << r.Describe();
  const json doc = json::parse(r.out);
  EXPECT_EQ(doc.at("report").at("written"), false);
  EXPECT_NE(r.err.find("rorodir: report"), std::string::npos) << r.Describe();
}

// The report on standard output, piped into another program: the bytes it
// reads are the report's as a run writing the file gives them (only the
// free space may have moved between the two), and nothing else; the
// summary goes to standard error, no report file is made.
TEST_F(BatchOutput, ReportOnStandardOutputPipedIntoAnotherProgram) {
  const std::string status = start.path() + "/status";
  // The footer holds the time to the second: two runs a few milliseconds
  // apart can still fall on either side of one; another try settles it.
  for (int attempt = 1; attempt <= 4; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    ProcessOptions piped = Options({"--report=-"});
    piped.argv[0] = ::getenv("RORODIR_BINARY");
    piped.argv.insert(piped.argv.begin(), {"/bin/sh", "-c", "{ \"$0\" \"$@\"; echo $? >\"$STATUS\"; } | cat"});
    piped.environment["STATUS"] = status;
    const ProcessResult r = RunProcess(piped);
    const ProcessResult written = Run({"--report=" + start.path() + "/report.txt"});
    ASSERT_TRUE(r.finished && r.exited && r.code == 0) << r.Describe();
    EXPECT_EQ(ReadBytes(status), "0\n");
    EXPECT_FALSE(fs::exists(quake2 / "RORODIR.TXT"));
    EXPECT_TRUE(fs::exists(quake2 / "baseq2" / "maps.lst"));
    const std::string said = WithoutListNote(r.err);
    ASSERT_EQ(said.find(" maps; report on standard output\n"), said.size() - 33) << r.Describe();
    EXPECT_EQ(said.find('\n'), said.size() - 1) << r.Describe();
    ASSERT_TRUE(written.exited && written.code == 0) << written.Describe();
    const std::string report = ReadBytes(start.path() + "/report.txt");
    ASSERT_NE(report.find("THERE ARE"), std::string::npos) << report;
    // The last line's free space moves with whatever else the machine
    // writes between the two runs; it is a whole line all the same.
    const auto freeSpaceAt = [](const std::string& text) { return text.rfind("\r\nC:\\ HAS ") + 2; };
    EXPECT_TRUE(r.out.ends_with(" MEGABYTES LEFT\r\n")) << r.out;
    EXPECT_EQ(r.out.find("\r\n", freeSpaceAt(r.out)), r.out.size() - 2) << r.out;
    if (r.out.substr(0, freeSpaceAt(r.out)) == report.substr(0, freeSpaceAt(report))) return;
    if (attempt == 4) {
      EXPECT_EQ(r.out, report);
    }
  }
}

// A game folder this user cannot write, as a distribution installs it:
// without the options each file is refused, status 1; with them both are
// written where named, status 0, and the game folder stays as it was.
// Root may write anywhere, so then the runs are another user's.
TEST_F(BatchOutput, ReadOnlyGameFolderWithBothOptions) {
  TempFolder mine;
  const bool root = ::geteuid() == 0;
  std::vector<std::string> prefix;
  if (root) {
    prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
              ::getenv("RORODIR_BINARY")};
    for (const std::string& folder : {driveC.path(), start.path()}) {
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    ASSERT_EQ(::chown(mine.path().c_str(), 65534, 65534), 0) << std::strerror(errno);
  } else {
    for (const fs::path& folder : {quake2, quake2 / "baseq2"}) {
      fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    }
  }
  const auto run = [&](std::vector<std::string> extra) {
    ProcessOptions options = Options(std::move(extra));
    if (!prefix.empty()) {
      options.argv.erase(options.argv.begin());
      options.argv.insert(options.argv.begin(), prefix.begin(), prefix.end());
    }
    return RunProcess(options);
  };
  const std::string gameList = ReadBytes(quake2 / "baseq2" / "maps.lst");

  const ProcessResult refused = run({});
  ASSERT_TRUE(refused.finished && refused.exited) << refused.Describe();
  EXPECT_EQ(refused.code, 1) << refused.Describe();
  EXPECT_NE(refused.err.find("rorodir: map list " + (quake2 / "baseq2" / "maps.lst").string() +
                             " (C:\\QUAKE2\\BASEQ2\\MAPS.LST) not replaced: " +
                             // Another user's list is named with its owner.
                             (root ? "owned by root: remove it, or run as that user" : "Permission denied") +
                             " (error 70)\n"),
            std::string::npos)
      << refused.Describe();
  EXPECT_NE(refused.err.find("rorodir: report " + (quake2 / "RORODIR.TXT").string() +
                             " (C:\\QUAKE2\\RORODIR.TXT) not written: Permission denied (error 70)\n"),
            std::string::npos)
      << refused.Describe();

  const std::string report = mine.path() + "/q2 report.txt";
  const std::string list = mine.path() + "/maps.lst";
  const ProcessResult r = run({"--report=" + report, "--maps-list-file=" + list, "--titles"});
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  EXPECT_EQ(WithoutListNote(r.err), "");
  EXPECT_EQ(r.out.find(" maps; report " + report + " (Z:\\"), r.out.find(' ')) << r.out;
  EXPECT_NE(ReadBytes(report).find("THERE ARE"), std::string::npos);
  // The titles of the game's own list come along into the user's.
  const std::string written = ReadBytes(list);
  EXPECT_NE(written.find("CANYON1 \"Canyon Run (from the old list)\"\r\n"), std::string::npos) << written;
  EXPECT_FALSE(fs::exists(quake2 / "RORODIR.TXT"));
  EXPECT_EQ(ReadBytes(quake2 / "baseq2" / "maps.lst"), gameList);
  if (!root) {
    for (const fs::path& folder : {quake2, quake2 / "baseq2"}) {
      fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    }
  }
}

// A host name that is not UTF-8 cannot stand in JSON as it is: its bad
// byte becomes U+FFFD and the document stays valid.
TEST(BatchJsonNames, HostNameNotUtf8) {
  TempFolder driveC, start;
  driveC.WriteFile("q2/baseq2/maps/caf\xE9.bsp", "x");
  ProcessOptions options;
  options.argv = {"", "--batch", "--game=quake2", "--print=no", "--maps-list=no", "--dir=C:\\Q2",
                  "--json"};
  options.environment["RORODIR_DRIVE_C"] = driveC.path();
  options.workingDirectory = start.path();
  const ProcessResult r = RunProcess(options);
  ASSERT_TRUE(r.finished && r.exited && r.code == 0) << r.Describe();
  const json doc = json::parse(r.out);
  ASSERT_EQ(doc.at("maps").size(), 1u) << r.out;
  const std::string file = doc.at("maps")[0].at("file");
  EXPECT_EQ(file.substr(file.size() - 10), "caf\xEF\xBF\xBD.bsp") << file;
}

}  // namespace
}  // namespace rorodir::e2e
