// Faults on disk through the scan, the report and whole runs: a write that
// fails at any byte, a process killed in the middle of a write, a folder
// that disappears or cannot be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/ci_rule.h"
#include "app/run/main_sequence.h"
#include "app/run/map_scan_steps.h"
#include "app/report/report.h"
#include "app/app_fixture.h"
#include "platform/disk/host_file.h"

namespace rorodir {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOldList = "old1 old1\r\nold2 old2\r\n";
constexpr const char* kNewList = "BASE1 BASE1\r\nMY_MAP MY_MAP\r\nX X\r\n";
constexpr const char* kOldReport = "AN OLD REPORT\r\n\r\n\x1a";

std::vector<std::string> HiddenEntries(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.front() == '.') out.push_back(name);
  }
  return out;
}

void RemoveHiddenEntries(const std::string& folder) {
  for (const std::string& name : HiddenEntries(folder)) fs::remove(folder + "/" + name);
}

// The state the questions and the drive steps leave for the scan.
AppState ScanState() {
  AppState state;
  state.gameName = Game::kQuake2;
  state.mapsListAnswer = Answer::kYes;
  state.gameDir = "C:\\QUAKE2";
  state.gameDrive = "C:\\";
  state.freeBytes = 123'456'789;
  return state;
}

// The scan as the main sequence runs it, in the map folder: MAPS.LST.
void WriteMapsList(Services& services) {
  AppState state = ScanState();
  services.files.ChangeDirectory("C:\\QUAKE2\\BASEQ2\\MAPS");
  RunMapScan(services, state);
  FinishMapsList(services, state);
}

// The report over a fixed list: RORODIR.TXT.
void WriteTheReport(Services& services) {
  AppState state = ScanState();
  state.mapCount = 7;
  state.mapNames = {"BASE1", "BASE2", "A NAME OF FOURTEEN", "", "MY MAP", "X", "Z"};
  WriteReport(services, state);
}

std::string ExpectedReport() {
  FakeMachine other;
  other.driveC->MakeFolder("QUAKE2");
  Services services(other.machine);
  WriteTheReport(services);
  return other.driveC->ReadFile("QUAKE2/RORODIR.TXT");
}

std::string ExpectedList() { return kNewList; }

// A Quake 2 installation on drive C: with an old map list and report.
class DiskFaults : public ::testing::Test {
 protected:
  DiskFaults() {
    for (const char* map : {"base1.bsp", "my_map.bsp", "x.bsp"}) {
      Temp().WriteFile(std::string("QUAKE2/BASEQ2/MAPS/") + map, "IBSP");
    }
    Temp().WriteFile("QUAKE2/BASEQ2/maps.lst", kOldList);
    Temp().WriteFile("QUAKE2/RORODIR.TXT", kOldReport);
  }

  const TempFolder& Temp() const { return *fake.driveC; }
  std::string Host(const std::string& relative) const { return Temp().path() + "/" + relative; }
  std::string Report() const { return Temp().ReadFile("QUAKE2/RORODIR.TXT"); }

  FakeMachine fake;
  Services services{fake.machine};
};

// Runs write in a child on drive C: = cFolder under a file-size limit. With
// killAtLimit the child dies by SIGKILL the moment a write reaches the limit,
// as a kill from outside would catch it there; otherwise the write fails as
// on a full disk and the child ends normally. The child's wait status.
int InChildWithSizeLimit(const std::string& cFolder, rlim_t limit, bool killAtLimit,
                         void (*write)(Services&)) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (killAtLimit) {
      ::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
    } else {
      ::signal(SIGXFSZ, SIG_IGN);
    }
    const rlimit size{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(98);
    DriveTable drives;
    drives[2] = cFolder;
    FakeMachine machine(drives, cFolder);
    Services childServices(machine.machine);
    write(childServices);
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return status;
}

struct FileCase {
  const char* name;
  void (*write)(Services&);
  std::string (*expected)();
  const char* hostFile;
  const char* hostFolder;
  const char* oldContent;
  size_t atLeast = 0;  // the new file's least length, so that the sweep means something
};

