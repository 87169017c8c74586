/*
 * Drives a program through a pseudo-terminal and keeps a libvterm emulator in step with what it
 * writes. Start forks the child onto the slave side; Pump reads the master side and passes the
 * bytes to Feed, which logs them and updates the emulator, whose callbacks set the screen flags
 * and the bell count. Keys travel the other way: libvterm encodes them and OnOutput writes them to
 * the master. There is no reader thread, so the screen, the log and the exit state move on only
 * while a call such as WaitFor, Drain or WaitForExit runs.
 */
#include "support/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/cp437.h"

namespace rorodir::e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::string EnvOr(const char* name, const char* otherwise) {
  const char* v = std::getenv(name);
  return v ? v : otherwise;
}

// Sanitizer options of the test run, with leak checks off for the child.
std::string ChildAsanOptions() {
  std::string v = EnvOr("ASAN_OPTIONS", "");
  // The added option goes last because a later sanitizer option overrides an earlier one:
  // "detect_leaks=1" becomes "detect_leaks=1:detect_leaks=0".
  if (!v.empty()) v += ':';
  return v + "detect_leaks=0";
}

std::vector<std::string> ChildEnvironment(const PtyOptions& options) {
  std::map<std::string, std::string> env{
      {"PATH", EnvOr("PATH", "/usr/bin:/bin")},
      // No home nor data folders of the machine's: the program looks
      // there for the games.
      {"HOME", "/nonexistent"},
      {"XDG_DATA_DIRS", "/nonexistent"},
      {"TERM", "xterm-256color"},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"},
      {"ESCDELAY", "25"},
      {"ASAN_OPTIONS", ChildAsanOptions()},
  };
  if (const char* u = std::getenv("UBSAN_OPTIONS")) env["UBSAN_OPTIONS"] = u;
  for (const auto& [name, value] : options.environment) env[name] = value;
  // Removal follows the additions, so a name given in both lists ends up absent.
  for (const auto& name : options.unset) env.erase(name);
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

int ColourIndex(const VTermColor& c, bool foreground) {
  // The default marks are flags beside the colour's type, so a default colour also looks indexed
  // or RGB and has to be recognised first.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
    return Cell::kDefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return Cell::kDefaultColour - 1;  // RGB: never what these tests expect
}

}  // namespace

std::string ExitStatus::Describe() const {
  if (!finished) return "still running after the time limit";
  if (exited) return "exit status " + std::to_string(code);
  return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

std::string TermiosDifference(const termios& before, const termios& after) {
  std::string out;
  auto check = [&](const char* name, tcflag_t a, tcflag_t b) {
    if (a != b) {
      char line[96];
      // The flags are printed in octal: 0100 against 0110 in c_lflag gives "c_lflag 0100 -> 0110;
      // ".
      std::snprintf(line, sizeof line, "%s %#o -> %#o; ", name, unsigned(a), unsigned(b));
      out += line;
    }
  };
  check("c_iflag", before.c_iflag, after.c_iflag);
  check("c_oflag", before.c_oflag, after.c_oflag);
  check("c_cflag", before.c_cflag, after.c_cflag);
  check("c_lflag", before.c_lflag, after.c_lflag);
  return out;
}

PtySession::PtySession(PtyOptions options)
    : rows_(options.rows), columns_(options.columns), ignoreAlternateScreen_(options.ignoreAlternateScreen) {
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &PtySession::OnOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  // Static because libvterm keeps the pointer to this table and does not copy it; the session
  // itself arrives through the user argument.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &PtySession::OnSetTermProp;
    c.bell = &PtySession::OnBell;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Without this libvterm has no separate alternate buffer, and the main screen would not come
  // back when the program leaves it.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  lastOutputAt_ = Clock::now();
  Start(options);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !reaped_) {
    // SIGKILL cannot be caught or ignored, so the blocking wait that follows comes to an end, and
    // no zombie is left behind.
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (vterm_) vterm_free(vterm_);
}

void PtySession::Start(const PtyOptions& options) {
  std::string program = options.program.empty() ? EnvOr("RORODIR_BINARY", "") : options.program;
  if (program.empty()) throw std::runtime_error("RORODIR_BINARY is not set");
  std::vector<std::string> args{program};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(columns_);
  // The size is set as the terminal is opened, so the program's first size query already gets the
  // right answer.
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  // A copy of the master inherited by another child would keep the terminal alive after HangUp.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Read before the fork, while the program cannot yet have changed the modes.
  tcgetattr(slave_, &termiosBefore_);
  const char* dir = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on.
    close(master_);
    // Starts a new session with the slave as controlling terminal and as descriptors 0 to 2, so an
    // interrupt character typed by the test can become a signal. It must precede the redirections
    // below, which replace some of these descriptors.
    if (login_tty(slave_) != 0) _exit(126);
    if (options.stdinNotTerminal || options.stdoutNotTerminal) {
      int null = open("/dev/null", O_RDWR);
      if (options.stdinNotTerminal) dup2(null, 0);
      if (options.stdoutNotTerminal) dup2(null, 1);
      if (null > 2) close(null);
    }
    // Signals the test runner may have changed go back to their defaults.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGWINCH}) signal(s, SIG_DFL);
    // Has to follow the loop that restores the defaults. An ignored signal stays ignored across
    // execve.
    if (options.ignoreHangUp) signal(SIGHUP, SIG_IGN);
    // Crash and quit signals under test must not leave core files about.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dir && chdir(dir) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent keeps its slave descriptor (for the modes), but must not
  // leak it into other children.
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

// The log takes the raw bytes even when the emulator gets a filtered copy, so Mark and BytesSince
// still show the alternate screen switches.
void PtySession::Feed(const char* bytes, size_t length) {
  lastOutputAt_ = Clock::now();
  output_.append(bytes, length);
  if (ignoreAlternateScreen_) {
    const std::string kept = WithoutAlternateScreen(bytes, length);
    vterm_input_write(vterm_, kept.data(), kept.size());
    return;
  }
  vterm_input_write(vterm_, bytes, length);
}

// A switch may be split between two reads. If one read ends in "\033[?10", that part is held back;
// when "49hX" follows, the joined sequence is erased and only "X" reaches the emulator.
std::string PtySession::WithoutAlternateScreen(const char* bytes, size_t length) {
  static constexpr std::string_view kModes[] = {"\033[?1049h", "\033[?1049l", "\033[?1047h",
                                                "\033[?1047l", "\033[?47h",   "\033[?47l"};
  std::string text = held_ + std::string(bytes, length);
  held_.clear();
  for (std::string_view mode : kModes) {
    for (size_t at; (at = text.find(mode)) != std::string::npos;) text.erase(at, mode.size());
  }
  // A mode change cut off at the end of this read.
  const size_t escape = text.rfind('\033');
  // Only the last escape can be unfinished. Complete switches are already gone, so a tail is held
  // only if it is a true prefix of one: "\033[?25" matches none and passes through, a lone escape
  // is held.
  if (escape != std::string::npos) {
    const std::string_view tail = std::string_view(text).substr(escape);
    for (std::string_view mode : kModes) {
      if (tail.size() < mode.size() && mode.starts_with(tail)) {
        held_ = std::string(tail);
        text.erase(escape);
        break;
      }
    }
  }
  return text;
}

// The child is collected once only. After that its pid may belong to another process, which is why
// the places that send signals check reaped_ first.
void PtySession::Reap(bool block) {
  if (reaped_ || pid_ <= 0) return;
  int status = 0;
  pid_t r;
  do {
    r = wait4(pid_, &status, block ? 0 : WNOHANG, &usage_);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    reaped_ = true;
    waitStatus_ = status;
  }
}

// True means that calling again may bring more, not that something was read. False comes only from
// a call that began with the child already reaped and found no data.
bool PtySession::Pump(milliseconds limit) {
  char buffer[8192];
  pollfd p{master_, POLLIN, 0};
  int timeout = static_cast<int>(std::max<milliseconds::rep>(0, limit.count()));
  // The parent's own slave descriptor keeps the terminal open, so the child's end does not wake
  // this poll; Reap has to discover it. After HangUp the descriptor is -1, which poll skips, and
  // the call merely waits and reaps.
  int n = poll(&p, 1, reaped_ ? 0 : timeout);
  if (n > 0 && (p.revents & POLLIN)) {
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
      Feed(buffer, static_cast<size_t>(got));
      return true;
    }
  }
  if (!reaped_) {
    Reap(false);
    return true;  // output may still be on its way
  }
  return false;  // ended and drained
}

bool PtySession::WaitFor(const std::function<bool()>& predicate, milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (true) {
    // Tested before the clock, so even a limit of 0 succeeds when the condition already holds.
    if (predicate()) return true;
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // Slices of 20 ms bound how late the program's end is noticed. Once nothing more can come, the
    // predicate gets a last look at the final state.
    if (!Pump(std::min(left, milliseconds(20)))) return predicate();
  }
}

void PtySession::Drain(milliseconds time) {
  auto deadline = Clock::now() + time;
  while (Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (!Pump(std::min(left, milliseconds(20)))) return;
  }
}

// Text counts screen cells, not bytes, so the length is taken in characters: "é" is two bytes but
// one cell.
bool PtySession::WaitForText(int row, int column, std::string_view text, milliseconds limit) {
  size_t characters = 0;
  for (size_t pos = 0; pos < text.size();) {
    DecodeUtf8(text, pos);
    ++characters;
  }
  return WaitFor([&] { return Text(row, column, static_cast<int>(characters)) == text; }, limit);
}

// Each row is searched alone, so text that wraps onto the next row is not found.
bool PtySession::ScreenContains(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row)
    if (RowText(row).find(text) != std::string::npos) return true;
  return false;
}

