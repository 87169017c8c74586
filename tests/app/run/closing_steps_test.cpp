#include "app/run/closing_steps.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/app_fixture.h"

namespace rorodir {
namespace {

using testing::AppRun;

// The report as the report step leaves it, with bytes a translation would
// change: CR LF, a lone LF, a high code page 437 byte.
const std::string kReport = "MAP1           MAP2\r\n\r\nQUAKE2 \x84\n   12 MAPS\r\n";

// The identity of a file on the host, held open, as the report step
// records the report it wrote.
FileIdentity IdentityOf(const std::string& hostPath) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << hostPath;
  struct stat st {};
  EXPECT_EQ(::fstat(fd, &st), 0) << hostPath;
  return FileIdentity{st.st_dev, st.st_ino, PinDescriptor(fd)};
}

// The report as this run's report step wrote it.
void WriteTheReport(AppRun& run, const std::string& bytes = kReport) {
  run.state.writtenReport = IdentityOf(run.fake->driveC->WriteFile("RORODIR.TXT", bytes));
}

class PrintingTest : public ::testing::Test {
 protected:
  PrintingTest() { WriteTheReport(run); }
  FakePrinter& printer() { return run.fake->printer; }
  AppRun run;
};

TEST_F(PrintingTest, YesPrintsTheReportThenFormFeedAsOneJob) {
  run.state.printAnswer = Answer::kYes;
  const Video::Page before = run.video().page();
  RunPrinting(run.services, run.state);
  ASSERT_EQ(printer().jobs.size(), 1u);
  EXPECT_EQ(printer().jobs[0], kReport + "\f\r\n");
  EXPECT_TRUE(printer().pending.empty());
  EXPECT_EQ(run.video().page(), before);  // nothing shown while printing
}

TEST_F(PrintingTest, AnythingButYesPrintsNothing) {
  for (const char* answer : {"NO", "", "yes"}) {
    run.state.printAnswer = AnswerNamed(answer);
    RunPrinting(run.services, run.state);
  }
  EXPECT_TRUE(printer().jobs.empty());
  EXPECT_TRUE(printer().pending.empty());
}

TEST_F(PrintingTest, FailingPrinterIsSkippedSilently) {
  run.state.printAnswer = Answer::kYes;
  printer().failing = true;
  const Video::Page before = run.video().page();
  EXPECT_NO_THROW(RunPrinting(run.services, run.state));
  EXPECT_TRUE(printer().jobs.empty());
  EXPECT_EQ(run.video().page(), before);
}

// Only the report this run wrote is printed: without it (none written, or
// its write refused while an old one or a link stands under its name) the
// step fails and not even a blank page goes out.
TEST(Printing, NoReportWrittenPrintsNothingAndFails) {
  for (const bool fileThere : {false, true}) {
    AppRun run;
    if (fileThere) run.fake->driveC->WriteFile("RORODIR.TXT", "AN OLD REPORT\r\n");
    run.state.printAnswer = Answer::kYes;
    RunPrinting(run.services, run.state);
    EXPECT_TRUE(run.fake->printer.jobs.empty()) << fileThere;
    EXPECT_TRUE(run.fake->printer.pending.empty()) << fileThere;
    EXPECT_TRUE(run.state.failures.print.failed) << fileThere;
  }
}

// Another file put in the report's place after it was written (a link, as
// someone who may write the game folder can plant) is not read: the job
// is the report the run wrote, read through the descriptor it holds.
TEST_F(PrintingTest, AFileSwappedInAfterTheWriteIsNotPrinted) {
  const std::string report = run.fake->driveC->path() + "/RORODIR.TXT";
  const std::string secret = run.fake->driveC->WriteFile("secret", "PRIVATE\n");
  std::filesystem::remove(report);
  std::filesystem::create_symlink(secret, report);
  run.state.printAnswer = Answer::kYes;
  RunPrinting(run.services, run.state);
  for (const std::string& job : printer().jobs) EXPECT_EQ(job.find("PRIVATE"), std::string::npos);
  EXPECT_EQ(printer().pending.find("PRIVATE"), std::string::npos);
  ASSERT_EQ(printer().jobs.size(), 1u);
  EXPECT_EQ(printer().jobs[0], kReport + "\f\r\n");
  EXPECT_FALSE(run.state.failures.print.failed);
}

// A FIFO put at the report's name once it is written. Whatever opens it
// for reading would wait for a writer for good; the guard opens it for
// writing now and then, so such a reader gets an empty file instead of a
// hang, and says whether one ever waited there.
class FifoAtTheName {
 public:
  explicit FifoAtTheName(std::string path) : path_(std::move(path)) {
    std::filesystem::remove(path_);
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    guard_ = std::thread([this] {
      while (!done_) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          readerWaited_ = true;
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~FifoAtTheName() {
    done_ = true;
    guard_.join();
  }
  bool readerWaited() const { return readerWaited_; }

 private:
  std::string path_;
  std::atomic<bool> done_{false};
  std::atomic<bool> readerWaited_{false};
  std::thread guard_;
};

TEST_F(PrintingTest, AFifoAtTheNameIsNeverOpened) {
  FifoAtTheName fifo(run.fake->driveC->path() + "/RORODIR.TXT");
  run.state.printAnswer = Answer::kYes;
  RunPrinting(run.services, run.state);
  EXPECT_FALSE(fifo.readerWaited());
  ASSERT_EQ(printer().jobs.size(), 1u);
  EXPECT_EQ(printer().jobs[0], kReport + "\f\r\n");
  EXPECT_FALSE(run.state.failures.print.failed);
}

class ClosingScreenTest : public ::testing::Test {
 protected:
  ClosingScreenTest() {
    run.services.console.SetTextMode();
    run.video().Fill('X', 0x1F);
  }
  AppRun run;
};

TEST_F(ClosingScreenTest, WithoutViewerOnlyTheTitleRowsStay) {
  run.state.viewAnswer = Answer::kNo;
  RunClosingScreen(run.services, run.state);  // reads no key: the script is empty
  EXPECT_TRUE(run.RowsBlank(3, 24));
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(run.video().AttrAt(24, column), 0);
  EXPECT_EQ(run.video().Text(1), std::string(80, 'X'));
  EXPECT_EQ(run.video().Text(2), std::string(80, 'X'));
  EXPECT_EQ(run.video().Text(25), std::string(80, 'X'));
  const WindowRecord box{3, 2, 23, 78, 1, 2, 0, 2, 7, 7, 15, 3};
  EXPECT_EQ(run.state.menuBox, box);
}

TEST_F(ClosingScreenTest, ViewerShowsTheReportAboveTheHint) {
  WriteTheReport(run);
  run.state.viewAnswer = Answer::kYes;
  run.keyboard.Esc();
  RunClosingScreen(run.services, run.state);
  EXPECT_TRUE(run.keyboard.script.empty());
  EXPECT_EQ(run.state.menuChoice, 0);

  // While the viewer waited: its window on rows 3-23, the report inside.
  ASSERT_EQ(run.keyboard.pages.size(), 1u);
  const Video::Page& shown = run.keyboard.pages[0];
  EXPECT_EQ(shown[FakeVideo::Offset(3, 2)], 0xDA);
  EXPECT_EQ(shown[FakeVideo::Offset(23, 78)], 0xD9);
  EXPECT_NE(testing::RowText(shown, 3, 2, 78).find("RORODIR.TXT"), std::string::npos);
  EXPECT_NE(testing::RowText(shown, 4, 3, 77).find("MAP1           MAP2"), std::string::npos);

  // After Esc the window is gone and the bright white hint is back.
  EXPECT_TRUE(run.RowsBlank(3, 23));
  EXPECT_EQ(run.video().Text(24, 31, 47), "PRESS ESC TO EXIT");
  EXPECT_EQ(run.video().AttrAt(24, 31), 15);
  EXPECT_EQ(run.video().Text(24, 1, 30), std::string(30, ' '));
  EXPECT_EQ(run.video().Text(24, 48, 80), std::string(33, ' '));
}

TEST_F(ClosingScreenTest, MissingReportLeavesTheHintAndReturns) {
  run.state.viewAnswer = Answer::kYes;
  RunClosingScreen(run.services, run.state);  // no window, no key read
  EXPECT_EQ(run.video().Text(24, 31, 47), "PRESS ESC TO EXIT");
  EXPECT_TRUE(run.RowsBlank(3, 23));
}

// A file under the report's name that this run did not write (an old
// report, a link whose write was refused) is not shown: the viewer opens
// no window and reads no key.
TEST_F(ClosingScreenTest, AReportThisRunDidNotWriteIsNotShown) {
  run.fake->driveC->WriteFile("RORODIR.TXT", "NOT THIS RUN'S\r\n");
  run.state.viewAnswer = Answer::kYes;
  RunClosingScreen(run.services, run.state);
  EXPECT_TRUE(run.keyboard.pages.empty());
  EXPECT_TRUE(run.RowsBlank(3, 23));
}

// What bears the report's name once it is written (another file, a FIFO)
// is never opened: the viewer shows the report the run wrote.
TEST_F(ClosingScreenTest, WhatStandsAtTheNameLaterIsNeverOpened) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "another file");
    run.keyboard.pages.clear();
    WriteTheReport(run, "THE RUN'S REPORT\r\n");
    const std::string name = run.fake->driveC->path() + "/RORODIR.TXT";
    std::optional<FifoAtTheName> guard;
    if (fifo) {
      guard.emplace(name);
    } else {
      std::filesystem::remove(name);
      run.fake->driveC->WriteFile("RORODIR.TXT", "NOT THIS RUN'S\r\n");
    }
    run.state.viewAnswer = Answer::kYes;
    run.keyboard.Esc();
    RunClosingScreen(run.services, run.state);
    if (guard) {
      EXPECT_FALSE(guard->readerWaited());
    }
    ASSERT_EQ(run.keyboard.pages.size(), 1u);
    EXPECT_EQ(testing::RowText(run.keyboard.pages[0], 4, 3, 77).find("THE RUN'S REPORT"), 1u);
    EXPECT_EQ(run.state.menuChoice, 0);
  }
}

}  // namespace
}  // namespace rorodir
