// Symbolic links in host folders: a link counts as what it points to; a
// link that points nowhere, a loop, or an entry that cannot be examined is
// no entry, and never fails the listing around it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/disk/disk.h"
#include "platform/disk/host_folder.h"
#include "support/ci_rule.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

void Link(const std::string& target, const std::string& at) {
  ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
}

// Every entry of a listing by host name, with its kind.
std::map<std::string, EntryKind> KindsOf(const FolderListing& listing) {
  std::map<std::string, EntryKind> kinds;
  for (const DosEntry& e : listing.entries()) kinds[std::string(e.hostName())] = e.kind;
  return kinds;
}

struct LinkCase {
  const char* name;
  const char* target;  // relative to the folder holding the link
  bool listed;
  EntryKind kind;
};

class LinkEntry : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkEntry, CountsAsItsTargetOrIsNoEntry) {
  TempFolder temp;
  const std::string maps = temp.MakeFolder("maps");
  temp.WriteFile("maps/real.bsp", "IBSP");
  temp.MakeFolder("maps/sub");
  temp.WriteFile("elsewhere/far.bsp", "IBSP");
  Link("loop2", maps + "/loop1");  // loop1 -> loop2 -> loop1
  Link("loop1", maps + "/loop2");
  const LinkCase& c = GetParam();
  Link(c.target, maps + "/" + c.name);

  const std::shared_ptr<const FolderListing> listing = ReadFolder(maps);
  ASSERT_NE(listing, nullptr) << "the listing failed";
  const std::map<std::string, EntryKind> kinds = KindsOf(*listing);
  EXPECT_EQ(kinds.at("real.bsp"), EntryKind::kFile);
  EXPECT_EQ(kinds.at("sub"), EntryKind::kFolder);
  EXPECT_FALSE(kinds.contains("loop1"));
  EXPECT_FALSE(kinds.contains("loop2"));
  ASSERT_EQ(kinds.contains(c.name), c.listed);
  if (c.listed) {
    EXPECT_EQ(kinds.at(c.name), c.kind);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LinkEntry,
    ::testing::Values(LinkCase{"linked.bsp", "real.bsp", true, EntryKind::kFile},
                      LinkCase{"far.bsp", "../elsewhere/far.bsp", true, EntryKind::kFile},
                      LinkCase{"folder", "sub", true, EntryKind::kFolder},
                      LinkCase{"nul", "/dev/null", true, EntryKind::kOther},
                      LinkCase{".autosave", "gone.bsp", false, EntryKind::kOther},
                      LinkCase{"dangling.bsp", "/nowhere/at/all", false, EntryKind::kOther},
                      LinkCase{"self.bsp", "self.bsp", false, EntryKind::kOther},
                      LinkCase{"into.bsp", "loop1/x", false, EntryKind::kOther}),
    [](const auto& info) {
      std::string name;
      for (char ch : std::string(info.param.name)) name += std::isalnum(ch) ? ch : '_';
      return name;
    });

TEST(LinkEntry, AChainOfLinksEndsAtItsTarget) {
  TempFolder temp;
  const std::string maps = temp.MakeFolder("maps");
  temp.WriteFile("maps/real.bsp", "IBSP");
  Link("real.bsp", maps + "/one.bsp");
  Link("one.bsp", maps + "/two.bsp");
  const std::shared_ptr<const FolderListing> listing = ReadFolder(maps);
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(KindsOf(*listing).at("two.bsp"), EntryKind::kFile);
}

// The game folder holds a dangling link: the folders beside it are still
// found by their DOS names, whatever their case on the host.
TEST(LinkEntry, ADanglingLinkLeavesTheFoldersBesideItFindable) {
  TempFolder temp;
  temp.WriteFile("quake2/baseq2/maps/base1.bsp", "IBSP");
  Link("/nowhere", temp.path() + "/quake2/.autosave");
  Link("baseq2", temp.path() + "/quake2/loop");
  Link("loop", temp.path() + "/quake2/baseq2/maps/loop");
  Link("baseq4", temp.path() + "/quake2/baseq3");
  Link("baseq3", temp.path() + "/quake2/baseq4");
  DriveTable drives;
  drives[2] = temp.path();
  Disk disk(drives, temp.path());
  const ResolvedPath r = disk.Resolve("C:\\QUAKE2\\BASEQ2\\MAPS\\BASE1.BSP");
  EXPECT_TRUE(r.exists);
  EXPECT_EQ(r.hostPath, temp.path() + "/quake2/baseq2/maps/base1.bsp");
  // A linked folder is a folder: the path goes on through it.
  const ResolvedPath through = disk.Resolve("C:\\QUAKE2\\LOOP\\MAPS\\BASE1.BSP");
  EXPECT_TRUE(through.exists);
  EXPECT_EQ(through.kind, EntryKind::kFile);
  // A loop is nothing: no folder to go through.
  EXPECT_FALSE(disk.Resolve("C:\\QUAKE2\\BASEQ3").exists);
}

// Root examines anything; an ordinary user cannot look into a folder
// without search permission, so a link into one is no entry for them.
TEST(LinkEntry, ALinkIntoAClosedFolderIsNoEntry) {
  TempFolder temp;
  const std::string maps = temp.MakeFolder("maps");
  temp.WriteFile("maps/real.bsp", "IBSP");
  temp.WriteFile("closed/hidden.bsp", "IBSP");
  Link("../closed/hidden.bsp", maps + "/peek.bsp");
  ::chmod(temp.path().c_str(), 0755);
  ::chmod(maps.c_str(), 0755);
  ::chmod((temp.path() + "/closed").c_str(), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    const std::shared_ptr<const FolderListing> listing = ReadFolder(maps);
    if (!listing) ::_exit(1);
    const std::map<std::string, EntryKind> kinds = KindsOf(*listing);
    ::_exit(kinds.contains("real.bsp") && !kinds.contains("peek.bsp") ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) RORODIR_SKIP_OR_FAIL_UNDER_CI("cannot give up root");
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 the listing failed, 2 wrong entries";
}

}  // namespace
}  // namespace rorodir
