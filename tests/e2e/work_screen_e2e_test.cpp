// The screen a run in the terminal shows before its work: the title lines
// and a blank menu area stand on the terminal while the first opening of
// the game folder is held back (a fanotify permission mark), whether the
// answers came as options or through the menus.

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "e2e/run_checks.h"
#include "support/file_bytes.h"
#include "support/pty_harness.h"
#include "support/temp_folder.h"

namespace rorodir {
namespace {

namespace fs = std::filesystem;
using e2e::PtySession;
using std::chrono::milliseconds;

// Holds back every opening inside the marked folders until Release; the
// group's end lets through whatever it still holds.
class OpenGate {
 public:
  OpenGate() : fd_(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC)) {}
  ~OpenGate() { Release(); }
  bool ok() const { return fd_ >= 0; }
  bool Mark(const std::string& folder) {
    return ::fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR | FAN_EVENT_ON_CHILD, AT_FDCWD,
                           folder.c_str()) == 0;
  }
  // True once an opening is held.
  bool Holding() {
    if (!held_.empty()) return true;
    alignas(fanotify_event_metadata) char buffer[4096];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) return false;
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
    for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      if (event->fd >= 0) held_.push_back(event->fd);
    }
    return !held_.empty();
  }
  void Release() {
    if (fd_ < 0) return;
    for (const int file : held_) {
      const fanotify_response allow{file, FAN_ALLOW};
      [[maybe_unused]] const ssize_t sent = ::write(fd_, &allow, sizeof allow);
      ::close(file);
    }
    held_.clear();
    ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  std::vector<int> held_;
};

bool TitleScreenShown(const PtySession& session) {
  if (session.RowText(1).find(kTitleLine) == std::string::npos) return false;
  if (session.RowText(2).find(kContactLine) == std::string::npos) return false;
  if (session.RowText(25).find(kAuthorLine) == std::string::npos) return false;
  for (int row = 3; row <= 24; ++row) {
    if (session.RowText(row).find_first_not_of(' ') != std::string::npos) return false;
  }
  return true;
}

class WorkScreenTest : public ::testing::TestWithParam<bool> {};

TEST_P(WorkScreenTest, TheTitleScreenStandsBeforeTheGameFolderIsOpened) {
  const bool asOptions = GetParam();
  TempFolder driveC;
  TempFolder start;
  const fs::path quake2 = fs::path(driveC.path()) / "quake2";
  for (const char* name : {"base1.bsp", "base2.bsp"}) WriteBytes(quake2 / "baseq2" / "maps" / name, "IBSP");

  OpenGate gate;
  if (!gate.ok()) GTEST_SKIP() << "no fanotify permission marks here: " << std::strerror(errno);
  for (const fs::path& folder : {quake2, quake2 / "baseq2", quake2 / "baseq2" / "maps"}) {
    ASSERT_TRUE(gate.Mark(folder.string())) << folder << ": " << std::strerror(errno);
  }

  e2e::PtyOptions options = e2e::ProgramOptions(start.path(), driveC.path());
  if (asOptions) {
    options.arguments = {"--game=quake2", "--print=no", "--maps-list=yes", "--view=no", "--dir=C:\\QUAKE2"};
  }
  PtySession session(options);
  if (!asOptions) {
    e2e::ChooseItem(session, "GAME", 1);                       // QUAKE2
    e2e::ChooseItem(session, "PRINT", 1);                      // NO
    e2e::ChooseItem(session, "CUSTOMIZE QUAKE2 MAPS.LST", 0);  // YES
    e2e::ChooseItem(session, "VIEW MAPS ON SCREEN", 1);        // NO
    e2e::ChooseItem(session, "SELECT QUAKE or QUAKE2 DIRECTORY", 1);  // C:\QUAKE2
  }
  ASSERT_TRUE(session.WaitFor([&] { return gate.Holding(); }, milliseconds(15000)))
      << "the game folder was never opened\n" << session.ScreenDump();
  // The program waits on its opening: what stands now was sent before it.
  EXPECT_TRUE(session.WaitFor([&] { return TitleScreenShown(session); }, milliseconds(3000)))
      << session.ScreenDump();
  gate.Release();
  e2e::ExpectNormalEnd(session, milliseconds(30000));
  EXPECT_EQ(ReadBytes(quake2 / "baseq2" / "maps.lst"), "BASE1 BASE1\r\nBASE2 BASE2\r\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, WorkScreenTest, ::testing::Values(true, false),
                         [](const auto& info) {
                           return std::string(info.param ? "AsOptions" : "InTheMenus");
                         });

}  // namespace
}  // namespace rorodir
