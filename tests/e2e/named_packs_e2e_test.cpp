// Packs the run cannot list are said to be, each with its reason: a libzip
// that cannot be loaded fails the run (the old files stay), a pack of more
// entries than the program reads and one closed to the user are named on
// standard error and counted in the summary, the other maps listed.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/ci_rule.h"
#include "support/file_bytes.h"
#include "support/pack_fixtures.h"
#include "support/process_run.h"
#include "support/pty_harness.h"
#include "e2e/run_checks.h"
#include "support/fake_machine.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;
using rorodir::testing::BspFile;
using rorodir::testing::PackFile;
using rorodir::testing::Worldspawn;
using rorodir::testing::ZipFile;

constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr uid_t kUser = 65534;

// A PACK file of `count` entries, each an empty maps/mNNNNN.bsp.
std::string PackOfEntries(uint32_t count) {
  std::string pack = "PACK";
  rorodir::testing::PutLe32(pack, 12);
  rorodir::testing::PutLe32(pack, count * 64);
  for (uint32_t i = 0; i < count; ++i) {
    std::string entry = "maps/m" + std::to_string(i) + ".bsp";
    entry.resize(56, '\0');
    rorodir::testing::PutLe32(entry, 12);
    rorodir::testing::PutLe32(entry, 0);
    pack += entry;
  }
  return pack;
}

class NamedPacks : public ::testing::Test {
 protected:
  NamedPacks() {
    base = fs::path(root.path()) / "quake2" / "baseq2";
    WriteBytes(base / "maps" / "loose.bsp", BspFile(Worldspawn("Loose")));
    WriteBytes(base / "pak0.pak", PackFile({{"maps/packed.bsp", BspFile(Worldspawn("Packed"))}}));
  }

  ProcessResult Run(const std::map<std::string, std::string>& environment = {}, bool asUser = false) const {
    ProcessOptions o;
    o.argv = {Binary(), "--batch", "--packs", "--game=quake2", "--print=no", "--maps-list=yes",
              "--dir=" + (base.parent_path()).string()};
    if (asUser) {
      o.argv.insert(o.argv.begin(), {kSetpriv, "--reuid=" + std::to_string(kUser),
                                     "--regid=" + std::to_string(kUser), "--clear-groups"});
    }
    o.environment = environment;
    o.workingDirectory = root.path();
    return RunProcess(o);
  }
  static std::string Binary() { return ::getenv("RORODIR_BINARY"); }
  std::string List() const { return ReadBytes(base / "maps.lst"); }

  TempFolder root;
  fs::path base;
};

TEST_F(NamedPacks, APackOfMoreEntriesThanReadIsNamedAndTheOthersListed) {
  WriteBytes(base / "pak1.pak", PackOfEntries(70000));
  const ProcessResult r = Run();
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  EXPECT_NE(r.err.find("pack " + (base / "pak1.pak").string() + " skipped"), std::string::npos) << r.Describe();
  EXPECT_NE(r.err.find("more than 65,536 entries"), std::string::npos) << r.Describe();
  EXPECT_NE(r.out.find("2 maps (1 pack skipped); report"), std::string::npos) << r.Describe();
  EXPECT_EQ(List(), "LOOSE LOOSE\r\nPACKED PACKED\r\n");
}

// In the terminal the same line stands on the shell's screen once the
// program has given the terminal back.
TEST_F(NamedPacks, TheTerminalsClosingLinesNameTheSkippedPack) {
  WriteBytes(base / "pak1.pak", PackOfEntries(70000));
  PtyOptions options = ProgramOptions(root.path());
  options.arguments = {"--packs", "--game=quake2", "--print=no", "--maps-list=yes", "--view=no",
                       "--dir=" + base.parent_path().string()};
  PtySession pty(options);
  ExpectNormalEnd(pty, std::chrono::milliseconds(20000));
  const std::string shown = ScreenAsText(pty);
  EXPECT_NE(shown.find("pak1.pak skipped, its maps not listed: more than 65,536 entries"), std::string::npos)
      << pty.ScreenDump();
  EXPECT_EQ(List(), "LOOSE LOOSE\r\nPACKED PACKED\r\n");
}

TEST_F(NamedPacks, APackClosedToTheUserIsNamedWithTheHostsWords) {
  if (::geteuid() == 0 && ::access(kSetpriv, X_OK) != 0) {
    RORODIR_SKIP_OR_FAIL_UNDER_CI("root reads every file, and there is no setpriv to run as another user");
  }
  if (IsSkipped() || HasFatalFailure()) return;
  WriteBytes(base / "closed.pk3", ZipFile({{"maps/hidden.bsp", BspFile(Worldspawn("Hidden"))}}));
  ASSERT_EQ(::chmod((base / "closed.pk3").c_str(), 0), 0);
  for (const fs::path& p : {fs::path(root.path()), base.parent_path(), base, base / "maps"}) {
    fs::permissions(p, fs::perms::all);
  }
  for (const fs::path& p : {base / "maps" / "loose.bsp", base / "pak0.pak"}) {
    fs::permissions(p, fs::perms::all);
  }
  const ProcessResult r = Run({}, ::geteuid() == 0);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  EXPECT_NE(r.err.find("pack " + (base / "closed.pk3").string() + " skipped"), std::string::npos) << r.Describe();
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.Describe();
  EXPECT_NE(r.out.find("(1 pack skipped)"), std::string::npos) << r.Describe();
  EXPECT_EQ(List(), "LOOSE LOOSE\r\nPACKED PACKED\r\n");
}

// An archive the program's own reader leaves to libzip (a name that is not
// plain ASCII), with a libzip on the library path that cannot be loaded.
TEST_F(NamedPacks, ALibzipThatCannotBeLoadedFailsTheRunWithItsReason) {
  WriteBytes(base / "extra.pk3", ZipFile({{"maps/caf\xc3\xa9.bsp", BspFile(Worldspawn("Cafe"))}}));
  WriteBytes(base / "maps.lst", "old list\r\n");
  const fs::path libraries = fs::path(root.path()) / "lib";
  WriteBytes(libraries / "libzip.so.4", "");
  WriteBytes(libraries / "libzip.so.5", "");
  const ProcessResult r = Run({{"LD_LIBRARY_PATH", libraries.string()}});
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.code, 1) << r.Describe();
  EXPECT_NE(r.err.find("libzip not loaded"), std::string::npos) << r.Describe();
  EXPECT_EQ(List(), "old list\r\n");
  // With the library the same tree is listed whole.
  const ProcessResult fine = Run();
  EXPECT_EQ(fine.code, 0) << fine.Describe();
  EXPECT_NE(List(), "old list\r\n");
  EXPECT_NE(List().find("LOOSE LOOSE\r\n"), std::string::npos) << List();
}

}  // namespace
}  // namespace rorodir::e2e
