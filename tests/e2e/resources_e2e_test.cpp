// Whole runs as a user meets them when the machine is short of memory or of
// file descriptors, when the game folder holds a planted link, and when a
// stock install has no map folder: the old files stay byte for byte (or
// the complete new ones come), a failure is said with status 1, and
// nothing outside the game folder is read or written.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/run_checks.h"
#include "support/ci_rule.h"
#include "support/fake_machine.h"
#include "support/file_bytes.h"
#include "support/process_run.h"
#include "support/pty_harness.h"
#include "support/sanitizer_build.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOldList = "old1 old1\r\nold2 old2\r\n";
constexpr const char* kOldReport = "AN OLD REPORT\r\n";

std::string Binary() { return ::getenv("RORODIR_BINARY"); }

// The report without what moves between two runs: the time in the count
// line and the free space in the last.
std::string Steady(const std::string& report) {
  std::string out;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (const size_t at = line.find(" MAPS ON RECORD AS OF: "); at != std::string::npos) line.resize(at);
    if (line.find("MEGABYTES LEFT") != std::string::npos) line = "(free space)";
    out += line + "\n";
  }
  return out;
}

std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.path().filename().string().starts_with(".rorodir-")) found.push_back(e.path().string());
  }
  return found;
}

enum class Resource { kDescriptors, kMemory };

// One sweep of a limit (ulimit -n descriptors, or ulimit -v kilobytes)
// from below the least the program starts with up to what the whole run
// takes, in the batch run or in the real terminal.
struct ShortageCase {
  const char* name;
  Resource resource;
  bool inTerminal;
  int first;
  int last;
  int step;
};

const ShortageCase kShortageCases[] = {
    {"DescriptorsInTheBatchRun", Resource::kDescriptors, false, 3, 40, 1},
    {"MemoryInTheBatchRun", Resource::kMemory, false, 2048, 96 * 1024, 256},
    {"DescriptorsInTheTerminal", Resource::kDescriptors, true, 3, 40, 1},
    {"MemoryInTheTerminal", Resource::kMemory, true, 2048, 96 * 1024, 512},
};

// A Quake 2 folder on drive C: with many maps (a few with titles) and an
// old list and report.
class Shortage : public ::testing::TestWithParam<ShortageCase> {
 protected:
  void SetUp() override {
    quake2 = fs::path(driveC.path()) / "quake2";
    WriteQuake2Maps(driveC.path(), kMaps);
    WriteBytes(quake2 / "baseq2" / "maps" / "big hall.bsp", "IBSP");
    PutOldFilesBack();
  }
  void PutOldFilesBack() const {
    WriteBytes(quake2 / "baseq2" / "maps.lst", kOldList);
    WriteBytes(quake2 / "RORODIR.TXT", kOldReport);
  }
  std::string List() const { return ReadBytes(quake2 / "baseq2" / "maps.lst"); }
  std::string Report() const { return ReadBytes(quake2 / "RORODIR.TXT"); }

  // The batch run under `limit` (a ulimit option and value; "" for none).
  ProcessResult Batch(const std::string& limit, const std::string& dir = "C:\\QUAKE2") const {
    ProcessOptions o;
    o.argv = {"/bin/sh", "-c", limit.empty() ? "exec \"$@\"" : "ulimit " + limit + " && exec \"$@\"",
              "sh", Binary(), "--batch", "--game=quake2", "--print=no", "--maps-list=yes",
              "--titles", "--dir=" + dir};
    o.workingDirectory = driveC.path();
    o.environment["RORODIR_DRIVE_C"] = driveC.path();
    return RunProcess(o);
  }

  // The same run in the real terminal under `limit` (a ulimit option and
  // value): the options answer the questions, the progress display shows.
  PtyOptions Terminal(const std::string& limit) const {
    PtyOptions options = ProgramOptions(driveC.path(), driveC.path());
    options.program = "/bin/sh";
    options.arguments = {"-c", "ulimit " + limit + " && exec \"$@\"", "sh", Binary(),
                         "--game=quake2", "--print=no", "--maps-list=yes", "--view=no", "--titles",
                         "--dir=C:\\QUAKE2"};
    return options;
  }

  // After a run: either the old files and a failure said with status 1, or
  // the whole new ones and status 0. True for a failed run.
  bool ExpectOldOrWhole(int code, const std::string& said) {
    EXPECT_TRUE(Temporaries(driveC.path()).empty());
    if (code == 0) {
      EXPECT_EQ(List(), newList);
      EXPECT_EQ(Steady(Report()), newReport);
      return false;
    }
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("rorodir: "), std::string::npos) << said;
    // A run that ended before its work (the terminal could not be set up)
    // names no file and touched none.
    if (said.find("report") == std::string::npos && said.find("map list") == std::string::npos) {
      EXPECT_EQ(List(), kOldList);
      EXPECT_EQ(Report(), kOldReport);
      return true;
    }
    // Each file is the old one or the whole new one; a file not replaced
    // is named.
    const std::string list = List();
    if (list != newList) {
      EXPECT_EQ(list, kOldList);
      EXPECT_NE(said.find("map list"), std::string::npos) << said;
    }
    const std::string report = Report();
    if (Steady(report) != newReport) {
      EXPECT_EQ(report, kOldReport);
      EXPECT_NE(said.find("report"), std::string::npos) << said;
    }
    return true;
  }

  void TakeTheWholeRun() {
    const ProcessResult whole = Batch("");
    ASSERT_TRUE(whole.exited && whole.code == 0) << whole.Describe();
    newList = List();
    newReport = Steady(Report());
    ASSERT_NE(newList.find("M9 M9"), std::string::npos);
    PutOldFilesBack();
  }

  static constexpr int kMaps = 20000;
  TempFolder driveC;
  fs::path quake2;
  std::string newList;
  std::string newReport;
};

