/*
 * Runs short shell scripts in a PtySession and checks what the harness reports of them: cells,
 * cursor, exit status, resizing and key bytes. Each test first waits for text its script prints,
 * so that the script is set up before the test acts on it.
 */
#include "support/pty_harness.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace rorodir::e2e {
namespace {

// The harness itself, on the shell instead of the program.
PtyOptions Shell(const std::string& script) {
  PtyOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", script};
  return options;
}

TEST(PtyHarness, ReadsTextColoursAndTheAlternateScreen) {
  PtySession pty(Shell(
      "printf '\\033[?1049h\\033[1;21H\\033[34;40mHELLO\\033[0m\\033[3;5H\\342\\226\\210';"
      " read line; printf '\\033[?1049l'"));
  ASSERT_TRUE(pty.WaitForText(1, 21, "HELLO")) << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitForText(3, 5, "\u2588"));
  // The block drawn at column 5 moves the cursor on to 6.
  EXPECT_EQ(pty.Cursor(), (PtySession::Position{3, 6}));
  Cell cell = pty.CellAt(1, 21);
  EXPECT_EQ(cell.character, U'H');
  EXPECT_EQ(cell.foreground, 4);
  EXPECT_EQ(cell.background, 0);
  EXPECT_EQ(pty.CellAt(1, 1).foreground, Cell::kDefaultColour);
  EXPECT_TRUE(pty.altScreenActive());
  // The terminal turns the CR into the newline that read waits for.
  pty.SendBytes("x\r");
  ExitStatus status = pty.WaitForExit();
  EXPECT_TRUE(status.exited) << status.Describe();
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(pty.altScreenEntered());
  EXPECT_FALSE(pty.altScreenActive());
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
}

TEST(PtyHarness, ReportsSignalsAndTimeOuts) {
  // With exec, sleep takes over the shell's process, so SIGTERM ends that process itself.
  PtySession pty(Shell("echo ready; exec sleep 30"));
  ASSERT_TRUE(pty.WaitForText(1, 1, "ready"));
  EXPECT_FALSE(pty.WaitForText(2, 1, "never", milliseconds(50)));
  EXPECT_FALSE(pty.WaitForExit(milliseconds(50)).finished);
  pty.SendSignal(SIGTERM);
  ExitStatus status = pty.WaitForExit();
  EXPECT_FALSE(status.exited);
  EXPECT_EQ(status.signal, SIGTERM) << status.Describe();
}

TEST(PtyHarness, ResizeReachesTheChild) {
  // The shell runs a trap only between commands, hence the short sleeps.
  PtySession pty(Shell("trap 'echo \"$(stty size)\"' WINCH; echo ready; while :; do sleep 0.01; done"));
  ASSERT_TRUE(pty.WaitForText(1, 1, "ready"));
  pty.Resize(30, 100);
  EXPECT_TRUE(pty.WaitFor([&] { return pty.RowText(2).rfind("30 100", 0) == 0; })) << pty.ScreenDump();
}

TEST(PtyHarness, KeysAsTheTerminalSendsThem) {
  // Nine bytes are six for Ctrl+Left and three for F1; head then ends, and od prints them.
  PtySession pty(Shell("stty raw -echo; echo ready; head -c 9 | od -An -c; sleep 5"));
  ASSERT_TRUE(pty.WaitForText(1, 1, "ready"));
  pty.SendKey(VTERM_KEY_LEFT, VTERM_MOD_CTRL);
  pty.SendFunctionKey(1);
  pty.SendText("\u00e9");
  EXPECT_TRUE(pty.WaitFor([&] { return pty.ScreenDump().find("033   [   1   ;   5   D 033   O   P") != std::string::npos; }))
      << pty.ScreenDump();
}

}  // namespace
}  // namespace rorodir::e2e
