// A run under sudo in a user's own game folder: the files it creates are
// the user's, so the user's own next run replaces them.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/ci_rule.h"
#include "support/process_run.h"
#include "support/fake_machine.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

// User and group ids differ from each other, so a run that mixed up the two would fail the
// ownership checks. They go to chown and setpriv as plain numbers.
constexpr uid_t kUser = 65534;
constexpr gid_t kGroup = 65533;
constexpr const char* kSetpriv = "/usr/bin/setpriv";

std::string Binary() { return ::getenv("RORODIR_BINARY"); }

TEST(RootRun, LeavesTheUsersFolderToTheUser) {
  if (::geteuid() != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("not root: no run under sudo to make");
  if (::access(kSetpriv, X_OK) != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("no setpriv to act as another user");
  // Whichever check above did not pass, the body must not start: the chown calls below need root,
  // and the second run needs setpriv.
  if (IsSkipped() || HasFatalFailure()) return;
  TempFolder root;
  const fs::path game = fs::path(root.path()) / "quake2";
  fs::create_directories(game / "baseq2" / "maps");
  std::ofstream(game / "baseq2" / "maps" / "m1.bsp") << "IBSP";
  // The temporary folder itself stays root's, so its mode is opened for the other user to pass
  // through it and work in it.
  fs::permissions(root.path(), fs::perms::all);
  // chown does not descend into folders, so each level is named. The game folder and baseq2 matter
  // most, since the new files land there.
  for (const fs::path& p : {game, game / "baseq2", game / "baseq2" / "maps", game / "baseq2" / "maps" / "m1.bsp"}) {
    ASSERT_EQ(::chown(p.c_str(), kUser, kGroup), 0) << p;
  }
  const auto run = [&](bool asUser) {
    ProcessOptions o;
    o.argv = {Binary(), "--batch", "--game=quake2", "--print=no", "--maps-list=yes", "--dir=" + game.string()};
    if (asUser) {
      // Put in front, setpriv changes the ids and then starts the rest of the line as its command.
      // Clearing the groups keeps root's supplementary groups from granting access.
      o.argv.insert(o.argv.begin(), {kSetpriv, "--reuid=" + std::to_string(kUser),
                                     "--regid=" + std::to_string(kGroup), "--clear-groups"});
    }
    o.workingDirectory = root.path();
    return RunProcess(o);
  };
  const ProcessResult asRoot = run(false);
  ASSERT_TRUE(asRoot.exited && asRoot.code == 0) << asRoot.Describe();
  // Neither file existed before this run, and a file created by root would normally have uid 0, so
  // 65534 here shows that the run gave it away.
  for (const fs::path& p : {game / "RORODIR.TXT", game / "baseq2" / "maps.lst"}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_uid, kUser) << p;
    EXPECT_EQ(st.st_gid, kGroup) << p;
  }
  // Both files now exist, so this run has to replace them as the user.
  const ProcessResult asUser = run(true);
  ASSERT_TRUE(asUser.exited) << asUser.Describe();
  EXPECT_EQ(asUser.code, 0) << asUser.Describe();
}

// The other way round: a file root left behind, owned by root, is named
// with its owner and the way out.
TEST(RootRun, AFileRootOwnsIsNamedWithTheWayOut) {
  if (::geteuid() != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("not root: no file of root's to plant");
  if (::access(kSetpriv, X_OK) != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("no setpriv to act as another user");
  if (IsSkipped() || HasFatalFailure()) return;
  TempFolder root;
  const fs::path game = fs::path(root.path()) / "quake2";
  fs::create_directories(game / "baseq2" / "maps");
  std::ofstream(game / "baseq2" / "maps" / "m1.bsp") << "IBSP";
  // Created by root and left out of the chown loop below, so the report alone keeps root as its
  // owner.
  std::ofstream(game / "RORODIR.TXT") << "root's\r\n";
  fs::permissions(root.path(), fs::perms::all);
  for (const fs::path& p : {game, game / "baseq2", game / "baseq2" / "maps"}) {
    ASSERT_EQ(::chown(p.c_str(), kUser, kGroup), 0) << p;
  }
  ProcessOptions o;
  // With no map list asked for, the report is the file this run has to replace.
  o.argv = {kSetpriv, "--reuid=" + std::to_string(kUser), "--regid=" + std::to_string(kGroup), "--clear-groups",
            Binary(), "--batch", "--game=quake2", "--print=no", "--maps-list=no", "--dir=" + game.string()};
  o.workingDirectory = root.path();
  const ProcessResult r = RunProcess(o);
  ASSERT_TRUE(r.exited) << r.Describe();
  // The user owns the folder, so its permissions alone would allow the replacement; the run is
  // still expected to end with status 1.
  EXPECT_EQ(r.code, 1) << r.Describe();
  EXPECT_NE(r.err.find("owned by root: remove it, or run as that user"), std::string::npos) << r.Describe();
}

}  // namespace
}  // namespace rorodir::e2e
