#include "app/run/map_scan_steps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/report/report.h"
#include "app/run/failure_notes.h"
#include "support/case_name.h"
#include "support/pack_fixtures.h"
#include "support/game_maps_list.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

using Names = std::vector<Text>;

// Drive C: on a temporary folder, the program in its root.
class MapScanTest : public ::testing::Test {
 protected:
  void AddFiles(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) fake.driveC->WriteFile(folder + "/" + name, "IBSP");
  }
  // The state as the questions and the drive steps leave it.
  void Scan(const char* gameName, const char* answer, const Text& gameDir,
            const std::string& mapDir) {
    state.gameName = GameNamed(gameName);
    state.mapsListAnswer = AnswerNamed(answer);
    state.gameDir = gameDir;
    if (!mapDir.empty()) services.files.ChangeDirectory(mapDir);
    RunMapScan(services, state);
    FinishMapsList(services, state);
  }
  void ScanQuake2(const char* answer = "YES") {
    Scan("QUAKE2", answer, "C:\\QUAKE2", "C:\\QUAKE2\\BASEQ2\\MAPS");
  }
  // A new list is maps.lst; an old one keeps its name.
  std::string MapsList(const std::string& name = "maps.lst") {
    return fake.driveC->ReadFile("QUAKE2/BASEQ2/" + name);
  }

  FakeMachine fake;
  Services services{fake.machine};
  AppState state;
};

TEST_F(MapScanTest, SortsByTheShortNamesBeforeTurningThemIntoDisplayNames) {
  // MYMAP.BSP < MYMAP~1.BSP in byte order, though "MY MAP" < "MYMAP".
  AddFiles("QUAKE/ID1/MAPS", {"e1m2.bsp", "E1M10.BSP", "my map.bsp", "e1m1.bsp", "mymap.bsp"});
  Scan("QUAKE", "N", "C:\\QUAKE", "C:\\QUAKE\\ID1\\MAPS");
  EXPECT_EQ(state.mapCount, 5u);
  EXPECT_FALSE(state.mapNames.empty());
  EXPECT_EQ(state.mapNames, (Names{"E1M1", "E1M10", "E1M2", "MYMAP", "MY MAP"}));
}

struct DisplayCase {
  const char* longName;
  const char* display;
};

class DisplayNameTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayNameTest, UpperCasedWithoutEveryTrailingBsp) {
  EXPECT_EQ(DisplayName(GetParam().longName), GetParam().display);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayNameTest,
    ::testing::Values(DisplayCase{"e1m1.bsp", "E1M1"}, DisplayCase{"X.BSP.BSP", "X"},
                      DisplayCase{"x.bsp.Bsp", "X"}, DisplayCase{"my map.bsp", "MY MAP"},
                      DisplayCase{"base.bsp.txt", "BASE.BSP.TXT"}, DisplayCase{".bsp", ""},
                      DisplayCase{"bsp", "BSP"}, DisplayCase{"", ""},
                      DisplayCase{"*Error*", "*ERROR*"},
                      DisplayCase{"caf\x82.bsp", "CAF\x90"}), CaseName{});  // é -> É in code page 437

TEST_F(MapScanTest, WritesOneLinePerMapWithTheNameTwice) {
  AddFiles("QUAKE2/BASEQ2/MAPS", {"x.bsp.bsp", "my map.bsp", "base1.bsp"});
  fake.driveC->WriteFile("QUAKE2/BASEQ2/MAPS.LST", "old old\r\nolder older\r\n");
  ScanQuake2("YES");
  EXPECT_EQ(state.mapNames, (Names{"BASE1", "MY MAP", "X"}));
  // The menu cannot start a name with a blank, nor X (it would ask for
  // x.bsp): the report lists them, the list does not. The list is the
  // game's maps.lst; the upper-case one, which it never reads, stays.
  EXPECT_EQ(MapsList(), "BASE1 BASE1\r\n");
  EXPECT_EQ(MapsList("MAPS.LST"), "old old\r\nolder older\r\n");
}

