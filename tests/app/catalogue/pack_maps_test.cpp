#include "app/catalogue/pack_maps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/cli/batch_summary.h"
#include "app/run/failure_notes.h"
#include "app/run/map_scan_steps.h"
#include "app/report/report.h"
#include "support/case_name.h"
#include "support/pack_fixtures.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

using Names = std::vector<Text>;
using testing::BspFile;
using testing::PackFile;
using testing::Worldspawn;
using testing::ZipFile;

struct NameCase {
  const char* entry;
  std::optional<Text> display;
};

class PackMapNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PackMapNameTest, FollowsTheLooseMapRules) {
  EXPECT_EQ(PackMapName(GetParam().entry), GetParam().display);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackMapNameTest,
    ::testing::Values(NameCase{"maps/base1.bsp", "BASE1"}, NameCase{"MAPS/Q2DM1.BSP", std::nullopt},
                      NameCase{"Maps/x.bsp.Bsp", std::nullopt}, NameCase{"maps/x.bsp.bsp", "X"},
                      NameCase{"maps/PAKUP.BSP", std::nullopt}, NameCase{"maps/Mixed.bsp", "MIXED"}, NameCase{"maps/my map.bsp", "MY MAP"},
                      NameCase{"maps/caf\xc3\xa9.bsp", "CAF\x90"},
                      NameCase{"maps/sub/deep.bsp", std::nullopt},
                      NameCase{"base1.bsp", std::nullopt},
                      NameCase{"textures/maps/a.bsp", std::nullopt},
                      NameCase{"maps/", std::nullopt}, NameCase{"maps/a.ent", std::nullopt},
                      NameCase{"maps/.hidden.bsp", std::nullopt},
                      NameCase{"maps/.bsp", std::nullopt},
                      NameCase{"maps/ .bsp", std::nullopt}, NameCase{"maps/   .bsp.bsp", std::nullopt},
                      NameCase{"maps/bad\"name.bsp", std::nullopt},
                      NameCase{"maps/line\nend.bsp", std::nullopt},
                      NameCase{"maps/\xff\xfe.bsp", std::nullopt},
                      NameCase{"maps/euro\xe2\x82\xac.bsp", std::nullopt}), CaseName{});

// A Quake 2 tree on drive C: with loose maps and packs in BASEQ2.
class PackScanTest : public ::testing::Test {
 protected:
  void Loose(const std::string& name, const std::string& bytes = "IBSP") {
    fake.driveC->WriteFile("QUAKE2/BASEQ2/MAPS/" + name, bytes);
  }
  void Pack(const std::string& name, const std::string& bytes) {
    fake.driveC->WriteFile("QUAKE2/BASEQ2/" + name, bytes);
  }
  void Scan(bool packs, bool titles, const char* answer = "YES") {
    fake.driveC->MakeFolder("QUAKE2/BASEQ2/MAPS");
    state.gameName = Game::kQuake2;
    state.mapsListAnswer = AnswerNamed(answer);
    state.gameDir = "C:\\QUAKE2";
    state.listPacks = packs;
    state.listTitles = titles;
    services.files.ChangeDirectory("C:\\QUAKE2\\BASEQ2\\MAPS");
    RunMapScan(services, state);
    FinishMapsList(services, state);
  }
  // A new list is maps.lst; an old one keeps its name.
  std::string MapsList(const std::string& name = "maps.lst") {
    return fake.driveC->ReadFile("QUAKE2/BASEQ2/" + name);
  }

  FakeMachine fake;
  Services services{fake.machine};
  AppState state;
};

