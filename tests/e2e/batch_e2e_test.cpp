// A batch run against a run in the real terminal with the same answers:
// the files must be byte for byte the same. Each run gets a private tmpfs
// of its own as drive C: (in a mount namespace), filled with the same
// content, so that even the free space in the report's last line agrees.

#include <unistd.h>

#include <cerrno>
#include <cstring>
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
#include "support/game_maps_list.h"
#include "support/process_run.h"
#include "support/pty_harness.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnshare = "/usr/bin/unshare";

// sh -c: mount a tmpfs on $1, copy $2 into it, run the rest from the
// folder $4, copy the tmpfs out to $3, exit with the program's status.
constexpr const char* kPrivateDrive =
    "m=$1; f=$2; o=$3; w=$4; shift 4\n"
    "mount -t tmpfs -o size=4m tmpfs \"$m\" || exit 125\n"
    "cp -a \"$f/.\" \"$m/\" && cd \"$w\" || exit 125\n"
    "\"$@\"; s=$?\n"
    "cp -a \"$m/.\" \"$o/\"\n"
    "exit $s\n";

std::vector<std::string> PrivateDriveCommand(const std::string& mount, const std::string& fixture,
                                             const std::string& out, const std::string& start,
                                             const std::vector<std::string>& program) {
  std::vector<std::string> argv{kUnshare, geteuid() == 0 ? "-m" : "-rm", "/bin/sh", "-c",
                                kPrivateDrive, "sh", mount, fixture, out, start};
  argv.insert(argv.end(), program.begin(), program.end());
  return argv;
}

std::string Binary() { return ::getenv("RORODIR_BINARY"); }

struct SameAnswersCase {
  const char* name;
  int directoryDowns;        // in the directory menu
  bool typeMountPath;        // after OTHER: the host path of the game folder
  const char* dirOption;     // "" for the host path
  bool startOnDriveC;        // else in / (drive Z:)
};

