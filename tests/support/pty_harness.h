#pragma once

// The built program in a pseudo-terminal, its output read back through
// libvterm: what a user sees, keys as a terminal sends them, the exit status
// and the terminal's modes afterwards. Every wait has a time limit; the
// child is killed and reaped when the session ends, whatever happened.
//
// Rows and columns are 1-based, as on the DOS screen. A typical test:
//
//   PtySession pty;                                   // $RORODIR_BINARY, 80 x 25
//   ASSERT_TRUE(pty.WaitForText(1, 21, kTitleLine)) << pty.ScreenDump();
//   pty.SendKey(VTERM_KEY_END);
//   pty.SendKey(VTERM_KEY_ENTER);
//   ExitStatus status = pty.WaitForExit();
//   EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
//   EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
//
// Output arrives in pieces: wait for the text a check needs (WaitForText,
// WaitForScreenText, WaitFor) before reading cells, and wait for the first
// frame before sending keys.

#include <sys/resource.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace rorodir::e2e {

using std::chrono::milliseconds;
inline constexpr milliseconds kDefaultWait{5000};

struct PtyOptions {
  int rows = 25;
  int columns = 80;
  // The program; "" means $RORODIR_BINARY.
  std::string program;
  std::vector<std::string> arguments;
  // The child's working directory; "" keeps the test's.
  std::string workingDirectory;
  // Added to (or replacing) the child's environment, which otherwise holds
  // only PATH, HOME and XDG_DATA_DIRS naming no folder, TERM=xterm-256color, LANG and LC_ALL=C.UTF-8,
  // ESCDELAY=25, and the sanitizer options (leak checks off: ncurses keeps
  // memory to the end on purpose).
  std::map<std::string, std::string> environment;
  // Names removed from the child's environment (e.g. "TERM").
  std::vector<std::string> unset;
  // Standard input (output) from (to) /dev/null instead of the terminal.
  bool stdinNotTerminal = false;
  bool stdoutNotTerminal = false;
  // The child starts with SIGHUP ignored, as under nohup.
  bool ignoreHangUp = false;
  // The emulator ignores the switch to the alternate screen (and the cursor
  // saved with it), as GNU screen does by default: everything is drawn on
  // the one screen the shell gets back.
  bool ignoreAlternateScreen = false;
};

// One screen cell. Colours are ANSI indexes (0-15), or kDefaultColour.
struct Cell {
  static constexpr int kDefaultColour = -1;
  char32_t character = U' ';  // a blank cell reads as a space
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool blink = false;
};

struct ExitStatus {
  bool finished = false;  // false: the time limit passed first
  bool exited = false;    // exited normally with `code`
  int code = -1;
  int signal = 0;         // the signal that killed it, when not exited
  std::string Describe() const;
};

// The c_iflag, c_oflag, c_cflag and c_lflag differences ("" when none).
std::string TermiosDifference(const termios& before, const termios& after);

class PtySession {
 public:
  explicit PtySession(PtyOptions options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Waits until the text (UTF-8) stands at row, column; false on time-out
  // or when the program ended without showing it.
  bool WaitForText(int row, int column, std::string_view text,
                   milliseconds limit = kDefaultWait);
  // Waits until predicate() holds, reading the program's output meanwhile.
  bool WaitFor(const std::function<bool()>& predicate,
               milliseconds limit = kDefaultWait);
  // Waits until the text (UTF-8) stands anywhere on the screen.
  bool WaitForScreenText(std::string_view text, milliseconds limit = kDefaultWait);
  bool ScreenContains(std::string_view text) const;
  // Reads whatever output comes within the time (no expectation).
  void Drain(milliseconds time);

  // The row as UTF-8 (trailing blanks kept; a blank or empty cell is a space).
  std::string RowText(int row) const;
  // columns first..first+length-1 of a row.
  std::string Text(int row, int first, int length) const;
  Cell CellAt(int row, int column) const;
  struct Position {
    int row;
    int column;
    friend bool operator==(const Position&, const Position&) = default;
  };
  Position Cursor() const;
  bool CursorVisible() const { return cursorVisible_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The whole screen, one line per row, for failure messages.
  std::string ScreenDump() const;

  // Bytes as typed: no translation.
  void SendBytes(std::string_view bytes);
  // A key as the terminal encodes it (application cursor mode included).
  void SendKey(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  void SendFunctionKey(int n, VTermModifier modifiers = VTERM_MOD_NONE);
  // UTF-8 text, one character at a time through the terminal.
  void SendText(std::string_view utf8, VTermModifier modifiers = VTERM_MOD_NONE);
  // UTF-8 text as a person types it: each character once the program has
  // answered the one before (its echo). A character without an answer
  // within a second goes on. (Keys are never lost: a paste is SendBytes.)
  void TypeText(std::string_view utf8);
  // Closes the terminal's master side: the terminal goes away under the
  // program. Nothing is read or sent afterwards.
  void HangUp();
  // Changes the terminal's size; the kernel sends SIGWINCH.
  void Resize(int rows, int columns);
  void SendSignal(int signal);

  // Waits for the program to end and reads the rest of its output.
  ExitStatus WaitForExit(milliseconds limit = kDefaultWait);
  // The same without reading anything until it has ended: a terminal that
  // nobody reads, its buffer full.
  ExitStatus WaitForExitUnread(milliseconds limit = kDefaultWait);
  bool running() const { return !reaped_; }
  pid_t pid() const { return pid_; }

  // The alternate screen: entered at some point, and active right now.
  bool altScreenEntered() const { return altScreenEntered_; }
  bool altScreenActive() const { return altScreenActive_; }
  // How many times the alternate screen was left.
  int altScreenExits() const { return altScreenExits_; }
  int bells() const { return bells_; }

  // The terminal's modes before the program started, and now.
  const termios& termiosBefore() const { return termiosBefore_; }
  termios TermiosNow() const;

  // Output accounting: a mark, and every byte the program wrote since it.
  size_t Mark() const { return output_.size(); }
  std::string BytesSince(size_t mark) const { return output_.substr(mark); }
  // When the latest output arrived (the session's start before any).
  std::chrono::steady_clock::time_point lastOutputAt() const { return lastOutputAt_; }
  // The ended child's resource usage from wait4 (zero while it runs).
  const rusage& usage() const { return usage_; }

 private:
  void Start(const PtyOptions& options);
  // Reads output for at most `limit`; false when nothing more can come.
  bool Pump(milliseconds limit);
  void Feed(const char* bytes, size_t length);
  // The bytes without the alternate screen's mode changes; a piece that may
  // begin one is held for the next bytes.
  std::string WithoutAlternateScreen(const char* bytes, size_t length);
  void Reap(bool block);

  static int OnSetTermProp(VTermProp prop, VTermValue* value, void* user);
  static int OnBell(void* user);
  static void OnOutput(const char* bytes, size_t length, void* user);

  int rows_;
  int columns_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the modes can be read after the exit
  pid_t pid_ = -1;
  bool reaped_ = false;
  int waitStatus_ = 0;
  rusage usage_{};
  std::chrono::steady_clock::time_point lastOutputAt_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool altScreenEntered_ = false;
  bool altScreenActive_ = false;
  int altScreenExits_ = 0;
  bool cursorVisible_ = true;
  int bells_ = 0;
  bool ignoreAlternateScreen_ = false;
  std::string held_;
  termios termiosBefore_{};
  std::string output_;
};

}  // namespace rorodir::e2e