bool PtySession::WaitForScreenText(std::string_view text, milliseconds limit) {
  return WaitFor([&] { return ScreenContains(text); }, limit);
}

Cell PtySession::CellAt(int row, int column) const {
  Cell out;
  // A position off the screen reads as a default blank cell, so a check there fails on its content
  // and libvterm is not asked.
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return out;
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  uint32_t ch = cell.chars[0];
  // 0 is a cell never written and 0xFFFFFFFF the right half of a wide character; both read as a
  // space. Combining marks, which follow in chars, are left out.
  out.character = (ch == 0 || ch == 0xFFFFFFFFu) ? U' ' : static_cast<char32_t>(ch);
  out.foreground = ColourIndex(cell.fg, true);
  out.background = ColourIndex(cell.bg, false);
  out.bold = cell.attrs.bold;
  out.underline = cell.attrs.underline != 0;
  out.reverse = cell.attrs.reverse;
  out.blink = cell.attrs.blink;
  return out;
}

// Columns past the right edge are cut off: on 80 columns, first 79 and length 5 give the two cells
// 79 and 80. Rows off the screen and columns below 1 give spaces.
std::string PtySession::Text(int row, int first, int length) const {
  std::string out;
  for (int c = first; c < first + length && c <= columns_; ++c) {
    VTermScreenCell cell{};
    if (row >= 1 && row <= rows_ && c >= 1) {
      vterm_screen_get_cell(screen_, VTermPos{row - 1, c - 1}, &cell);
      if (cell.chars[0] == 0xFFFFFFFFu) continue;  // right half of a wide character
    }
    AppendUtf8(out, CellAt(row, c).character);
  }
  return out;
}

std::string PtySession::RowText(int row) const { return Text(row, 1, columns_); }

PtySession::Position PtySession::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return {pos.row + 1, pos.col + 1};
}

std::string PtySession::ScreenDump() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", r);
    out += label + RowText(r) + "|\n";
  }
  return out;
}

void PtySession::SendBytes(std::string_view bytes) {
  // A write may take only part of the bytes, so the rest is offered again. After HangUp the write
  // fails and the bytes are dropped.
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        Pump(milliseconds(5));
        continue;
      }
      return;  // the program is gone
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtySession::SendKey(VTermKey key, VTermModifier modifiers) {
  // The encoding depends on modes the program has set, and the emulator knows these only from
  // output already pumped. A key sent before the first frame may therefore go out in the wrong
  // form.
  vterm_keyboard_key(vterm_, key, modifiers);
}

void PtySession::SendFunctionKey(int n, VTermModifier modifiers) {
  vterm_keyboard_key(vterm_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), modifiers);
}

void PtySession::SendText(std::string_view utf8, VTermModifier modifiers) {
  for (size_t pos = 0; pos < utf8.size();) {
    auto ch = DecodeUtf8(utf8, pos);
    if (ch) vterm_keyboard_unichar(vterm_, static_cast<uint32_t>(*ch), modifiers);
  }
}

void PtySession::TypeText(std::string_view utf8) {
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t start = pos;
    DecodeUtf8(utf8, pos);
    const size_t mark = Mark();
    SendText(utf8.substr(start, pos - start));
    // Any new output counts as the answer, whether or not it is the echo. A program that stays
    // silent costs a full second per character.
    WaitFor([&] { return Mark() != mark; }, milliseconds(1000));
  }
}

void PtySession::HangUp() {
  if (master_ >= 0) close(master_);
  // Keeps the destructor from closing the descriptor a second time and turns later polls and
  // writes into harmless misses.
  master_ = -1;
}

void PtySession::Resize(int rows, int columns) {
  // CellAt and Text check against these two, so they must change together with the emulator's
  // size.
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::SendSignal(int signal) {
  if (!reaped_ && pid_ > 0) kill(pid_, signal);
}

ExitStatus PtySession::WaitForExit(milliseconds limit) {
  WaitFor([&] { return reaped_; }, limit);
  ExitStatus out;
  // On a time-out the child keeps running, and the caller may wait again or leave the kill to the
  // destructor.
  if (!reaped_) return out;
  Drain(milliseconds(0));
  // Empties what is left in the terminal's buffer. The loop ends only because reaped_ is set; with
  // a living child Pump would return true for ever.
  while (Pump(milliseconds(0))) {
  }
  out.finished = true;
  if (WIFEXITED(waitStatus_)) {
    out.exited = true;
    out.code = WEXITSTATUS(waitStatus_);
  } else if (WIFSIGNALED(waitStatus_)) {
    out.signal = WTERMSIG(waitStatus_);
  }
  return out;
}

ExitStatus PtySession::WaitForExitUnread(milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!reaped_ && Clock::now() < deadline) {
    // Calls Reap directly because Pump would read and so make room in the buffer. The remaining
    // output is read by WaitForExit once the child is gone.
    Reap(false);
    if (!reaped_) std::this_thread::sleep_for(milliseconds(5));
  }
  return WaitForExit(milliseconds(0));
}

termios PtySession::TermiosNow() const {
  termios now{};
  // Works after the program has ended too, as the parent still holds the slave side.
  tcgetattr(slave_, &now);
  return now;
}

int PtySession::OnSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<PtySession*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) {
    // Counts only a change from active to inactive, so a second leave sequence in a row adds
    // nothing.
    if (self->altScreenActive_ && !value->boolean) ++self->altScreenExits_;
    self->altScreenActive_ = value->boolean;
    if (value->boolean) self->altScreenEntered_ = true;
  } else if (prop == VTERM_PROP_CURSORVISIBLE) {
    self->cursorVisible_ = value->boolean;
  }
  return 1;
}

int PtySession::OnBell(void* user) {
  ++static_cast<PtySession*>(user)->bells_;
  return 1;
}

void PtySession::OnOutput(const char* bytes, size_t length, void* user) {
  // What the terminal sends back (keys, answers to queries) goes to the program.
  static_cast<PtySession*>(user)->SendBytes(std::string_view(bytes, length));
}

}  // namespace rorodir::e2e
