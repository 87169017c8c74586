// Whole runs in the real terminal on a copy of the demo drive C:.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/page_lines.h"
#include "e2e/run_checks.h"
#include "support/fake_machine.h"
#include "support/file_bytes.h"
#include "support/game_maps_list.h"
#include "support/pty_harness.h"

namespace rorodir {
namespace {

using e2e::PtyOptions;
using e2e::PtySession;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

constexpr int kBlue = 4;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The display names the demo's map folder should give: ordinary visible
// files named *.bsp, upper-cased, every trailing ".BSP" taken off. (The
// demo's names are plain ASCII, so no alias stands in for a long name.)
std::multiset<std::string> ExpectedNames(const fs::path& folder) {
  std::multiset<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name[0] == '.') continue;
    std::string upper = Upper(name);
    if (upper.size() < 4 || upper.substr(upper.size() - 4) != ".BSP") continue;
    while (upper.size() >= 4 && upper.substr(upper.size() - 4) == ".BSP") {
      upper.resize(upper.size() - 4);
    }
    names.insert(upper);
  }
  return names;
}

std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start) + "<no line end>");
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = ::getenv("RORODIR_SOURCE");
    ASSERT_NE(source, nullptr) << "RORODIR_SOURCE is not set";
    const fs::path demo = fs::path(source) / "demo" / "drive-c";
    ASSERT_TRUE(fs::is_directory(demo)) << demo;
    fs::copy(demo, driveC.path(), fs::copy_options::recursive);
  }

  PtyOptions Options() { return e2e::ProgramOptions(start.path(), driveC.path()); }


  TempFolder driveC;
  TempFolder start;
};

// A run in the terminal with the report and the map list named elsewhere:
// the viewer shows the report from there, the game folder keeps its own
// list and gets no report.
TEST_F(RunTest, ReportAndListNamedElsewhereAndTheViewerShowsThatReport) {
  const fs::path quake2 = fs::path(driveC.path()) / "quake2";
  const std::string gameList = ReadBytes(quake2 / "baseq2" / "maps.lst");
  TempFolder mine;
  const std::string report = mine.path() + "/q2 report.txt";
  PtyOptions options = Options();
  options.arguments = {"--game=quake2", "--print=no", "--maps-list=yes", "--view=yes", "--dir=C:\\QUAKE2",
                       "--report=" + report, "--maps-list-file=" + mine.path() + "/maps.lst"};
  PtySession session(options);
  const auto viewerShown = [&] {
    return session.RowText(3).find("Q2REPO~1.TXT") != std::string::npos &&
           session.RowText(4).find("MERIDANE'S QUAKE & QUAKE 2 MAP PRINTER") != std::string::npos;
  };
  ASSERT_TRUE(session.WaitFor(viewerShown, milliseconds(15000))) << session.ScreenDump();
  const std::vector<std::string> lines = CrLfLines(ReadBytes(report));
  ASSERT_GE(lines.size(), 3u);
  // The first map row of the file is the viewer's too.
  EXPECT_NE(session.RowText(6).find(lines[2].substr(0, 60)), std::string::npos) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  e2e::ExpectNormalEnd(session);
  // The list named holds the maps the menu can start, and only those.
  const std::string namedList = ReadBytes(mine.path() + "/maps.lst");
  EXPECT_NE(namedList.find("FRAGYARD "), std::string::npos) << namedList;
  EXPECT_EQ(namedList.find("CASTLE OF RUST"), std::string::npos) << namedList;
  EXPECT_FALSE(fs::exists(quake2 / "RORODIR.TXT"));
  EXPECT_EQ(ReadBytes(quake2 / "baseq2" / "maps.lst"), gameList);
}