TEST_F(PackScanTest, ListsPackMapsAfterTheLooseOnesSortedAndOnce) {
  Loose("zz.bsp");
  Loose("base1.bsp");
  Pack("pak0.pak", PackFile({{"maps/q2dm2.bsp", "IBSP"}, {"maps/Base1.bsp", "IBSP"},
                             {"maps/q2dm1.bsp", "IBSP"}, {"pics/q2dm0.bsp", "IBSP"},
                             {"maps/q2dm1.bsp", "IBSP"}}));
  Pack("maps.pk3", ZipFile({{"maps/a_first.bsp", "IBSP"}, {"MAPS/Q2DM2.BSP", "IBSP"},
                            {"maps/readme.txt", "text"}}));
  Scan(true, false);
  EXPECT_EQ(state.mapNames, (Names{"BASE1", "ZZ", "A_FIRST", "Q2DM1", "Q2DM2"}));
  EXPECT_EQ(state.mapCount, 5u);
  EXPECT_EQ(MapsList(),
            "BASE1 BASE1\r\nZZ ZZ\r\nA_FIRST A_FIRST\r\nQ2DM1 Q2DM1\r\nQ2DM2 Q2DM2\r\n");
}

// "AB C" sorts before "ABB" but its short name ABC~1 after ABB: a packed
// copy of either is still found among the loose maps and left out.
TEST_F(PackScanTest, LooseMapsHidePackedCopiesWhateverOrderTheirShortNamesTake) {
  Loose("ab c.bsp");
  Loose("abb.bsp");
  Loose("abd.bsp");
  Pack("pak0.pak", PackFile({{"maps/AB C.bsp", "IBSP"}, {"maps/abb.bsp", "IBSP"},
                             {"maps/abd.bsp", "IBSP"}, {"maps/new.bsp", "IBSP"}}));
  Scan(true, false);
  ASSERT_EQ(state.mapNames.size(), 4u) << ::testing::PrintToString(state.mapNames);
  for (const char* name : {"AB C", "ABB", "ABD", "NEW"})
    EXPECT_EQ(std::count(state.mapNames.begin(), state.mapNames.end(), name), 1) << name;
  EXPECT_EQ(state.mapNames.back(), "NEW");
}

TEST_F(PackScanTest, WithoutTheOptionPacksAreNotRead) {
  Loose("base1.bsp");
  Pack("pak0.pak", PackFile({{"maps/q2dm1.bsp", "IBSP"}}));
  Scan(false, false);
  EXPECT_EQ(state.mapNames, (Names{"BASE1"}));
  // The game's menu offers the pack maps all the same: the list keeps them.
  EXPECT_EQ(MapsList(), "BASE1 BASE1\r\nQ2DM1 Q2DM1\r\n");
}

// A stock install has no loose map: without the option the run counts the
// pack maps the option would list and says so; with loose maps, or with
// the option, it says nothing.
TEST_F(PackScanTest, WithoutTheOptionOnlyPackMapsGiveAHint) {
  Pack("pak0.pak", PackFile({{"maps/q2dm1.bsp", "IBSP"}, {"maps/base1.bsp", "IBSP"}}));
  Pack("pak1.pak", PackFile({{"maps/q2dm1.bsp", "IBSP"}, {"pics/x.pcx", "pcx"}}));
  Scan(false, false);
  EXPECT_EQ(state.mapCount, 0u);
  EXPECT_EQ(state.unlistedPackMaps, 2u);
  EXPECT_EQ(PacksHint(state),
            "no map in C:\\QUAKE2\\BASEQ2\\MAPS, but 2 in the packs of C:\\QUAKE2\\BASEQ2; "
            "--packs lists them");
  state.reportPlace = {"C:\\QUAKE2\\RORODIR.TXT", "/q/RORODIR.TXT"};
  EXPECT_EQ(BatchSummary(state), "0 maps; report /q/RORODIR.TXT (C:\\QUAKE2\\RORODIR.TXT)\n" +
                                     PacksHint(state) + "\n");
  // After a run in the terminal it is said with the failed steps, as no
  // failure of its own.
  NotePacksHint(state);
  EXPECT_EQ(state.failedSteps.Text(), "rorodir: " + PacksHint(state) + "\n");
  EXPECT_FALSE(state.failedSteps.any());
}

