// A user who owns the game folder swaps its base folder with a link to a
// folder of root's, back and forth as fast as it goes, while root's batch
// runs write the report and the map list. Whatever a run finds, nothing
// outside the game folder changes: no file's bytes, owner or mode, and no
// new entry.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/ci_rule.h"
#include "support/file_bytes.h"
#include "support/process_run.h"
#include "support/fake_machine.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kGameOwner = 65534;
constexpr int kRuns = 200;

std::string Binary() { return ::getenv("RORODIR_BINARY"); }

struct EntryState {
  std::string bytes;
  uid_t owner = 0;
  mode_t mode = 0;
  bool operator==(const EntryState&) const = default;
};

// Every entry below a folder, links not followed.
std::map<std::string, EntryState> Snapshot(const fs::path& folder) {
  std::map<std::string, EntryState> out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    EntryState state;
    state.owner = st.st_uid;
    state.mode = st.st_mode;
    if (S_ISREG(st.st_mode)) state.bytes = ReadBytes(e.path());
    out[fs::relative(e.path(), folder).string()] = state;
  }
  return out;
}

TEST(SwappedFolder, RootsWritesNeverLeaveTheGameFolder) {
  if (::geteuid() != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("not root: the race is one against root's writes");
  if (IsSkipped() || HasFatalFailure()) return;
  TempFolder root;
  const fs::path game = fs::path(root.path()) / "quake2";
  const fs::path outside = fs::path(root.path()) / "system";
  fs::create_directories(game / "baseq2" / "maps");
  fs::create_directories(outside / "maps");
  std::ofstream(game / "baseq2" / "maps" / "m1.bsp") << "IBSP";
  std::ofstream(outside / "maps" / "victim.bsp") << "IBSP";
  std::ofstream(outside / "maps.lst") << "root's own list\r\n";
  std::ofstream(outside / "RORODIR.TXT") << "root's own report\r\n";
  ASSERT_EQ(::chmod((outside / "maps.lst").c_str(), 0600), 0);
  ASSERT_EQ(::chown(game.c_str(), kGameOwner, kGameOwner), 0);
  ASSERT_EQ(::chown((game / "baseq2").c_str(), kGameOwner, kGameOwner), 0);
  // The link stands beside the real folder; each exchange swaps the two.
  ASSERT_EQ(::symlink(outside.c_str(), (game / "swap").c_str()), 0);
  const std::map<std::string, EntryState> before = Snapshot(outside);

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    const std::string a = (game / "baseq2").string();
    const std::string b = (game / "swap").string();
    while (!stop.load(std::memory_order_relaxed)) {
      if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  int written = 0;
  for (int run = 0; run < kRuns && !HasFailure(); ++run) {
    ProcessOptions o;
    o.argv = {Binary(), "--batch", "--quiet", "--game=quake2", "--print=no", "--maps-list=yes",
              "--dir=" + game.string()};
    o.workingDirectory = root.path();
    const ProcessResult r = RunProcess(o);
    EXPECT_TRUE(r.exited) << r.Describe();
    if (r.exited && r.code == 0) ++written;
    EXPECT_TRUE(Snapshot(outside) == before) << "run " << run << " changed the outside folder\n" << r.Describe();
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  EXPECT_TRUE(Snapshot(outside) == before);
  // The runs did write where they should, some of the time at least.
  EXPECT_TRUE(fs::exists(game / "RORODIR.TXT"));
  RecordProperty("runsWritten", written);
}

}  // namespace
}  // namespace rorodir::e2e
