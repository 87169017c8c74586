// Whole runs in the real terminal on the conditions of an ordinary Linux
// desk that once lost data: links in the game's folders, links as the
// files written, an empty scan, a file-size limit, a signal in the middle
// of a write.

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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
#include "support/pty_harness.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOldList = "old1 old1\r\nold2 old2\r\n";
constexpr const char* kOldReport = "AN OLD REPORT\r\n";

// Names of this program's temporary files anywhere below the folder.
std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.path().filename().string().starts_with(".rorodir-")) found.push_back(e.path().string());
  }
  return found;
}

class SafetyRun : public ::testing::Test {
 protected:
  SafetyRun() {
    quake2 = fs::path(driveC.path()) / "quake2";
    maps = quake2 / "baseq2" / "maps";
    fs::create_directories(maps);
    WriteBytes(quake2 / "baseq2" / "maps.lst", kOldList);
    WriteBytes(quake2 / "RORODIR.TXT", kOldReport);
  }

  PtyOptions Options() { return ProgramOptions(start.path(), driveC.path()); }

  // QUAKE2, PRINT NO, CUSTOMIZE as asked, VIEW NO, C:\QUAKE2: the run then
  // goes to its end alone.
  static void AnswerQuake2Run(PtySession& pty, bool writeList = true) {
    const std::vector<std::pair<const char*, int>> answers = {
        {"GAME", 1}, {"PRINT", 1}, {"CUSTOMIZE QUAKE2 MAPS.LST", writeList ? 0 : 1},
        {"VIEW MAPS ON SCREEN", 1}, {"SELECT QUAKE or QUAKE2 DIRECTORY", 1}};
    for (const auto& [title, downs] : answers) {
      ChooseItem(pty, title, downs);
    }
  }

  // said: the failed steps named on standard error at the end (status 1),
  // {Q} standing for the game folder; none: a normal end.
  void RunToTheEnd(bool writeList = true, const std::vector<std::string>& said = {}) {
    PtySession pty(Options());
    AnswerQuake2Run(pty, writeList);
    if (HasFatalFailure()) return;
    if (said.empty()) {
      ExpectNormalEnd(pty, milliseconds(20000));
    } else {
      ExpectFailedEnd(pty, InGame(said), milliseconds(20000));
    }
    EXPECT_TRUE(Temporaries(driveC.path()).empty());
  }

  std::vector<std::string> InGame(std::vector<std::string> lines) const {
    for (std::string& line : lines) {
      for (size_t at = line.find("{Q}"); at != std::string::npos; at = line.find("{Q}", at)) {
        line.replace(at, 3, quake2.string());
      }
    }
    return lines;
  }

  std::string MapsList() const { return ReadBytes(quake2 / "baseq2" / "maps.lst"); }
  std::string Report() const { return ReadBytes(quake2 / "RORODIR.TXT"); }

  TempFolder driveC;
  TempFolder start;
  fs::path quake2;
  fs::path maps;
};

// Dangling links (one hidden, as an editor's autosave is), loops, a link
// into a closed place and a linked map in the map folder; a dangling link
// and a loop beside BASEQ2 in the game folder. With CUSTOMIZE YES the list
// is the three maps, with NO the user's list stays.
class LinkedGameFolders : public SafetyRun, public ::testing::WithParamInterface<bool> {};

TEST_P(LinkedGameFolders, CountAsTheirTargetsOrAsNothing) {
  for (const char* map : {"m1.bsp", "m2.bsp"}) WriteBytes(maps / map, "IBSP");
  WriteBytes(quake2 / "extra" / "far.bsp", "IBSP");
  fs::create_symlink("gone.bsp", maps / ".autosave");
  fs::create_symlink("/nowhere/at/all.bsp", maps / "dead.bsp");
  fs::create_symlink("loop2.bsp", maps / "loop1.bsp");
  fs::create_symlink("loop1.bsp", maps / "loop2.bsp");
  fs::create_symlink("../../extra/far.bsp", maps / "linked.bsp");
  fs::create_symlink("../../extra", maps / "folder.bsp");
  fs::create_symlink("/nowhere", quake2 / ".autosave");
  fs::create_symlink("loop", quake2 / "loop");

  RunToTheEnd(GetParam());
  EXPECT_EQ(MapsList(), GetParam() ? "LINKED LINKED\r\nM1 M1\r\nM2 M2\r\n" : kOldList);
  const std::string report = Report();
  EXPECT_NE(report.find("THERE ARE 3 MAPS"), std::string::npos) << report;
  EXPECT_NE(report.find("LINKED        M1            M2"), std::string::npos) << report;
  // Nothing was written through the links, and they are still links.
  EXPECT_TRUE(fs::is_symlink(maps / "dead.bsp"));
  EXPECT_FALSE(fs::exists(maps / "gone.bsp"));
  EXPECT_EQ(ReadBytes(quake2 / "extra" / "far.bsp"), "IBSP");
}

