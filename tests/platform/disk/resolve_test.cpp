#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/disk/disk.h"
#include "platform/dos_error.h"
#include "support/error_of.h"
#include "support/fake_machine.h"
#include "support/private_locale.h"

namespace rorodir {
namespace {

class DiskTest : public testing::Test {
 protected:
  DiskTest() {
    temp.MakeFolder("quake2/baseq2/maps");
    temp.MakeFolder("my games/quake2");
    // Maps and maps must be two folders, so the tests need a host file system that tells case
    // apart. In byte order Maps comes first and gets the short name MAPS; maps gets MAPS~1.
    temp.MakeFolder("Maps");
    temp.MakeFolder("maps");
    temp.WriteFile("quake2/baseq2/maps/e1m1.bsp", "x");
  }
  DriveTable Table() const {
    DriveTable t;
    // The index is the letter's distance from A: 2 is C and 25 is Z. Here Z: covers the whole
    // host, so every folder below C: can be reached through both.
    t[2] = temp.path();
    t[25] = "/";
    return t;
  }
  TempFolder temp;
};

struct ResolveCase {
  const char* title;
  const char* dosPath;
  const char* hostRelative;  // below C:'s folder
  bool exists;
};

// DiskTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Resolution : public DiskTest, public testing::WithParamInterface<ResolveCase> {};

TEST_P(Resolution, FindsTheHostEntry) {
  Disk disk(Table(), temp.path());
  const ResolvedPath r = disk.Resolve(GetParam().dosPath);
  EXPECT_EQ(r.hostPath, temp.path() + GetParam().hostRelative);
  EXPECT_EQ(r.exists, GetParam().exists);
  EXPECT_EQ(r.drive, 'C');
}

// A component that is an entry's short name finds that entry, and one spelt exactly as on the host
// finds its own: C:\maps gives maps, while C:\MAPS and C:\mApS give Maps. A last component that is
// not found keeps its spelling and is reported as not existing, which is what creating a file
// needs. The relative row works because the disk starts in C:'s root.
INSTANTIATE_TEST_SUITE_P(
    Table, Resolution,
    testing::Values(
        ResolveCase{"short_names_find_lower_case", "C:\\QUAKE2\\BASEQ2\\MAPS", "/quake2/baseq2/maps", true},
        ResolveCase{"alias_component", "C:\\MYGAME~1\\QUAKE2", "/my games/quake2", true},
        ResolveCase{"long_name_any_case", "C:\\My Games\\Quake2", "/my games/quake2", true},
        ResolveCase{"dot_dot_stays_at_root", "C:\\..\\..\\QUAKE2\\.", "/quake2", true},
        ResolveCase{"dot_dot_climbs", "C:\\QUAKE2\\BASEQ2\\..\\BASEQ2\\MAPS\\E1M1.BSP",
                    "/quake2/baseq2/maps/e1m1.bsp", true},
        ResolveCase{"slashes", "C:/quake2/baseq2/", "/quake2/baseq2", true},
        ResolveCase{"lower_drive_letter", "c:\\quake2", "/quake2", true},
        ResolveCase{"root", "C:\\", "", true},
        ResolveCase{"relative_to_the_current_directory", "QUAKE2", "/quake2", true},
        ResolveCase{"new_file_as_written", "C:\\QUAKE2\\New Report.Txt", "/quake2/New Report.Txt", false},
        ResolveCase{"exact_case_twin_upper", "C:\\Maps", "/Maps", true},
        ResolveCase{"exact_case_twin_lower", "C:\\maps", "/maps", true},
        ResolveCase{"case_twins_short_name_to_first", "C:\\MAPS", "/Maps", true},
        ResolveCase{"case_twins_mixed_case_to_first", "C:\\mApS", "/Maps", true},
        ResolveCase{"alias_of_the_second_twin", "C:\\MAPS~1", "/maps", true}),
    [](const auto& info) { return std::string(info.param.title); });

// Drive letters are upper-cased as DOS does, not as the locale does: a
// Turkish locale leaves i as it is.
TEST_F(DiskTest, DriveLettersWhateverTheLocale) {
  RORODIR_REQUIRE_LOCALE(PrivateLocale::Turkish());
  ScopedLocale turkish(PrivateLocale::Turkish());
  // Without the locale in force the checks below would pass and prove nothing about it.
  ASSERT_TRUE(turkish.active());
  DriveTable t;
  t[8] = temp.path();
  Disk disk(t, "/");
  EXPECT_EQ(disk.Resolve("i:\\QUAKE2").hostPath, temp.path() + "/quake2");
  disk.SelectDrive('i');
  EXPECT_EQ(disk.CurrentDrive(), 'I');
  EXPECT_TRUE(disk.DriveExists('i'));
}

// Unlike a missing last component, a missing folder on the way is an error, and so is a file used
// as a folder. A letter with no folder in the table gives a different error.
TEST_F(DiskTest, MissingPartsFail) {
  Disk disk(Table(), temp.path());
  EXPECT_EQ(ErrorOf([&] { disk.Resolve("C:\\NOPE\\MAPS"); }), error::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { disk.Resolve("C:\\QUAKE2\\BASEQ2\\MAPS\\E1M1.BSP\\X"); }),
            error::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { disk.Resolve("Q:\\QUAKE2"); }), error::kDeviceUnavailable);
  EXPECT_EQ(ErrorOf([&] { disk.SelectDrive('Q'); }), error::kDeviceUnavailable);
}

