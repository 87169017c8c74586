// Terminals without colour and locales without UTF-8, alone and together:
// the title reads as text and the menu's frame as a frame, drawn with the
// terminal's line-drawing set where the locale cannot carry the characters.

#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "e2e/page_lines.h"
#include "e2e/run_checks.h"
#include "support/fake_machine.h"
#include "support/private_locale.h"
#include "support/pty_harness.h"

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

// Every '0' of the shape a digit, every other character itself.
bool HasShape(const std::string& text, const std::string& shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == '0' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

// A whole run under a locale whose decimal separator is a comma: the report
// and the viewer's line number keep the point, the page still shows UTF-8.
TEST(CommaLocaleRun, ReportAndLineNumberKeepTheirPoint) {
  RORODIR_REQUIRE_LOCALE(PrivateLocale::Comma());
  TempFolder driveC;
  TempFolder start;
  WriteQuake2Maps(driveC.path(), 9);
  PtyOptions options = ProgramOptions(start.path(), driveC.path());
  options.environment["LOCPATH"] = PrivateLocale::Comma().folder();
  options.environment["LANG"] = PrivateLocale::Comma().name();
  options.environment["LC_ALL"] = PrivateLocale::Comma().name();
  // The drive's free space as the host has it, on either side of the run:
  // the machine's other work moves it meanwhile.
  const auto hostMegabytes = [&] {
    struct statvfs host {};
    EXPECT_EQ(statvfs(driveC.path().c_str(), &host), 0);
    return static_cast<double>(host.f_bavail) * static_cast<double>(host.f_frsize) / 1e6;
  };
  const double hostBefore = hostMegabytes();
  PtySession session(options);
  ChooseItem(session, "GAME", 1);                              // QUAKE2
  ChooseItem(session, "PRINT", 1);                             // NO
  ChooseItem(session, "CUSTOMIZE QUAKE2 MAPS.LST", 1);         // NO
  ChooseItem(session, "VIEW MAPS ON SCREEN", 0);               // YES
  EXPECT_EQ(session.Text(3, 5, 3), "┌─ ");                     // UTF-8 from the locale
  ChooseItem(session, "SELECT QUAKE or QUAKE2 DIRECTORY", 1);  // C:\QUAKE2
  ASSERT_TRUE(session.WaitForText(24, 31, "PRESS ESC TO EXIT", milliseconds(15000)))
      << session.ScreenDump();
  // The report from its first line: the map table's first row on row 6.
  ASSERT_TRUE(session.WaitFor([&] { return session.RowText(6).find("M1 ") != std::string::npos; }))
      << session.ScreenDump();

  const std::string report = driveC.ReadFile("quake2/RORODIR.TXT");
  // "9" and the date and time in their fixed shapes.
  const std::string countLine = "\r\nTHERE ARE 9 MAPS ON RECORD AS OF: ";
  const size_t count = report.find(countLine);
  ASSERT_NE(count, std::string::npos) << report;
  EXPECT_TRUE(HasShape(report.substr(count + countLine.size(), 24), "00-00-0000 AT 00:00:00\r\n"))
      << report;
  // The megabytes: digits, then a point and one or two digits, or nothing.
  const std::string spaceLine = "\r\nC:\\ HAS ";
  const std::string spaceEnd = " MEGABYTES LEFT\r\n";
  const size_t space = report.rfind(spaceLine);
  ASSERT_NE(space, std::string::npos) << report;
  ASSERT_EQ(report.substr(report.size() - spaceEnd.size()), spaceEnd) << report;
  const std::string shown = report.substr(space + spaceLine.size(),
                                          report.size() - spaceEnd.size() - space - spaceLine.size());
  const size_t point = shown.find('.');
  EXPECT_TRUE(HasShape(shown.substr(0, point), std::string(shown.substr(0, point).size(), '0')) &&
              (point == std::string::npos || HasShape(shown.substr(point), ".0") ||
               HasShape(shown.substr(point), ".00")))
      << shown;
  // Within 200 MB of the host's figure, as it stood before or after.
  const double hostAfter = hostMegabytes();
  double megabytes = 0;
  std::from_chars(shown.data(), shown.data() + shown.size(), megabytes);
  EXPECT_GE(megabytes, std::min(hostBefore, hostAfter) - 200.0) << shown;
  EXPECT_LE(megabytes, std::max(hostBefore, hostAfter) + 200.0) << shown;

  // Line 2.7 is line 3, the first row of the map table, on the first row.
  session.SendText("l", VTERM_MOD_ALT);
  ASSERT_TRUE(session.WaitForScreenText("Line number? ")) << session.ScreenDump();
  session.SendText("2.7");
  session.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.WaitFor([&] {
    return session.RowText(4).find("M1            M2") != std::string::npos;
  })) << session.ScreenDump();
  EXPECT_NE(session.RowText(5).find("M6            M7"), std::string::npos)
      << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  ExpectNormalEnd(session, milliseconds(15000));
}

}  // namespace
}  // namespace rorodir::e2e
