/*
 * Prints through a Console on a fake machine and reads the video page back, to check where centred
 * and placed text lands and in which colour.
 */
#include "app/run/screen_text.h"

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

// column is half the spare width, rounded down and at least 1: 37 characters in 80 leave 43, so
// column 21. A width below 1 counts as 80.
struct CentredCase {
  int length;
  int16_t width;
  int column;
};

class PrintCenteredTest : public ::testing::TestWithParam<CentredCase> {};

TEST_P(PrintCenteredTest, PlacesTheText) {
  FakeMachine fake;
  Console console(fake.machine);
  console.SetTextMode();
  console.SetCursor(7, 33);
  const std::string text(GetParam().length, 'T');
  PrintCentered(console, text, GetParam().width);
  // The starting column 33 must not matter, only the row. Text of 80 characters fills the row, so
  // the cursor moves on to row 8.
  EXPECT_EQ(console.CursorRow(), GetParam().length == 80 ? 8 : 7);
  const int width = GetParam().width < 1 ? 80 : GetParam().width;
  const int shown = std::min(GetParam().length, width);
  EXPECT_EQ(fake.video.CharAt(7, GetParam().column), 'T');
  if (GetParam().column > 1) {
    EXPECT_EQ(fake.video.CharAt(7, GetParam().column - 1), ' ');
  }
  EXPECT_EQ(fake.video.Text(7, GetParam().column, GetParam().column + shown - 1),
            std::string(shown, 'T'));
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintCenteredTest,
                         ::testing::Values(CentredCase{37, 80, 21}, CentredCase{19, 80, 30},
                                           CentredCase{17, 80, 31}, CentredCase{80, 80, 1},
                                           CentredCase{37, 0, 21}, CentredCase{37, -5, 21},
                                           CentredCase{10, 6, 1}, CentredCase{4, 10, 3}), CaseName{});

TEST(PrintAt, WritesAtThePlaceInTheCurrentColour) {
  FakeMachine fake;
  Console console(fake.machine);
  console.SetTextMode();
  console.SetColour(1);
  PrintAt(console, 25, 65, "MERIDANE");
  EXPECT_EQ(fake.video.Text(25, 65, 72), "MERIDANE");
  EXPECT_EQ(fake.video.AttrAt(25, 65), 1);
}

}  // namespace
}  // namespace rorodir
