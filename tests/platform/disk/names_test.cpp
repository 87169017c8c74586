/*
 * Checks how host names in UTF-8 become DOS names in code page 437. AssignShortNames works on a
 * whole folder and returns one short name for each host name, in the same order, with a ~number
 * where a name is not valid 8.3 or is already taken. ValidShortName judges a single name without
 * its neighbours, SafeLongName gives the name to display or nothing, and DosUpper changes the case
 * of code page bytes. The longer expected lists are put together by small builders instead of
 * being written out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/disk/dos_names.h"
#include "support/case_name.h"

namespace rorodir {
namespace {

struct FolderCase {
  const char* title;
  std::vector<std::string> hostNames;  // in byte order
  // The name at each index belongs to the host name at the same index.
  std::vector<std::string> shortNames;
};

class ShortNames : public testing::TestWithParam<FolderCase> {};

// count names "<stem><letter><k>.bsp", k from 0, and the given names
// after them (they sort after: the letters are upper case).
std::vector<std::string> Numbered(const std::string& stem, std::initializer_list<char> letters, int count,
                                  std::vector<std::string> after = {}) {
  std::vector<std::string> names;
  for (char letter : letters) {
    // Adding 100 keeps the numbers at three digits for the counts used here, so counting order is
    // also byte order; plain numbers would put 10 before 2.
    for (int k = 0; k < count; ++k) names.push_back(stem + letter + std::to_string(100 + k) + ".bsp");
  }
  names.insert(names.end(), after.begin(), after.end());
  return names;
}

// Aliases "<base>~<from..to>.BSP" and the given names after them.
std::vector<std::string> Aliases(const std::string& base, int from, int to, std::vector<std::string> after = {}) {
  std::vector<std::string> names;
  for (int n = from; n <= to; ++n) {
    const std::string number = std::to_string(n);
    // Stem, ~ and number together may fill eight characters, so the stem gives up one letter for
    // each further digit: LONGMA~9, LONGM~10, LONG~100.
    names.push_back(base.substr(0, 7 - number.size()) + "~" + number + ".BSP");
  }
  names.insert(names.end(), after.begin(), after.end());
  return names;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_P(ShortNames, AreAssignedPerFolder) {
  EXPECT_EQ(AssignShortNames(GetParam().hostNames), GetParam().shortNames);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortNames,
    testing::Values(
        FolderCase{"valid_names_upper_cased", {"E1M1.BSP", "base1.bsp", "x"}, {"E1M1.BSP", "BASE1.BSP", "X"}},
        FolderCase{"space_dropped", {"my map.bsp"}, {"MYMAP~1.BSP"}},
        FolderCase{"same_basis_counts_in_byte_order",
                   {"longmapname1.bsp", "longmapname2.bsp"}, {"LONGMA~1.BSP", "LONGMA~2.BSP"}},
        FolderCase{"case_twins_first_keeps_it", {"E1M1.BSP", "e1m1.bsp"}, {"E1M1.BSP", "E1M1~1.BSP"}},
        FolderCase{"alias_skips_a_taken_name", {"MYMAP~1.BSP", "my map.bsp"}, {"MYMAP~1.BSP", "MYMAP~2.BSP"}},
        FolderCase{"extra_points_and_long_extension", {"a.b.c.textfile"}, {"ABC~1.TEX"}},
        FolderCase{"dot_file", {".hidden"}, {"HIDDEN~1"}},
        FolderCase{"illegal_characters_become_underscores", {"a+b[1].bsp"}, {"A_B_1_~1.BSP"}},
        FolderCase{"invalid_utf8", {"bad\xff.bsp"}, {"BAD_~1.BSP"}},
        FolderCase{"outside_code_page", {"\xe6\x97\xa5.bsp"}, {"_~1.BSP"}},
        FolderCase{"cafe_is_a_valid_short_name", {"caf\xc3\xa9.bsp"}, {"CAF\x90.BSP"}},
        FolderCase{"nine_characters", {"abcdefghi"}, {"ABCDEF~1"}},
        FolderCase{"ten_aliases_shorten_the_base",
                   {"basisname01", "basisname02", "basisname03", "basisname04", "basisname05",
                    "basisname06", "basisname07", "basisname08", "basisname09", "basisname10"},
                   {"BASISN~1", "BASISN~2", "BASISN~3", "BASISN~4", "BASISN~5", "BASISN~6",
                    "BASISN~7", "BASISN~8", "BASISN~9", "BASIS~10"}},
        // Past nine aliases LONGMA and LONGMB both keep LONGM: the second
        // counts on from where the first's numbers end.
        FolderCase{"bases_sharing_a_shorter_stem", Numbered("longm", {'a', 'b'}, 12),
                   Joined(Aliases("LONGMA", 1, 12), Joined(Aliases("LONGMB", 1, 9), Aliases("LONGM", 13, 15)))},
        // A taken name inside the shared numbers is skipped by both.
        FolderCase{"shared_stem_skips_a_taken_name", Joined({"LONGM~12.BSP"}, Numbered("longm", {'a', 'b'}, 11)),
                   Joined({"LONGM~12.BSP"}, Joined(Aliases("LONGMA", 1, 11),
                                                   Joined(Aliases("LONGMB", 1, 9), {"LONGM~13.BSP", "LONGM~14.BSP"})))},
        // A hundred maps of each of ten bases of one beginning: LONGM~10
        // to ~99 go to the first, each other counts on from where the one
        // before it ended, past the first's LONG~100.
        FolderCase{"many_bases_of_one_beginning", Numbered("longm", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}, 100),
                   [] {
                     // These hundred use up every two-digit number on the stem LONGM, so the later
                     // letters have to go from one digit straight to three.
                     std::vector<std::string> names = Aliases("LONGMA", 1, 100);
                     int next = 101;
                     for (char letter : {'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}) {
                       names = Joined(names, Aliases(std::string("LONGM") + letter, 1, 9));
                       // Nine of each letter's hundred names have a one-digit alias, which leaves
                       // 91, from next to next + 90. The last letter ends at 919, so three digits
                       // suffice and the stem stays LONG.
                       names = Joined(names, Aliases("LONG", next, next + 90));
                       next += 91;
                     }
                     return names;
                   }()}),
    [](const auto& info) { return std::string(info.param.title); });

struct OwnNameCase {
  const char* title;
  std::string hostName;
  std::string shortName;  // empty: the name needs an alias
};

class OwnShortNames : public testing::TestWithParam<OwnNameCase> {};

// The name on its own and in a folder of its own: the folder listing takes
// ASCII names its own way.
TEST_P(OwnShortNames, AreTheNameUpperCasedWhenItIsAValid83Name) {
  const OwnNameCase& c = GetParam();
  // No value and an empty string compare alike here, which lets an empty shortName in the table
  // stand for a refused name.
  EXPECT_EQ(ValidShortName(c.hostName).value_or(""), c.shortName);
  // Alone in its folder the name has nothing to clash with, so an alias can only come from the
  // name itself.
  const std::string given = AssignShortNames(std::vector<std::string>{c.hostName}).front();
  if (!c.shortName.empty()) {
    EXPECT_EQ(given, c.shortName);
  } else {
    // Only the presence of an alias is checked; its exact spelling is left to the folder table
    // above.
    EXPECT_NE(given.find('~'), std::string::npos) << given;
  }
}

// A valid name has one to eight characters, then optionally a point and one to three more. The
// mark ~ is itself allowed, so a host name can look like an alias and still be kept as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, OwnShortNames,
    testing::Values(OwnNameCase{"lower_case", "e1m1.bsp", "E1M1.BSP"},
                    OwnNameCase{"no_extension", "readme", "README"},
                    OwnNameCase{"eight_and_three", "abcdefgh.bsp", "ABCDEFGH.BSP"},
                    OwnNameCase{"one_and_one", "a.b", "A.B"},
                    OwnNameCase{"marks_allowed", "$a-b_c!~.{}", "$A-B_C!~.{}"},
                    OwnNameCase{"nine_before_the_point", "abcdefghi.bsp", ""},
                    OwnNameCase{"four_after_the_point", "a.bspx", ""},
                    OwnNameCase{"point_last", "abc.", ""},
                    OwnNameCase{"point_first", ".abc", ""},
                    OwnNameCase{"two_points", "a.b.c", ""},
                    OwnNameCase{"space", "a b.bsp", ""},
                    OwnNameCase{"plus", "a+b.bsp", ""},
                    OwnNameCase{"accented", "caf\xc3\xa9.bsp", "CAF\x90.BSP"},
                    // Twelve characters in twenty bytes of UTF-8.
                    OwnNameCase{"accented_eight_and_three",
                                "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.\xc3\xa4xy",
                                "\x90\x90\x90\x90\x90\x90\x90\x90.\x8eXY"},
                    OwnNameCase{"accented_nine", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
                                ""},
                    OwnNameCase{"invalid_utf8", "bad\xff.bsp", ""},
                    OwnNameCase{"outside_code_page", "\xe6\x97\xa5.bsp", ""}),
    CaseName{});

TEST(ShortNames, StayTheSameForTheSameFolderContent) {
  const std::vector<std::string> names = {"a map.bsp", "a mapx.bsp", "e1m1.bsp", "zz top.bsp"};
  // Numbering has to start afresh on each call: a count carried over from the first would turn a
  // ~1 into a ~2 in the second.
  EXPECT_EQ(AssignShortNames(names), AssignShortNames(names));
}

struct LongCase {
  const char* title;
  std::string hostName;
  bool showable;
  // Compared only when the name is showable, and left empty otherwise.
  std::string longName;
};

class LongNames : public testing::TestWithParam<LongCase> {};

TEST_P(LongNames, AreShownOnlyWhenSafe) {
  const auto name = SafeLongName(GetParam().hostName);
  ASSERT_EQ(name.has_value(), GetParam().showable);
  if (name) {
    EXPECT_EQ(*name, GetParam().longName);
  }
}

// Case is kept, so the accented letter becomes 0x82, not the capital's 0x90 that short names use.
// The star and the question mark are refused as DOS wildcards. The smiling face does have a place
// in code page 437, but at code 1, which is a control code.
INSTANTIATE_TEST_SUITE_P(
    Table, LongNames,
    testing::Values(LongCase{"case_kept", "My Map.bsp", true, "My Map.bsp"},
                    LongCase{"cafe_in_code_page", "caf\xc3\xa9.bsp", true, "caf\x82.bsp"},
                    LongCase{"newline", "two\nlines.bsp", false, ""},
                    LongCase{"invalid_utf8", "bad\xff.bsp", false, ""},
                    LongCase{"star", "a*b.bsp", false, ""},
                    LongCase{"question_mark", "what?.bsp", false, ""},
                    LongCase{"outside_code_page", "\xe6\x97\xa5.bsp", false, ""},
                    LongCase{"glyph_of_a_control_code", "\xe2\x98\xba.bsp", false, ""}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(DosUpper, UpperCasesTheSevenAccentedLetters) {
  // Seven of the eight accented bytes change, such as 0x84 to 0x8E. The last, 0x85, is an a with a
  // grave accent, whose capital code page 437 lacks, so it stays as it is.
  EXPECT_EQ(DosUpper("e1m1.bsp\x84\x94\x81\x82\xa4\x86\x87\x85"),
            "E1M1.BSP\x8e\x99\x9a\x90\xa5\x8f\x80\x85");
}

}  // namespace
}  // namespace rorodir