// The list as the game's menu reads it: every map under its own name.
TEST_F(MapScanTest, TheGameReadsEveryMapUnderItsOwnName) {
  AddFiles("QUAKE2/BASEQ2/MAPS",
           {"base1.bsp", "my map.bsp", "castle of rust.bsp", "a  b.bsp", "z.bsp"});
  ScanQuake2("YES");
  std::vector<GameMapEntry> expected;
  for (const Text& name : state.mapNames) {
    if (name.find(' ') == Text::npos) expected.push_back({name, name});
  }
  ASSERT_EQ(state.mapNames.size(), 5u);
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(ReadMapsListAsTheGame(MapsList()), expected) << MapsList();
}

TEST_F(MapScanTest, SkipsFoldersHiddenFilesAndOtherExtensions) {
  AddFiles("QUAKE2/BASEQ2/MAPS", {"a.bsp", ".hidden.bsp", "b.ent", "c.bsp.bak", "sub/d.bsp",
                                  "old.bsp/readme.txt"});
  ScanQuake2("YES");
  EXPECT_EQ(state.mapNames, (Names{"A"}));
  EXPECT_EQ(MapsList(), "A A\r\n");
}

// Quake 2 reads the list by counting carriage returns for the number of
// maps and then taking two whitespace-separated tokens a line.
std::vector<std::pair<std::string, std::string>> ReadTheWayQuake2Does(const std::string& file) {
  size_t count = 0;
  for (char c : file) count += c == '\r';
  std::istringstream in(file);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t i = 0; i < count; ++i) {
    std::pair<std::string, std::string> pair;
    in >> pair.first >> pair.second;
    pairs.push_back(pair);
  }
  return pairs;
}

TEST_F(MapScanTest, Quake2ReadsTheListBackAsCountAndPairs) {
  AddFiles("QUAKE2/BASEQ2/MAPS", {"fort2.bsp", "Fort1.bsp", "canyon.bsp", "DM_KEEP.BSP"});
  ScanQuake2("YES");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Fort1.bsp and DM_KEEP.BSP: the menu would ask for fort1.bsp and
  // dm_keep.bsp, so only the report lists them.
  EXPECT_EQ(state.mapCount, 4u);
  EXPECT_EQ(ReadTheWayQuake2Does(MapsList()), (Pairs{{"CANYON", "CANYON"},
                                                     {"FORT2", "FORT2"}}));
}

struct UntouchedCase {
  const char* gameName;
  const char* answer;
  const char* gameDir;
  const char* mapDir;
};

class MapsListUntouchedTest : public MapScanTest,
                              public ::testing::WithParamInterface<UntouchedCase> {};

// For Quake the question step has already turned a "YES" into "N".
TEST_P(MapsListUntouchedTest, LeavesTheOldListAsItWas) {
  AddFiles("QUAKE2/BASEQ2/MAPS", {"base1.bsp"});
  AddFiles("QUAKE2/ID1/MAPS", {"e1m1.bsp"});
  const std::string old = "base9 An old list\r\n";
  fake.driveC->WriteFile("QUAKE2/BASEQ2/MAPS.LST", old);
  Scan(GetParam().gameName, GetParam().answer, GetParam().gameDir, GetParam().mapDir);
  EXPECT_EQ(state.mapCount, 1u);
  EXPECT_EQ(MapsList("MAPS.LST"), old);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapsListUntouchedTest,
    ::testing::Values(UntouchedCase{"QUAKE", "N", "C:\\QUAKE2", "C:\\QUAKE2\\ID1\\MAPS"},
                      UntouchedCase{"QUAKE2", "NO", "C:\\QUAKE2", "C:\\QUAKE2\\BASEQ2\\MAPS"}), CaseName{});

