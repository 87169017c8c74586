/*
 * Runs a table of wildcard patterns against file names and checks that MatchesDosPattern accepts
 * and refuses as DOS does. Each row is a test of its own, and a failure prints the pattern and the
 * name.
 */
#include "dos/pattern.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace rorodir {
namespace {

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

class Wildcards : public testing::TestWithParam<PatternCase> {};

TEST_P(Wildcards, MatchAsDosDoes) {
  EXPECT_EQ(MatchesDosPattern(GetParam().pattern, GetParam().name), GetParam().matches)
      << GetParam().pattern << " vs " << GetParam().name;
}

// Base name and extension are matched apart. Case is ignored, and "*" without a dot takes only
// names without an extension. A question mark may stand for no character at the end of a part, so
// E1M?.BSP takes E1M.BSP but not E1M10.BSP. What follows a star within its part is ignored, as in
// E*X.BSP, and so is a fourth extension character, as in BSPX. A.B.BSP is refused, though
// splitting at its last dot would let it match.
INSTANTIATE_TEST_SUITE_P(Table, Wildcards,
                         testing::Values(PatternCase{"*.BSP", "E1M1.BSP", true},
                                         PatternCase{"*.bsp", "E1M1.BSP", true},
                                         PatternCase{"*.BSP", "E1M1.BAK", false},
                                         PatternCase{"*.BSP", "BSP", false},
                                         PatternCase{"*.*", "README", true},
                                         PatternCase{"*", "README", true},
                                         PatternCase{"*", "README.TXT", false},
                                         PatternCase{"E1M?.BSP", "E1M1.BSP", true},
                                         PatternCase{"E1M?.BSP", "E1M.BSP", true},
                                         PatternCase{"E1M?.BSP", "E1M10.BSP", false},
                                         PatternCase{"E*X.BSP", "E1M1.BSP", true},
                                         PatternCase{"MAPS.LST", "MAPS.LST", true},
                                         PatternCase{"MAPS.LST", "MAPS.LS", false},
                                         PatternCase{"?????????.BSP", "E1M10.BSP", true},
                                         PatternCase{"*.BSP", "e1m1.bsp", true},
                                         PatternCase{"*.B*", "E1M1.BAK", true},
                                         PatternCase{"*.BS?", "E1M1.BS", true},
                                         PatternCase{"*.BSP", "E1M1.BSPX", true},
                                         PatternCase{"*.", "README", true},
                                         PatternCase{"*.", "README.TXT", false},
                                         PatternCase{"*.BSP", "A.B.BSP", false}), CaseName{});

}  // namespace
}  // namespace rorodir
