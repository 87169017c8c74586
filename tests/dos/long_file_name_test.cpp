/*
 * Checks how DOS paths, with short aliases such as MYBIGM~1.BSP, are turned back into the names
 * stored on the host. The fixture fills a fake drive C, and a table of paths goes through both
 * LongFileName and FolderLongNames, which must agree. Further tests cover very long and relative
 * paths, then mix lookups with FileServices on the same fake machine, so that a file written
 * through it must show up in the next lookup. A path that leads nowhere gives an empty string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dos/files.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

class LongFileNameTest : public testing::Test {
 protected:
  LongFileNameTest() {
    // These two names differ only in case, so the host's file system must tell case apart. DOS
    // does not, so one of them needs a numbered alias: the upper-case file keeps E1M1.BSP and the
    // lower-case one answers to E1M1~1.BSP.
    temp().WriteFile("Quake2/baseq2/maps/e1m1.bsp", "");
    temp().WriteFile("Quake2/baseq2/maps/E1M1.BSP", "");
    temp().WriteFile("Quake2/baseq2/maps/my big map.bsp", "");
    // The two bytes are an e with an acute accent in UTF-8. In code page 437 that letter is 0x82
    // and its capital 0x90, so the table asks with 0x90 and expects 0x82 back.
    temp().WriteFile("Quake2/baseq2/maps/caf\xc3\xa9.bsp", "");
    temp().WriteFile("Quake2/baseq2/maps/st*r.bsp", "");
    temp().WriteFile("Quake2/baseq2/maps/new\nline.bsp", "");
  }
  const TempFolder& temp() const { return *fake.driveC; }
  FakeMachine fake;
};

struct LookupCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* title;
  std::string path;
  // Bit 1 asks for the final component alone, otherwise the whole path comes back. Bit 0 changes
  // nothing, so 1 acts as 0 and 3 as 2.
  uint8_t options;
  std::string result;
};

class Lookups : public LongFileNameTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(Lookups, GiveTheStoredName) {
  EXPECT_EQ(LongFileName(fake.machine, GetParam().path, GetParam().options), GetParam().result);
}

// The lookup of many names in one folder answers each as the lookup of
// its whole path does.
TEST_P(Lookups, GiveTheSameNameThroughTheirFolder) {
  const std::string& path = GetParam().path;
  const size_t cut = path.rfind('\\');
  ASSERT_NE(cut, std::string::npos);
  const FolderLongNames folder(fake.machine, path.substr(0, cut + 1));
  EXPECT_EQ(folder.Of(path.substr(cut + 1), GetParam().options), GetParam().result);
}

const std::string kMaps = "C:\\QUAKE2\\BASEQ2\\MAPS\\";

// The strings with a zero byte are built with explicit lengths, because a plain literal would end
// at the zero. In the 16-character one the zero comes before the last backslash, so the folder
// test meets it in the folder part; in the other, 67 characters long, it lies in the name part.
INSTANTIATE_TEST_SUITE_P(
    Table, Lookups,
    testing::Values(
        LookupCase{"lower_case_comes_back_lower", kMaps + "E1M1~1.BSP", 2, "e1m1.bsp"},
        LookupCase{"upper_case_twin", kMaps + "E1M1.BSP", 2, "E1M1.BSP"},
        LookupCase{"alias_to_long_name", kMaps + "MYBIGM~1.BSP", 2, "my big map.bsp"},
        LookupCase{"code_page_437", kMaps + "CAF\x90.BSP", 2, "caf\x82.bsp"},
        LookupCase{"unshowable_known_by_alias", kMaps + "ST_R~1.BSP", 2, "ST_R~1.BSP"},
        LookupCase{"newline_known_by_alias", kMaps + "NEW_LI~1.BSP", 2, "NEW_LI~1.BSP"},
        LookupCase{"whole_path_with_drive", kMaps + "MYBIGM~1.BSP", 0,
                   "C:\\Quake2\\baseq2\\maps\\my big map.bsp"},
        LookupCase{"bit_0_means_nothing", kMaps + "MYBIGM~1.BSP", 1,
                   "C:\\Quake2\\baseq2\\maps\\my big map.bsp"},
        LookupCase{"bit_0_means_nothing_either_way", kMaps + "MYBIGM~1.BSP", 3, "my big map.bsp"},
        LookupCase{"lower_drive_letter", "c:\\quake2\\baseq2", 0, "C:\\Quake2\\baseq2"},
        LookupCase{"folder_with_trailing_backslash", "C:\\QUAKE2\\", 0, "C:\\Quake2"},
        LookupCase{"final_component_of_a_trailing_backslash", "C:\\", 2, ""},
        LookupCase{"missing_file", kMaps + "NOPE.BSP", 2, ""},
        LookupCase{"missing_folder", "C:\\NOPE\\E1M1.BSP", 0, ""},
        LookupCase{"missing_drive", "Q:\\E1M1.BSP", 0, ""},
        // Past the 66 characters of the DOS call a path is looked up like
        // any other: the DOS buffer size is no rule on this host.
        LookupCase{"long_missing_path_is_looked_up_not_an_error", "C:\\" + std::string(64, 'A'), 2,
                   ""},
        // A typed directory may hold a zero byte (an extended key): the
        // lookup stops at the zero, whatever follows it.
        LookupCase{"zero_byte_ends_the_lookup", std::string("C:\\QUAKE2\0\\X.BSP", 16), 0,
                   "C:\\Quake2"},
        LookupCase{"zero_byte_ends_a_long_lookup_too",
                   std::string("C:\\QUAKE2\0", 10) + std::string(57, 'A'), 0, "C:\\Quake2"}),
    [](const auto& info) { return std::string(info.param.title); });

// The DOS call took 66 characters in and gave 260 out; a game folder deep
// in a home directory goes past both, and its maps keep their long names.
TEST_F(LongFileNameTest, LooksUpPathsPastTheSixtySixAndTwoHundredSixtyCharactersOfDos) {
  const std::string folder55(55, 'f');
  std::string deep = "home/me/.local/share/Steam/steamapps/common/Quake 2";
  // The start is 51 characters long and each of the five levels adds 51, which makes 306, or 309
  // with the drive: past 260 even before the file name.
  for (int i = 0; i < 5; ++i) deep += "/" + std::string(50, static_cast<char>('a' + i));
  temp().WriteFile(folder55 + "/e1m1.bsp", "");
  temp().WriteFile(deep + "/my long map name.bsp", "");
  // 3 + 55 + 9 characters make 67, one more than the DOS call took.
  const std::string at67 = "C:\\" + folder55 + "\\E1M1.BSP";
  ASSERT_EQ(at67.size(), 67u);
  EXPECT_EQ(LongFileName(fake.machine, at67, 2), "e1m1.bsp");

  FileServices files(fake.machine);
  std::string dosDeep = "C:\\" + deep;
  std::replace(dosDeep.begin(), dosDeep.end(), '/', '\\');
  std::string shortDeep = "C:";
  // An alias drops a leading dot and spaces, and a name that does not fit keeps six characters
  // before its number: .local gives LOCAL~1, steamapps gives STEAMA~1.
  for (const char* part : {"HOME", "ME", "LOCAL~1", "SHARE", "STEAM", "STEAMA~1", "COMMON", "QUAKE2~1"}) {
    shortDeep += std::string("\\") + part;
  }
  for (int i = 0; i < 5; ++i) shortDeep += "\\" + std::string(6, static_cast<char>('A' + i)) + "~1";
  const std::string path = shortDeep + "\\MYLONG~1.BSP";
  ASSERT_GT(path.size(), 66u);
  ASSERT_GT(dosDeep.size() + 22, 260u);
  EXPECT_EQ(LongFileName(fake.machine, path, 2), "my long map name.bsp");
  EXPECT_EQ(LongFileName(fake.machine, path, 0), dosDeep + "\\my long map name.bsp");
  const FolderLongNames folder(fake.machine, shortDeep + "\\");
  EXPECT_EQ(folder.Of("MYLONG~1.BSP", 2), "my long map name.bsp");
  EXPECT_EQ(folder.Of("MYLONG~1.BSP", 0), dosDeep + "\\my long map name.bsp");
}

TEST_F(LongFileNameTest, RelativePathsStartAtTheCurrentDirectory) {
  // The whole path expected below shows the folders in their stored case, not in the capitals
  // typed here.
  fake.disk->ChangeDirectory("C:\\QUAKE2\\BASEQ2\\MAPS");
  EXPECT_EQ(LongFileName(fake.machine, "E1M1~1.BSP", 0), "C:\\Quake2\\baseq2\\maps\\e1m1.bsp");
  EXPECT_EQ(LongFileName(fake.machine, "..\\MAPS\\MYBIGM~1.BSP", 2), "my big map.bsp");
}

TEST_F(LongFileNameTest, EverySearchResultHasALongName) {
  FileServices files(fake.machine);
  files.ChangeDirectory("C:\\QUAKE2\\BASEQ2\\MAPS");
  int found = 0;
  for (Text name = files.FirstMatch("*.BSP"); !name.empty(); name = files.NextMatch()) {
    EXPECT_FALSE(LongFileName(fake.machine, "C:\\QUAKE2\\BASEQ2\\MAPS\\" + name, 2).empty()) << name;
    ++found;
  }
  // One for each file of the fixture, so the names DOS cannot show must turn up in the search too,
  // under their aliases.
  EXPECT_EQ(found, 6);
}

// What this program wrote after a search is found at once.
TEST_F(LongFileNameTest, AFileWrittenAfterASearchIsFound) {
  FileServices files(fake.machine);
  files.ChangeDirectory("C:\\QUAKE2\\BASEQ2\\MAPS");
  // The search comes first on purpose: a listing remembered from it would not hold the file
  // created next.
  ASSERT_FALSE(files.FirstMatch("*.BSP").empty());
  files.CreateForWriting("new map.bsp", 1);
  files.WriteText(1, "IBSP");
  files.Close(1);
  EXPECT_EQ(LongFileName(fake.machine, "C:\\QUAKE2\\BASEQ2\\MAPS\\NEWMAP~1.BSP", 2), "new map.bsp");
  // Opening by alias and reading the text back shows that the alias leads to the same file, not
  // just to a matching name.
  files.OpenForReading("NEWMAP~1.BSP", 2);
  EXPECT_EQ(files.ReadLine(2), "IBSP");
}

// In folders older than a clock tick, whose listings are kept, what this
// program writes there is still seen at once, by lookups and searches.
TEST_F(LongFileNameTest, OwnNewFilesInAKeptFolderAreSeenAtOnce) {
  // Lets the folder written by the fixture grow older than a clock tick; a younger one would not
  // have its listing kept, and the count of reads below could rise.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  FileServices files(fake.machine);
  const std::string maps = "C:\\QUAKE2\\BASEQ2\\MAPS\\";
  // These lookups and the two searches after them come before the count is taken, so that the
  // listing is already kept when counting starts.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(LongFileName(fake.machine, maps + "MYBIGM~1.BSP", 2), "my big map.bsp");
  ASSERT_TRUE(files.FileExists(maps + "*.BSP"));
  // Also asks for a name that does not exist yet, so a remembered "missing" would make the check
  // after its creation fail.
  ASSERT_FALSE(files.FileExists(maps + "NEW.BSP"));
  const size_t reads = fake.disk->ListingReads();
  for (int i = 0; i < 20; ++i) ASSERT_EQ(LongFileName(fake.machine, maps + "MYBIGM~1.BSP", 2), "my big map.bsp");
  EXPECT_EQ(fake.disk->ListingReads(), reads);

  files.CreateForWriting(maps + "new map.bsp", 1);  // its temporary is in MAPS now
  files.WriteText(1, "IBSP");
  files.Close(1);
  EXPECT_EQ(LongFileName(fake.machine, maps + "NEWMAP~1.BSP", 2), "new map.bsp");
  bool found = false;
  for (Text name = files.FirstMatch(maps + "*.BSP"); !name.empty(); name = files.NextMatch()) {
    found = found || name == "NEWMAP~1.BSP";
  }
  EXPECT_TRUE(found);

  files.CreateForWriting(maps + "NEW.BSP", 2);
  files.Close(2);
  EXPECT_TRUE(files.FileExists(maps + "NEW.BSP"));
  // Asked in lower case, the answer is still the name as it was created.
  EXPECT_EQ(LongFileName(fake.machine, maps + "new.bsp", 2), "NEW.BSP");
}

}  // namespace
}  // namespace rorodir