TEST_F(RunTest, Quake2RunWritesListAndReportShowsProgressAndViewer) {
  const fs::path quake2 = fs::path(driveC.path()) / "quake2";
  const std::multiset<std::string> names = ExpectedNames(quake2 / "baseq2" / "maps");
  ASSERT_GT(names.size(), 45u);  // long enough for a visible progress display

  PtySession session(Options());
  e2e::ChooseItem(session, "GAME", 1);                               // QUAKE2
  e2e::ChooseItem(session, "PRINT", 1);                              // NO
  e2e::ChooseItem(session, "CUSTOMIZE QUAKE2 MAPS.LST", 0);          // YES
  e2e::ChooseItem(session, "VIEW MAPS ON SCREEN", 0);                // YES
  e2e::ChooseItem(session, "SELECT QUAKE or QUAKE2 DIRECTORY", 1);   // C:\QUAKE2

  // The progress bar: blue track and one mark on row 23, the scale under it.
  const auto barShown = [&] { return e2e::ProgressBarShown(session); };
  ASSERT_TRUE(session.WaitFor(barShown, milliseconds(10000))) << session.ScreenDump();
  EXPECT_EQ(session.CellAt(23, 40).foreground, kBlue);
  EXPECT_TRUE(session.WaitForText(24, 20, " 10% 20% 30% 40% 50% 60% 70% 80% 90% 100%"))
      << session.ScreenDump();

  // The viewer over the report, the hint underneath.
  const auto viewerShown = [&] {
    return session.RowText(3).find(" RORODIR.TXT ") != std::string::npos &&
           session.Text(3, 2, 1) == "┌" && session.Text(23, 78, 1) == "┘" &&
           session.RowText(4).find("MERIDANE'S QUAKE & QUAKE 2 MAP PRINTER") != std::string::npos;
  };
  ASSERT_TRUE(session.WaitFor(viewerShown, milliseconds(15000))) << session.ScreenDump();
  ASSERT_TRUE(session.WaitForText(24, 31, "PRESS ESC TO EXIT")) << session.ScreenDump();
  EXPECT_EQ(session.Text(24, 30, 1), " ");
  EXPECT_EQ(session.Text(24, 48, 1), " ");
  EXPECT_EQ(session.Text(23, 20, 41).find("█"), std::string::npos);  // the bar is gone

  // Both files on disk, correct.
  // The map list as the game's menu reads it: each loose map it can start
  // under its own name, with the old list's title or the name again, then
  // the pack maps; a name with a blank ("CASTLE OF RUST") the report's only.
  const std::string listBytes = ReadBytes(quake2 / "baseq2" / "maps.lst");
  std::multiset<std::string> listed;
  for (const GameMapEntry& entry : ReadMapsListAsTheGame(listBytes)) listed.insert(entry.name);
  size_t loose = 0;
  for (const std::string& name : names) {
    const std::string file = FilesTheMenuTries(name)[1];
    const bool starts = name.find(' ') == std::string::npos &&
                        fs::is_regular_file(quake2 / "baseq2" / "maps" / file);
    EXPECT_EQ(listed.count(name), starts ? 1u : 0u) << name;
    loose += starts;
  }
  EXPECT_GT(loose, 0u);
  EXPECT_EQ(CrLfLines(listBytes).size(), listed.size());
  EXPECT_EQ(listed.count("CASTLE OF RUST"), 0u);
  EXPECT_EQ(listed.count("BASE1"), 1u);  // from pak0.pak
  EXPECT_NE(listBytes.find("CANYON1 \"Canyon Run (from the old list)\"\r\n"), std::string::npos);
  const std::string report = ReadBytes(quake2 / "RORODIR.TXT");
  const std::vector<std::string> lines = CrLfLines(report);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "MERIDANE'S QUAKE & QUAKE 2 MAP PRINTER");
  EXPECT_NE(report.find("\r\nQUAKE2 MAPS\r\n"), std::string::npos);
  EXPECT_NE(report.find("THERE ARE " + std::to_string(names.size()) + " MAPS ON RECORD AS OF: "),
            std::string::npos);
  EXPECT_EQ(lines[lines.size() - 2], e2e::kCreditLine);
  EXPECT_EQ(lines.back().rfind("C:\\ HAS ", 0), 0u) << lines.back();
  for (const std::string& name : names) EXPECT_NE(report.find(name), std::string::npos) << name;
  // The viewer shows the report from its first line: title, empty line,
  // the first row of the map table.
  EXPECT_EQ(session.RowText(5).find_first_not_of(" │"), std::string::npos) << session.RowText(5);
  EXPECT_NE(session.RowText(6).find(lines[2].substr(0, 40)), std::string::npos)
      << session.ScreenDump();

  session.SendKey(VTERM_KEY_ESCAPE);
  e2e::ExpectNormalEnd(session, milliseconds(30000));
  // Once the terminal is the shell's again the run says which maps the
  // list leaves out, and how to mend them; nothing else is on the screen.
  const std::string said = e2e::ScreenAsText(session);
  EXPECT_EQ(said.find("rorodir: 11 maps have no line in maps.lst, as the game's menu could not start"), 0u)
      << session.ScreenDump();
  EXPECT_EQ(said.find("rorodir: ", 1), std::string::npos) << session.ScreenDump();
  for (int row = 7; row <= 25; ++row) EXPECT_EQ(session.RowText(row), std::string(80, ' '));
  // The start folder got nothing.
  EXPECT_TRUE(fs::is_empty(start.path()));
}