class KilledOrLimited : public DiskFaults, public ::testing::WithParamInterface<FileCase> {
 protected:
  std::string Current() const { return Temp().ReadFile(GetParam().hostFile); }
};

// Killed at every byte (every few bytes of the longer report, and each of
// its last bytes): the old file stays whole and the only trace is one
// temporary of this program's own kind, holding what was written so far.
TEST_P(KilledOrLimited, AKillDuringTheWritesLeavesTheOldFileOrTheNewOneWhole) {
  const FileCase& c = GetParam();
  const std::string expected = c.expected();
  const std::string folder = Host(c.hostFolder);
  std::vector<size_t> points;
  for (size_t at = 0; at < expected.size(); at += expected.size() > 100 ? 7 : 1) points.push_back(at);
  for (size_t at = expected.size() - 3; at <= expected.size() + 1; ++at) points.push_back(at);
  for (size_t at : points) {
    const int status = InChildWithSizeLimit(Temp().path(), at, true, c.write);
    const std::vector<std::string> left = HiddenEntries(folder);
    if (at < expected.size()) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "at " << at << ": " << status;
      ASSERT_EQ(Current(), c.oldContent) << "killed at byte " << at;
      ASSERT_EQ(left.size(), 1u) << "killed at byte " << at;
      EXPECT_TRUE(IsOwnTemporaryName(left[0])) << left[0];
      EXPECT_EQ(fs::file_size(folder + "/" + left[0]), at);
      RemoveHiddenEntries(folder);
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "at " << at << ": " << status;
      ASSERT_EQ(Current(), expected) << "limit " << at;
      ASSERT_TRUE(left.empty());
      Temp().WriteFile(c.hostFile, c.oldContent);
    }
  }
}

TEST_P(KilledOrLimited, AFileSizeLimitLeavesTheOldFileAndNoTemporary) {
  const FileCase& c = GetParam();
  const size_t size = c.expected().size();
  for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{size / 2}, rlim_t{size - 1}}) {
    const int status = InChildWithSizeLimit(Temp().path(), limit, false, c.write);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "limit " << limit << ": " << status;
    EXPECT_EQ(Current(), c.oldContent) << "limit " << limit;
    EXPECT_TRUE(HiddenEntries(Host(c.hostFolder)).empty()) << "limit " << limit;
  }
}

// The leftover of a killed run goes with the next run that writes the same
// folder, however fresh: its writer's lock went with the process. Stamped
// a few seconds ahead of the clock, as a fine file stamp can be ahead of a
// coarse clock, it is still no younger than "now".
TEST_P(KilledOrLimited, TheNextRunClearsTheLeftoverOfAKilledOne) {
  const FileCase& c = GetParam();
  const std::string folder = Host(c.hostFolder);
  const int status = InChildWithSizeLimit(Temp().path(), 5, true, c.write);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  const std::vector<std::string> left = HiddenEntries(folder);
  ASSERT_EQ(left.size(), 1u);
  const timespec ahead[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "/" + left[0]).c_str(), ahead, 0), 0);
  c.write(services);
  EXPECT_EQ(Current(), c.expected());
  EXPECT_TRUE(HiddenEntries(folder).empty());
}

const FileCase kFileCases[] = {
    {"MapsList", WriteMapsList, ExpectedList, "QUAKE2/BASEQ2/maps.lst", "QUAKE2/BASEQ2", kOldList},
    {"Report", WriteTheReport, ExpectedReport, "QUAKE2/RORODIR.TXT", "QUAKE2", kOldReport, 300}};

