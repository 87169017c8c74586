// The signs that a terminal has gone away, as the key reader and the page
// writer see them: end of file, an I/O error, a hang-up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>

#include "platform/terminal/input.h"

namespace rorodir {
namespace {

using std::chrono::milliseconds;

// A pseudo-terminal; closing the master side is the window closed.
struct Pty {
  Pty() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~Pty() {
    if (master >= 0) close(master);
    close(slave);
  }
  void HangUp() {
    close(master);
    master = -1;
  }
  int master = -1;
  int slave = -1;
};

TEST(TerminalGone, ALiveTerminalIsNotGone) {
  Pty pty;
  TerminalBytes bytes(pty.slave);
  EXPECT_EQ(bytes.Peek(0, milliseconds(20)), std::nullopt);
  EXPECT_FALSE(bytes.gone());
  EXPECT_FALSE(TerminalHungUp(pty.slave));
}

// Reading gives an I/O error: gone at the first wait, however long the
// patience, and every later wait returns at once.
TEST(TerminalGone, AHungUpTerminalIsGoneForReadingAndWriting) {
  Pty pty;
  pty.HangUp();
  TerminalBytes bytes(pty.slave);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(bytes.Peek(0, milliseconds(60000)), std::nullopt);
  EXPECT_TRUE(bytes.gone());
  EXPECT_EQ(bytes.Peek(0, milliseconds(60000)), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(30000));
  EXPECT_TRUE(TerminalHungUp(pty.slave));
}

// End of file after the last bytes: those are read first, then gone.
TEST(TerminalGone, EndOfFileAfterTheBytesThatCame) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "ab", 2), 2);
  close(ends[1]);
  TerminalBytes bytes(ends[0]);
  bytes.ReadArrived();
  EXPECT_EQ(bytes.Peek(0, milliseconds(0)), uint8_t('a'));
  EXPECT_EQ(bytes.Peek(1, milliseconds(0)), uint8_t('b'));
  bytes.Take(2);
  EXPECT_EQ(bytes.Peek(0, milliseconds(60000)), std::nullopt);
  EXPECT_TRUE(bytes.gone());
  close(ends[0]);
}

}  // namespace
}  // namespace rorodir