TEST_F(PackScanTest, NoHintWithLooseMapsOrWithTheOption) {
  Pack("pak0.pak", PackFile({{"maps/q2dm1.bsp", "IBSP"}}));
  Scan(true, false);
  EXPECT_EQ(PacksHint(state), "");
  Loose("base1.bsp");
  state = AppState();
  Scan(false, false);
  EXPECT_EQ(state.mapCount, 1u);
  EXPECT_EQ(PacksHint(state), "");
}

TEST_F(PackScanTest, PackMapsAloneMakeTheListAndTheReport) {
  Pack("pak0.pak", PackFile({{"maps/q2dm1.bsp", "IBSP"}}));
  Scan(true, false);
  EXPECT_EQ(state.mapCount, 1u);
  EXPECT_FALSE(state.mapNames.empty());
  EXPECT_EQ(MapsList(), "Q2DM1 Q2DM1\r\n");
  WriteReport(services, state);
  const std::string report = fake.driveC->ReadFile("QUAKE2/RORODIR.TXT");
  EXPECT_NE(report.find("\r\n\r\nQ2DM1"), std::string::npos);
  EXPECT_NE(report.find("THERE ARE 1 MAPS"), std::string::npos);
}

TEST_F(PackScanTest, BadPacksAreSkippedAndTheRunGoesOn) {
  const std::string good = PackFile({{"maps/good.bsp", "IBSP"}});
  std::string hostile = PackFile({{"maps/evil.bsp", "IBSP"}});
  testing::SetLe32(hostile, 8, 0xFFFFFFC0u);
  const std::string zip = ZipFile({{"maps/zipped.bsp", "IBSP"}});
  Pack("pak0.pak", good);
  Pack("pak1.pak", hostile);
  Pack("pak2.pak", good.substr(0, good.size() - 3));
  Pack("broken.pk3", zip.substr(0, zip.size() - 10));
  Pack("fine.pk3", zip);
  Pack("notazip.pk3", "PK\x03\x04 nothing more");
  fake.driveC->MakeFolder("QUAKE2/BASEQ2/folder.pak");
  ASSERT_EQ(::mkfifo((fake.driveC->path() + "/QUAKE2/BASEQ2/fifo.pak").c_str(), 0600), 0);
  Pack(".hidden.pak", PackFile({{"maps/hidden.bsp", "IBSP"}}));
  Pack("pak3.pak.txt", PackFile({{"maps/other.bsp", "IBSP"}}));
  Scan(true, false);
  EXPECT_EQ(state.mapNames, (Names{"GOOD", "ZIPPED"}));
}

TEST_F(PackScanTest, QuakeReadsThePacksOfId1) {
  const std::string map(40000, 'm');
  fake.driveC->WriteFile("QUAKE/ID1/MAPS/e1m1.bsp", "x");
  fake.driveC->WriteFile("QUAKE/ID1/pak0.pak", PackFile({{"maps/e1m1.bsp", map}, {"maps/start.bsp", map}}));
  fake.driveC->WriteFile("QUAKE/BASEQ2/pak0.pak", PackFile({{"maps/base1.bsp", map}}));
  state.gameName = Game::kQuake;
  state.mapsListAnswer = Answer::kNotForQuake;
  state.gameDir = "C:\\QUAKE";
  state.listPacks = true;
  state.listTitles = true;
  services.files.ChangeDirectory("C:\\QUAKE\\ID1\\MAPS");
  RunMapScan(services, state);
  FinishMapsList(services, state);
  EXPECT_EQ(state.mapNames, (Names{"E1M1", "START"}));
}