INSTANTIATE_TEST_SUITE_P(
    Files, KilledOrLimited, ::testing::ValuesIn(kFileCases),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

class FailingWrite : public DiskFaults, public ::testing::WithParamInterface<std::tuple<FileCase, int>> {};

// Every byte position of each file, with each error a full or failing disk
// gives; at the file's own length nothing fails and the new file is whole.
TEST_P(FailingWrite, AtAnyByteLeavesTheOldFile) {
  const auto& [file, hostError] = GetParam();
  fake.disk->writeFault.hostError = hostError;
  const std::string expected = file.expected();
  ASSERT_GT(expected.size(), file.atLeast);
  for (int64_t at = 0; at <= static_cast<int64_t>(expected.size()); ++at) {
    fake.disk->writeFault.failAtByte = at;
    file.write(services);
    const bool whole = at == static_cast<int64_t>(expected.size());
    ASSERT_EQ(Temp().ReadFile(file.hostFile), whole ? expected : std::string(file.oldContent))
        << "fault at byte " << at;
    ASSERT_TRUE(HiddenEntries(Host(file.hostFolder)).empty()) << "fault at byte " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(HostErrors, FailingWrite,
                         ::testing::Combine(::testing::ValuesIn(kFileCases),
                                            ::testing::Values(ENOSPC, EIO, EDQUOT, EFBIG)),
                         [](const ::testing::TestParamInfo<std::tuple<FileCase, int>>& info) {
                           const int e = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) +
                                  (e == ENOSPC   ? "DiskFull"
                                   : e == EIO    ? "IoError"
                                   : e == EDQUOT ? "QuotaExceeded"
                                                 : "FileTooLarge");
                         });

// A clock whose date, read in the middle of the report, runs a hook first.
class HookClock : public FakeClock {
 public:
  std::function<void()> onDate;
  DosDate Date() override {
    if (onDate) std::exchange(onDate, nullptr)();
    return FakeClock::Date();
  }
};

// A kill from outside while the report is half written: the parent waits
// until the child is inside the report, then sends SIGKILL.
TEST_F(DiskFaults, SigkillFromOutsideInTheMiddleOfTheReport) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const std::string cFolder = Temp().path();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    DriveTable drives;
    drives[2] = cFolder;
    FakeMachine machine(drives, cFolder);
    HookClock clock;
    clock.onDate = [&] {
      (void)!::write(ready[1], "r", 1);
      for (;;) ::pause();
    };
    Machine hooked{machine.video, machine.keyboard, clock, *machine.disk, machine.printer};
    Services childServices(hooked);
    WriteTheReport(childServices);
    ::_exit(0);
  }
  ::close(ready[1]);
  char c = 0;
  const bool inside = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(inside);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(Report(), kOldReport);
  const std::vector<std::string> left = HiddenEntries(Host("QUAKE2"));
  ASSERT_EQ(left.size(), 1u);
  // What reached the host before the kill, if anything, begins the report.
  EXPECT_TRUE(IsOwnTemporaryName(left[0])) << left[0];
  const std::string partial = Temp().ReadFile("QUAKE2/" + left[0]);
  EXPECT_TRUE(ExpectedReport().starts_with(partial));
}

// Whole runs on the fakes: QUAKE2, print NO, map list YES, view NO,
// C:\QUAKE2, the program started in C:\WORK.
class FaultyRun : public ::testing::Test {
 protected:
  FaultyRun() {
    cFolder = root.MakeFolder("c");
    root.MakeFolder("c/WORK");
    for (const char* map : {"base1.bsp", "big_hall.bsp"}) {
      root.WriteFile(std::string("c/QUAKE2/BASEQ2/MAPS/") + map, "IBSP");
    }
    root.WriteFile("c/QUAKE2/BASEQ2/maps.lst", kOldList);
    root.WriteFile("c/QUAKE2/RORODIR.TXT", kOldReport);
  }
  std::string Host(const std::string& relative) const { return cFolder + "/" + relative; }

  TempFolder root;
  std::string cFolder;
};

struct RunEnd {
  bool normal = false;
  bool keysUsed = false;
  bool backInStart = false;
  bool screenBlank = false;
  bool threw = false;
  StepFailures failures;
};