// Every run ends with the old files or the whole new ones, and a failing
// one says so with status 1. In the real terminal the screens run, the
// terminal comes back, and the failure is said after it (a few maps, so
// that the progress display is short; Esc typed ahead ends it).
TEST_P(Shortage, LeavesTheOldFilesOrTheWholeNewOnesAndSaysAFailure) {
  const ShortageCase& c = GetParam();
  if (c.resource == Resource::kDescriptors) {
    RORODIR_SKIP_WITHOUT_SPARE_DESCRIPTORS();
  } else if (kSanitizerBuild) {
    // AddressSanitizer reserves far more address space than any such limit.
    GTEST_SKIP() << "address space limits and AddressSanitizer do not mix";
  }
  TakeTheWholeRun();
  if (HasFatalFailure()) return;
  const bool descriptors = c.resource == Resource::kDescriptors;
  int failed = 0;
  int started = 0;
  bool whole = false;
  for (int value = c.first; value <= c.last && !whole; value += c.step) {
    const std::string limit = (descriptors ? "-n " : "-v ") + std::to_string(value);
    SCOPED_TRACE("ulimit " + limit);
    PutOldFilesBack();
    if (!descriptors) {
      // Below some limit the loader cannot map the program, or the C++
      // run-time cannot set aside the memory it throws its errors with: no
      // program starts there. A run on a missing folder (a few kilobytes
      // and a failure) shows where the program stands.
      const ProcessResult probe = Batch(limit, "C:\\NOWHERE");
      if (!probe.exited || (probe.code != 0 && probe.code != 1)) {
        EXPECT_EQ(started, 0) << probe.Describe();
        continue;
      }
      ++started;
    }
    int code = 0;
    std::string said;
    if (!c.inTerminal) {
      const ProcessResult r = Batch(limit);
      // With too few descriptors the loader cannot open the program's
      // libraries: that is no run of it.
      if (descriptors && r.exited && r.code == 127) {
        EXPECT_EQ(List(), kOldList);
        continue;
      }
      ASSERT_TRUE(r.exited) << r.Describe();
      code = r.code;
      said = r.err;
    } else {
      PtySession pty(Terminal(limit));
      pty.SendBytes("\033");
      const ExitStatus status = pty.WaitForExit(milliseconds(60000));
      ASSERT_TRUE(status.finished) << pty.ScreenDump();
      ASSERT_TRUE(status.exited) << status.Describe() << pty.ScreenDump();
      if (descriptors && status.code == 127) {
        EXPECT_EQ(List(), kOldList);
        continue;
      }
      EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
      code = status.code;
      said = ScreenAsText(pty);
    }
    if (ExpectOldOrWhole(code, said)) ++failed;
    whole = code == 0;
  }
  EXPECT_TRUE(whole);
  EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, Shortage, ::testing::ValuesIn(kShortageCases),
                         [](const ::testing::TestParamInfo<ShortageCase>& info) {
                           return std::string(info.param.name);
                         });

// A stock install keeps its maps in a pack and has no map folder; run from
// a folder that holds map files of its own, it lists none of those, and
// ends as a run that found no maps.
TEST(StockInstall, WithoutAMapFolderListsNoMapOfTheCurrentFolder) {
  TempFolder root;
  const fs::path quake2 = fs::path(root.path()) / "quake2";
  fs::create_directories(quake2 / "baseq2");
  WriteBytes(quake2 / "baseq2" / "maps.lst", kOldList);
  const fs::path work = fs::path(root.path()) / "work";
  for (const char* map : {"a.bsp", "b.bsp", "c.bsp"}) WriteBytes(work / map, "IBSP");
  ProcessOptions o;
  o.argv = {Binary(), "--batch", "--game=quake2", "--print=no", "--maps-list=yes",
            "--dir=" + quake2.string()};
  o.workingDirectory = work.string();
  const ProcessResult r = RunProcess(o);
  ASSERT_TRUE(r.finished) << r.Describe();
  EXPECT_EQ(ReadBytes(quake2 / "baseq2" / "maps.lst"), kOldList);
  const std::string report = ReadBytes(quake2 / "RORODIR.TXT");
  EXPECT_NE(report.find("THERE ARE 0 MAPS"), std::string::npos) << report << r.Describe();
  // No map folder is no failure: the run's status stays 0.
  EXPECT_EQ(r.err.find("map folder"), std::string::npos) << r.Describe();
  EXPECT_TRUE(r.exited && r.code == 0) << r.Describe();
}

// A game folder whose host name code page 437 cannot write (its drive
// names it all the same) is taken by --dir, and the report lands in it.
TEST(HostPathDir, TakesCharactersOutsideCodePage437) {
  TempFolder root;
  const fs::path game = fs::path(root.path()) / "\xC5\x82\xC3\xB3" "d" "\xC5\xBA";  // łódź
  WriteBytes(game / "baseq2" / "maps" / "m1.bsp", "IBSP");
  WriteBytes(game / "baseq2" / "maps.lst", kOldList);
  ProcessOptions o;
  o.argv = {Binary(), "--batch", "--game=quake2", "--print=no", "--maps-list=yes",
            "--dir=" + game.string()};
  o.workingDirectory = root.path();
  const ProcessResult r = RunProcess(o);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  EXPECT_NE(ReadBytes(game / "RORODIR.TXT").find("THERE ARE 1 MAPS"), std::string::npos) << r.Describe();
  EXPECT_EQ(ReadBytes(game / "baseq2" / "maps.lst"), "M1 M1\r\n");
}

}  // namespace
}  // namespace rorodir::e2e
