// Terminals without colour and locales without UTF-8, alone and together:
// the title reads as text and the menu's frame as a frame, drawn with the
// terminal's line-drawing set where the locale cannot carry the characters.

#include <string>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "e2e/pty_harness.h"

namespace rorodir::e2e {
namespace {

struct LookCase {
  const char* name;
  const char* term;
  const char* locale;
};

void PrintTo(const LookCase& c, std::ostream* out) { *out << c.name; }

class ReadablePage : public ::testing::TestWithParam<LookCase> {};

TEST_P(ReadablePage, TitleAndFrameReadAndTheMenuWorks) {
  PtyOptions options;
  options.environment["TERM"] = GetParam().term;
  options.environment["LANG"] = GetParam().locale;
  options.environment["LC_ALL"] = GetParam().locale;
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForText(1, 21, kTitleLine)) << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine)) << pty.ScreenDump();
  ASSERT_TRUE(pty.WaitForText(7, 5, "└─────────┘")) << pty.ScreenDump();
  EXPECT_EQ(pty.Text(3, 5, 11), "┌─ GAME ──┐");
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(pty.Text(row, 5, 1), "│") << row;
    EXPECT_EQ(pty.Text(row, 15, 1), "│") << row;
  }
  EXPECT_EQ(pty.Text(4, 6, 9), " QUAKE   ");
  EXPECT_EQ(pty.Text(6, 6, 9), " QUIT    ");
  // The bar stands out from the other entries, with or without colour.
  const Cell bar = pty.CellAt(4, 7);
  const Cell plain = pty.CellAt(5, 7);
  EXPECT_TRUE(bar.background != plain.background || bar.reverse != plain.reverse ||
              bar.bold != plain.bold || bar.underline != plain.underline);
  // Arrows, not End: a VT100 has no End key.
  pty.SendKey(VTERM_KEY_DOWN);
  pty.SendKey(VTERM_KEY_DOWN);
  pty.SendKey(VTERM_KEY_ENTER);
  const ExitStatus status = pty.WaitForExit();
  EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadablePage,
                         ::testing::Values(LookCase{"Vt100PlainLocale", "vt100", "C"},
                                           LookCase{"Vt100Utf8", "vt100", "C.UTF-8"},
                                           LookCase{"ColourPlainLocale", "xterm-256color", "C"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir::e2e
