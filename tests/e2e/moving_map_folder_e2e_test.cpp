// Batch runs while another process renames the map folder away and back
// in a loop, as a sync tool or a mod manager does: a run lists every map
// or fails and says so; it never commits a short list or a blank name.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/pack_fixtures.h"
#include "support/process_run.h"
#include "support/temp_folder.h"

namespace rorodir {
namespace {

namespace fs = std::filesystem;

constexpr int kLooseMaps = 200;
constexpr int kRuns = 300;
constexpr const char* kOldList = "OLD OLD\r\n";
constexpr const char* kOldReport = "old report\r\n";

// Renames maps to maps.x and back until killed, or a bounded number of
// times; only async-signal-safe calls after the fork.
pid_t StartRenaming(const std::string& maps) {
  const std::string away = maps + ".x";
  const pid_t child = ::fork();
  if (child != 0) return child;
  // Mostly there, as a sync tool leaves it: most runs meet it whole.
  const timespec pause{0, 100'000};
  for (long i = 0; i < 5'000'000; ++i) {
    if (::rename(maps.c_str(), away.c_str()) == 0) (void)::rename(away.c_str(), maps.c_str());
    ::nanosleep(&pause, nullptr);
  }
  ::_exit(0);
}

// The list's lines; every one must name a map.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// A list of every map, each line naming one.
void ExpectWholeList(const std::string& list, int maps, const std::string& what) {
  const std::vector<std::string> lines = Lines(list);
  ASSERT_EQ(static_cast<int>(lines.size()), maps) << what << "\n" << list;
  for (const std::string& line : lines) {
    ASSERT_TRUE(!line.empty() && line[0] != ' ' && line.rfind("\"\"", 0) != 0)
        << what << ": [" << line << "]";
  }
}

TEST(MovingMapFolder, NoRunCommitsAShortListOrABlankName) {
  TempFolder driveC;
  TempFolder start;
  const fs::path base = fs::path(driveC.path()) / "quake2" / "baseq2";
  for (int i = 0; i < kLooseMaps; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%03d.bsp", i);
    WriteBytes(base / "maps" / name, "IBSP");
  }
  WriteBytes(base / "pak0.pak", testing::PackFile({{"maps/packed.bsp", "IBSP"}}));
  const std::string maps = (base / "maps").string();

  const pid_t renamer = StartRenaming(maps);
  ASSERT_GT(renamer, 0);
  int committed = 0;
  int failed = 0;
  // (With --packs a map folder away for a whole run is a game without
  // one, whose pack maps are all it has: no case for this loop.)
  const std::vector<std::vector<std::string>> extras = {{}, {"--titles"}, {"--json"}};
  for (int run = 0; run < kRuns && !::testing::Test::HasFatalFailure(); ++run) {
    const std::vector<std::string>& extra = extras[run % extras.size()];
    WriteBytes(base / "maps.lst", kOldList);
    WriteBytes(base.parent_path() / "RORODIR.TXT", kOldReport);
    e2e::ProcessOptions batch;
    batch.argv = {"", "--batch", "--game=quake2", "--print=no", "--maps-list=yes", "--dir=C:\\QUAKE2"};
    batch.argv.insert(batch.argv.end(), extra.begin(), extra.end());
    batch.environment["RORODIR_DRIVE_C"] = driveC.path();
    batch.workingDirectory = start.path();
    const e2e::ProcessResult r = e2e::RunProcess(batch);
    ASSERT_TRUE(r.finished && r.exited) << r.Describe();
    const std::string what = "run " + std::to_string(run) + "\n" + r.Describe();
    const int all = kLooseMaps;
    const std::string list = ReadBytes(base / "maps.lst");
    const std::string report = ReadBytes(base.parent_path() / "RORODIR.TXT");
    if (r.code == 0) {
      ++committed;
      // Away from before the drive steps to past the scan, the folder was
      // not there for the whole run: a game without a map folder, whose
      // list holds what its packs offer.
      if (report.find("THERE ARE 0 MAPS") != std::string::npos) {
        EXPECT_EQ(list, "PACKED PACKED\r\n") << what;
        continue;
      }
      // The list holds the pack's map after the loose ones.
      ExpectWholeList(list, all + 1, what);
      EXPECT_NE(report.find("THERE ARE " + std::to_string(all) + " MAPS"), std::string::npos) << what;
      EXPECT_EQ(r.err, "") << what;
      if (extra == std::vector<std::string>{"--json"}) {
        EXPECT_NE(r.out.find("\"mapCount\": " + std::to_string(all)), std::string::npos) << what;
        EXPECT_EQ(r.out.find("\"name\": \"\""), std::string::npos) << what;
        EXPECT_EQ(r.out.find("\"file\": \"\""), std::string::npos) << what;
      }
      continue;
    }
    ++failed;
    // A failing run says why and leaves each file old or whole.
    EXPECT_EQ(r.code, 1) << what;
    EXPECT_NE(r.err, "") << what;
    if (list != kOldList) ExpectWholeList(list, all + 1, what);
    // Away from before the drive steps to past the scan (the renamer not
    // run meanwhile), it was not there: the run says so, as for any
    // missing map folder, and its report lists no map.
    const bool notEntered = r.err.find("rorodir: map folder ") != std::string::npos &&
                            r.err.find(" (C:\\QUAKE2\\BASEQ2\\MAPS) not entered: ") != std::string::npos;
    if (report != kOldReport && !notEntered) {
      EXPECT_NE(report.find("THERE ARE " + std::to_string(all) + " MAPS"), std::string::npos) << what;
    }
  }
  ::kill(renamer, SIGKILL);
  int status = 0;
  ::waitpid(renamer, &status, 0);
  if (!fs::exists(maps)) fs::rename(maps + ".x", maps);
  EXPECT_EQ(committed + failed, kRuns);
  std::printf("%d runs committed, %d failed\n", committed, failed);
}

}  // namespace
}  // namespace rorodir
