// A whole run in the real terminal that prints through the private spooler.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/run_checks.h"
#include "support/ci_rule.h"
#include "support/cups_spooler.h"
#include "support/fake_machine.h"
#include "support/process_run.h"
#include "support/pty_harness.h"

namespace rorodir {
namespace {

using e2e::PtyOptions;
using e2e::PtySession;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

enum class Lp { kSpooler, kMissing, kNoScheduler };

struct PrintRunCase {
  const char* name;
  bool print;  // the answer to "PRINT"
  Lp lp;
  bool expectJob;
  // How the failed print is named on standard error ("" when none is):
  // the start of the line, whose end is lp's own words and the error number.
  const char* said;
};

// Each line said on standard error, whole, of the form of `c.said`.
void ExpectPrintFailureSaid(const PrintRunCase& c, const std::string& err) {
  if (!*c.said) {
    EXPECT_EQ(err, "");
    return;
  }
  EXPECT_EQ(err.rfind(c.said, 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  const std::string number = c.lp == Lp::kMissing ? " (error 68)\n" : " (error 25)\n";
  EXPECT_TRUE(err.ends_with(number)) << err;
}

void PrintTo(const PrintRunCase& c, std::ostream* out) { *out << c.name; }

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class PrintEndToEndTest : public ::testing::TestWithParam<PrintRunCase> {
 protected:
  void SetUp() override {
    if (!spooler.ready()) RORODIR_SKIP_OR_FAIL_UNDER_CI("no private CUPS spooler: " << spooler.whyNot());
    const char* source = ::getenv("RORODIR_SOURCE");
    ASSERT_NE(source, nullptr) << "RORODIR_SOURCE is not set";
    const fs::path demo = fs::path(source) / "demo/drive-c/quake";
    ASSERT_TRUE(fs::is_directory(demo)) << demo;
    // A copy, so that the run writes its report there and not in the tree.
    fs::copy(demo, games.path() + "/quake", fs::copy_options::recursive);
    gameDir = games.path() + "/quake";
    spooler.RemoveOutput();
    jobsBefore = spooler.CompletedJobs().size();
  }


  CupsSpooler& spooler = CupsSpooler::Shared();
  TempFolder games;
  TempFolder start;
  std::string gameDir;
  size_t jobsBefore = 0;
};

TEST_P(PrintEndToEndTest, QuakeRunWithAPathTypedAfterOther) {
  const PrintRunCase& c = GetParam();
  PtyOptions options;
  options.workingDirectory = start.path();
  options.unset = {"RORODIR_DRIVE_C", "PRINTER", "LPDEST"};
  switch (c.lp) {
    case Lp::kSpooler:
      options.environment["CUPS_SERVER"] = spooler.server();
      break;
    case Lp::kMissing:
      options.environment["CUPS_SERVER"] = spooler.server();
      options.environment["PATH"] = start.MakeFolder("no-programs");
      break;
    case Lp::kNoScheduler:
      options.environment["CUPS_SERVER"] = start.path() + "/no-scheduler.sock";
      break;
  }
  PtySession session(options);

  e2e::ChooseItem(session, "GAME", 0);                               // QUAKE
  e2e::ChooseItem(session, "PRINT", c.print ? 0 : 1);                // YES / NO
  e2e::ChooseItem(session, "CUSTOMIZE QUAKE2 MAPS.LST", 1);          // NO
  e2e::ChooseItem(session, "VIEW MAPS ON SCREEN", 1);                // NO
  // No drive C: here, so Z: is "/" and a Linux path reaches the game.
  e2e::GiveOtherDirectory(session, gameDir);

  e2e::ExitStatus status = session.WaitForExit(milliseconds(30000));
  ASSERT_TRUE(status.finished) << session.ScreenDump();
  EXPECT_TRUE(status.exited && status.code == (*c.said ? 1 : 0)) << status.Describe();
  EXPECT_FALSE(session.altScreenActive());
  // After the terminal is given back: the shell's screen holds what the
  // program said on standard error, one line (wrapped at 80 columns).
  std::string said = e2e::ScreenAsText(session);
  while (!said.empty() && said.back() == ' ') said.pop_back();
  ExpectPrintFailureSaid(c, said.empty() ? said : said + "\n");

  const std::string report = ReadBytes(gameDir + "/RORODIR.TXT");
  ASSERT_FALSE(report.empty()) << "no report in " << gameDir;
  ASSERT_TRUE(spooler.WaitForJobs()) << "the job did not finish";
  if (c.expectJob) {
    EXPECT_EQ(spooler.CompletedJobs().size(), jobsBefore + 1);
    EXPECT_TRUE(spooler.Output() == report + "\f\r\n")
        << "printed " << spooler.Output().size() << " bytes, report " << report.size();
  } else {
    EXPECT_EQ(spooler.CompletedJobs().size(), jobsBefore);
    EXPECT_EQ(spooler.Output(), "");
  }
  // Nothing lp says reaches the terminal by itself; only the program's
  // line quotes it, once the alternate screen is left.
  const std::string output = session.BytesSince(0);
  EXPECT_EQ(output.find("request id"), std::string::npos);
  EXPECT_EQ(output.substr(0, output.rfind("\x1b[?1049l")).find("lp:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PrintEndToEndTest,
    ::testing::Values(PrintRunCase{"PrintsTheReportThenFormFeedCrLf", true, Lp::kSpooler, true, ""},
                      PrintRunCase{"PrintNoSendsNothing", false, Lp::kSpooler, false, ""},
                      PrintRunCase{"MissingLpIsSaid", true, Lp::kMissing, false,
                                   "rorodir: printing failed: lp: No such file or directory"},
                      PrintRunCase{"FailingLpIsSaidInItsWords", true, Lp::kNoScheduler, false,
                                   "rorodir: printing failed: lp: "}),
    [](const ::testing::TestParamInfo<PrintRunCase>& info) { return std::string(info.param.name); });

// The same three printers in a batch run: a job that fails is named on
// standard error and the status is 1; the report is written either way.
class BatchPrintTest : public PrintEndToEndTest {};

TEST_P(BatchPrintTest, PrintsOrNamesTheFailure) {
  const PrintRunCase& c = GetParam();
  e2e::ProcessOptions batch;
  batch.argv = {"", "--batch", "--game=quake", "--print=" + std::string(c.print ? "yes" : "no"),
                "--maps-list=no", "--dir=C:\\QUAKE"};
  // A drive of its own: a host path would lead through the busy /tmp.
  batch.environment["RORODIR_DRIVE_C"] = games.path();
  batch.workingDirectory = start.path();
  batch.environment["CUPS_SERVER"] = c.lp == Lp::kNoScheduler
                                         ? start.path() + "/no-scheduler.sock"
                                         : spooler.server();
  if (c.lp == Lp::kMissing) batch.environment["PATH"] = start.MakeFolder("no-programs");
  const e2e::ProcessResult r = RunProcess(batch);
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  const std::string report = ReadBytes(gameDir + "/RORODIR.TXT");
  ASSERT_FALSE(report.empty());
  EXPECT_NE(r.out.find(" maps; report "), std::string::npos) << r.out;
  ASSERT_TRUE(spooler.WaitForJobs()) << "the job did not finish";
  if (c.expectJob) {
    EXPECT_EQ(r.code, 0) << r.Describe();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(spooler.CompletedJobs().size(), jobsBefore + 1);
    EXPECT_TRUE(spooler.Output() == report + "\f\r\n");
  } else if (c.print) {
    EXPECT_EQ(r.code, 1) << r.Describe();
    ExpectPrintFailureSaid(c, r.err);
    EXPECT_EQ(spooler.CompletedJobs().size(), jobsBefore);
  } else {
    EXPECT_EQ(r.code, 0) << r.Describe();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(spooler.CompletedJobs().size(), jobsBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchPrintTest,
    ::testing::Values(PrintRunCase{"Prints", true, Lp::kSpooler, true, ""},
                      PrintRunCase{"PrintNo", false, Lp::kSpooler, false, ""},
                      PrintRunCase{"MissingLp", true, Lp::kMissing, false,
                                   "rorodir: printing failed: lp: No such file or directory"},
                      PrintRunCase{"NoScheduler", true, Lp::kNoScheduler, false,
                                   "rorodir: printing failed: lp: "}),
    [](const ::testing::TestParamInfo<PrintRunCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir
