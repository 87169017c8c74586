// Whole runs on the fakes that run short of file descriptors at every
// point: each ends with the old files byte for byte and the failure noted,
// or with the whole new files and nothing noted. A lookup that fails for
// want of a descriptor is never an empty name or a missing title.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run/main_sequence.h"
#include "support/sanitizer_build.h"
#include "platform/dos_error.h"
#include "app/app_fixture.h"
#include "support/pack_fixtures.h"

namespace rorodir {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOldList = "old1 old1\r\nold2 old2\r\n";
constexpr const char* kOldReport = "AN OLD REPORT\r\n";

// What the child says through its exit status.
constexpr int kReportFailed = 1;
constexpr int kListFailed = 2;
constexpr int kEndedEarly = kReportFailed | kListFailed | 4;  // a DosError before the work
constexpr int kThrew = 8;
constexpr int kNoLimit = 9;

// The report without its last line (the free space, which other writers
// on the machine move between two runs).
std::string WithoutFreeSpace(const std::string& report) {
  const size_t last = report.rfind("\r\n", report.size() >= 2 ? report.size() - 3 : 0);
  return last == std::string::npos ? report : report.substr(0, last);
}

class DescriptorShortage : public ::testing::Test {
 protected:
  DescriptorShortage() {
    cFolder = root.MakeFolder("c");
    root.MakeFolder("c/WORK");
    for (int i = 1; i <= 12; ++i) {
      root.WriteFile("c/QUAKE2/BASEQ2/MAPS/map" + std::to_string(i) + ".bsp",
                     testing::BspFile(testing::Worldspawn("Title " + std::to_string(i))));
    }
    root.WriteFile("c/QUAKE2/BASEQ2/MAPS/long_name.bsp", testing::BspFile(testing::Worldspawn("Long")));
    root.WriteFile("c/QUAKE2/BASEQ2/maps.lst", kOldList);
    root.WriteFile("c/QUAKE2/RORODIR.TXT", kOldReport);
  }

  // QUAKE2, print NO, map list YES with titles, view NO, C:\QUAKE2, in a
  // child allowed `descriptors` open files (0: no limit). Its exit status.
  int RunInChild(rlim_t descriptors) const {
    const pid_t child = ::fork();
    if (child == 0) {
      int status = 0;
      try {
        DriveTable drives;
        drives[2] = cFolder;
        testing::AppRun run(std::make_unique<FakeMachine>(drives, cFolder + "/WORK"));
        run.keyboard.ChooseAll({2, 2, 1, 2, 2});
        run.state.listTitles = true;
        const rlimit limit{descriptors, descriptors};
        if (descriptors > 0 && ::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(kNoLimit);
        RunMainSequence(run.services, run.state);
        if (run.state.failures.report.failed) status |= kReportFailed;
        if (run.state.failures.mapsList.failed) status |= kListFailed;
      } catch (const DosError&) {
        // Start-up cannot read the start folder: the program ends with the
        // error's message before any file is touched.
        status = kEndedEarly;
      } catch (...) {
        status = kThrew;
      }
      ::_exit(status);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }

  std::string List() const { return root.ReadFile("c/QUAKE2/BASEQ2/maps.lst"); }
  std::string Report() const { return root.ReadFile("c/QUAKE2/RORODIR.TXT"); }
  void PutOldFilesBack() const {
    root.WriteFile("c/QUAKE2/BASEQ2/maps.lst", kOldList);
    root.WriteFile("c/QUAKE2/RORODIR.TXT", kOldReport);
  }
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(cFolder)) {
      if (e.path().filename().string().starts_with(".rorodir-")) found.push_back(e.path().string());
    }
    return found;
  }

  TempFolder root;
  std::string cFolder;
};

TEST_F(DescriptorShortage, LeavesTheOldFilesOrWritesWholeNewOnes) {
  RORODIR_SKIP_WITHOUT_SPARE_DESCRIPTORS();
  ASSERT_EQ(RunInChild(0), 0);
  const std::string newList = List();
  const std::string newReport = WithoutFreeSpace(Report());
  ASSERT_NE(newList.find("MAP1 \"Title 1\""), std::string::npos) << newList;
  ASSERT_NE(newList.find("LONG_NAME \"Long\""), std::string::npos) << newList;

  int failingRuns = 0;
  bool whole = false;
  for (rlim_t descriptors = 3; descriptors <= 64 && !whole; ++descriptors) {
    SCOPED_TRACE("descriptors " + std::to_string(descriptors));
    PutOldFilesBack();
    const int status = RunInChild(descriptors);
    ASSERT_GE(status, 0);
    ASSERT_LT(status, kThrew) << "the run did not end normally";
    EXPECT_TRUE(Temporaries().empty());
    // Each file is either the old one, its failure noted, or the whole new
    // one with nothing noted.
    if (status & kListFailed) {
      EXPECT_EQ(List(), kOldList);
    } else {
      EXPECT_EQ(List(), newList);
    }
    if (status & kReportFailed) {
      EXPECT_EQ(Report(), kOldReport);
    } else {
      EXPECT_EQ(WithoutFreeSpace(Report()), newReport);
    }
    if (status != 0) ++failingRuns;
    whole = status == 0;
  }
  EXPECT_TRUE(whole) << "no limit let the run finish";
  EXPECT_GT(failingRuns, 0) << "no limit made the run fail";
}

}  // namespace
}  // namespace rorodir
