/*
 * Checks how titles are taken from the text of an existing map list. The table-driven cases build
 * KeptTitles straight from a string and look up one map, covering quoting, comments, letter case,
 * repeated names and raw bytes. The last test goes through ReadKeptTitles instead, with a list on
 * the fake drive, so that reading the file is covered too.
 */
#include "app/mapslist/kept_titles.h"
#include "app/mapslist/maps_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/fake_machine.h"

namespace rorodir {
namespace {

struct KeptCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits or
  // underscores, as GoogleTest requires.
  const char* name;
  std::string list;
  // Given in upper case even where the list has lower case: q2dm2 in the list is found as Q2DM2.
  Text map;
  // nullopt expects a null from Of: the map is not listed, or its line gives no title beyond an
  // empty one or the name again.
  std::optional<Text> title;
};

class KeptTitlesTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptTitlesTest, ReadsEachLineAsTheGameTokenisesIt) {
  const KeptTitles kept(GetParam().list);
  const Text* title = kept.Of(GetParam().map);
  EXPECT_EQ(title ? std::optional<Text>(*title) : std::nullopt, GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptTitlesTest,
    ::testing::Values(
        KeptCase{"StockListInLowerCase", "q2dm1 \"The Edge\"\r\nq2dm2 \"Tokay's Towers\"\r\n", "Q2DM2",
                 "Tokay's Towers"},
        KeptCase{"UnquotedTitleIsOneToken", "bunker1 Old bunker\r\n", "BUNKER1", "Old"},
        KeptCase{"LineFeedsOnly", "a \"One\"\nb \"Two\"\n", "B", "Two"},
        KeptCase{"NameAgainIsNoTitle", "BASE1 BASE1\r\n", "BASE1", std::nullopt},
        KeptCase{"NameAgainInOtherCaseIsNoTitle", "base1 BASE1\r\n", "BASE1", std::nullopt},
        KeptCase{"NameAlone", "base1\r\n", "BASE1", std::nullopt},
        KeptCase{"QuotedName", "\"MY MAP\" \"Mine\"\r\n", "MY MAP", "Mine"},
        KeptCase{"CommentEndsTheLine", "base1 // \"Not this\"\r\n", "BASE1", std::nullopt},
        KeptCase{"CommentLine", "// base1 \"Not this\"\r\nbase1 \"This\"\r\n", "BASE1", "This"},
        KeptCase{"FirstLineOfANameCounts", "base1 \"First\"\r\nBASE1 \"Second\"\r\n", "BASE1", "First"},
        KeptCase{"QuoteEndsAtTheLineEnd", "base1 \"Open\r\nbase2 \"Two\"\r\n", "BASE2", "Two"},
        KeptCase{"KeptByteForByte", "base1 \"A\x1b[31mB\tC\xc5\"\r\n", "BASE1", "A\x1b[31mB\tC\xc5"},
        KeptCase{"CodePage437KeptAsItIs", "cafe \"Caf\x82 au lait\"\r\n", "CAFE", "Caf\x82 au lait"},
        KeptCase{"EmptyIsNoTitle", "base1 \"\"\r\n", "BASE1", std::nullopt},
        KeptCase{"EscapeAloneKept", "base1 \"\x1b[2J\"\r\n", "BASE1", "\x1b[2J"},
        KeptCase{"NotListed", "base1 \"One\"\r\n", "BASE2", std::nullopt},
        KeptCase{"Empty", "", "BASE1", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// An existing list is read far past its first kilobytes: a title kept on a
// line beyond the first 16 KiB, or 64 KiB, is still found.
TEST(ReadKeptTitles, FindsATitledLineFarIntoTheList) {
  FakeMachine fake;
  // Filler stops at the first whole line reaching this size, so LATE starts at or past it.
  for (const size_t before : {size_t{16 * 1024}, size_t{64 * 1024 + 3}}) {
    std::string list;
    for (int i = 0; list.size() < before; ++i) {
      // The name given twice counts as no title, so LATE alone has one. The first line, FILL0
      // FILL0 with its line end, is 13 bytes.
      list += "FILL" + std::to_string(i) + " FILL" + std::to_string(i) + "\r\n";
    }
    list += "LATE \"Late Arrival\"\r\n";
    fake.driveC->WriteFile("QUAKE2/BASEQ2/MAPS.LST", list);
    const KeptTitles kept = ReadKeptTitles(*fake.disk, "C:\\QUAKE2\\BASEQ2\\MAPS.LST");
    const Text* title = kept.Of("LATE");
    // Must stop the test here, since the next line dereferences the pointer.
    ASSERT_NE(title, nullptr) << before;
    EXPECT_EQ(*title, "Late Arrival") << before;
  }
}

}  // namespace
}  // namespace rorodir