// Quake's pak0.pak keeps its ammo and health boxes under maps/ as small
// BSP models; the game's own map list leaves out every packed BSP of 32 KiB
// or less. A loose one, and any map of Quake 2, stays.
TEST_F(PackScanTest, QuakeLeavesOutThePackedItemBoxes) {
  const std::string box(kItemBoxBytes, 'b');
  const std::string map(kItemBoxBytes + 1, 'm');
  fake.driveC->WriteFile("QUAKE/ID1/MAPS/b_loose.bsp", "x");
  fake.driveC->WriteFile("QUAKE/ID1/pak0.pak",
                         PackFile({{"maps/b_shell0.bsp", std::string(2000, 'b')},
                                   {"maps/b_bh10.bsp", box}, {"maps/e1m1.bsp", map}}));
  fake.driveC->WriteFile("QUAKE/ID1/pak1.pak", PackFile({{"maps/b_nail1.bsp", box}, {"maps/dm7.bsp", map}}));
  state.gameName = Game::kQuake;
  state.mapsListAnswer = Answer::kNotForQuake;
  state.gameDir = "C:\\QUAKE";
  state.listPacks = true;
  services.files.ChangeDirectory("C:\\QUAKE\\ID1\\MAPS");
  RunMapScan(services, state);
  FinishMapsList(services, state);
  EXPECT_EQ(state.mapNames, (Names{"B_LOOSE", "DM7", "E1M1"}));

  Pack("pak0.pak", PackFile({{"maps/b_shell0.bsp", std::string(2000, 'b')}, {"maps/q2dm1.bsp", box}}));
  Scan(true, false);
  EXPECT_EQ(state.mapNames, (Names{"B_SHELL0", "Q2DM1"}));
}

// The limit by its sizes in bytes: 32,767 and 32,768 are item boxes, 32,769
// is a map.
TEST_F(PackScanTest, TheItemBoxLimitIsThirtyTwoKibibytes) {
  fake.driveC->WriteFile("QUAKE/ID1/MAPS/loose.bsp", "x");
  fake.driveC->WriteFile("QUAKE/ID1/pak0.pak",
                         PackFile({{"maps/under.bsp", std::string(32767, 'b')},
                                   {"maps/at.bsp", std::string(32768, 'b')},
                                   {"maps/over.bsp", std::string(32769, 'm')}}));
  // Quake loads no .pk3: a second numbered pak holds the other set.
  fake.driveC->WriteFile("QUAKE/ID1/pak1.pak", PackFile({{"maps/zunder.bsp", std::string(32767, 'b')},
                                                         {"maps/zat.bsp", std::string(32768, 'b')},
                                                         {"maps/zover.bsp", std::string(32769, 'm')}}));
  state.gameName = Game::kQuake;
  state.mapsListAnswer = Answer::kNotForQuake;
  state.gameDir = "C:\\QUAKE";
  state.listPacks = true;
  services.files.ChangeDirectory("C:\\QUAKE\\ID1\\MAPS");
  RunMapScan(services, state);
  FinishMapsList(services, state);
  EXPECT_EQ(state.mapNames, (Names{"LOOSE", "OVER", "ZOVER"}));
}

// A packed map's name is held to the rule for lines the game reads whole,
// as a loose one's is: 64 characters stay out of MAPS.LST (the report
// lists them), 63 go in, and the lines after them keep their places.
TEST_F(PackScanTest, APackedNameTheGameCannotReadWholeStaysOutOfTheList) {
  // Lower case, as the game finds a packed map only by that name.
  const std::string longest(64, 'x');
  const std::string longestKept(63, 'y');
  Pack("extra.pk3", ZipFile({{"maps/" + longest + ".bsp", "IBSP"},
                             {"maps/" + longestKept + ".bsp", "IBSP"},
                             {"maps/zafter.bsp", "IBSP"}}));
  Scan(true, false);
  EXPECT_EQ(state.mapNames, (Names{UpperCase(longest), UpperCase(longestKept), "ZAFTER"}));
  EXPECT_EQ(MapsList(), UpperCase(longestKept) + " " + UpperCase(longestKept) + "\r\nZAFTER ZAFTER\r\n");
}

