// A FIFO put at the report's name while batch runs print: the report is
// printed through the descriptor the run holds, never opened again by
// name, so no run waits on the FIFO.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "support/process_run.h"
#include "e2e/run_checks.h"
#include "support/fake_machine.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ReportFifo, PrintingNeverWaitsOnAFifoAtTheReportsName) {
  TempFolder drive;
  TempFolder start;
  WriteQuake2Maps(drive.path(), 40);
  const fs::path report = fs::path(drive.path()) / "quake2" / "RORODIR.TXT";
  // lp's stand-in keeps the job it is given.
  const std::string bin = start.MakeFolder("bin");
  const fs::path job = fs::path(start.path()) / "job";
  {
    std::ofstream lp(bin + "/lp");
    lp << "#!/bin/sh\nexec /bin/cat > \"$RORODIR_TEST_JOB\"\n";
  }
  fs::permissions(bin + "/lp", fs::perms::owner_all);

  // Once a run has put its report in place, swaps a FIFO in at its name,
  // before the printing reads it. Each run starts with no file there, so
  // the report's own write never meets the FIFO.
  struct Swapper {
    std::atomic<bool> done{false};
    // Held for each look-and-swap, and by the test while it clears the
    // name for the next run: no swap of an earlier look lands on a name
    // the next run has not yet written.
    std::mutex turn;
    std::atomic<int> swaps{0};
    std::thread thread;
    ~Swapper() {
      done = true;
      if (thread.joinable()) thread.join();
    }
  } swapper;
  swapper.thread = std::thread([&] {
    const fs::path fifo = fs::path(start.path()) / "fifo";
    while (!swapper.done) {
      {
        const std::lock_guard<std::mutex> hold(swapper.turn);
        struct stat st {};
        if (::lstat(report.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::mkfifo(fifo.c_str(), 0600) == 0 &&
            ::rename(fifo.c_str(), report.c_str()) == 0) {
          ++swapper.swaps;
        }
      }
      std::this_thread::yield();  // the test's turn to clear the name
    }
  });
  int runs = 0;
  for (; runs < 40; ++runs) {
    {
      const std::lock_guard<std::mutex> hold(swapper.turn);
      fs::remove(job);
      fs::remove(report);
    }
    ProcessOptions batch;
    batch.argv = {"", "--batch", "--game=quake2", "--print=yes", "--maps-list=no", "--dir=C:\\QUAKE2"};
    batch.environment["RORODIR_DRIVE_C"] = drive.path();
    batch.environment["PATH"] = bin;
    batch.environment["RORODIR_TEST_JOB"] = job.string();
    batch.workingDirectory = start.path();
    batch.limit = std::chrono::milliseconds(20000);
    const ProcessResult r = RunProcess(batch);
    // A run held on the FIFO is killed at the limit: the fault.
    ASSERT_TRUE(r.finished) << "run " << runs << ": " << r.Describe();
    ASSERT_TRUE(r.exited && r.code == 0) << "run " << runs << ": " << r.Describe();
    const std::string printed = ReadAll(job);
    ASSERT_NE(printed.find("THERE ARE 40 MAPS"), std::string::npos) << "run " << runs;
    ASSERT_TRUE(printed.ends_with("\f\r\n")) << "run " << runs;
  }
  EXPECT_EQ(runs, 40);
  // The FIFO stood at the name in (nearly) every run.
  EXPECT_GE(swapper.swaps, 1);
}

}  // namespace
}  // namespace rorodir::e2e
