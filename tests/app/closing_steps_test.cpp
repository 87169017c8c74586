/*
 * Runs the two closing steps, printing the report and drawing the last screen, on a fake machine.
 * Each test sets an answer in the run's state, puts RORODIR.TXT on drive C or leaves it out, and
 * calls one step. It then reads the result from the fake printer, the screen and the scripted
 * keyboard. Neither step may fail because the report is missing.
 */
#include "app/closing_steps.h"

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace rorodir {
namespace {

using testing::AppRun;

// The report as the report step leaves it, with bytes a translation would
// change: CR LF, a lone LF, a high code page 437 byte.
const std::string kReport = "MAP1           MAP2\r\n\r\nQUAKE2 \x84\n   12 MAPS\r\n";

class PrintingTest : public ::testing::Test {
 protected:
  // Every test of this fixture starts with a report on the drive; the test for a missing one
  // therefore does without the fixture.
  PrintingTest() { run.fake->driveC->WriteFile("RORODIR.TXT", kReport); }
  FakePrinter& printer() { return run.fake->printer; }
  AppRun run;
};

// The job must hold the report byte for byte, then a form feed and CR LF. An empty pending buffer
// shows that the job was closed and nothing was left behind.
TEST_F(PrintingTest, YesPrintsTheReportThenFormFeedAsOneJob) {
  run.state.printAnswer = "YES";
  const Video::Page before = run.video().page();
  RunPrinting(run.services, run.state);
  ASSERT_EQ(printer().jobs.size(), 1u);
  EXPECT_EQ(printer().jobs[0], kReport + "\f\r\n");
  EXPECT_TRUE(printer().pending.empty());
  EXPECT_EQ(run.video().page(), before);  // nothing shown while printing
}

TEST_F(PrintingTest, AnythingButYesPrintsNothing) {
  // Only the exact text YES prints; lower case yes counts as no.
  for (const char* answer : {"NO", "", "yes"}) {
    run.state.printAnswer = answer;
    RunPrinting(run.services, run.state);
  }
  EXPECT_TRUE(printer().jobs.empty());
  EXPECT_TRUE(printer().pending.empty());
}

// A printer fault must neither throw nor draw a message, so the page is compared with a copy taken
// beforehand.
TEST_F(PrintingTest, FailingPrinterIsSkippedSilently) {
  run.state.printAnswer = "YES";
  printer().failing = true;
  const Video::Page before = run.video().page();
  EXPECT_NO_THROW(RunPrinting(run.services, run.state));
  EXPECT_TRUE(printer().jobs.empty());
  EXPECT_EQ(run.video().page(), before);
}

// A plain TEST needs a suite name of its own, since GoogleTest does not allow TEST and TEST_F in
// one suite. With no report the job shrinks to the form feed and line end.
TEST(Printing, MissingReportStillFeedsThePage) {
  AppRun run;
  run.state.printAnswer = "YES";
  RunPrinting(run.services, run.state);
  ASSERT_EQ(run.fake->printer.jobs.size(), 1u);
  EXPECT_EQ(run.fake->printer.jobs[0], "\f\r\n");
}

class ClosingScreenTest : public ::testing::Test {
 protected:
  ClosingScreenTest() {
    run.services.console.SetTextMode();
    // Fills the screen with a visible pattern, so that cells the step clears can be told from
    // cells it leaves alone.
    run.video().Fill('X', 0x1F);
  }
  AppRun run;
};

TEST_F(ClosingScreenTest, WithoutViewerOnlyTheTitleRowsStay) {
  run.state.viewAnswer = "NO";
  RunClosingScreen(run.services, run.state);  // reads no key: the script is empty
  EXPECT_TRUE(run.RowsBlank(3, 24));
  // Attribute 0 shows that the hint was not drawn in row 24, where it would leave 15.
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(run.video().AttrAt(24, column), 0);
  EXPECT_EQ(run.video().Text(1), std::string(80, 'X'));
  EXPECT_EQ(run.video().Text(2), std::string(80, 'X'));
  EXPECT_EQ(run.video().Text(25), std::string(80, 'X'));
  // The menu box is recorded even when no viewer opens. Its first four numbers are the corners,
  // row 3 column 2 and row 23 column 78, where the viewer test finds the frame.
  const WindowRecord box{3, 2, 23, 78, 1, 2, 0, 2, 7, 7, 15, 3};
  EXPECT_EQ(run.state.menuBox, box);
}

TEST_F(ClosingScreenTest, ViewerShowsTheReportAboveTheHint) {
  run.fake->driveC->WriteFile("RORODIR.TXT", kReport);
  run.state.viewAnswer = "YES";
  // The key has to be queued before the step runs, because the viewer waits for it.
  run.keyboard.Esc();
  RunClosingScreen(run.services, run.state);
  EXPECT_TRUE(run.keyboard.script.empty());
  EXPECT_EQ(run.state.menuChoice, 0);

  // While the viewer waited: its window on rows 3-23, the report inside.
  ASSERT_EQ(run.keyboard.pages.size(), 1u);
  const Video::Page& shown = run.keyboard.pages[0];
  // DA and D9 are the upper left and lower right corners of a single-line frame in code page 437.
  EXPECT_EQ(shown[FakeVideo::Offset(3, 2)], 0xDA);
  EXPECT_EQ(shown[FakeVideo::Offset(23, 78)], 0xD9);
  EXPECT_NE(testing::RowText(shown, 3, 2, 78).find("RORODIR.TXT"), std::string::npos);
  EXPECT_NE(testing::RowText(shown, 4, 3, 77).find("MAP1           MAP2"), std::string::npos);

  // After Esc the window is gone and the bright white hint is back.
  EXPECT_TRUE(run.RowsBlank(3, 23));
  // The hint has 17 characters, columns 31 to 47; with 30 blanks before and 33 after, it fills the
  // 80 columns.
  EXPECT_EQ(run.video().Text(24, 31, 47), "PRESS ESC TO EXIT");
  EXPECT_EQ(run.video().AttrAt(24, 31), 15);
  EXPECT_EQ(run.video().Text(24, 1, 30), std::string(30, ' '));
  EXPECT_EQ(run.video().Text(24, 48, 80), std::string(33, ' '));
}

// No key is queued here, so the step must return without waiting for one.
TEST_F(ClosingScreenTest, MissingReportLeavesTheHintAndReturns) {
  run.state.viewAnswer = "YES";
  RunClosingScreen(run.services, run.state);  // no window, no key read
  EXPECT_EQ(run.video().Text(24, 31, 47), "PRESS ESC TO EXIT");
  EXPECT_TRUE(run.RowsBlank(3, 23));
}

}  // namespace
}  // namespace rorodir