RunEnd RunWholeSequence(const std::string& cFolder, Clock* clock = nullptr) {
  DriveTable drives;
  drives[2] = cFolder;
  testing::AppRun run(std::make_unique<FakeMachine>(drives, cFolder + "/WORK"));
  Machine machine{run.fake->video, run.keyboard, clock ? *clock : run.fake->clock,
                  *run.fake->disk, run.fake->printer};
  Services services(machine);
  run.keyboard.ChooseAll({2, 2, 1, 2, 2});
  RunEnd end;
  try {
    end.normal = RunMainSequence(services, run.state) == SequenceEnd::kNormal;
  } catch (...) {
    end.threw = true;
  }
  end.keysUsed = run.keyboard.script.empty();
  end.backInStart = services.files.CurrentDriveAndDirectory() == "C:\\WORK";
  end.screenBlank = run.RowsBlank(1, 25);
  end.failures = run.state.failures;
  return end;
}

void ExpectNormalEnd(const RunEnd& end) {
  EXPECT_FALSE(end.threw);
  EXPECT_TRUE(end.normal);
  EXPECT_TRUE(end.keysUsed);
  EXPECT_TRUE(end.backInStart);
  EXPECT_TRUE(end.screenBlank);
}

// The game folder goes while the report is being written.
TEST_F(FaultyRun, TheGameFolderRemovedMidRunEndsNormally) {
  HookClock clock;
  clock.onDate = [&] { fs::remove_all(Host("QUAKE2")); };
  ExpectNormalEnd(RunWholeSequence(cFolder, &clock));
  EXPECT_FALSE(fs::exists(Host("QUAKE2")));
  EXPECT_EQ(HiddenEntries(cFolder).size(), 0u);
}

// The map folder goes between the scan and the report: the report lists
// the maps found, MAPS.LST was already replaced.
TEST_F(FaultyRun, TheMapFolderRemovedBeforeTheReportEndsNormally) {
  HookClock clock;
  clock.onDate = [&] { fs::remove_all(Host("QUAKE2/BASEQ2/MAPS")); };
  ExpectNormalEnd(RunWholeSequence(cFolder, &clock));
  EXPECT_EQ(root.ReadFile("c/QUAKE2/BASEQ2/maps.lst"), "BASE1 BASE1\r\nBIG_HALL BIG_HALL\r\n");
  EXPECT_NE(root.ReadFile("c/QUAKE2/RORODIR.TXT").find("THERE ARE 2 MAPS"), std::string::npos);
}

// The folder the program started in goes: the way back fails silently and
// the run still ends on the start drive with a blank screen.
TEST_F(FaultyRun, TheStartFolderRemovedMidRunEndsNormally) {
  HookClock clock;
  clock.onDate = [&] { fs::remove_all(Host("WORK")); };
  const RunEnd end = RunWholeSequence(cFolder, &clock);
  EXPECT_FALSE(end.threw);
  EXPECT_TRUE(end.normal);
  EXPECT_TRUE(end.keysUsed);
  EXPECT_FALSE(end.backInStart);
  EXPECT_TRUE(end.screenBlank);
  EXPECT_NE(root.ReadFile("c/QUAKE2/RORODIR.TXT"), kOldReport);
}

struct UnreadableCase {
  const char* name;
  const char* folder;  // below drive C:
  mode_t mode;
  bool listReplaced;
  bool reportReplaced;
};

class UnreadableFolder : public FaultyRun, public ::testing::WithParamInterface<UnreadableCase> {};