// Nothing to write: the user's own list stays, and so does the game's
// start menu, which an empty list would leave with no map at all.
TEST_F(MapScanTest, NoMapsMakesNoListAndLeavesMapsListAsItWas) {
  fake.driveC->MakeFolder("QUAKE2/BASEQ2/MAPS");
  fake.driveC->WriteFile("QUAKE2/BASEQ2/MAPS/readme.txt", "not a map");
  fake.driveC->WriteFile("QUAKE2/BASEQ2/MAPS.LST", "old old\r\n");
  state.mapNames = {"LEFTOVER"};
  ScanQuake2("YES");
  EXPECT_EQ(state.mapCount, 0u);
  EXPECT_TRUE(state.mapNames.empty());
  EXPECT_TRUE(state.mapNames.empty());
  EXPECT_EQ(MapsList("MAPS.LST"), "old old\r\n");
  EXPECT_FALSE(std::filesystem::exists(fake.driveC->path() + "/QUAKE2/BASEQ2/maps.lst"));
}

TEST_F(MapScanTest, NoMapsCreatesNoMapsList) {
  fake.driveC->MakeFolder("QUAKE2/BASEQ2/MAPS");
  ScanQuake2("YES");
  EXPECT_FALSE(std::filesystem::exists(fake.driveC->path() + "/QUAKE2/BASEQ2/MAPS.LST"));
}

// Dangling links, loops and linked maps in the map folder: a linked map is
// a map, the rest is nothing, and the list is written from the real maps.
TEST_F(MapScanTest, LinksInTheMapFolderCountAsTheirTargets) {
  AddFiles("QUAKE2/BASEQ2/MAPS", {"base1.bsp"});
  AddFiles("QUAKE2/BASEQ2/EXTRA", {"far.bsp"});
  fake.driveC->WriteFile("QUAKE2/BASEQ2/MAPS.LST", "old old\r\n");
  const std::string maps = fake.driveC->path() + "/QUAKE2/BASEQ2/MAPS/";
  ASSERT_EQ(::symlink("gone.bsp", (maps + ".autosave").c_str()), 0);
  ASSERT_EQ(::symlink("dead.bsp", (maps + "dead.bsp").c_str()), 0);
  ASSERT_EQ(::symlink("loop2.bsp", (maps + "loop1.bsp").c_str()), 0);
  ASSERT_EQ(::symlink("loop1.bsp", (maps + "loop2.bsp").c_str()), 0);
  ASSERT_EQ(::symlink("../EXTRA/far.bsp", (maps + "linked.bsp").c_str()), 0);
  ASSERT_EQ(::symlink("../EXTRA", (maps + "folder.bsp").c_str()), 0);
  ScanQuake2("YES");
  EXPECT_EQ(state.mapCount, 2u);
  EXPECT_EQ(state.mapNames, (Names{"BASE1", "LINKED"}));
  EXPECT_EQ(MapsList(), "BASE1 BASE1\r\nLINKED LINKED\r\n");
  EXPECT_EQ(MapsList("MAPS.LST"), "old old\r\n");
}

TEST_F(MapScanTest, MissingMapFolderScansTheCurrentOneAndGivesEmptyNames) {
  // The drive steps could not change to C:\QUAKE2\BASEQ2\MAPS; the root
  // stayed current. No BASEQ2 either, so MAPS.LST cannot be created.
  fake.driveC->WriteFile("ROOT1.BSP", "IBSP");
  fake.driveC->WriteFile("root2.bsp", "IBSP");
  fake.driveC->MakeFolder("QUAKE2");
  Scan("QUAKE2", "YES", "C:\\QUAKE2", "");
  EXPECT_EQ(state.mapCount, 2u);
  EXPECT_EQ(state.mapNames, (Names{"", ""}));
  EXPECT_FALSE(std::filesystem::exists(fake.driveC->path() + "/QUAKE2/BASEQ2/MAPS.LST"));
}

