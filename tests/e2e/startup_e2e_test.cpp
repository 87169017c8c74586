#include <gtest/gtest.h>

#include <string>

#include "e2e/page_lines.h"
#include "support/pty_harness.h"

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
  EXPECT_EQ(pty.RowText(1), std::string(20, ' ') + kTitleLine + std::string(23, ' '));
  for (int column = 21; column < 21 + 37; ++column) {
    Cell cell = pty.CellAt(1, column);
    EXPECT_EQ(cell.foreground, 4) << "column " << column;  // DOS blue is ANSI 4
    EXPECT_EQ(cell.background, 0) << "column " << column;
  }
  EXPECT_EQ(pty.Text(1, 1, 20), std::string(20, ' '));
}

// Centred as PrintCentered centres: the title's 37 characters start at
// column 21, the contact's 20 at column 30.
TEST_F(StartUp, ContactLineCentredOnRowTwo) {
  ASSERT_TRUE(pty.WaitForText(2, 30, kContactLine)) << pty.ScreenDump();
  EXPECT_EQ(pty.RowText(2), std::string(29, ' ') + kContactLine + std::string(31, ' '));
}

TEST_F(StartUp, AuthorLineAtRow25FromColumn65) {
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine)) << pty.ScreenDump();
  EXPECT_EQ(pty.RowText(25), std::string(64, ' ') + kAuthorLine + std::string(8, ' '));
}

}  // namespace
}  // namespace rorodir::e2e