TEST_F(DiskTest, StartDirectoryIsTheLongestDrivePrefixInShortNames) {
  Disk disk(Table(), temp.path() + "/my games/quake2");
  EXPECT_EQ(disk.CurrentDrive(), 'C');
  // The start folder lies below both C: and Z:, and C: wins because its host folder is the longer
  // prefix. Z: then stands at its root.
  EXPECT_EQ(disk.CurrentDriveAndDirectory(), "C:\\MYGAME~1\\QUAKE2");
  EXPECT_EQ(disk.CurrentDirectory('Z'), "\\");

  DriveTable onlyZ;
  onlyZ[25] = "/";
  Disk z(onlyZ, temp.path() + "/quake2");
  EXPECT_EQ(z.CurrentDrive(), 'Z');
  // There is no MAPS in quake2, so the name stays as written, below the start directory.
  EXPECT_EQ(z.HostPath("MAPS"), temp.path() + "/quake2/MAPS");
}

TEST_F(DiskTest, ChangeDirectoryKeepsOneDirectoryPerDrive) {
  DriveTable t = Table();
  t[3] = temp.MakeFolder("quake2/baseq2");  // D:
  Disk disk(t, temp.path());
  // Naming another drive changes that drive's directory but does not select the drive.
  disk.ChangeDirectory("D:\\MAPS");
  EXPECT_EQ(disk.CurrentDrive(), 'C');
  EXPECT_EQ(disk.CurrentDirectory('D'), "\\MAPS");
  disk.ChangeDirectory("quake2\\baseq2");
  EXPECT_EQ(disk.CurrentDriveAndDirectory(), "C:\\QUAKE2\\BASEQ2");
  EXPECT_EQ(ErrorOf([&] { disk.ChangeDirectory("C:\\NOPE"); }), error::kPathNotFound);
  // This entry exists but is a file. After either failure the directory must be the one set
  // before.
  EXPECT_EQ(ErrorOf([&] { disk.ChangeDirectory("MAPS\\E1M1.BSP"); }), error::kPathNotFound);
  EXPECT_EQ(disk.CurrentDriveAndDirectory(), "C:\\QUAKE2\\BASEQ2");
  disk.SelectDrive('d');
  EXPECT_EQ(disk.CurrentDriveAndDirectory(), "D:\\MAPS");
  EXPECT_EQ(disk.HostPath("E1M1.BSP"), temp.path() + "/quake2/baseq2/maps/e1m1.bsp");
}

// The start place is kept and gone back to without a DOS name, so no
// folder on the way to it is listed; one that went away fails the return.
TEST_F(DiskTest, ComesBackToAPlaceWithoutListingTheFoldersOnTheWay) {
  DriveTable t = Table();
  t[3] = temp.MakeFolder("quake2/baseq2");  // D:
  Disk disk(t, temp.path() + "/my games/quake2");
  const DrivePlace start = disk.Here();
  disk.SelectDrive('D');
  disk.ChangeDirectory("D:\\maps");  // the host's own name: found without a listing
  disk.ChangeDirectory(start);
  disk.SelectDrive(start.drive);
  // Checked before the DOS name is asked for: the alias MYGAME~1 depends on the other names in its
  // folder, so spelling it out may read a listing.
  EXPECT_EQ(disk.ListingReads(), 0u);
  EXPECT_EQ(disk.Here(), start);
  EXPECT_EQ(disk.CurrentDriveAndDirectory(), "C:\\MYGAME~1\\QUAKE2");

  // Moves away first, so that the failed return can be seen to leave the current directory alone.
  disk.ChangeDirectory("C:\\");
  ASSERT_EQ(::rmdir((temp.path() + "/my games/quake2").c_str()), 0);
  EXPECT_EQ(ErrorOf([&] { disk.ChangeDirectory(start); }), error::kPathNotFound);
  EXPECT_EQ(disk.CurrentDriveAndDirectory(), "C:\\");
  EXPECT_EQ(ErrorOf([&] { disk.ChangeDirectory(DrivePlace{'Q', {}}); }), error::kDeviceUnavailable);
}

TEST_F(DiskTest, SeesEntriesMadeRightAfterAListingWasRead) {
  Disk disk(Table(), temp.path());
  // This lookup reads the folder before the file exists. The write may fall in the same clock tick
  // and leave the folder's time looking unchanged, so a listing this fresh must not be reused.
  EXPECT_FALSE(disk.Resolve("C:\\QUAKE2\\NEWFIL~1.TXT").exists);
  temp.WriteFile("quake2/new file.txt", "x");
  EXPECT_TRUE(disk.Resolve("C:\\QUAKE2\\NEWFIL~1.TXT").exists);
}

// Another writer's change may wait out one clock tick, but no longer.
TEST_F(DiskTest, SeesAnotherWritersChangeAfterAClockTick) {
  std::this_thread::sleep_for(std::chrono::milliseconds(250));  // past the trust window
  Disk disk(Table(), temp.path());
  // Repeated lookups in an old folder let its listing be kept, so the checks below show that a
  // kept one is dropped. They cover both an added and a removed name.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(disk.Resolve("C:\\QUAKE2\\BASEQ2\\MAPS\\E1M1.BSP").exists);
  temp.WriteFile("quake2/baseq2/maps/other map.bsp", "x");
  ::unlink((temp.path() + "/quake2/baseq2/maps/e1m1.bsp").c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_TRUE(disk.Resolve("C:\\QUAKE2\\BASEQ2\\MAPS\\OTHERM~1.BSP").exists);
  EXPECT_FALSE(disk.Resolve("C:\\QUAKE2\\BASEQ2\\MAPS\\E1M1.BSP").exists);
}

// A name that is an entry's short name finds that entry, even where
// another entry's host name spells a short name or a case twin of it.
TEST(FolderListing, FindsAnEntryByItsShortNameBeforeAnyOtherRule) {
  TempFolder temp;
  for (const char* name : {"E1M1.BSP", "e1m1.bsp", "MYMAP~1.BSP", "my map.bsp", "MY MAP.BSP",
                           "\xc3\x9c.BSP", "\xc3\xbc.bsp", "Readme.TXT", "README.txt"}) {
    temp.WriteFile(name, "");
  }
  const std::shared_ptr<const FolderListing> listing = ReadFolder(temp.path());
  ASSERT_NE(listing, nullptr);
  ASSERT_EQ(listing->entries().size(), 9u);
  // Taken by reference, since Find's result is compared by address and a copy would have another
  // one.
  for (const DosEntry& e : listing->entries()) {
    EXPECT_EQ(listing->Find(e.shortName), &e) << e.hostName() << " as " << e.shortName;
    // If a host name spells a short name, that entry must own it. MY MAP.BSP sorts before
    // MYMAP~1.BSP, yet must not be given MYMAP~1.BSP as its alias.
    const DosEntry* spelt = listing->ByHostName(Cp437ToUtf8(e.shortName));
    EXPECT_TRUE(spelt == nullptr || spelt == &e) << e.hostName();
  }
  EXPECT_EQ(listing->Find("my map.bsp")->hostName(), "my map.bsp");
  EXPECT_EQ(listing->Find("My Map.Bsp")->hostName(), "MY MAP.BSP");  // the first ignoring case
  EXPECT_EQ(listing->Find("readme.txt")->hostName(), "README.txt");
  EXPECT_EQ(listing->Find("nothing.bsp"), nullptr);
}

// A folder whose records take the host several reads is listed whole and
// in byte order; each entry is found after its neighbour, and without it.
TEST(FolderListing, AFolderOfSeveralReadsIsListedWholeInByteOrder) {
  TempFolder temp;
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("a long map name that takes room " + std::to_string(i) + ".bsp");
  for (const std::string& name : names) temp.WriteFile(name, "");
  // Byte order is not the order of the numbers: 10 comes before 2.
  std::sort(names.begin(), names.end());
  const std::shared_ptr<const FolderListing> listing = ReadFolder(temp.path());
  ASSERT_NE(listing, nullptr);
  const std::vector<DosEntry>& entries = listing->entries();
  ASSERT_EQ(entries.size(), names.size());
  const DosEntry* earlier = nullptr;
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(entries[i].hostName(), names[i]);
    EXPECT_EQ(entries[i].longName(), names[i]);  // printable ASCII: its own long name
    // NextNamed looks only at the entry after the hint, so the first entry, with no hint, gives
    // null. Find must reach the same entry without one.
    EXPECT_EQ(listing->NextNamed(entries[i].shortName, earlier), i == 0 ? nullptr : &entries[i]) << names[i];
    EXPECT_EQ(listing->Find(entries[i].shortName), &entries[i]) << names[i];
    earlier = &entries[i];
  }
  // A hint elsewhere, past the end, or of another name gives nothing.
  EXPECT_EQ(listing->NextNamed(entries[5].shortName, &entries[100]), nullptr);
  EXPECT_EQ(listing->NextNamed(entries[5].shortName, &entries.back()), nullptr);
  EXPECT_EQ(listing->NextNamed("NOTHING.BSP", &entries[5]), nullptr);
}

// A folder changed within the last clock tick is read at each use; once
// its times are old, until they move, whoever moved them.
TEST(FolderCache, ReadsAFreshFolderAtEachUseAndAnOldOneOnceUntilItChanges) {
  TempFolder temp;
  // The second argument is how old a change must be before a listing is kept. Reads go 2 for the
  // two early calls, 3 for the ten calls after the 60 ms sleep, and 4 after theirs.txt. Get with
  // false never reads: it gives a kept listing that still holds, or null.
  FolderCache cache(8, std::chrono::milliseconds(30));  // the folder changed just now
  cache.Get(temp.path());
  cache.Get(temp.path());
  ASSERT_EQ(cache.reads(), 2u);
  EXPECT_EQ(cache.Get(temp.path(), false), nullptr);

  temp.WriteFile("mine.txt", "");
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  for (int i = 0; i < 10; ++i) ASSERT_NE(cache.Get(temp.path())->ByHostName("mine.txt"), nullptr);
  EXPECT_NE(cache.Get(temp.path(), false), nullptr);
  EXPECT_EQ(cache.reads(), 3u);

  temp.WriteFile("theirs.txt", "");  // moves the times to now
  EXPECT_EQ(cache.Get(temp.path(), false), nullptr);
  ASSERT_NE(cache.Get(temp.path())->ByHostName("theirs.txt"), nullptr);
  EXPECT_EQ(cache.reads(), 4u);
}

TEST(DriveTable, ComesFromTheEnvironment) {
  std::map<std::string, const char*> env = {
      {"RORODIR_DRIVE_C", "/srv/games/"}, {"RORODIR_DRIVE_Z", ""}, {"RORODIR_DRIVE_D", "/a/./b/../c"}};
  const DriveTable t = DriveTableFromEnvironment([&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second;
  });
  // The trailing slash is dropped, and . and .. are worked out in the text. Z: set to an empty
  // value is no drive, while Z: not set at all is the host's root, as checked at the end.
  EXPECT_EQ(t[2], "/srv/games");
  EXPECT_EQ(t[3], "/a/c");
  EXPECT_EQ(t[25], "");
  EXPECT_EQ(t[0], "");

  const DriveTable none = DriveTableFromEnvironment([](const char*) { return nullptr; });
  EXPECT_EQ(none[25], "/");
}

}  // namespace
}  // namespace rorodir

namespace rorodir {
namespace {

TEST(FolderCache, ReadsAFolderOnceUntilItChanges) {
  TempFolder temp;
  temp.WriteFile("a.bsp", "");
  // With no waiting time even a folder changed just now is kept after one read.
  FolderCache cache(2, std::chrono::nanoseconds(0));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(cache.Get(temp.path())->entries().size(), 1u);
  EXPECT_EQ(cache.reads(), 1u);
  temp.WriteFile("b.bsp", "");
  // Only the modification time is set. Without it, both writes could fall in one clock tick and
  // the change would not show.
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};  // a time of its own
  ASSERT_EQ(::utimensat(AT_FDCWD, temp.path().c_str(), times, 0), 0);
  EXPECT_EQ(cache.Get(temp.path())->entries().size(), 2u);
  EXPECT_EQ(cache.reads(), 2u);
  EXPECT_EQ(cache.Get(temp.path() + "/nope"), nullptr);
}

TEST(FolderCache, RereadsAListingTakenJustAfterAChange) {
  TempFolder temp;
  FolderCache cache;  // a change of the last seconds is not trusted
  // An hour ahead, so the change still counts as recent however slowly the test runs.
  const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, temp.path().c_str(), times, 0), 0);
  cache.Get(temp.path());
  cache.Get(temp.path());
  EXPECT_EQ(cache.reads(), 2u);
}

TEST(DiskStart, OutsideEveryDriveStartsAtTheFirstDrivesRoot) {
  TempFolder temp;
  DriveTable t;
  t[3] = temp.MakeFolder("d");
  Disk disk(t, "/");
  EXPECT_EQ(disk.CurrentDriveAndDirectory(), "D:\\");
}

}  // namespace
}  // namespace rorodir

namespace rorodir {
namespace {

// A valid 8.3 name typed in any case names the entry that holds it as its
// short name, the first in byte order that upper-cases alike, whether its
// folder is listed (many letters) or looked at for its few spellings.
struct SpellingCase {
  const char* name;
  std::vector<std::string> folders;  // in the drive's root
  const char* typed;
  const char* found;  // host name, or "" for none
  size_t listings;
};

class TypedSpelling : public testing::TestWithParam<SpellingCase> {};

TEST_P(TypedSpelling, FindsTheEntryHoldingTheShortName) {
  const SpellingCase& c = GetParam();
  TempFolder temp;
  for (const std::string& folder : c.folders) temp.MakeFolder(folder + "/inside");
  DriveTable t;
  t[2] = temp.path();
  Disk disk(t, temp.path());
  const ResolvedPath r = disk.Resolve(std::string("C:\\") + c.typed);
  if (*c.found) {
    EXPECT_TRUE(r.exists);
    EXPECT_EQ(r.hostPath, temp.path() + "/" + c.found);
    EXPECT_EQ(r.kind, EntryKind::kFolder);
  } else {
    EXPECT_FALSE(r.exists);
  }
  EXPECT_EQ(disk.ListingReads(), c.listings);
  // The listing says the same.
  const std::shared_ptr<const FolderListing> listing = disk.Listing(temp.path());
  const DosEntry* e = listing->Find(c.typed);
  EXPECT_EQ(e ? std::string(e->hostName()) : std::string(), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypedSpelling,
    testing::Values(SpellingCase{"UpperForLower", {"quake2"}, "QUAKE2", "quake2", 0},
                    SpellingCase{"MixedForLower", {"quake2"}, "QuAkE2", "quake2", 0},
                    SpellingCase{"FirstOfTwinsInByteOrder", {"quake2", "Quake2"}, "QUAKE2", "Quake2", 0},
                    SpellingCase{"ExactTwinStillExact", {"quake2", "Quake2"}, "quake2", "quake2", 0},
                    SpellingCase{"NoneThere", {"quake"}, "QUAKE2", "", 0},
                    SpellingCase{"ManyLettersListed", {"baseqdir"}, "BASEQDIR", "baseqdir", 1},
                    SpellingCase{"AliasListed", {"quake 2"}, "QUAKE2~1", "quake 2", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir
