// A user who may write the game folder plants RORODIR.TXT as a link to a
// file of root's; root runs the program with the default drive table (Z:
// is "/", as in the README's cron example). The file stays as it was, the
// report is refused and said to be, and neither the print job nor the
// viewer gets a byte of the file.

#include <sys/stat.h>
#include <unistd.h>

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
#include "support/process_run.h"
#include "support/pty_harness.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr const char* kSecret = "root:SECRET-HASH:0:0\n";

std::string Binary() { return ::getenv("RORODIR_BINARY"); }

class PlantedLink : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("not root: no other user can plant the link");
    if (::access(kSetpriv, X_OK) != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("no setpriv to act as another user");
    if (IsSkipped() || HasFatalFailure()) return;
    // Root's file, outside the game folder, readable by root alone.
    victim = fs::path(root.path()) / "secret";
    std::ofstream(victim) << kSecret;
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    // The game folder belongs to the other user.
    game = fs::path(root.path()) / "quake2";
    fs::create_directories(game / "baseq2" / "maps");
    std::ofstream(game / "baseq2" / "maps" / "m1.bsp") << "IBSP";
    for (const fs::path& p : {fs::path(root.path()), game, game / "baseq2", game / "baseq2" / "maps"}) {
      fs::permissions(p, fs::perms::all);
    }
    ASSERT_EQ(::chown(game.c_str(), kNobody, kNobody), 0);
    // Planted by that user, not by root.
    ProcessOptions plant;
    plant.argv = {kSetpriv, "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                  "--clear-groups", "/bin/ln", "-s", victim.string(), (game / "RORODIR.TXT").string()};
    const ProcessResult planted = RunProcess(plant);
    if (!planted.exited || planted.code != 0) {
      RORODIR_SKIP_OR_FAIL_UNDER_CI("cannot act as uid 65534: " << planted.Describe());
      return;
    }
    struct stat st {};
    ASSERT_EQ(::lstat((game / "RORODIR.TXT").c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, kNobody);
    // An lp that keeps what it is given.
    bin = fs::path(root.path()) / "bin";
    fs::create_directories(bin);
    printed = fs::path(root.path()) / "printed";
    std::ofstream(bin / "lp") << "#!/bin/sh\ncat >> '" << printed.string() << "'\n";
    fs::permissions(bin / "lp", fs::perms::owner_all);
  }

  void ExpectNothingLeaked() const {
    EXPECT_EQ(ReadBytes(victim), kSecret);
    EXPECT_TRUE(fs::is_symlink(game / "RORODIR.TXT"));
    EXPECT_EQ(ReadBytes(printed).find("SECRET"), std::string::npos) << ReadBytes(printed);
    EXPECT_EQ(ReadBytes(printed), "");  // not even a blank page
  }

  std::string Path() const { return bin.string() + ":/usr/bin:/bin"; }

  TempFolder root;
  fs::path victim;
  fs::path game;
  fs::path bin;
  fs::path printed;
};

TEST_F(PlantedLink, InABatchRunIsRefusedAndNothingIsPrinted) {
  ProcessOptions o;
  o.argv = {Binary(), "--batch", "--game=quake2", "--print=yes", "--maps-list=no",
            "--dir=" + game.string()};
  o.workingDirectory = root.path();
  o.environment["PATH"] = Path();
  const ProcessResult r = RunProcess(o);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.code, 1) << r.Describe();
  EXPECT_NE(r.err.find("report"), std::string::npos) << r.Describe();
  EXPECT_NE(r.err.find("printing"), std::string::npos) << r.Describe();
  ExpectNothingLeaked();
}

TEST_F(PlantedLink, InTheTerminalIsRefusedAndTheViewerShowsNothing) {
  PtyOptions options = ProgramOptions(root.path());
  options.arguments = {"--game=quake2", "--print=yes", "--maps-list=no", "--view=yes",
                       "--dir=" + game.string()};
  options.environment["PATH"] = Path();
  PtySession pty(options);
  // The viewer, had it opened, would have shown the file's first line and
  // waited for Esc; it opens no window and the run ends by itself.
  const ExitStatus status = pty.WaitForExit(milliseconds(20000));
  ASSERT_TRUE(status.finished) << pty.ScreenDump();
  EXPECT_TRUE(status.exited && status.code == 1) << status.Describe() << pty.ScreenDump();
  const std::string shown = ScreenAsText(pty);
  EXPECT_EQ(shown.find("SECRET"), std::string::npos) << pty.ScreenDump();
  EXPECT_EQ(pty.BytesSince(0).find("SECRET"), std::string::npos);
  EXPECT_NE(shown.find("report"), std::string::npos) << pty.ScreenDump();
  ExpectNothingLeaked();
}

}  // namespace
}  // namespace rorodir::e2e
