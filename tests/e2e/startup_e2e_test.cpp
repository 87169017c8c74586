#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/app_state.h"
#include "e2e/pty_harness.h"

namespace rorodir::e2e {
namespace {

// The title lines do not depend on what comes after them, so each test
// ends the run with a signal once they are up.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.WaitForText(1, 21, kTitleLine)) << pty.ScreenDump(); }
  void TearDown() override {
    pty.SendSignal(SIGTERM);
    pty.WaitForExit();
  }
  PtySession pty;
};

TEST_F(StartUp, TitleLineAtRowOneFromColumn21InBlueOnBlack) {
  for (int column = 21; column < 21 + 37; ++column) {
    Cell cell = pty.CellAt(1, column);
    EXPECT_EQ(cell.foreground, 4) << "column " << column;  // DOS blue is ANSI 4
    EXPECT_EQ(cell.background, 0) << "column " << column;
  }
  EXPECT_EQ(pty.Text(1, 1, 20), std::string(20, ' '));
}

// Centred as PrintCentered centres: the title's 37 characters start at
// column 21, so a text of n characters at column (80 - n) / 2.
TEST_F(StartUp, ContactLineCentredOnRowTwo) {
  const int length = static_cast<int>(std::strlen(kContactLine));
  ASSERT_TRUE(pty.WaitForText(2, (80 - length) / 2, kContactLine)) << pty.ScreenDump();
  EXPECT_NE(std::string(kContactLine).find("@example.com"), std::string::npos);
  EXPECT_EQ(pty.Text(2, 1, (80 - length) / 2 - 1), std::string((80 - length) / 2 - 1, ' '));
}

TEST_F(StartUp, AuthorLineAtRow25FromColumn65) {
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine)) << pty.ScreenDump();
  EXPECT_LE(std::strlen(kAuthorLine), 16u);
  EXPECT_EQ(pty.Text(25, 1, 64), std::string(64, ' '));
}

}  // namespace
}  // namespace rorodir::e2e