class BatchAgainstTerminal : public ::testing::TestWithParam<SameAnswersCase> {
 protected:
  void SetUp() override {
    ProcessOptions probe;
    probe.argv = PrivateDriveCommand(root.MakeFolder("probe-m"), root.MakeFolder("probe-f"),
                                     root.MakeFolder("probe-o"), "/", {"/bin/true"});
    const ProcessResult r = RunProcess(probe);
    if (!r.exited || r.code != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("no private mount namespace here: " << r.Describe());
    fixture = root.MakeFolder("fixture");
    root.MakeFolder("fixture/work");
    WriteQuake2Maps(fixture, 20);
    root.WriteFile("fixture/quake2/baseq2/maps/Big Hall.bsp", "IBSP");
    root.WriteFile("fixture/quake2/baseq2/maps.lst", "OLD OLD\r\n");
    mount = root.MakeFolder("m");
  }

  TempFolder root;
  std::string fixture;
  std::string mount;
};

TEST_P(BatchAgainstTerminal, WritesTheSameBytes) {
  const SameAnswersCase& c = GetParam();
  const std::string dir = *c.dirOption ? std::string(c.dirOption) : mount + "/quake2";
  const std::string start = c.startOnDriveC ? mount + "/work" : "/";
  // The footer holds the time to the second: two runs a few milliseconds
  // apart can still fall on either side of one; another try settles it.
  for (int attempt = 1; attempt <= 4; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    const std::string terminalOut = root.MakeFolder("terminal" + std::to_string(attempt));
    const std::string batchOut = root.MakeFolder("batch" + std::to_string(attempt));
    const std::vector<std::string> terminalCommand =
        PrivateDriveCommand(mount, fixture, terminalOut, start, {Binary()});
    PtyOptions options = ProgramOptions("", mount);
    options.program = terminalCommand[0];
    options.arguments.assign(terminalCommand.begin() + 1, terminalCommand.end());
    PtySession pty(options);
    // QUAKE2, print NO, map list YES, view NO, then the directory.
    for (auto [title, downs] : {std::pair{"GAME", 1}, {"PRINT", 1}, {"CUSTOMIZE QUAKE2 MAPS.LST", 0},
                                {"VIEW MAPS ON SCREEN", 1},
                                {"SELECT QUAKE or QUAKE2 DIRECTORY", c.directoryDowns}}) {
      ChooseItem(pty, title, downs);
    }
    if (c.typeMountPath) {
      ASSERT_TRUE(pty.WaitForScreenText("WHERE IS QUAKE or QUAKE2 DIRECTORY")) << pty.ScreenDump();
      pty.SendBytes(dir);  // pasted: one write
      pty.SendKey(VTERM_KEY_ENTER);
    }
    // At once, so that both footers are likely to read the same second.
    ProcessOptions batch;
    batch.argv = PrivateDriveCommand(mount, fixture, batchOut, start,
                                     {Binary(), "--batch", "--game=Quake2", "--print=no",
                                      "--maps-list=YES", "--dir=" + dir});
    batch.environment["RORODIR_DRIVE_C"] = mount;
    const ProcessResult b = RunProcess(batch);
    ExpectNormalEnd(pty, std::chrono::milliseconds(15000));

    ASSERT_TRUE(b.exited && b.code == 0) << b.Describe();
    // BIG HALL, with its blank, is the report's only: the run says so.
    EXPECT_EQ(b.err.rfind("rorodir: 1 map has no line in maps.lst, as the game's menu could not start it: BIG HALL",
                          0),
              0u)
        << b.err;
    const std::string reportHost = mount + "/quake2/RORODIR.TXT";
    // A host path lands on the drive whose folder holds it.
    EXPECT_EQ(b.out, "21 maps; report " + reportHost + " (C:\\QUAKE2\\RORODIR.TXT)\n");
    const std::string list = ReadBytes(terminalOut + "/quake2/baseq2/maps.lst");
    EXPECT_EQ(list.find("BIG HALL"), std::string::npos) << list;
    EXPECT_EQ(ReadMapsListAsTheGame(list).size(), 20u) << list;
    EXPECT_EQ(ReadBytes(batchOut + "/quake2/baseq2/maps.lst"), list);
    const std::string terminalReport = ReadBytes(terminalOut + "/quake2/RORODIR.TXT");
    const std::string batchReport = ReadBytes(batchOut + "/quake2/RORODIR.TXT");
    ASSERT_NE(terminalReport.find("THERE ARE 21 MAPS"), std::string::npos) << terminalReport;
    if (batchReport == terminalReport) return;
    if (attempt == 4) {
      EXPECT_EQ(batchReport, terminalReport);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchAgainstTerminal,
    ::testing::Values(SameAnswersCase{"ListedDirectory", 1, false, "C:\\QUAKE2", true},
                      SameAnswersCase{"HostPathAfterOther", 4, true, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// No terminal at all: standard input a pipe with keys in it, no TERM, not
// even a controlling terminal. Nothing is read, nothing drawn.
TEST(BatchWithoutTerminal, ReadsNoInputAndDrawsNothing) {
  TempFolder driveC;
  WriteQuake2Maps(driveC.path(), 3);
  ProcessOptions batch;
  batch.argv = {"", "--batch", "--game=quake2", "--print=no", "--maps-list=no",
                "--dir=C:\\QUAKE2", "--view=no"};
  batch.environment["RORODIR_DRIVE_C"] = driveC.path();
  batch.workingDirectory = driveC.path();
  batch.input = std::string("\x1B\r\r\r\r");
  const ProcessResult r = RunProcess(batch);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  EXPECT_EQ(r.out, "3 maps; report " + driveC.path() +
                       "/quake2/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT)\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(driveC.path() + "/quake2/baseq2/maps.lst"));
}

// A batch run over C:\QUAKE2 of the drive: Quake 2, no printing, MAPS.LST.
ProcessResult RunQuake2Batch(const std::string& driveC) {
  ProcessOptions batch;
  batch.argv = {"", "--batch", "--game=quake2", "--print=no", "--maps-list=yes",
                "--dir=C:\\QUAKE2"};
  batch.environment["RORODIR_DRIVE_C"] = driveC;
  return RunProcess(batch);
}

// A failed step is named on standard error and the status is 1; the
// summary still comes.
TEST(BatchWithoutTerminal, FailedStepsGiveStatusOne) {
  TempFolder driveC;
  WriteQuake2Maps(driveC.path(), 2);
  fs::create_directories(driveC.path() + "/quake2/RORODIR.TXT");  // a folder in the way
  const ProcessResult r = RunQuake2Batch(driveC.path());
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.code, 1) << r.Describe();
  EXPECT_EQ(r.out, "2 maps; no report written\n");
  EXPECT_EQ(r.err, "rorodir: report " + driveC.path() +
                       "/quake2/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT) not written: Is a directory (error 75)\n");
  EXPECT_TRUE(fs::exists(driveC.path() + "/quake2/baseq2/maps.lst"));
}

// MAPS.LST and the report as links to files outside the drive: each is
// refused as a write-protected file is, with the DOS error of a denied
// access, and the other step still runs; the outside files stay.
struct LinkedOutCase {
  const char* name;
  bool listLinked;
  bool reportLinked;
};

class BatchLinkedOut : public ::testing::TestWithParam<LinkedOutCase> {};

TEST_P(BatchLinkedOut, IsADeniedAccessAndTheRunGoesOn) {
  const LinkedOutCase& c = GetParam();
  TempFolder driveC;
  TempFolder outside;
  WriteQuake2Maps(driveC.path(), 2);
  const std::string list = driveC.path() + "/quake2/baseq2/maps.lst";
  const std::string report = driveC.path() + "/quake2/RORODIR.TXT";
  outside.WriteFile("list", "OLD OLD\r\n");
  outside.WriteFile("report", "OLD REPORT\r\n");
  if (c.listLinked) fs::create_symlink(outside.path() + "/list", list);
  if (c.reportLinked) fs::create_symlink(outside.path() + "/report", report);
  const ProcessResult r = RunQuake2Batch(driveC.path());
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.code, 1) << r.Describe();
  const std::string denied = ": Permission denied (error 70)\n";
  std::string said;
  if (c.listLinked) {
    said += "rorodir: map list " + list + " (C:\\QUAKE2\\BASEQ2\\MAPS.LST) not replaced" + denied;
  }
  if (c.reportLinked) said += "rorodir: report " + report + " (C:\\QUAKE2\\RORODIR.TXT) not written" + denied;
  EXPECT_EQ(r.err, said);
  EXPECT_EQ(outside.ReadFile("list"), "OLD OLD\r\n");
  EXPECT_EQ(outside.ReadFile("report"), "OLD REPORT\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 2);
  // A report that is truly write-protected (immutable, which even root may
  // not change) is refused with the same error, in the system's words.
  if (c.reportLinked && !c.listLinked) {
    fs::remove(report);
    const std::string kept = "KEPT REPORT\r\n";
    std::ofstream(report, std::ios::binary) << kept;
    ProcessOptions protect;
    protect.argv = {"/usr/bin/chattr", "+i", report};
    if (RunProcess(protect).code != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("no immutable files here");
    const ProcessResult p = RunQuake2Batch(driveC.path());
    protect.argv[1] = "-i";
    RunProcess(protect);
    EXPECT_EQ(p.code, 1) << p.Describe();
    EXPECT_EQ(p.err, "rorodir: report " + report + " (C:\\QUAKE2\\RORODIR.TXT) not written: " +
                         std::strerror(EPERM) + " (error 70)\n");
    EXPECT_EQ(ReadBytes(report), kept);
  }
  if (!c.listLinked) {
    // No list was there: the new one is maps.lst.
    EXPECT_EQ(ReadBytes(driveC.path() + "/quake2/baseq2/maps.lst"), "M1 M1\r\nM2 M2\r\n");
  }
  if (!c.reportLinked) {
    EXPECT_NE(ReadBytes(report).find("THERE ARE 2 MAPS"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchLinkedOut,
                         ::testing::Values(LinkedOutCase{"MapsList", true, false},
                                           LinkedOutCase{"Report", false, true},
                                           LinkedOutCase{"Both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir::e2e