TEST_F(PackScanTest, TitlesComeFromLooseAndPackMapsAlike) {
  Loose("base1.bsp", BspFile(Worldspawn("Outer Base")));
  Loose("my map.bsp", BspFile(Worldspawn("Mine\\nall mine")));
  Loose("notitle.bsp", BspFile("{ \"classname\" \"worldspawn\" }"));
  Loose("broken.bsp", "IBSP");
  const std::string big = BspFile(Worldspawn("Deep"), testing::BspFormat::kQuake2, 300000);
  Pack("pak0.pak", PackFile({{"maps/q2dm1.bsp", BspFile(Worldspawn("The Edge"))},
                             {"maps/q2dm2.bsp", "garbage"}}));
  Pack("extra.pk3", ZipFile({{"maps/deflated.bsp", big}}));
  Pack("stored.pk3", ZipFile({{"maps/stored.bsp", BspFile(Worldspawn("Kept"))}}, false));
  Scan(true, true);
  EXPECT_EQ(MapsList(),
            "BASE1 \"Outer Base\"\r\nBROKEN BROKEN\r\n"
            "NOTITLE NOTITLE\r\nDEFLATED \"Deep\"\r\nQ2DM1 \"The Edge\"\r\nQ2DM2 Q2DM2\r\n"
            "STORED \"Kept\"\r\n");
  // The report and the list of names hold names only; the report holds MY
  // MAP too, which the menu cannot start.
  EXPECT_EQ(state.mapNames,
            (Names{"BASE1", "BROKEN", "MY MAP", "NOTITLE", "DEFLATED", "Q2DM1", "Q2DM2", "STORED"}));
}

// The game searches a folder's packs before its loose files, and the pack it
// searches last first: pakN.pak by number, then the others by name.
TEST_F(PackScanTest, TheLoadedCopyGivesTheTitle) {
  Loose("base1.bsp", BspFile(Worldspawn("Loose")));
  Loose("base2.bsp", BspFile(Worldspawn("Only loose")));
  Pack("pak0.pak", PackFile({{"maps/base1.bsp", BspFile(Worldspawn("Packed first"))},
                             {"maps/q2dm1.bsp", BspFile(Worldspawn("Old"))}}));
  Pack("pak1.pak", PackFile({{"maps/base1.bsp", BspFile(Worldspawn("Packed last"))},
                             {"maps/q2dm1.bsp", BspFile(Worldspawn("New"))},
                             {"maps/q2dm1.bsp", BspFile(Worldspawn("Shadowed"))}}));
  Scan(true, true);
  EXPECT_EQ(MapsList(), "BASE1 \"Packed last\"\r\nBASE2 \"Only loose\"\r\nQ2DM1 \"New\"\r\n");
  EXPECT_EQ(state.mapNames, (Names{"BASE1", "BASE2", "Q2DM1"}));
}

// A title written into the list by hand (or the stock list's) stays; the
// maps' messages fill the lines that have none. Any case of the name; a
// kept title byte for byte as the list holds it.
TEST_F(PackScanTest, TitlesOfTheExistingListAreKept) {
  Loose("base1.bsp", BspFile(Worldspawn("From the map")));
  Loose("base2.bsp", BspFile(Worldspawn("Filled")));
  Loose("base3.bsp", BspFile(Worldspawn("Filled too")));
  Pack("pak0.pak", PackFile({{"maps/q2dm1.bsp", BspFile(Worldspawn("The Edge (map)"))},
                             {"maps/q2dm2.bsp", BspFile(Worldspawn("Tokay's Towers"))}}));
  Pack("maps.lst",
       "base1 \"Outer Base\"\r\nBASE2 BASE2\r\nq2dm1 \"The\tEdge\x1b[0m\"\r\nunknown \"Gone\"\r\n");
  Scan(true, true);
  EXPECT_EQ(fake.driveC->ReadFile("QUAKE2/BASEQ2/maps.lst"),
            "BASE1 \"Outer Base\"\r\nBASE2 \"Filled\"\r\nBASE3 \"Filled too\"\r\n"
            "Q2DM1 \"The\tEdge\x1b[0m\"\r\nQ2DM2 \"Tokay's Towers\"\r\n");
}