// Fewer than 23 maps: the display can end before its first wait; the bar
// reaches the terminal all the same. Whether it does depends on where in
// its second the display starts, so a few runs cover both halves.
TEST(ShortRunTest, ProgressBarReachesTheTerminalWithFewMaps) {
  std::string bar = "█";
  for (int i = 0; i < 40; ++i) bar += "▒";
  for (int run = 0; run < 6; ++run) {
    TempFolder driveC, start;
    e2e::WriteQuake2Maps(driveC.path(), 4);
    PtySession session(e2e::ProgramOptions(start.path(), driveC.path()));
    for (auto [title, downs] : {std::pair{"GAME", 1}, {"PRINT", 1}, {"CUSTOMIZE QUAKE2 MAPS.LST", 1},
                                {"VIEW MAPS ON SCREEN", 1},
                                {"SELECT QUAKE or QUAKE2 DIRECTORY", 1}}) {
      ASSERT_TRUE(session.WaitFor(
          [&] { return session.RowText(3).find(title) != std::string::npos; }))
          << "no menu " << title << "\n" << session.ScreenDump();
      for (int i = 0; i < downs; ++i) session.SendKey(VTERM_KEY_DOWN);
      session.SendKey(VTERM_KEY_ENTER);
    }
    e2e::ExpectNormalEnd(session, milliseconds(10000));
    EXPECT_NE(session.BytesSince(0).find(bar), std::string::npos) << "run " << run;
  }
}

// In the viewer: Home and End in every form move; a key the table lacks
// sounds the viewer's tone and changes nothing; none of them ends it.
TEST_F(RunTest, ViewerTakesEveryHomeAndEndAndOnlyBeepsAtUnknownKeys) {
  PtySession session(Options());
  e2e::ChooseItem(session, "GAME", 1);                               // QUAKE2
  e2e::ChooseItem(session, "PRINT", 1);                              // NO
  e2e::ChooseItem(session, "CUSTOMIZE QUAKE2 MAPS.LST", 1);          // NO
  e2e::ChooseItem(session, "VIEW MAPS ON SCREEN", 0);                // YES
  e2e::ChooseItem(session, "SELECT QUAKE or QUAKE2 DIRECTORY", 1);   // C:\QUAKE2
  ASSERT_TRUE(session.WaitForText(24, 31, "PRESS ESC TO EXIT", milliseconds(15000)))
      << session.ScreenDump();
  ASSERT_TRUE(session.WaitFor([&] {
    return session.RowText(4).find("MERIDANE'S QUAKE & QUAKE 2 MAP PRINTER") != std::string::npos;
  })) << session.ScreenDump();
  const std::string first = session.RowText(4);

  struct HomeEnd {
    const char* name;
    const char* home;
    const char* end;
  };
  for (const HomeEnd& form : {HomeEnd{"Vt220AndTmux", "\x1b[1~", "\x1b[4~"},
                              HomeEnd{"Rxvt", "\x1b[7~", "\x1b[8~"},
                              HomeEnd{"XtermNormalMode", "\x1b[H", "\x1b[F"},
                              HomeEnd{"XtermApplicationMode", "\x1bOH", "\x1bOF"}}) {
    SCOPED_TRACE(form.name);
    session.SendBytes(form.end);
    ASSERT_TRUE(session.WaitFor(
        [&] { return session.RowText(4).find("<End of File>") != std::string::npos; }))
        << session.ScreenDump();
    session.SendBytes(form.home);
    ASSERT_TRUE(session.WaitFor([&] { return session.RowText(4) == first; })) << session.ScreenDump();
  }
  EXPECT_EQ(session.bells(), 0);

  struct Unknown {
    const char* name;
    const char* bytes;
  };
  for (const Unknown& key : {Unknown{"FocusIn", "\x1b[I"}, Unknown{"NoSuchTildeKey", "\x1b[99~"},
                             Unknown{"CsiU", "\x1b[97;5u"}, Unknown{"CtrlAltShiftLeft", "\x1b[1;8D"},
                             Unknown{"F11", "\x1b[23~"}, Unknown{"F12", "\x1b[24~"},
                             Unknown{"ShiftEnd", "\x1b[1;2F"}, Unknown{"AltPunctuation", "\x1b."}}) {
    SCOPED_TRACE(key.name);
    const int before = session.bells();
    session.SendBytes(key.bytes);
    ASSERT_TRUE(session.WaitFor([&] { return session.bells() == before + 1; })) << session.ScreenDump();
    session.Drain(milliseconds(100));  // the tone's tick
    EXPECT_EQ(session.bells(), before + 1);
    EXPECT_TRUE(session.running());
    EXPECT_EQ(session.RowText(4), first);
    EXPECT_NE(session.RowText(24).find("PRESS ESC TO EXIT"), std::string::npos);
  }
  session.SendKey(VTERM_KEY_ESCAPE);
  e2e::ExpectNormalEnd(session, milliseconds(15000));
}