// BASEQ2 is there but its MAPS folder is not: the root was scanned and its
// maps have no names in the map folder. A list of blanks would lose the
// user's own, so it stays.
TEST_F(MapScanTest, AMissingMapFolderLeavesMapsListAsItWas) {
  fake.driveC->WriteFile("ROOT1.BSP", "IBSP");
  fake.driveC->WriteFile("QUAKE2/BASEQ2/MAPS.LST", "old old\r\n");
  Scan("QUAKE2", "YES", "C:\\QUAKE2", "");
  EXPECT_EQ(state.mapNames, (Names{""}));
  EXPECT_EQ(MapsList("MAPS.LST"), "old old\r\n");
}

TEST_F(MapScanTest, MapsListNotCreatableStillDerivesTheNames) {
  AddFiles("QUAKE2/BASEQ2/MAPS", {"b.bsp", "a.bsp"});
  fake.driveC->MakeFolder("QUAKE2/BASEQ2/MAPS.LST");  // a folder stands in its way
  ScanQuake2("YES");
  EXPECT_EQ(state.mapNames, (Names{"A", "B"}));
}

// The engines open maps.lst on a case-sensitive disk: the list written
// always takes that name; an old one in other letter case is left as it
// was, and the run says once that the game does not read it.
class MapsListNameTest : public MapScanTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MapsListNameTest, ANewListIsMapsLstAndAnOldOneKeepsItsName) {
  const std::string old = GetParam();
  AddFiles("QUAKE2/BASEQ2/MAPS", {"base1.bsp"});
  if (!old.empty()) fake.driveC->WriteFile("QUAKE2/BASEQ2/" + old, "old old\r\n");
  EXPECT_EQ(MapsListPath(fake.machine.disk, "C:\\QUAKE2\\BASEQ2"), "C:\\QUAKE2\\BASEQ2\\maps.lst");
  ScanQuake2("YES");
  EXPECT_EQ(MapsList(), "BASE1 BASE1\r\n");
  std::vector<std::string> lists;
  for (const auto& e : std::filesystem::directory_iterator(fake.driveC->path() + "/QUAKE2/BASEQ2")) {
    if (e.is_regular_file()) lists.push_back(e.path().filename().string());
  }
  std::sort(lists.begin(), lists.end());
  const bool otherCase = !old.empty() && old != "maps.lst";
  const std::vector<std::string> expected =
      otherCase ? std::vector<std::string>{old, "maps.lst"} : std::vector<std::string>{"maps.lst"};
  EXPECT_EQ(lists, expected);
  if (otherCase) {
    EXPECT_EQ(MapsList(old), "old old\r\n");
  }
  const std::string said = state.failedSteps.Text();
  EXPECT_EQ(said.find("the game reads maps.lst, not ") != std::string::npos, otherCase) << said;
  EXPECT_FALSE(state.failedSteps.any());
}

INSTANTIATE_TEST_SUITE_P(Lists, MapsListNameTest, ::testing::Values("", "MAPS.LST", "maps.lst", "Maps.Lst"),
                         [](const auto& info) {
                           std::string name = *info.param ? info.param : "none";
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// Maps whose names the game could read none of leave the old list as it
// was, not an empty one.
TEST_F(MapScanTest, OnlyNamesTheGameCannotReadLeaveTheOldList) {
  AddFiles("QUAKE2/BASEQ2/MAPS", {std::string(64, 'x') + ".bsp", std::string(80, 'y') + ".bsp"});
  fake.driveC->WriteFile("QUAKE2/BASEQ2/maps.lst", "old old\r\n");
  ScanQuake2("YES");
  EXPECT_EQ(state.mapCount, 2u);
  EXPECT_EQ(MapsList(), "old old\r\n");
  EXPECT_FALSE(state.failures.mapsList.failed);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(fake.driveC->path() + "/QUAKE2/BASEQ2")) {
    files.push_back(e.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"MAPS", "maps.lst"}));  // no temporary left
}

// The 66 characters of the DOS call are no limit: a game folder deep in a
// home directory, as Steam installs one, gives every map its long name.
TEST_F(MapScanTest, APathPastTheSixtySixCharactersOfDosKeepsItsLongNames) {
  const std::string deep = "home/me/.local/share/Steam/steamapps/common/Quake 2";
  AddFiles(deep + "/baseq2/maps", {"base1.bsp", "my long map.bsp"});
  const Text gameDir = "C:\\home\\me\\.local\\share\\Steam\\steamapps\\common\\Quake 2";
  ASSERT_GT(gameDir.size() + 24, 66u);
  Scan("QUAKE2", "YES", gameDir, gameDir + "\\BASEQ2\\MAPS");
  EXPECT_EQ(state.mapNames, (Names{"BASE1", "MY LONG MAP"}));
  // A name with blanks is the report's only: the menu cannot start it.
  EXPECT_EQ(fake.driveC->ReadFile(deep + "/baseq2/maps.lst"), "BASE1 BASE1\r\n");
}

// Titles and the --json file names too: a map folder whose DOS path is
// past 66 characters loses neither.
TEST_F(MapScanTest, APathPastTheSixtySixCharactersKeepsTitlesAndFileNames) {
  const std::string deep = "home/me/.local/share/Steam/steamapps/common/Quake 2";
  fake.driveC->WriteFile(deep + "/baseq2/maps/deep_one.bsp",
                         testing::BspFile(testing::Worldspawn("Deep Down")));
  const Text gameDir = "C:\\home\\me\\.local\\share\\Steam\\steamapps\\common\\Quake 2";
  ASSERT_GT(gameDir.size() + 24, 66u);
  state.listTitles = true;
  state.recordMaps = true;
  Scan("QUAKE2", "YES", gameDir, gameDir + "\\BASEQ2\\MAPS");
  ASSERT_EQ(state.mapNames, (Names{"DEEP_ONE"}));
  EXPECT_EQ(fake.driveC->ReadFile(deep + "/baseq2/maps.lst"), "DEEP_ONE \"Deep Down\"\r\n");
  ASSERT_EQ(state.mapRecords.size(), 1u);
  EXPECT_EQ(state.mapRecords[0].hostFile, fake.driveC->path() + "/" + deep + "/baseq2/maps/deep_one.bsp");
  EXPECT_EQ(state.mapRecords[0].title, "Deep Down");
}

// A map the list leaves out (a name the game cannot read whole) has no
// title in the --json catalogue either: the title is the list's.
TEST_F(MapScanTest, AMapLeftOutOfTheListRecordsNoTitle) {
  const std::string longest(64, 'x');
  fake.driveC->WriteFile("QUAKE2/BASEQ2/MAPS/" + longest + ".bsp",
                         testing::BspFile(testing::Worldspawn("Too Long")));
  fake.driveC->WriteFile("QUAKE2/BASEQ2/MAPS/kept.bsp", testing::BspFile(testing::Worldspawn("Kept In")));
  state.listTitles = true;
  state.recordMaps = true;
  ScanQuake2("YES");
  ASSERT_EQ(state.mapNames, (Names{"KEPT", UpperCase(longest)}));
  ASSERT_EQ(state.mapRecords.size(), 2u);
  EXPECT_EQ(state.mapRecords[0].title, "Kept In");
  EXPECT_EQ(state.mapRecords[1].title, "");
  EXPECT_EQ(MapsList(), "KEPT \"Kept In\"\r\n");
}

// Quake's item boxes are BSPs of 32 KiB or less in its packs: no map, so
// the hint for a stock install does not count them.
TEST_F(MapScanTest, ThePacksHintLeavesOutQuakesItemBoxes) {
  fake.driveC->MakeFolder("QUAKE/ID1/MAPS");
  const std::string map =
      testing::BspFile(testing::Worldspawn("The Slipgate Complex"), testing::BspFormat::kQuake, 40000);
  ASSERT_GT(map.size(), kItemBoxBytes);
  fake.driveC->WriteFile("QUAKE/ID1/pak0.pak",
                         testing::PackFile({{"maps/e1m1.bsp", map},
                                            {"maps/b_shell0.bsp", std::string(kItemBoxBytes, 'b')},
                                            {"maps/b_bh10.bsp", std::string(2000, 'b')}}));
  Scan("QUAKE", "NO", "C:\\QUAKE", "C:\\QUAKE\\ID1\\MAPS");
  EXPECT_EQ(state.mapCount, 0u);
  EXPECT_EQ(state.unlistedPackMaps, 1u);
  EXPECT_NE(PacksHint(state).find(", but 1 in the packs of"), std::string::npos) << PacksHint(state);
}

// A name the game cannot read whole (64 characters or more: skipped with
// its title, every later line a token off) stays out of MAPS.LST; the
// report still lists it.
TEST_F(MapScanTest, NamesTheGameCannotReadWholeStayOutOfTheListOnly) {
  const std::string longest(64, 'x');
  const std::string longestKept(63, 'y');
  AddFiles("QUAKE2/BASEQ2/MAPS", {"a.bsp", longest + ".bsp", "b.bsp", longestKept + ".bsp", "c d.bsp"});
  ScanQuake2("YES");
  ASSERT_EQ(state.mapCount, 5u);
  std::vector<GameMapEntry> expected;
  for (const Text& name : state.mapNames) {
    if (name != UpperCase(longest) && name != "C D") expected.push_back({name, name});
  }
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(ReadMapsListAsTheGame(MapsList()), expected) << MapsList();
  EXPECT_EQ(MapsList().find(UpperCase(longest)), std::string::npos);
  WriteReport(services, state);
  EXPECT_NE(fake.driveC->ReadFile("QUAKE2/RORODIR.TXT").find(UpperCase(longest)), std::string::npos);
}

// A map folder written just now is not trusted to stay as read, yet the
// scan reads it, and each folder on the way, a few times in all: never
// once per map.
TEST_F(MapScanTest, AFreshFolderIsReadAFewTimesNotOncePerMap) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("m" + std::to_string(i) + ".bsp");
  names.push_back("my map.bsp");
  AddFiles("quake2/baseq2/maps", names);
  const size_t reads = fake.disk->ListingReads();
  ScanQuake2("YES");
  ASSERT_EQ(state.mapCount, 301u);
  EXPECT_EQ(state.mapNames.back(), "MY MAP");
  EXPECT_LE(fake.disk->ListingReads(), reads + 30);  // a few for each step, not 301
}

// A search that answers from a script, one list per pass.
class ScriptedSearch {
 public:
  explicit ScriptedSearch(std::vector<Names> passes) : passes_(std::move(passes)) {}
  bool operator()(bool restart, Text* name) {
    if (restart) {
      current_.clear();
      if (!passes_.empty()) {
        current_.assign(passes_.front().begin(), passes_.front().end());
        passes_.erase(passes_.begin());
      }
    }
    ++calls;
    if (name) name->clear();
    if (current_.empty()) return false;
    if (name) *name = current_.front();
    current_.pop_front();
    return true;
  }
  int calls = 0;

 private:
  std::vector<Names> passes_;
  std::deque<Text> current_;
};

TEST(ListMapFiles, AFolderThatLostFilesLeavesEmptyEntries) {
  AppState state;
  ScriptedSearch search({{"C.BSP", "A.BSP", "B.BSP"}, {"C.BSP", "A.BSP"}});
  ListMapFiles(state, std::ref(search));
  EXPECT_EQ(state.mapCount, 3u);
  EXPECT_EQ(state.mapNames, (Names{"", "A.BSP", "C.BSP"}));
}

TEST(ListMapFiles, AFolderThatGainedFilesListsOnlyTheCounted) {
  AppState state;
  ScriptedSearch search({{"B.BSP"}, {"B.BSP", "A.BSP", "C.BSP"}});
  ListMapFiles(state, std::ref(search));
  EXPECT_EQ(state.mapCount, 1u);
  EXPECT_EQ(state.mapNames, (Names{"B.BSP"}));
  EXPECT_EQ(search.calls, 3);  // two to count, one to fill
}

TEST(ListMapFiles, AnEmptyFirstMatchEndsTheCount) {
  AppState state;
  ScriptedSearch search(std::vector<Names>{Names{}});
  ListMapFiles(state, std::ref(search));
  EXPECT_EQ(state.mapCount, 0u);
  EXPECT_TRUE(state.mapNames.empty());
  EXPECT_EQ(search.calls, 1);
}

// A list or arithmetic error inside the search fails only the step it
// comes from: in the count the maps counted so far stay counted, in the
// filling pass the entries not yet filled stay empty; nothing escapes.
struct SearchErrorCase {
  const char* name;
  void (*raise)();
};

class ListMapFilesError : public ::testing::TestWithParam<SearchErrorCase> {};

TEST_P(ListMapFilesError, FailsOnlyTheStepItComesFrom) {
  // Calls 1-4 count three maps and the end; 5-7 fill them.
  for (const auto& [failingCall, count, names] :
       {std::tuple{3, 2u, Names{"A.BSP", "C.BSP"}}, std::tuple{6, 3u, Names{"", "", "C.BSP"}}}) {
    AppState state;
    ScriptedSearch script({{"C.BSP", "A.BSP", "B.BSP"}, {"C.BSP", "A.BSP", "B.BSP"}});
    int calls = 0;
    auto search = [&, failingCall = failingCall](bool restart, Text* name) {
      if (++calls == failingCall) GetParam().raise();
      return script(restart, name);
    };
    EXPECT_NO_THROW(ListMapFiles(state, search)) << "at call " << failingCall;
    EXPECT_EQ(state.mapCount, count) << "at call " << failingCall;
    EXPECT_EQ(state.mapNames, names) << "at call " << failingCall;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ListMapFilesError,
    ::testing::Values(SearchErrorCase{"OutOfMemory", [] { throw std::bad_alloc(); }},
                      SearchErrorCase{"Length", [] { std::string().reserve(SIZE_MAX); }},
                      SearchErrorCase{"Range", [] { (void)std::vector<int>().at(3); }},
                      SearchErrorCase{"Overflow", [] { throw std::overflow_error("overflow"); }},
                      SearchErrorCase{"RangeError", [] { throw std::range_error("range"); }},
                      SearchErrorCase{"DosError", [] { throw DosError(error::kDeviceIoError, "I/O"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts the maps of a host folder the way the search sees them: ordinary
// files, not hidden, ending in .bsp in any case.
uint32_t HostMapCount(const std::filesystem::path& folder) {
  uint32_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name[0] == '.' || name.size() < 4) continue;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    count += name.ends_with(".BSP");
  }
  return count;
}

// The source tree: RORODIR_SOURCE, else the tree this file was compiled from.
std::filesystem::path SourceRoot() {
  if (const char* source = std::getenv("RORODIR_SOURCE"); source && *source) return source;
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

struct DemoCase {
  const char* gameName;
  const char* gameDir;
  const char* mapDir;
  const char* hostMapDir;
  const char* hostReport;
  uint32_t atLeast;
};

class DemoTreeTest : public ::testing::TestWithParam<DemoCase> {};

// The demo tree, copied, through the scan and the report as a run does it.
TEST_P(DemoTreeTest, GivesAFullReportAndAWellFormedMapsList) {
  TempFolder copy;
  std::filesystem::copy(SourceRoot() / "demo" / "drive-c", copy.path(),
                        std::filesystem::copy_options::recursive);
  DriveTable drives;
  drives[2] = copy.path();
  FakeMachine fake(drives, copy.path());
  Services services(fake.machine);
  AppState state;
  state.gameName = GameNamed(GetParam().gameName);
  state.mapsListAnswer = state.gameName == Game::kQuake2 ? Answer::kYes : Answer::kNotForQuake;
  state.gameDir = GetParam().gameDir;
  state.gameDrive = "C:\\";
  state.freeBytes = 123'456'789;
  const std::string oldList = copy.ReadFile("quake2/baseq2/maps.lst");
  services.files.ChangeDirectory(GetParam().mapDir);

  RunMapScan(services, state);

  FinishMapsList(services, state);
  WriteReport(services, state);

  EXPECT_GE(state.mapCount, GetParam().atLeast);
  EXPECT_EQ(state.mapCount, HostMapCount(copy.path() + "/" + GetParam().hostMapDir));
  for (const Text& name : state.mapNames) {
    EXPECT_FALSE(name.empty());
    EXPECT_FALSE(name.ends_with(".BSP")) << name;
    EXPECT_EQ(name, UpperCase(name));
  }
  const std::string report = copy.ReadFile(GetParam().hostReport);
  EXPECT_NE(report.find("THERE ARE " + std::to_string(state.mapCount) + " MAPS ON RECORD AS OF: "),
            std::string::npos);
  EXPECT_TRUE(report.ends_with("C:\\ HAS 123.46 MEGABYTES LEFT\r\n"));
  EXPECT_EQ(services.files.CurrentDriveAndDirectory(), GetParam().gameDir);

  const std::string list = copy.ReadFile("quake2/baseq2/maps.lst");
  if (state.gameName != Game::kQuake2) {
    EXPECT_EQ(list, oldList);
    return;
  }
  std::vector<std::string> lines;
  for (size_t start = 0; start < list.size();) {
    const size_t end = list.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    lines.push_back(list.substr(start, end - start));
    start = end + 2;
  }
  // Each map the menu can start has its line; the others are said.
  // Case twins share a name: one of them is left out, the other listed.
  std::multiset<Text> leftOut;
  for (const LeftOutMap& map : state.listFacts.leftOut) leftOut.insert(map.name);
  std::vector<Text> listed;
  for (const Text& name : state.mapNames) {
    if (const auto at = leftOut.find(name); at != leftOut.end()) {
      leftOut.erase(at);
    } else {
      listed.push_back(name);
    }
  }
  EXPECT_FALSE(state.listFacts.leftOut.empty());
  // The pack maps the menu offers follow the loose ones, each once.
  ASSERT_GT(lines.size(), listed.size());
  for (size_t i = listed.size(); i < lines.size(); ++i) {
    const Text name = lines[i].substr(0, lines[i].find(' '));
    EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 0) << name;
    listed.push_back(name);
  }
  // Each line is the name, then the old list's own title or the name again.
  const std::vector<GameMapEntry> read = ReadMapsListAsTheGame(list);
  ASSERT_EQ(read.size(), listed.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(read[i].name, listed[i]);
    const std::string shown = read[i].shown == listed[i] ? listed[i] : "\"" + read[i].shown + "\"";
    EXPECT_EQ(lines[i], listed[i] + " " + shown);
  }
  EXPECT_NE(list.find("CANYON1 \"Canyon Run (from the old list)\"\r\n"), std::string::npos);
  for (const char* name : {"MY MAP", "X", "CASTLE OF RUST", "DARKHALL"}) {
    EXPECT_NE(std::find(state.mapNames.begin(), state.mapNames.end(), name), state.mapNames.end())
        << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Games, DemoTreeTest,
    ::testing::Values(DemoCase{"QUAKE2", "C:\\QUAKE2", "C:\\QUAKE2\\BASEQ2\\MAPS",
                               "quake2/baseq2/maps", "quake2/RORODIR.TXT", 120},
                      DemoCase{"QUAKE", "C:\\QUAKE", "C:\\QUAKE\\ID1\\MAPS", "quake/id1/maps",
                               "quake/RORODIR.TXT", 30}),
    [](const ::testing::TestParamInfo<DemoCase>& info) { return std::string(info.param.gameName); });

}  // namespace
}  // namespace rorodir