INSTANTIATE_TEST_SUITE_P(Customize, LinkedGameFolders, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Yes" : "No"; });

// With no map found there is nothing to write: the user's list stays,
// whatever CUSTOMIZE says, and the report says so.
enum class MapFolder { kThere, kMissing, kDanglingLink, kLinkLoop };

struct EmptyCase {
  const char* name;
  MapFolder folder;
  bool writeList;
};

class EmptyScan : public SafetyRun, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyScan, LeavesMapsListAsItWas) {
  WriteBytes(maps / "readme.txt", "not a map");
  if (GetParam().folder != MapFolder::kThere) fs::remove_all(maps);
  if (GetParam().folder == MapFolder::kDanglingLink) fs::create_symlink("gone", maps);
  if (GetParam().folder == MapFolder::kLinkLoop) fs::create_symlink("maps", maps);
  // No map folder (a stock install has none, and a link that leads nowhere
  // is none) is no failure: the run ends as one that found no map.
  RunToTheEnd(GetParam().writeList);
  EXPECT_EQ(MapsList(), kOldList);
  EXPECT_NE(Report().find("THERE ARE 0 MAPS"), std::string::npos) << Report();
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyScan,
                         ::testing::Values(EmptyCase{"NoMapInTheFolder", MapFolder::kThere, true},
                                           EmptyCase{"NoMapFolder", MapFolder::kMissing, true},
                                           EmptyCase{"MapFolderADanglingLink", MapFolder::kDanglingLink, true},
                                           EmptyCase{"MapFolderALinkLoop", MapFolder::kLinkLoop, true},
                                           EmptyCase{"NoMapAndNoCustomizing", MapFolder::kThere, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A map folder the user cannot read, the program run as another user than
// root (who may read any folder): no map is found, MAPS.LST stays.
TEST_F(SafetyRun, AnUnreadableMapFolderLeavesMapsListAsItWas) {
  WriteBytes(maps / "m1.bsp", "IBSP");
  constexpr uid_t kNobody = 65534;
  if (::geteuid() == 0) {
    for (const fs::path& p : {fs::path(driveC.path()), quake2, quake2 / "baseq2", fs::path(start.path())})
      fs::permissions(p, fs::perms::all);
    for (const fs::path& p : {quake2 / "baseq2" / "maps.lst", quake2 / "RORODIR.TXT"})
      fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  }
  fs::permissions(maps, fs::perms::none);
  PtyOptions options = Options();
  if (::geteuid() == 0) {
    const char* binary = ::getenv("RORODIR_BINARY");
    options.program = "/usr/bin/setpriv";
    options.arguments = {"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                         "--clear-groups", binary ? binary : ""};
    if (::access(options.program.c_str(), X_OK) != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("no setpriv to give up root");
  }
  {
    PtySession pty(options);
    AnswerQuake2Run(pty);
    if (!HasFatalFailure()) ExpectNormalEnd(pty, milliseconds(20000));
  }
  fs::permissions(maps, fs::perms::owner_all);
  EXPECT_EQ(MapsList(), kOldList);
  EXPECT_NE(Report().find("THERE ARE 0 MAPS"), std::string::npos) << Report();
  EXPECT_TRUE(Temporaries(driveC.path()).empty());
}

// A report that cannot be written: the screens run on as always, and once
// the terminal is the shell's again the step is named, status 1; the list
// is still replaced.
TEST_F(SafetyRun, AReportThatCannotBeWrittenIsSaidAfterTheRun) {
  WriteBytes(maps / "m1.bsp", "IBSP");
  fs::remove(quake2 / "RORODIR.TXT");
  fs::create_directories(quake2 / "RORODIR.TXT");  // a folder in the way, even for root
  RunToTheEnd(true, {"rorodir: report {Q}/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT) not written: "
                     "Is a directory (error 75)"});
  EXPECT_EQ(MapsList(), "M1 M1\r\n");
}

// The report is a link to a file outside the drive, MAPS.LST one to a file
// inside it: the outside file is refused as a write-protected file is (the
// run goes on), the inside one is replaced behind its link.
TEST_F(SafetyRun, WritesThroughALinkOnlyInsideTheDrive) {
  WriteBytes(maps / "m1.bsp", "IBSP");
  TempFolder outside;
  const fs::path victim = fs::path(outside.path()) / "passwd";
  WriteBytes(victim, "root:x:0:0\n");
  fs::remove(quake2 / "RORODIR.TXT");
  fs::create_symlink(victim, quake2 / "RORODIR.TXT");
  const fs::path kept = quake2 / "lists" / "mine.lst";
  WriteBytes(kept, kOldList);
  fs::remove(quake2 / "baseq2" / "maps.lst");
  fs::create_symlink("../lists/mine.lst", quake2 / "baseq2" / "maps.lst");

  RunToTheEnd(true, {"rorodir: report {Q}/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT) not written: "
                     "Permission denied (error 70)"});
  EXPECT_EQ(ReadBytes(victim), "root:x:0:0\n");
  EXPECT_TRUE(fs::is_symlink(quake2 / "RORODIR.TXT"));
  EXPECT_TRUE(Temporaries(outside.path()).empty());
  EXPECT_EQ(fs::directory_iterator(outside.path())->path(), victim);
  EXPECT_TRUE(fs::is_symlink(quake2 / "baseq2" / "maps.lst"));
  EXPECT_EQ(ReadBytes(kept), "M1 M1\r\n");
}

const char* const kListRefused =
    "rorodir: map list {Q}/baseq2/maps.lst (C:\\QUAKE2\\BASEQ2\\MAPS.LST) not replaced: "
    "Permission denied (error 70)";

TEST_F(SafetyRun, AMapsListLinkedOutOfTheDriveStaysAndTheReportIsWritten) {
  WriteBytes(maps / "m1.bsp", "IBSP");
  TempFolder outside;
  const fs::path victim = fs::path(outside.path()) / "list";
  WriteBytes(victim, kOldList);
  fs::remove(quake2 / "baseq2" / "maps.lst");
  fs::create_symlink(victim, quake2 / "baseq2" / "maps.lst");
  RunToTheEnd(true, {kListRefused});
  EXPECT_EQ(ReadBytes(victim), kOldList);
  EXPECT_NE(Report().find("THERE ARE 1 MAPS"), std::string::npos) << Report();
}

// The game's base folder is a link to a folder outside the drive: its maps
// are read through the link, but MAPS.LST there is refused, as a file
// linked out of the drive is; the report inside the drive is written.
TEST_F(SafetyRun, AFolderLinkedOutOfTheDriveIsReadButNotWritten) {
  TempFolder outside;
  const fs::path base = fs::path(outside.path()) / "baseq2";
  WriteBytes(base / "maps" / "m1.bsp", "IBSP");
  WriteBytes(base / "maps.lst", kOldList);
  fs::remove_all(quake2 / "baseq2");
  fs::create_symlink(base, quake2 / "baseq2");
  RunToTheEnd(true, {kListRefused});
  EXPECT_EQ(ReadBytes(base / "maps.lst"), kOldList);
  EXPECT_TRUE(Temporaries(outside.path()).empty());
  EXPECT_NE(Report().find("THERE ARE 1 MAPS"), std::string::npos) << Report();
}

// Root replaces a file of another user's: owner and group stay, the
// set-user-ID and set-group-ID bits go.
TEST_F(SafetyRun, ReplacedFilesKeepOwnerAndGroupButNoSetIdBits) {
  if (::geteuid() != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("only root may give a file away");
  WriteBytes(maps / "m1.bsp", "IBSP");
  const fs::path list = quake2 / "baseq2" / "maps.lst";
  ASSERT_EQ(::chown(list.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(list.c_str(), 06775), 0);
  RunToTheEnd();
  struct stat st {};
  ASSERT_EQ(::stat(list.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0775u);
  EXPECT_EQ(MapsList(), "M1 M1\r\n");
}

// `count` maps with names long enough that MAPS.LST and the report pass
// a file-size limit of one block.
void WriteLongNamedMaps(const fs::path& maps, int count) {
  for (int i = 1; i <= count; ++i) WriteBytes(maps / ("map_number_" + std::to_string(i) + ".bsp"), "IBSP");
}

// Under `ulimit -f 1` every write past the first block fails: each file's
// step fails, the old file stays, no temporary is left, and the run ends
// with the terminal restored, naming both steps.
TEST_F(SafetyRun, AFileSizeLimitFailsTheWritesNotTheRun) {
  WriteLongNamedMaps(maps, 60);
  PtyOptions options = Options();
  const char* binary = ::getenv("RORODIR_BINARY");
  options.program = "/bin/sh";
  options.arguments = {"-c", "ulimit -f 1 && exec \"$0\"", binary ? binary : ""};
  PtySession pty(options);
  AnswerQuake2Run(pty);
  if (HasFatalFailure()) return;
  ExpectFailedEnd(pty,
                  InGame({"rorodir: map list {Q}/baseq2/maps.lst (C:\\QUAKE2\\BASEQ2\\MAPS.LST) not "
                          "replaced: File too large (error 61)",
                          "rorodir: report {Q}/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT) not written: "
                          "File too large (error 61)"}),
                  milliseconds(20000));
  EXPECT_EQ(MapsList(), kOldList);
  EXPECT_EQ(Report(), kOldReport);
  EXPECT_TRUE(Temporaries(driveC.path()).empty());
  EXPECT_TRUE(fs::is_empty(start.path()));
}

// The printer's spooler goes before reading the report: the program's
// writes into the closed pipe fail the printing step, they do not end the
// run (SIGPIPE), and the files are written.
TEST_F(SafetyRun, ASpoolerThatStopsReadingFailsThePrintingNotTheRun) {
  WriteLongNamedMaps(maps, 6000);
  const fs::path bin = fs::path(start.path()) / "bin";
  WriteBytes(bin / "lp", "#!/bin/sh\nexit 0\n");
  fs::permissions(bin / "lp", fs::perms::owner_all);
  PtyOptions options = Options();
  options.environment["PATH"] = bin.string() + ":/usr/bin:/bin";
  {
    PtySession pty(options);
    const std::vector<std::pair<const char*, int>> answers = {
        {"GAME", 1}, {"PRINT", 0}, {"CUSTOMIZE QUAKE2 MAPS.LST", 0},
        {"VIEW MAPS ON SCREEN", 1}, {"SELECT QUAKE or QUAKE2 DIRECTORY", 1}};
    for (const auto& [title, downs] : answers) ChooseItem(pty, title, downs);
    if (HasFatalFailure()) return;
    // The bar would take minutes over so many maps: Esc ends it.
    ASSERT_TRUE(pty.WaitForText(24, 20, " 10%", milliseconds(20000))) << pty.ScreenDump();
    pty.SendKey(VTERM_KEY_ESCAPE);
    ExpectFailedEnd(pty, {"rorodir: printing failed: lp did not read the whole job (error 25)"},
                    milliseconds(20000));
  }
  // More than a pipe holds, so some write met the closed pipe.
  ASSERT_GT(Report().size(), 65536u);
  EXPECT_NE(Report().find("THERE ARE 6000 MAPS"), std::string::npos);
  const std::string list = MapsList();
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 6000);
}

// A signal that ends the run while MAPS.LST is being replaced: the moment
// the temporary file appears, the signal goes. The old list or the whole
// new one stays, never a temporary; the terminal is restored.
class SignalWhileWriting : public SafetyRun, public ::testing::WithParamInterface<int> {};

TEST_P(SignalWhileWriting, LeavesNoTemporaryBehind) {
  constexpr int kMaps = 3000;
  WriteLongNamedMaps(maps, kMaps);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (quake2 / "baseq2").c_str(), IN_CREATE), 0);
  PtySession pty(Options());
  AnswerQuake2Run(pty);
  if (HasFatalFailure()) return;
  bool sent = false;
  const auto deadline = std::chrono::steady_clock::now() + milliseconds(15000);
  while (!sent && pty.running() && std::chrono::steady_clock::now() < deadline) {
    pollfd p{watch, POLLIN, 0};
    if (::poll(&p, 1, 5) > 0) {
      alignas(inotify_event) char events[4096];
      const ssize_t n = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        if (e->len && std::string(e->name).starts_with(".rorodir-")) sent = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
      if (sent) pty.SendSignal(GetParam());
    }
    pty.Drain(milliseconds(0));
  }
  ::close(watch);
  ASSERT_TRUE(sent) << "no temporary appeared\n" << pty.ScreenDump();
  const ExitStatus status = pty.WaitForExit(milliseconds(10000));
  ASSERT_TRUE(status.finished);
  EXPECT_EQ(status.signal, GetParam()) << status.Describe();
  EXPECT_FALSE(pty.altScreenActive());
  EXPECT_TRUE(pty.CursorVisible());
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
  ExpectKeypadModesOff(pty);
  EXPECT_TRUE(Temporaries(driveC.path()).empty());
  const std::string list = MapsList();
  if (list != kOldList) {
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), kMaps) << "a mix of old and new";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileWriting,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                           SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                           SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
                                           SIGSYS),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace rorodir::e2e
