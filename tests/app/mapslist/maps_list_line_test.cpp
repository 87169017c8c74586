#include "app/mapslist/maps_list_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/game_maps_list.h"

namespace rorodir {
namespace {

// One line on its own.
Text MapsListLine(const Text& name, const Text& title) {
  Text line;
  AppendMapsListLine(line, name, title);
  return line;
}

TEST(MapsListLine, GivesTheNameTwiceOrTheQuotedTitle) {
  EXPECT_EQ(MapsListLine("BASE1", ""), "BASE1 BASE1");
  EXPECT_EQ(MapsListLine("Q2DM1", "The Edge"), "Q2DM1 \"The Edge\"");
  // A blank in the name: in double quotes, both times.
  EXPECT_EQ(MapsListLine("MY MAP", ""), "\"MY MAP\" \"MY MAP\"");
  EXPECT_EQ(MapsListLine("MY MAP", "Mine"), "\"MY MAP\" \"Mine\"");
  EXPECT_EQ(MapsListLine(" ", ""), "\" \" \" \"");
  EXPECT_EQ(MapsListLine("", ""), " ");
}

// A line made into a text kept from line to line is the line alone.
TEST(MapsListLine, AddedToAKeptTextIsTheSameLine) {
  const std::vector<std::pair<Text, Text>> cases = {
      {"BASE1", ""}, {"MY MAP", ""}, {"Q2DM1", "The Edge"}, {"CAF\x90", "Hi"}, {"", ""}};
  Text kept = "before|";
  for (const auto& [name, title] : cases) {
    const size_t start = kept.size();
    AppendMapsListLine(kept, name, title);
    EXPECT_EQ(kept.substr(start), MapsListLine(name, title)) << name;
  }
  EXPECT_EQ(kept.substr(0, 7), "before|");
}

// Each line as the game reads it, alone and in a list of several.
TEST(MapsListLine, TheGameReadsEachNameAsOneToken) {
  const std::vector<std::pair<Text, Text>> cases = {
      {"BASE1", ""},         {"MY MAP", ""},      {"A  B", ""},     {"TAB\tMAP", ""},
      {"CAF\x90", ""},       {"\x80\xff", "Hi"}, {"Q2DM1", "The Edge"}, {"ODD\"ONE", ""},
      {"MY MAP", "Mine"}};
  std::string list;
  std::vector<GameMapEntry> expected;
  for (const auto& [name, title] : cases) {
    const Text line = MapsListLine(name, title);
    EXPECT_EQ(ReadMapsListAsTheGame(line + "\r\n"),
              (std::vector<GameMapEntry>{{name, title.empty() ? name : title}}))
        << line;
    list += line + "\r\n";
    expected.push_back({name, title.empty() ? name : title});
  }
  EXPECT_EQ(ReadMapsListAsTheGame(list), expected) << list;
  // A name the game reads whole stays as it was.
  EXPECT_EQ(MapsListLine("ODD\"ONE", ""), "ODD\"ONE ODD\"ONE");
  EXPECT_EQ(MapsListLine("CAF\x90", ""), "\"CAF\x90\" \"CAF\x90\"");
}

// The names left out of MAPS.LST are exactly those whose line the game
// would not read back as the name: an empty one names no map at all.
TEST(GameReadsWhole, IsTrueExactlyWhereTheGameReadsTheLineBack) {
  const std::vector<std::pair<Text, bool>> cases = {
      {"", false},
      {std::string(63, 'A'), true},
      {std::string(64, 'A'), false},
      {std::string(62, 'A') + " B", false},
      {std::string(61, 'A') + " B", true},
      {"ODD\"ONE", true},
      {"MY \"MAP\"", false},
      {"\"QUOTED", false},
      {"CAF\x90\"", false},
      {"TAB\t\"", false},
      {"MY MAP", true}};
  for (const auto& [name, whole] : cases) {
    EXPECT_EQ(GameReadsWhole(name), whole) << name;
    if (name.empty()) continue;
    const Text line = MapsListLine(name, "");
    EXPECT_EQ(ReadMapsListAsTheGame(line + "\r\n") == (std::vector<GameMapEntry>{{name, name}}), whole)
        << line;
  }
}

}  // namespace
}  // namespace rorodir