// Keys the table lacks, typed into the directory line, type nothing: no
// Esc that empties the line, no "[I" in it.
TEST(LineInputKeys, UnknownKeysTypeNothing) {
  TempFolder driveC;
  TempFolder start;
  e2e::WriteQuake2Maps(driveC.path(), 2);
  PtySession session(e2e::ProgramOptions(start.path(), driveC.path()));
  e2e::ChooseItem(session, "GAME", 1);                              // QUAKE2
  e2e::ChooseItem(session, "PRINT", 1);                             // NO
  e2e::ChooseItem(session, "CUSTOMIZE QUAKE2 MAPS.LST", 1);         // NO
  e2e::ChooseItem(session, "VIEW MAPS ON SCREEN", 1);               // NO
  e2e::ChooseItem(session, "SELECT QUAKE or QUAKE2 DIRECTORY", 4);  // OTHER
  const std::string prompt = "WHERE IS QUAKE or QUAKE2 DIRECTORY? ";
  ASSERT_TRUE(session.WaitForText(3, 2, prompt)) << session.ScreenDump();
  session.SendBytes("C:\\QU\x1b[I\x1b[97;5u\x1b[1;8D\x1b[23~\x1b[OAKE2");
  ASSERT_TRUE(session.WaitForText(3, 2, prompt + "C:\\QUAKE2 ")) << session.ScreenDump();
  EXPECT_EQ(session.bells(), 0);
  session.SendKey(VTERM_KEY_ENTER);
  e2e::ExpectNormalEnd(session, milliseconds(15000));
  EXPECT_TRUE(fs::exists(fs::path(driveC.path()) / "quake2" / "RORODIR.TXT"));
}

struct MissingCase {
  const char* name;
  int directoryItem;  // downs in the directory menu
  const char* typed;  // after "OTHER"
  std::vector<std::string> said;  // on standard error; {C} stands for drive C's folder
};

class MissingGameDirectoryTest : public RunTest,
                                 public ::testing::WithParamInterface<MissingCase> {};

