// A free-space query the host fails is no full disk: the report is written
// without the figure's line, the run names the failure, and the JSON says
// null where it has no figure.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/cli/batch_json.h"
#include "app/run/main_sequence.h"
#include "app/app_fixture.h"

namespace rorodir {
namespace {

using testing::AppRun;

struct FreeSpaceCase {
  const char* name;
  int hostError;  // 0: the query answers
};

class FreeSpaceQuery : public ::testing::TestWithParam<FreeSpaceCase> {};

TEST_P(FreeSpaceQuery, AFailedOneLeavesTheFigureOutAndIsNamed) {
  const FreeSpaceCase& c = GetParam();
  AppRun run;
  run.fake->driveC->WriteFile("QUAKE2/BASEQ2/MAPS/base1.bsp", "IBSP");
  run.fake->disk->freeSpaceFault = c.hostError;
  run.keyboard.ChooseAll({2, 2, 2, 2, 2});  // QUAKE2, no print, no list, no view, C:\QUAKE2
  RunMainSequence(run.services, run.state);
  const std::string report = run.fake->driveC->ReadFile("QUAKE2/RORODIR.TXT");
  ASSERT_NE(report.find("THERE ARE 1 MAPS ON RECORD"), std::string::npos) << report;
  const std::string failures = run.state.failedSteps.Text();
  const std::string json = BatchJson(run.state, *run.fake->disk);
  if (c.hostError == 0) {
    EXPECT_NE(report.find("C:\\ HAS"), std::string::npos) << report;
    EXPECT_FALSE(run.state.failedSteps.any()) << failures;
    EXPECT_EQ(json.find("\"freeBytes\": null"), std::string::npos) << json;
    return;
  }
  EXPECT_EQ(report.find("MEGABYTES LEFT"), std::string::npos) << report;
  EXPECT_EQ(report.find(" HAS"), std::string::npos) << report;
  // The rest of the footer stands, the credit line last.
  EXPECT_NE(report.find(" ---------- "), std::string::npos) << report;
  EXPECT_TRUE(report.ends_with("\r\n")) << report;
  const size_t lastLine = report.rfind("\r\n", report.size() - 3);
  EXPECT_NE(report.find(" ---------- ", lastLine), std::string::npos) << report;
  EXPECT_TRUE(run.state.failedSteps.any());
  EXPECT_NE(failures.find("free space of C:\\ unknown"), std::string::npos) << failures;
  EXPECT_NE(failures.find(std::strerror(c.hostError)), std::string::npos) << failures;
  EXPECT_NE(json.find("\"freeBytes\": null"), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(Faults, FreeSpaceQuery,
                         ::testing::Values(FreeSpaceCase{"Answered", 0}, FreeSpaceCase{"IoError", EIO},
                                           FreeSpaceCase{"NoMemory", ENOMEM}, FreeSpaceCase{"Denied", EACCES}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir
