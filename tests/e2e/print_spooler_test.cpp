// Printing through a real CUPS scheduler of the test's own.

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "support/case_name.h"
#include "support/scoped_env.h"
#include "app/run/closing_steps.h"
#include "dos/services.h"
#include "platform/dos_error.h"
#include "platform/lp_printer.h"
#include "support/ci_rule.h"
#include "support/cups_spooler.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

// Prints through the platform's lp client into a private CUPS scheduler and compares the bytes
// that come out. The fixture clears old output and points CUPS_SERVER at that scheduler; a test
// then gathers bytes in an LpPrinter, and EndJob hands them over or throws. Printed() waits for
// the queue before it reads, so job counts are taken after it. The spooler is shared between
// tests, so a test that counts jobs compares with a count from before its own.
class PrintSpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!spooler.ready()) RORODIR_SKIP_OR_FAIL_UNDER_CI("no private CUPS spooler: " << spooler.whyNot());
    spooler.RemoveOutput();
    server.emplace("CUPS_SERVER", spooler.server());
  }

  // The printed bytes once the queue is empty.
  std::string Printed() {
    // EXPECT and not ASSERT: a fatal assertion needs a function that returns void.
    EXPECT_TRUE(spooler.WaitForJobs()) << "the job did not finish";
    return spooler.Output();
  }

  CupsSpooler& spooler = CupsSpooler::Shared();
  // Optional because the server's name is read only in SetUp; once set, it lasts as long as the
  // fixture.
  std::optional<ScopedEnv> server;
};

// A report as the program writes it: CR LF lines, code page 437 bytes.
std::string SampleReport() {
  std::string report = "RORODIR report\r\n";
  report += "E1M1    .BSP   The Slipgate Complex\r\n";
  // The blank after \xBB matters: a hex escape takes every hex digit that follows, and the b of
  // "box" is one.
  report += "\xC9\xCD\xCD\xBB box \xB0\xB1\xB2\xDB shades \x81\x82\x84\r\n";
  for (int i = 0; i < 200; ++i) report += "line " + std::to_string(i) + "\r\n";
  return report;
}

// A machine of fakes whose printer is the real one.
struct PrintingMachine {
  // The members are built in the order they are declared: machine takes parts of fake and printer,
  // and services takes machine, so neither may move above what it uses. This body runs last, when
  // the report text and the drive exist.
  PrintingMachine() { fake.driveC->WriteFile("RORODIR.TXT", report); }
  const std::string report = SampleReport();
  FakeMachine fake;
  LpPrinter printer;
  Machine machine{fake.video, fake.keyboard, fake.clock, *fake.disk, printer};
  Services services{machine};
};

TEST_F(PrintSpoolerTest, TypedReportThenFormFeedCrLfPrintAsOneJob) {
  PrintingMachine m;
  m.services.files.TypeToPrinter("RORODIR.TXT");
  m.machine.printer.PrintBytes("\f\r\n");
  m.machine.printer.EndJob();
  EXPECT_TRUE(Printed() == m.report + "\f\r\n");
}

class PrintSpoolerStepTest : public PrintSpoolerTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(PrintSpoolerStepTest, PrintingStepPrintsOnlyOnYes) {
  PrintingMachine m;
  AppState state;
  state.printAnswer = AnswerNamed(GetParam());
  // The report as this run's report step wrote it.
  struct stat st {};
  ASSERT_EQ(::stat((m.fake.driveC->path() + "/RORODIR.TXT").c_str(), &st), 0);
  // Device and inode identify the file itself, whatever its path.
  state.writtenReport = FileIdentity{st.st_dev, st.st_ino, nullptr};
  const size_t before = spooler.CompletedJobs().size();
  RunPrinting(m.services, state);
  const bool yes = state.printAnswer == Answer::kYes;
  EXPECT_TRUE(Printed() == (yes ? m.report + "\f\r\n" : ""));
  // YES adds one job and NO none, so an empty job sent after NO would fail here even though it
  // prints nothing.
  EXPECT_EQ(spooler.CompletedJobs().size(), before + (yes ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Answers, PrintSpoolerStepTest, ::testing::Values("YES", "NO"), CaseName{});

TEST_F(PrintSpoolerTest, EveryByteValueArrivesUnchanged) {
  std::string bytes;
  // The counter is an int, as a char could never reach 256; the string also holds the zero byte.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  LpPrinter printer;
  printer.PrintBytes(bytes);
  printer.EndJob();
  EXPECT_TRUE(Printed() == bytes);
}

TEST_F(PrintSpoolerTest, JobGoesOutAsOneJobTitledAfterTheReport) {
  const std::vector<int> before = spooler.CompletedJobs();
  LpPrinter printer;
  printer.PrintBytes("first part ");
  printer.PrintBytes("second part\f\r\n");
  printer.EndJob();
  EXPECT_EQ(Printed(), "first part second part\f\r\n");
  const std::vector<int> after = spooler.CompletedJobs();
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(spooler.JobTitle(after.back()), "RORODIR.TXT");
}

struct RefusedCase {
  const char* name;
  const char* variable;
  const char* value;  // "" : the spooler's own socket folder, without a scheduler
};

class PrintSpoolerRefusedTest : public PrintSpoolerTest,
                                public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PrintSpoolerRefusedTest, RefusedJobIsADeviceFault) {
  const RefusedCase& c = GetParam();
  // An empty value becomes the output path plus ".nosocket"; the LPDEST case keeps the fixture's
  // scheduler and names an unknown queue.
  std::string value = *c.value ? c.value : spooler.outputPath() + ".nosocket";
  ScopedEnv setting(c.variable, value);
  LpPrinter printer;
  printer.PrintBytes("report\f\r\n");
  try {
    // Only EndJob may throw the expected error; one from PrintBytes above would fail the test.
    printer.EndJob();
    FAIL() << "lp accepted the job";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), error::kDeviceFault);
  }
  EXPECT_TRUE(spooler.WaitForJobs());
  EXPECT_EQ(spooler.Output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintSpoolerRefusedTest,
    ::testing::Values(RefusedCase{"NoSuchDestination", "LPDEST", "no-such-queue"},
                      RefusedCase{"NoScheduler", "CUPS_SERVER", ""}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir
