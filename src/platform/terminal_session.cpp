/*
 * Shows the page on a curses screen and follows the terminal's size. The constructor readies the
 * emergency restore, colours, glyphs and keys; Present then compares the page with shown_, the
 * copy last drawn, and passes changed cells to DrawCell. Whatever wipes the screen sets
 * redrawAll_, so that the next Present draws every cell. After Close the session no longer draws,
 * and Idle merely sleeps.
 */
#include "platform/terminal_session.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/signal_guard.h"
#include "platform/terminal_restore.h"
#include "platform/terminal_size.h"

namespace rorodir {
namespace {

constexpr std::chrono::microseconds kOneTick{54925};

bool Usable(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  return Usable(value) ? value : "";
}

timespec ToTimespec(std::chrono::microseconds time) {
  // A negative time would be refused by nanosleep and ppoll, so it becomes no wait. 1500000
  // microseconds give 1 second and 500000000 nanoseconds.
  time = std::max(time, std::chrono::microseconds(0));
  return {static_cast<time_t>(time.count() / 1000000), static_cast<long>(time.count() % 1000000) * 1000};
}

// A character the locale's character set holds, one cell wide.
bool LocaleShows(char32_t ch) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state) != static_cast<size_t>(-1) &&
         wcwidth(static_cast<wchar_t>(ch)) == 1;
}

}  // namespace

TerminalSession::TerminalSession() : input_(STDIN_FILENO) {
  const char* term = std::getenv("TERM");
  CheckTerminalUsable(term);
  // Ours first: curses then leaves these signals alone.
  resizeFd_ = InstallResizeNotifier();
  // The modes must be read before newterm and the calls below change them, or the restore would
  // bring back curses' own settings.
  SaveTerminalModes(STDIN_FILENO);
  InstallSignalGuard(&RestoreTerminalNow);
  // newterm reports failure with null, where initscr would end the program. It also loads the
  // terminfo entry that Capability reads below.
  screen_ = newterm(term, stdout, stdin);
  if (!screen_) throw TerminalUnavailable("the terminal could not be set up");
  set_term(screen_);
  // CAN first: a signal may cut an escape sequence short.
  ArmTerminalRestore(STDOUT_FILENO, "\030" + Capability("sgr0") + Capability("cnorm") +
                                        Capability("rmkx") + Capability("rmcup"));
  cbreak();  // Ctrl+C stays a signal, so it works even while the program is busy
  noecho();
  // Without this curses would turn the Enter key's CR into LF.
  nonl();
  // Keeps an interrupt key from discarding queued output, which would leave curses with a wrong
  // idea of the screen.
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // sends the keypad-transmit mode terminfo's keys are for
  StartColours();
  BuildGlyphs();
  StartKeys();
  ApplySize();
}

TerminalSession::~TerminalSession() {
  // Does nothing if Close was called before, so the screen is freed once.
  Close();
  if (resizeFd_ >= 0) close(resizeFd_);
}

void TerminalSession::Close() {
  if (closed_) return;
  closed_ = true;
  endwin();
  // Disarmed only after endwin, so a signal that arrives before curses has finished still restores
  // the terminal.
  DisarmTerminalRestore();
  delscreen(screen_);
  screen_ = nullptr;
}

void TerminalSession::StartColours() {
  if (!has_colors() || start_color() != OK) {
    level_ = ColourLevel::kMonochrome;
    return;
  }
  // COLORS and COLOR_PAIRS have their values only once start_color has succeeded.
  level_ = ColourLevelFor(true, COLORS, COLOR_PAIRS);
  if (level_ == ColourLevel::kMonochrome) return;
  const int foregrounds = level_ == ColourLevel::kSixteen ? 16 : 8;
  pairs_ = std::min(PairsWanted(level_), COLOR_PAIRS);
  // The inverse of PairFor's numbering, and the two must change together: with 8 foregrounds, pair
  // 36 is foreground 35 % 8 = 3 on background 35 / 8 = 4. Pair 0 stays the terminal's default.
  for (int pair = 1; pair < pairs_; ++pair)
    init_pair(static_cast<short>(pair), static_cast<short>((pair - 1) % foregrounds),
              static_cast<short>((pair - 1) / foregrounds));
}

void TerminalSession::BuildGlyphs() {
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  for (int code = 0; code < 256; ++code) {
    Glyph& glyph = glyphs_[code];
    // Code 0 must become a blank: DrawCell takes a zero wide character to mean that the fallback
    // is to be used.
    const char32_t ch = code == 0 ? U' ' : Cp437ToUnicode(static_cast<uint8_t>(code));
    const GlyphFallback fallback = FallbackFor(static_cast<uint8_t>(code));
    if (utf8 || (code >= 0x20 && code < 0x7F) || LocaleShows(ch)) {
      glyph.wide = static_cast<wchar_t>(ch);
    } else {
      glyph.lineDrawing = fallback.lineDrawing;
      glyph.ascii = fallback.ascii;
    }
  }
}

void TerminalSession::ApplySize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  clear();
  // clear() has emptied the curses window, so shown_ no longer tells what is on it.
  redrawAll_ = true;
}

void TerminalSession::WaitUntilLargeEnough() {
  // Ask once per shrink; terminals that cannot resize ignore it.
  [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, kResizeRequest, std::strlen(kResizeRequest));
  curs_set(0);
  while (!PageFits(LINES, COLS)) {
    erase();
    for (const NoticeLine& line : SizeNotice(LINES, COLS))
      mvaddnstr(line.row, line.column, line.text.c_str(), static_cast<int>(line.text.size()));
    refresh();
    // Nothing to do but wait; Ctrl+C and the other signals still end it,
    // and so does a terminal that goes away (a hang-up shows without asking).
    pollfd fds[2] = {{resizeFd_, POLLIN, 0}, {STDIN_FILENO, 0, 0}};
    // With a notifier the wait has no limit, since a resize wakes it. Without one, poll skips the
    // negative descriptor and the size is asked again every 100 ms.
    poll(fds, 2, resizeFd_ >= 0 ? -1 : 100);
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) EndAsHangUp();
    if (resizeFd_ < 0 || TakeResizeNotice(resizeFd_)) ApplySize();
  }
  curs_set(1);
  // Keys typed at the notice were typed blind.
  flushinp();
  input_.Clear();
  keys_.Clear();
  // The notice has overwritten the page; this clears it and makes Present draw all cells.
  ApplySize();
}

void TerminalSession::DrawCell(int row, int column, uint8_t character, uint8_t attribute) {
  const CellStyle style = StyleFor(attribute, level_);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.blink) attrs |= A_BLINK;
  if (style.underline) attrs |= A_UNDERLINE;
  if (style.reverse) attrs |= A_REVERSE;
  const short pair = static_cast<short>(PairFor(style, level_, pairs_));
  const Glyph blank{L' ', 0, ' '};
  // An invisible character is drawn as a blank rather than skipped, so that it covers what the
  // cell showed before.
  const Glyph& glyph = style.invisible ? blank : glyphs_[character];
  if (glyph.wide) {
    const wchar_t text[2] = {glyph.wide, 0};
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    mvadd_wch(row, column, &cell);
  } else {
    // The cast keeps a negative char from spreading into the attribute bits of the chtype.
    const chtype base = glyph.lineDrawing ? NCURSES_ACS(glyph.lineDrawing)
                                          : static_cast<unsigned char>(glyph.ascii);
    // COLOR_PAIR has room for pairs up to 255; the highest one PairFor gives is 128.
    mvaddch(row, column, base | attrs | COLOR_PAIR(pair));
  }
}

void TerminalSession::Present() {
  if (closed_) return;
  if (TakeResizeNotice(resizeFd_)) ApplySize();
  if (!PageFits(LINES, COLS)) WaitUntilLargeEnough();
  const Page& now = page();
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      // Two bytes a cell, character then attribute: with 80 columns, row 2, column 10 starts at
      // (160 + 10) * 2 = 340.
      const int at = (row * kColumns + column) * 2;
      if (redrawAll_ || now[at] != shown_[at] || now[at + 1] != shown_[at + 1])
        DrawCell(row, column, now[at], now[at + 1]);
    }
  }
  shown_ = now;
  redrawAll_ = false;
  // The page counts the cursor from 1 and curses from 0. The clamp keeps a position outside the
  // page on its nearest edge, so 0 and 1 both give 0.
  move(std::clamp(cursorRow(), 1, kRows) - 1, std::clamp(cursorColumn(), 1, kColumns) - 1);
  refresh();
  // curses does not tell when its writes fail.
  if (TerminalHungUp(STDOUT_FILENO)) EndAsHangUp();
}

void TerminalSession::Bell() {
  if (!closed_) beep();
}

void TerminalSession::Idle(std::chrono::microseconds limit) {
  if (closed_) {
    const timespec t = ToTimespec(limit);
    nanosleep(&t, nullptr);
    return;
  }
  // Shows the page before waiting, so changes made since the last call are visible during the
  // wait.
  Present();
  pollfd resize{resizeFd_, POLLIN, 0};
  const timespec timeout = ToTimespec(limit);
  // A resize ends the wait early and its notice is left for the next Present to take. Keys do not
  // end it, as standard input is not watched. Without a notifier this is a plain sleep.
  ppoll(&resize, resizeFd_ >= 0 ? 1 : 0, &timeout, nullptr);
}

}  // namespace rorodir
