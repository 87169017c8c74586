/*
 * Checks SortInByteOrder against std::sort on a copy of the same names, so no sorted list is
 * written out by hand for it. Chosen cases aim at shared beginnings, zero bytes, high bytes and
 * duplicates; seeded random names then repeat the comparison on larger sets. MoveIntoOrder is
 * checked apart, against a written result.
 */
#include "platform/disk/name_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace rorodir {
namespace {

// The order std::sort gives std::string: bytes as unsigned numbers, a
// beginning before the longer name.
void ExpectSortedAsStrings(std::vector<std::string> names) {
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  SortInByteOrder(names);
  EXPECT_EQ(names, expected);
}

struct OrderCase {
  const char* what;
  std::vector<std::string> names;
};

class ByteOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ByteOrderTest, SortsAsStringsDo) { ExpectSortedAsStrings(GetParam().names); }

// The step shares no factor with n in the cases below, so each number comes exactly once but out
// of order: for 200 and 7 it runs 0, 7, 14 up to 196, then 3.
std::vector<std::string> Many(const std::string& prefix, int n, int step) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string((i * step) % n));
  return out;
}

// Some names differ only in how many zeros they end with, as "AB" (i = 11) and "AB" with one zero
// (i = 1), so a sort that pads short names with zeros must still compare lengths. From i = 33 on
// the names repeat earlier ones.
std::vector<std::string> WithZeros() {
  std::vector<std::string> out;
  for (int i = 0; i < 40; ++i) {
    std::string s = "AB";
    s.append(static_cast<size_t>(i % 11), '\0');
    if (i % 3 == 0) s += 'X';
    out.push_back(s);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteOrderTest,
    ::testing::Values(
        OrderCase{"empty", {}},
        OrderCase{"point before digit", {"E1M2.BSP", "E1M10.BSP", "E1M1.BSP"}},
        OrderCase{"high bytes after ASCII", {"\x81X", "ZZ", "\xFF", "A", "\x80"}},
        OrderCase{"beginnings first, many", Many("LONGNAME", 200, 7)},
        OrderCase{"the same first 16 bytes", Many("SAME SIXTEEN BYT", 300, 11)},
        OrderCase{"zero bytes inside and at the end", WithZeros()},
        OrderCase{"equal names", {"A", "B", "A", "B", "A", "A", "A", "B", "A", "B", "A", "A",
                                  "A", "B", "A", "B", "A", "A", "A", "B", "A", "B", "A", "A"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) {
      // GoogleTest accepts only letters, digits and underscores here, and the results must stay
      // distinct.
      std::string name = info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(ByteOrder, RandomNamesOfAFewBytesSortAsStrings) {
  // A fixed seed gives the same names on each run, so a failure can be repeated.
  std::mt19937 random(26);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> names(1 + random() % 3000);
    for (std::string& name : names) {
      name.resize(random() % 20);
      // Few byte values, so that long shared beginnings are common.
      for (char& c : name) c = static_cast<char>("\0\x01" "A.~\x80\xFF"[random() % 7]);
    }
    ExpectSortedAsStrings(names);
  }
}

// Enough names for the wider digits, every byte value among them.
TEST(ByteOrder, ManyRandomNamesSortAsStrings) {
  std::mt19937 random(8192);
  for (size_t count : {size_t{8192}, size_t{30000}}) {
    std::vector<std::string> names(count);
    for (std::string& name : names) {
      name.resize(random() % 24);
      for (char& c : name) c = static_cast<char>(random() % 4 == 0 ? "\0A\xFF"[random() % 3] : random());
    }
    ExpectSortedAsStrings(names);
  }
}

TEST(ByteOrder, MoveIntoOrderPlacesEachItemOnce) {
  std::vector<std::string> items{"c", "a", "d", "b", "e"};
  // Each number is the old index of the item that belongs at that place: place 0 takes item 1,
  // "a". Places 0, 1, 3 and 2 form one cycle, and "e" is already in place.
  MoveIntoOrder(items, {1, 3, 0, 2, 4});
  EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

}  // namespace
}  // namespace rorodir
