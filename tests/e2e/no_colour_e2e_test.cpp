// NO_COLOR in the real terminal: set and not empty, a colour terminal shows
// the page as one without colours does (plain, bold, underline, reverse),
// and not one colour sequence goes out.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/state/app_state.h"
#include "support/pty_harness.h"
#include "e2e/run_checks.h"
#include "support/fake_machine.h"

namespace rorodir::e2e {
namespace {

// The SGR parameters of the bytes that set a colour: 30-38 and 40-48 (the
// eight colours, 256 and direct colours), 90-97 and 100-107 (bright).
// 39 and 49, back to the terminal's own colours, set none.
std::string ColourSequences(std::string_view bytes) {
  std::string found;
  for (size_t at = bytes.find("\033["); at != std::string_view::npos;
       at = bytes.find("\033[", at + 2)) {
    size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';' ||
                                  bytes[end] == ':')) {
      ++end;
    }
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    const std::string_view parameters = bytes.substr(at + 2, end - at - 2);
    int value = -1;
    for (size_t i = 0; i <= parameters.size(); ++i) {
      if (i < parameters.size() && parameters[i] >= '0' && parameters[i] <= '9') {
        value = (value < 0 ? 0 : value * 10) + (parameters[i] - '0');
        continue;
      }
      const bool colour = (value >= 30 && value <= 38) || (value >= 40 && value <= 48) ||
                          (value >= 90 && value <= 97) || (value >= 100 && value <= 107);
      if (colour) found += "ESC[" + std::string(parameters) + "m ";
      value = -1;
    }
  }
  return found;
}

TEST(ColourSequences, FindsOnlyTheSequencesThatSetAColour) {
  EXPECT_EQ(ColourSequences("\033[0;1;4;7m\033[39;49m\033[2J\033[31H"), "");
  EXPECT_EQ(ColourSequences("a\033[34mb"), "ESC[34m ");
  EXPECT_EQ(ColourSequences("\033[1;38;5;12m"), "ESC[1;38;5;12m ");
  EXPECT_EQ(ColourSequences("\033[104m"), "ESC[104m ");
}

struct NoColourCase {
  const char* name;
  const char* value;  // nullptr: NO_COLOR not set
  bool colours;
};

class NoColour : public ::testing::TestWithParam<NoColourCase> {};

TEST_P(NoColour, ColourTerminalShowsThePageAsWithoutColours) {
  const NoColourCase& c = GetParam();
  TempFolder start;
  PtyOptions options = ProgramOptions(start.path());
  options.environment["TERM"] = "xterm-256color";
  if (c.value) options.environment["NO_COLOR"] = c.value;
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForText(1, 21, kTitleLine)) << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine)) << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitFor([&] { return pty.RowText(3).find("GAME") != std::string::npos; }))
      << pty.ScreenDump();
  pty.Drain(milliseconds(100));

  // The title is blue on black: underlined on the monochrome adapter.
  const Cell title = pty.CellAt(1, 21);
  if (c.colours) {
    EXPECT_EQ(title.foreground, 4);
    EXPECT_FALSE(title.underline);
    EXPECT_NE(ColourSequences(pty.BytesSince(0)), "");
  } else {
    EXPECT_TRUE(title.underline);
    EXPECT_EQ(ColourSequences(pty.BytesSince(0)), "");
    int reversed = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const Cell cell = pty.CellAt(row, column);
        EXPECT_EQ(cell.foreground, Cell::kDefaultColour) << row << "," << column;
        EXPECT_EQ(cell.background, Cell::kDefaultColour) << row << "," << column;
        reversed += cell.reverse;
      }
    }
    // The menu's bar, light grey on blue, is reverse.
    EXPECT_GT(reversed, 0) << pty.ScreenDump();
  }

  pty.SendKey(VTERM_KEY_END);  // QUIT
  pty.SendKey(VTERM_KEY_ENTER);
  ExpectNormalEnd(pty);
  if (!c.colours) {
    EXPECT_EQ(ColourSequences(pty.BytesSince(0)), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NoColour,
                         ::testing::Values(NoColourCase{"One", "1", false},
                                           NoColourCase{"AnyWord", "no", false},
                                           NoColourCase{"Empty", "", true},
                                           NoColourCase{"Unset", nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir::e2e
