// Each file the program replaces reaches the disk before it takes the old
// one's place: the real program, with a preloaded library that watches its
// fdatasync and rename calls, renames no temporary it has not synced.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/process_run.h"
#include "support/fake_machine.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

TEST(WriteOrder, EachRenameFollowsItsFilesSync) {
  TempFolder root;
  const fs::path game = fs::path(root.path()) / "quake2";
  WriteBytes(game / "baseq2" / "maps" / "m1.bsp", "IBSP");
  WriteBytes(game / "baseq2" / "maps.lst", "old\r\n");
  WriteBytes(game / "RORODIR.TXT", "old\r\n");
  const std::string log = root.path() + "/sync.log";
  ProcessOptions o;
  o.argv = {::getenv("RORODIR_BINARY"), "--batch", "--game=quake2", "--print=no", "--maps-list=yes",
            "--dir=" + game.string()};
  o.workingDirectory = root.path();
  o.environment["LD_PRELOAD"] = RORODIR_SYNC_SHIM;
  o.environment["RORODIR_SYNC_LOG"] = log;
  // The sanitizers' run time would otherwise insist on coming first.
  const char* asan = ::getenv("ASAN_OPTIONS");
  o.environment["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                  "verify_asan_link_order=0";
  const ProcessResult r = RunProcess(o);
  ASSERT_TRUE(r.exited && r.code == 0) << r.Describe();
  EXPECT_NE(ReadBytes(game / "RORODIR.TXT"), "old\r\n");
  EXPECT_NE(ReadBytes(game / "baseq2" / "maps.lst"), "old\r\n");
  std::istringstream lines(ReadBytes(log));
  int renames = 0;
  for (std::string line; std::getline(lines, line);) {
    ++renames;
    EXPECT_TRUE(line.starts_with("synced .rorodir-")) << line;
  }
  EXPECT_EQ(renames, 2) << ReadBytes(log);
}

}  // namespace
}  // namespace rorodir::e2e