// Root reads and writes through any permission bits, so the run goes in a
// child that gives up root first: the tree becomes nobody's, then one
// folder loses its permissions.
TEST_P(UnreadableFolder, EndsTheRunNormally) {
  const UnreadableCase& c = GetParam();
  ::chmod(root.path().c_str(), 0755);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0) {
      for (const auto& e : fs::recursive_directory_iterator(cFolder)) {
        if (::lchown(e.path().c_str(), 65534, 65534) != 0) ::_exit(99);
      }
      if (::chown(cFolder.c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 ||
          ::setuid(65534) != 0) {
        ::_exit(99);
      }
    }
    if (::chmod(Host(c.folder).c_str(), c.mode) != 0) ::_exit(98);
    const RunEnd end = RunWholeSequence(cFolder);
    ::_exit((end.threw ? 1 : 0) | (end.normal ? 0 : 2) | (end.keysUsed ? 0 : 4) |
            (end.backInStart ? 0 : 8) | (end.screenBlank ? 0 : 16));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 99) RORODIR_SKIP_OR_FAIL_UNDER_CI("cannot give up root");
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 threw, 2 not normal, 4 keys left, 8 not back, 16 screen";
  ::chmod(Host(c.folder).c_str(), 0755);
  EXPECT_EQ(root.ReadFile("c/QUAKE2/BASEQ2/maps.lst") != kOldList, c.listReplaced);
  EXPECT_EQ(root.ReadFile("c/QUAKE2/RORODIR.TXT") != kOldReport, c.reportReplaced);
  EXPECT_TRUE(HiddenEntries(Host("QUAKE2")).empty());
  EXPECT_TRUE(HiddenEntries(Host("QUAKE2/BASEQ2")).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnreadableFolder,
    ::testing::Values(
        // No map can be listed: MAPS.LST stays, the report says 0 maps.
        UnreadableCase{"MapFolder", "QUAKE2/BASEQ2/MAPS", 0, false, true},
        // The report folder can be read but not written: no report.
        UnreadableCase{"ReadOnlyReportFolder", "QUAKE2", 0555, true, false},
        // Nothing under the game folder can be reached.
        UnreadableCase{"ReportFolder", "QUAKE2", 0, false, false}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir

namespace rorodir {
namespace {

// A list or arithmetic error inside a step fails that step, as a DOS error
// does, and the run goes on; but a file that step was writing is not whole
// and must not replace the old one: here the report's count line, whose
// date reading throws. MAPS.LST, which does not hold the date, is new.
struct ThrownCase {
  const char* name;
  void (*raise)();
  int number;  // the error the failure is said with
};

class ListOrArithmeticError : public FaultyRun, public ::testing::WithParamInterface<ThrownCase> {};

TEST_P(ListOrArithmeticError, LeavesTheOldReportAndSaysSo) {
  HookClock clock;
  clock.onDate = GetParam().raise;
  const RunEnd end = RunWholeSequence(cFolder, &clock);
  ExpectNormalEnd(end);
  EXPECT_EQ(root.ReadFile("c/QUAKE2/RORODIR.TXT"), kOldReport);
  EXPECT_TRUE(HiddenEntries(Host("QUAKE2")).empty());
  EXPECT_TRUE(end.failures.report.failed);
  EXPECT_EQ(end.failures.report.number, GetParam().number);
  EXPECT_FALSE(end.failures.report.message.empty());
  EXPECT_EQ(root.ReadFile("c/QUAKE2/BASEQ2/maps.lst"), "BASE1 BASE1\r\nBIG_HALL BIG_HALL\r\n");
  EXPECT_FALSE(end.failures.mapsList.failed);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ListOrArithmeticError,
    ::testing::Values(ThrownCase{"OutOfMemory", [] { throw std::bad_alloc(); }, error::kOutOfMemory},
                      ThrownCase{"Length", [] { std::string().reserve(SIZE_MAX); }, error::kOutOfMemory},
                      ThrownCase{"Range", [] { (void)std::vector<int>().at(3); }, error::kSubscriptOutOfRange},
                      ThrownCase{"Overflow", [] { throw std::overflow_error("overflow"); }, error::kOverflow},
                      ThrownCase{"RangeError", [] { throw std::range_error("range"); }, error::kOverflow}),
    [](const ::testing::TestParamInfo<ThrownCase>& info) { return std::string(info.param.name); });

// Whatever else escapes a step is a fault of the program itself and ends
// the run, so a test that loses control sees it.
TEST_F(FaultyRun, OtherExceptionsStillEndTheRun) {
  HookClock clock;
  clock.onDate = [] { throw std::logic_error("a bug"); };
  EXPECT_TRUE(RunWholeSequence(cFolder, &clock).threw);
}

}  // namespace
}  // namespace rorodir
