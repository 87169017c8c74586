// Kept apart: term.h defines macros (lines, columns, ...) that would
// clash with ordinary names elsewhere.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal/session.h"

namespace rorodir {
namespace {

const char* const kAdvice = ": set TERM to the type of your terminal, for example TERM=xterm-256color";

// TERM comes from outside: nothing of it may reach the screen as a control.
std::string Printable(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) out += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
  return out;
}

// terminfo ends the process itself when it runs out of memory reading an
// entry, with a line of its own; the user still gets the program's line.
volatile bool gReadingTerminfo = false;

void SayTerminfoGaveUp() {
  if (!gReadingTerminfo) return;
  static const char kLine[] = "rorodir: the terminal's terminfo entry could not be read\n";
  const ssize_t ignored = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)ignored;
}

}  // namespace

void CheckTerminalUsable(const char* term) {
  // A script or a cron job is what meets this: name the way that needs none.
  const char* const batch =
      " is not a terminal; without one, run with --batch (and --game, --print, --maps-list, "
      "--dir)";
  if (!isatty(STDIN_FILENO)) throw TerminalUnavailable(std::string("standard input") + batch);
  if (!isatty(STDOUT_FILENO)) throw TerminalUnavailable(std::string("standard output") + batch);
  if (!term || !*term) throw TerminalUnavailable(std::string("TERM is not set") + kAdvice);
  const std::string name = "the terminal type \"" + Printable(term) + "\"";
  if (std::strcmp(term, "dumb") == 0)
    throw TerminalUnavailable(name + " cannot show a full screen" + kAdvice);
  int status = 0;
  static const bool sayOnExit = std::atexit(SayTerminfoGaveUp) == 0;
  gReadingTerminfo = sayOnExit;
  const int setUp = setupterm(term, STDOUT_FILENO, &status);
  gReadingTerminfo = false;
  if (setUp != OK) throw TerminalUnavailable(name + " is unknown to terminfo" + kAdvice);
  const char* cup = tigetstr("cup");
  if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
    del_curterm(cur_term);
    throw TerminalUnavailable(name + " cannot place the cursor" + kAdvice);
  }
}

}  // namespace rorodir
