/*
 * Checks how a map's title is drawn from its entity text, and how that text is fetched from a BSP
 * file. One table of entity texts and wanted titles runs through two routes, MapTitle directly and
 * MapFactsOf with TitleOf, so a rule changed in just one of them shows up as a failure. Further
 * tests start from whole files: BspTitle over bytes in memory, HostFolderFiles and
 * ReadLooseEntityLump over a temporary folder. Their fixtures vary format and padding to move the
 * entity lump around the point where the first read ends.
 */
#include "app/catalogue/map_titles.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fake_machine.h"
#include "support/game_maps_list.h"
#include "support/pack_fixtures.h"

namespace rorodir {
namespace {

using testing::BspFile;
using testing::BspFormat;
using testing::Worldspawn;

struct TitleCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // characters GoogleTest accepts there: letters, digits and underscores.
  const char* name;
  std::string entities;
  // Bytes in code page 437, not UTF-8: é is wanted as the single byte \x82.
  std::string title;
};

// An entity text whose worldspawn holds the given keys and values.
std::string World(const std::string& body) { return "{ \"classname\" \"worldspawn\" " + body + " }"; }

// A hex escape in C++ takes in every hex digit after it, so a literal is split where the next
// letter would be swallowed: \x01 followed by B would read as \x01B. Bytes that are no UTF-8 are
// judged by their low seven bits: \xc5\xee\xe4 gives 45 6e 64, "End", while \x81 and \xff give 01
// and 7f and are dropped, and \x89 gives a tab and so a blank.
std::vector<TitleCase> TitleCases() {
  return {
      {"Plain", Worldspawn("The Edge"), "The Edge"},
      {"FirstLineOnly", Worldspawn("Outer Base\nby someone"), "Outer Base"},
      {"EscapedLineEnd", Worldspawn("Outer Base\\nby someone"), "Outer Base"},
      {"CarriageReturn", Worldspawn("Outer\rBase"), "Outer"},
      {"ControlCharactersDropped", Worldspawn("A\x01" "B\x7f" "C\x08" "D"), "ABCD"},
      {"TabIsABlank", Worldspawn("Outer\tBase"), "Outer Base"},
      {"EscapeSequencesDroppedWhole", Worldspawn("A\x1b[2J\x1b[31mB"), "AB"},
      {"PrivateAndIntermediateSequences", Worldspawn("A\x1b[?25l\x1b[1 qB\x1b(0C\x1b" "7D"), "ABCD"},
      {"OperatingSystemCommandToBell", Worldspawn("A\x1b]0;pwned\aB"), "AB"},
      {"StringToStringTerminator", Worldspawn("A\x1bPq#0;1\x1b\\B\x1b_x\x1b\\C"), "ABC"},
      {"SequenceCutShort", Worldspawn("Edge\x1b[31;"), "Edge"},
      {"LoneEscape", Worldspawn("A\x1b\x1b" "B\x1b"), "A"},
      {"EightBitControlSequence", Worldspawn("A\xc2\x9b" "31mB\xc2\x9d" "0;t\xc2\x9c" "C"), "ABC"},
      {"DoubleQuotesBecomeSingle", "{ classname worldspawn message say\"when }", "say'when"},
      {"QuotedTokenEndsAtAQuote", World("\"message\" \"it's \"the\" end\""), "it's"},
      {"UnicodeInCodePage", Worldspawn("Caf\xc3\xa9 \xe2\x96\x88"), "Caf\x82 \xdb"},
      {"OutsideTheCodePageDropped", Worldspawn("A\xe2\x82\xac" "B"), "AB"},
      {"GlyphsOfControlCodesDropped", Worldspawn("A\xe2\x98\xba" "B"), "AB"},
      // Bytes that are no UTF-8 are the games' alternate-colour letters.
      {"Latin1ByteIsItsLowSevenBits", Worldspawn("Caf\xe9"), "Cafi"},
      {"HighBitLettersAreTheirLowSevenBits", Worldspawn("The \xc5\xee\xe4"), "The End"},
      {"HighBitControlsDropped", Worldspawn("A\x81\xff" "B\x89" "C"), "AB C"},
      {"CutToSixty", Worldspawn(std::string(70, 'm')), std::string(60, 'm')},
      {"BlanksTrimmed", Worldspawn("   Edge   "), "Edge"},
      {"OnlyBlanks", Worldspawn("   "), ""},
      {"NoMessage", "{ \"classname\" \"worldspawn\" }", ""},
      {"KeyInAnyCase", World("\"Message\" \"Lower\" \"CLASSNAME\" \"worldspawn\""), "Lower"},
      {"LastMessageCounts", World("\"message\" \"one\" \"message\" \"two\""), "two"},
      {"ClassnameAfterTheMessage", "{ \"message\" \"Late\" \"classname\" \"worldspawn\" }", "Late"},
      {"OnlyWorldspawnCounts", "{ \"classname\" \"worldspawn\" }\n{ \"message\" \"not me\" }", ""},
      {"WorldspawnSecond",
       "{ \"classname\" \"info_player_start\" \"message\" \"not me\" }\n"
       "{ \"classname\" \"worldspawn\" \"message\" \"Second\" }",
       "Second"},
      {"NoWorldspawn", "{ \"classname\" \"light\" \"message\" \"not me\" }\n{ \"message\" \"nor me\" }", ""},
      {"NoClassname", "{ \"message\" \"Nameless\" }", ""},
      {"ClassnameMatchedExactly", "{ \"classname\" \"WorldSpawn\" \"message\" \"not me\" }", ""},
      {"CommentsSkipped", "// \"message\" \"no\"\n" + World("\"message\" \"yes\""), "yes"},
      {"UnquotedTokens", "{ classname worldspawn message Bare }", "Bare"},
      {"NotEntities", "garbage", ""},
      {"Empty", "", ""},
      {"UnendedQuote", "{ \"classname\" \"worldspawn\" \"message\" \"open", "open"},
      {"KeyWithoutValue", "{ \"classname\" \"worldspawn\" \"message\" }", ""},
  };
}

class MapTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(MapTitleTest, FollowsTheListRules) { EXPECT_EQ(MapTitle(GetParam().entities), GetParam().title); }

// The title the facts' one pass gives is the same (the map list takes it
// from there when the facts are read).
TEST_P(MapTitleTest, IsTheSameFromTheFacts) {
  // Built by hand with no fault set, so the entity text reaches MapFactsOf without a BSP around
  // it.
  const EntityLump lump{MapFormat::kIbsp38, MapFault::kNone, GetParam().entities};
  EXPECT_EQ(TitleOf(MapFactsOf(lump, GameEngine::kQuake2)), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Cases, MapTitleTest, ::testing::ValuesIn(TitleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MapTitle, IsCutToSixtyCodePageCharactersNotBytes) {
  // The message grows to 140 bytes of UTF-8. A cut at 60 bytes would leave 30 letters, so the 60
  // wanted below show that the limit counts converted characters.
  std::string message;
  for (int i = 0; i < 70; ++i) message += "\xc3\xa9";  // é, one byte in code page 437
  EXPECT_EQ(MapTitle(Worldspawn(message)), std::string(60, '\x82'));
}

TEST(BspTitle, ReadsTheMessageOfEachFormatAndNothingFromABadFile) {
  for (testing::BspFormat format :
       {testing::BspFormat::kQuake2, testing::BspFormat::kQuake, testing::BspFormat::kBsp2}) {
    const std::string bsp = testing::BspFile(Worldspawn("The Edge"), format);
    MemorySource source(bsp);
    EXPECT_EQ(BspTitle(source), "The Edge");
  }
  MemorySource bad("IBSP");
  EXPECT_EQ(BspTitle(bad), "");
}

// A map file in a folder, read as the lump reader of any source reads it:
// small ones whole in one read, larger ones by their size; a FIFO in a
// map's place neither stalls nor gives entities.
// A folder that is not there, or is a file, holds no titles: no failure.
TEST(LooseEntityLump, AFolderNotThereOpensToNothing) {
  TempFolder temp;
  temp.WriteFile("file.bsp", "IBSP");
  EXPECT_EQ(HostFolderFiles::Open(temp.path() + "/missing"), nullptr);
  EXPECT_EQ(HostFolderFiles::Open(temp.path() + "/file.bsp"), nullptr);
  const std::unique_ptr<HostFolderFiles> folder = HostFolderFiles::Open(temp.path());
  ASSERT_TRUE(folder);
  EXPECT_FALSE(folder->ReadStart("missing.bsp", 16));
  // The file has 4 bytes and 16 are asked for, so the start holds all of it and rest is null, with
  // nothing left to read.
  const std::optional<HostFolderFiles::Start> start = folder->ReadStart("file.bsp", 16);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->first, "IBSP");
  EXPECT_EQ(start->rest, nullptr);
}

TEST(LooseEntityLump, ReadsMapFilesInAnOpenFolder) {
  TempFolder temp;
  const std::string small = BspFile("{ \"message\" \"small\" }", BspFormat::kQuake2);
  const std::string edge = BspFile("{ \"message\" \"edge\" }", BspFormat::kQuake, 4096);
  const std::string large = BspFile("{ \"message\" \"large\" }", BspFormat::kBsp2, 20000);
  temp.WriteFile("small.bsp", small);
  temp.WriteFile("edge.bsp", edge);
  temp.WriteFile("large.bsp", large);
  // A 6 KB map whose lump runs across the end of the first read, and one
  // whose lump starts right after it: the first bytes are not read again.
  const std::string across = BspFile("{ \"message\" \"across\" \"pad\" \"" + std::string(2000, 'p') + "\" }",
                                     BspFormat::kQuake2, 3000);
  // The Quake 2 header takes 160 bytes, so 3936 of padding starts this lump at offset 4096
  // exactly. The lump in across.bsp starts at 3160 and, with 2000 bytes of pad text, ends beyond
  // 5160.
  const std::string after = BspFile("{ \"message\" \"after\" }", BspFormat::kQuake2, 4096 - 160);
  temp.WriteFile("across.bsp", across);
  temp.WriteFile("after.bsp", after);
  // The header survives the cut, but the lump it points to lay behind 20000 bytes of padding and
  // is gone.
  temp.WriteFile("cut.bsp", large.substr(0, 4096));
  temp.WriteFile("empty.bsp", "");
  // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test instead
  // of failing it.
  ASSERT_EQ(::mkfifo((temp.path() + "/fifo.bsp").c_str(), 0644), 0);
  const std::unique_ptr<HostFolderFiles> open = HostFolderFiles::Open(temp.path());
  ASSERT_TRUE(open);
  const HostFolderFiles& folder = *open;
  EXPECT_EQ(ReadLooseEntityLump(folder, "small.bsp"), "{ \"message\" \"small\" }");
  EXPECT_EQ(ReadLooseEntityLump(folder, "edge.bsp"), "{ \"message\" \"edge\" }");
  EXPECT_EQ(ReadLooseEntityLump(folder, "large.bsp"), "{ \"message\" \"large\" }");
  // The lump comes last in the fixture, so the wanted text is everything from offset 3160 on.
  // Comparing it whole would show a byte lost or repeated where the two reads join.
  EXPECT_EQ(ReadLooseEntityLump(folder, "across.bsp"), across.substr(160 + 3000));
  EXPECT_EQ(ReadLooseEntityLump(folder, "after.bsp"), "{ \"message\" \"after\" }");
  // No value is wanted for these, not an empty text, so a caller can tell an unreadable map from
  // one with empty entities.
  for (const char* name : {"cut.bsp", "empty.bsp", "fifo.bsp", "missing.bsp"}) {
    EXPECT_FALSE(ReadLooseEntityLump(folder, name)) << name;
  }
}

}  // namespace
}  // namespace rorodir