TEST_F(PackScanTest, AListWithoutTitlesIsFilledFromTheMaps) {
  Loose("base1.bsp", BspFile(Worldspawn("Outer Base")));
  Loose("base2.bsp", BspFile(Worldspawn("Installation")));
  Pack("MAPS.LST", "BASE1 BASE1\r\nBASE2 BASE2\r\n");
  Scan(false, true);
  EXPECT_EQ(MapsList(), "BASE1 \"Outer Base\"\r\nBASE2 \"Installation\"\r\n");
  EXPECT_EQ(MapsList("MAPS.LST"), "BASE1 BASE1\r\nBASE2 BASE2\r\n");
  // Without --titles a title written by hand stays; the others are the
  // name twice.
  Pack("maps.lst", "base1 \"My own title\"\r\n");
  Scan(false, false);
  EXPECT_EQ(MapsList(), "BASE1 \"My own title\"\r\nBASE2 BASE2\r\n");
}

TEST_F(PackScanTest, Pak10IsSearchedAfterPak9AndOtherPacksAfterBoth) {
  Pack("pak9.pak", PackFile({{"maps/a.bsp", BspFile(Worldspawn("pak9"))},
                             {"maps/b.bsp", BspFile(Worldspawn("pak9"))}}));
  Pack("pak10.pak", PackFile({{"maps/a.bsp", BspFile(Worldspawn("pak10"))},
                              {"maps/b.bsp", BspFile(Worldspawn("pak10"))}}));
  Pack("PAK2.PAK", PackFile({{"maps/a.bsp", BspFile(Worldspawn("PAK2"))}}));
  Pack("aaa.pk3", ZipFile({{"maps/b.bsp", BspFile(Worldspawn("aaa.pk3"))}}));
  Scan(true, true);
  EXPECT_EQ(MapsList(), "A \"pak10\"\r\nB \"aaa.pk3\"\r\n");
}

// Without --packs the report does not list the packs, but a loose map that
// one of them holds still takes the title the game shows, and the list
// keeps the pack maps the game's menu offers.
TEST_F(PackScanTest, TitlesWithoutPacksComeFromThePackedCopy) {
  Loose("base1.bsp", BspFile(Worldspawn("Loose")));
  Pack("pak0.pak", PackFile({{"maps/base1.bsp", BspFile(Worldspawn("Packed"))},
                             {"maps/q2dm1.bsp", BspFile(Worldspawn("Not listed"))}}));
  Scan(false, true);
  EXPECT_EQ(MapsList(), "BASE1 \"Packed\"\r\nQ2DM1 \"Not listed\"\r\n");
  EXPECT_EQ(state.mapNames, (Names{"BASE1"}));
}

struct OrderCase {
  const char* first;
  const char* second;
};

class SearchOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SearchOrderTest, NumberedPaksThenNumberedPk3sThenTheRest) {
  EXPECT_TRUE(SearchedBefore(GetParam().first, GetParam().second));
  EXPECT_FALSE(SearchedBefore(GetParam().second, GetParam().first));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchOrderTest,
    ::testing::Values(OrderCase{"pak0.pak", "pak1.pak"}, OrderCase{"pak9.pak", "pak10.pak"},
                      OrderCase{"pak99.pak", "pak0.pk3"}, OrderCase{"pak10.pk3", "a.pak"},
                      OrderCase{"zz.pak", "aa.pk3"}, OrderCase{"pak9.pk3", "pak100.pak"}, OrderCase{"pak10.pak", "a.pk3"},
                      OrderCase{"pak99.pak", "pak.pak"}, OrderCase{"pak3.pak", "pak01.pak"},
                      OrderCase{"pak01.pak", "pak1x.pak"}, OrderCase{"mod.pak", "mod.pk3"},
                      OrderCase{"Z.pk3", "a.pk3"}, OrderCase{"pak4.pak", "pak4.pk3"}), CaseName{});

TEST_F(PackScanTest, TitlesAreForQuake2sListOnly) {
  Loose("base1.bsp", BspFile(Worldspawn("Outer Base")));
  Scan(false, true, "NO");
  EXPECT_EQ(state.mapNames, (Names{"BASE1"}));
  Scan(false, false, "YES");
  EXPECT_EQ(MapsList(), "BASE1 BASE1\r\n");
}

// The packs of one folder each game loads, in the order it adds them.
struct LoadedCase {
  const char* name;
  bool quakeRules;
  std::vector<std::string> loaded;
};

class LoadedPacksTest : public ::testing::TestWithParam<LoadedCase> {};

TEST_P(LoadedPacksTest, FollowsTheGamesOwnOrder) {
  const std::vector<std::string> folder = {"zz.pak", "PAK3.PAK", "aa.pk3", "pak10.pak", "a.pak", "pak1.pak",
                                           "pak0.pk3", "pak9.pak", "X.PK3", "pak0.pak", "readme.txt"};
  EXPECT_EQ(LoadedPacks(folder, GetParam().quakeRules), GetParam().loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadedPacksTest,
    ::testing::Values(LoadedCase{"Quake2", false,
                                 {"pak0.pak", "pak1.pak", "pak9.pak", "pak10.pak", "pak0.pk3", "a.pak", "zz.pak",
                                  "aa.pk3"}},
                      LoadedCase{"QuakeUpToTheFirstMissingNumber", true, {"pak0.pak", "pak1.pak"}}),
    CaseName{});

// One map in every pack, each copy with its own message: the title is that
// of the copy the game loads, and a map only a pack the game never loads
// holds is not listed.
TEST_F(PackScanTest, TheCopyOfThePackAddedLastWins) {
  for (const char* pack : {"pak0.pak", "pak1.pak", "pak9.pak", "pak10.pak", "pak0.pk3", "a.pak", "zz.pak",
                           "aa.pk3", "PAK3.PAK"}) {
    const std::string name(pack);
    std::vector<testing::NamedFile> files = {{"maps/dup.bsp", BspFile(Worldspawn(name))}};
    if (name == "PAK3.PAK") files.push_back({"maps/upper.bsp", BspFile(Worldspawn("never loaded"))});
    if (name == "pak1.pak") files.push_back({"maps/PAKUP.BSP", BspFile(Worldspawn("never found"))});
    Pack(pack, name.ends_with("pk3") ? ZipFile(files) : PackFile(files));
  }
  Scan(true, true);
  EXPECT_EQ(state.mapNames, (Names{"DUP"}));
  EXPECT_EQ(MapsList(), "DUP \"aa.pk3\"\r\n");
  // A damaged winner is skipped as a whole: the one added before it wins.
  fake.driveC->WriteFile("QUAKE2/BASEQ2/aa.pk3", "gone");
  fake.driveC->WriteFile("QUAKE2/BASEQ2/maps.lst", "");
  Scan(true, true);
  EXPECT_EQ(MapsList(), "DUP \"zz.pak\"\r\n");
}

TEST_F(PackScanTest, QuakeLoadsNumberedPaksUpToTheFirstGap) {
  const std::string map(kItemBoxBytes + 1, 'm');
  for (const char* pack : {"pak0.pak", "pak1.pak", "pak9.pak", "pak10.pak", "pak0.pk3", "a.pak", "zz.pak",
                           "aa.pk3", "PAK3.PAK"}) {
    const std::string name(pack);
    std::string stem = name.substr(0, name.find('.'));
    for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<testing::NamedFile> files = {{"maps/only" + stem + ".bsp", map}};
    if (name == "pak0.pak") files.push_back({"maps/PAKUP.BSP", map});
    fake.driveC->WriteFile("QUAKE/ID1/" + name, name.ends_with("pk3") ? ZipFile(files) : PackFile(files));
  }
  fake.driveC->MakeFolder("QUAKE/ID1/MAPS");
  state.gameName = Game::kQuake;
  state.mapsListAnswer = Answer::kNotForQuake;
  state.gameDir = "C:\\QUAKE";
  state.listPacks = true;
  services.files.ChangeDirectory("C:\\QUAKE\\ID1\\MAPS");
  RunMapScan(services, state);
  EXPECT_EQ(state.mapNames, (Names{"ONLYPAK0", "ONLYPAK1"}));
}

}  // namespace
}  // namespace rorodir