// The screens run as always; once the terminal is the shell's again, each
// failed step is named and the status is 1.
TEST_P(MissingGameDirectoryTest, RunEndsAndSaysWhatFailed) {
  const auto before = [&] {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(driveC.path())) {
      paths.insert(entry.path().string());
    }
    return paths;
  };
  const std::set<std::string> filesBefore = before();

  PtySession session(Options());
  e2e::ChooseItem(session, "GAME", 1);                               // QUAKE2
  e2e::ChooseItem(session, "PRINT", 1);                              // NO
  e2e::ChooseItem(session, "CUSTOMIZE QUAKE2 MAPS.LST", 0);          // YES
  e2e::ChooseItem(session, "VIEW MAPS ON SCREEN", 0);                // YES
  e2e::ChooseItem(session, "SELECT QUAKE or QUAKE2 DIRECTORY", GetParam().directoryItem);
  if (*GetParam().typed) {
    ASSERT_TRUE(session.WaitForText(3, 2, "WHERE IS QUAKE or QUAKE2 DIRECTORY? "))
        << session.ScreenDump();
    session.SendBytes(GetParam().typed);
    session.SendKey(VTERM_KEY_ENTER);
  }
  std::vector<std::string> said;
  for (std::string line : GetParam().said) {
    if (const size_t at = line.find("{C}"); at != std::string::npos) line.replace(at, 3, driveC.path());
    said.push_back(line);
  }
  e2e::ExpectFailedEnd(session, said, milliseconds(30000));
  // No report anywhere, nothing else written, the old map list untouched.
  EXPECT_EQ(before(), filesBefore);
  EXPECT_EQ(ReadBytes(fs::path(driveC.path()) / "quake2/baseq2/maps.lst").substr(0, 15),
            "bunker1 Old bun");
  EXPECT_TRUE(fs::is_empty(start.path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingGameDirectoryTest,
                         ::testing::Values(
                             MissingCase{"NoSuchDrive", 3, "",
                                         {"rorodir: map folder D:\\QUAKE2\\BASEQ2\\MAPS not entered: "
                                          "drive D: is not mapped; set RORODIR_DRIVE_D (error 68)",
                                          "rorodir: report D:\\QUAKE2\\RORODIR.TXT not written: drive "
                                          "D: is not mapped; set RORODIR_DRIVE_D (error 68)"}},
                             MissingCase{"NoSuchFolder", 4, "C:\\NOWHERE",
                                         {"rorodir: map folder {C}/NOWHERE/BASEQ2/MAPS "
                                          "(C:\\NOWHERE\\BASEQ2\\MAPS) not entered: No such file or "
                                          "directory (error 76)",
                                          "rorodir: report {C}/NOWHERE/RORODIR.TXT "
                                          "(C:\\NOWHERE\\RORODIR.TXT) not written: No such file or "
                                          "directory (error 76)"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A path typed after OTHER without a drive letter: a host path names its
// folder on the drive that holds it, whatever drive the program starts on;
// a DOS path lies on the current drive. The report's free-space line names
// that drive and its space.
struct TypedDirectoryCase {
  const char* name;
  const char* typed;  // "@" stands for drive C:'s host folder
  char startDrive;    // 'C' (its root), 'D' (a drive of its own) or 'Z'
};

class TypedDirectoryTest : public ::testing::TestWithParam<TypedDirectoryCase> {};

TEST_P(TypedDirectoryTest, ReportNamesTheDriveThatHoldsIt) {
  const TypedDirectoryCase& c = GetParam();
  TempFolder driveC;
  TempFolder start;
  e2e::WriteQuake2Maps(driveC.path(), 3);
  std::string typed = c.typed;
  if (typed.starts_with('@')) typed = driveC.path() + typed.substr(1);
  PtyOptions options = e2e::ProgramOptions(c.startDrive == 'C' ? driveC.path() : start.path(),
                                           driveC.path());
  if (c.startDrive == 'D') options.environment["RORODIR_DRIVE_D"] = start.path();

  PtySession session(options);
  e2e::ChooseItem(session, "GAME", 1);                              // QUAKE2
  e2e::ChooseItem(session, "PRINT", 1);                             // NO
  e2e::ChooseItem(session, "CUSTOMIZE QUAKE2 MAPS.LST", 0);         // YES
  e2e::ChooseItem(session, "VIEW MAPS ON SCREEN", 1);               // NO
  e2e::GiveOtherDirectory(session, typed);
  e2e::ExpectNormalEnd(session, milliseconds(15000));

  const fs::path game = fs::path(driveC.path()) / "quake2";
  EXPECT_EQ(ReadBytes(game / "baseq2" / "maps.lst"), "M1 M1\r\nM2 M2\r\nM3 M3\r\n")
      << ReadBytes(game / "RORODIR.TXT");
  const std::vector<std::string> lines = CrLfLines(ReadBytes(game / "RORODIR.TXT"));
  const auto space = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("MEGABYTES LEFT") != std::string::npos;
  });
  ASSERT_NE(space, lines.end()) << ReadBytes(game / "RORODIR.TXT");
  const std::string head = "C:\\ HAS ", tail = " MEGABYTES LEFT";
  ASSERT_TRUE(space->size() > head.size() + tail.size() && space->starts_with(head) &&
              space->ends_with(tail))
      << *space;
  const std::string number = space->substr(head.size(), space->size() - head.size() - tail.size());
  ASSERT_EQ(number.find_first_not_of("0123456789."), std::string::npos) << *space;
  EXPECT_GT(std::stod(number), 0.0) << *space;
  EXPECT_TRUE(fs::is_empty(start.path()));
}

// Keys are never lost. A path of 60 characters pasted after OTHER in one
// write, and all five answers with the path typed ahead in one burst, as
// soon as the first menu is up: each question takes its own keys.
class PastedDirectoryTest : public ::testing::TestWithParam<bool> {};

TEST_P(PastedDirectoryTest, ReachesTheGameWhole) {
  const bool allAhead = GetParam();
  TempFolder driveC;
  TempFolder start;
  const std::string typed = "C:\\game\\pasted from the clipboard\\quake 2 installed in april";
  ASSERT_EQ(typed.size(), 60u);
  const fs::path game =
      fs::path(driveC.path()) / "game" / "pasted from the clipboard" / "quake 2 installed in april";
  fs::create_directories(game / "baseq2" / "maps");
  for (const char* map : {"m1.bsp", "m2.bsp"}) std::ofstream(game / "baseq2" / "maps" / map) << "x";

  PtySession session(e2e::ProgramOptions(start.path(), driveC.path()));
  const std::string down = "\x1bOB", enter = "\r";
  if (allAhead) {
    ASSERT_TRUE(session.WaitFor([&] { return session.RowText(3).find("GAME") != std::string::npos; }))
        << session.ScreenDump();
    // QUAKE2, print NO, map list YES, view NO, OTHER, the path.
    session.SendBytes(down + enter + down + enter + enter + down + enter + down + down + down +
                      down + enter + typed + enter);
  } else {
    e2e::ChooseItem(session, "GAME", 1);                              // QUAKE2
    e2e::ChooseItem(session, "PRINT", 1);                             // NO
    e2e::ChooseItem(session, "CUSTOMIZE QUAKE2 MAPS.LST", 0);         // YES
    e2e::ChooseItem(session, "VIEW MAPS ON SCREEN", 1);               // NO
    e2e::ChooseItem(session, "SELECT QUAKE or QUAKE2 DIRECTORY", 4);  // OTHER
    ASSERT_TRUE(session.WaitForText(3, 2, "WHERE IS QUAKE or QUAKE2 DIRECTORY? "))
        << session.ScreenDump();
    session.SendBytes(typed + enter);
  }
  e2e::ExpectNormalEnd(session, milliseconds(15000));
  EXPECT_EQ(ReadBytes(game / "baseq2" / "maps.lst"), "M1 M1\r\nM2 M2\r\n");
  EXPECT_NE(ReadBytes(game / "RORODIR.TXT").find("THERE ARE 2 MAPS"), std::string::npos)
      << ReadBytes(game / "RORODIR.TXT");
  EXPECT_EQ(session.bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, PastedDirectoryTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AllTypedAhead" : "PastedAfterOther"; });

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedDirectoryTest,
    ::testing::Values(TypedDirectoryCase{"HostPathStartingOnZ", "@/quake2", 'Z'},
                      TypedDirectoryCase{"HostPathStartingOnD", "@/quake2", 'D'},
                      TypedDirectoryCase{"DosPathWithoutADriveLetter", "\\QUAKE2", 'C'}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir
