// Hostile names and sizes in the map folder: control characters, bytes that
// are no UTF-8, characters no DOS name may hold, the longest host names,
// names alike but for case, and more maps than a 16-bit count holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/run/main_sequence.h"
#include "app/run/map_scan_steps.h"
#include "app/report/report.h"
#include "app/app_fixture.h"
#include "support/fake_machine.h"
#include "support/game_maps_list.h"
#include "viewer/text_viewer.h"

namespace rorodir {
namespace {

// Empty files, made without the cost of a stream each.
void Touch(const std::string& folder, const std::vector<std::string>& names) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  for (const std::string& name : names) {
    const int fd = ::openat(dir, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  ::close(dir);
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<uint8_t>(c) < 0x20 || c == 0x7F; });
}

// The lines of a file whose every line must end in CR LF; fails on a CR or
// LF anywhere else.
std::vector<std::string> CrLfLines(const std::string& file) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < file.size()) {
    const size_t end = file.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without its end at byte " << start;
    if (end == std::string::npos) break;
    std::string line = file.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray CR or LF at byte " << start;
    lines.push_back(std::move(line));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
    const size_t end = line.find_first_of(" \t", at);
    out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

constexpr uint32_t kGenerated = 32'800;

// A whole run over the folder: QUAKE2, print NO, map list YES, view YES,
// C:\QUAKE2; in the viewer End, then Esc.
TEST(HostileMapFolder, EveryNameBecomesAWellFormedLineAndRow) {
  testing::AppRun run;
  FakeMachine& fake = *run.fake;
  const std::string maps = fake.driveC->MakeFolder("QUAKE2/BASEQ2/MAPS");
  const std::vector<std::string> hostile = {
      "new\nline.bsp", "carriage\rreturn.bsp", "both\r\n.bsp", "tab\tname.bsp",
      "bad\xff\xfe utf8.bsp", "\xc3(.bsp", "star*.bsp", "what?.bsp", "quote\".bsp",
      "pipe|less<than>.bsp", "colon:.bsp", "back\\slash.bsp", "Case.bsp", "CASE.bsp", "case.BSP",
      "cASe.bsp", "my map.bsp", "  leading blanks.bsp", "trailing.bsp  ", "\x1b[31mred.bsp",
      "caf\xc3\xa9.bsp", "\xe2\x80\xae" "reversed.bsp", ".bsp.bsp", std::string(251, 'L') + ".bsp",
      std::string(251, 'l') + ".BSP", std::string(100, '*') + std::string(151, '?') + ".bsp"};
  Touch(maps, hostile);
  // Half of them valid short names, half long names sharing one alias basis.
  std::vector<std::string> generated;
  for (uint32_t i = 0; i < kGenerated; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, i % 2 ? "m%07u.bsp" : "longmapname%05u.bsp", i);
    generated.push_back(name);
  }
  Touch(maps, generated);
  fake.driveC->WriteFile("QUAKE2/BASEQ2/maps.lst", "old old\r\n");

  run.keyboard.ChooseAll({2, 2, 1, 1, 2}).Extended(scan::kEnd).Esc();
  ASSERT_EQ(RunMainSequence(run.services, run.state), SequenceEnd::kNormal);
  EXPECT_TRUE(run.keyboard.script.empty());
  const AppState& state = run.state;

  // Every map is counted and listed, past 32,767 too; ".bsp.bsp" is hidden,
  // and "trailing.bsp  " is no map: its long name does not end in .bsp.
  const uint32_t total = static_cast<uint32_t>(hostile.size()) - 2 + kGenerated;
  ASSERT_EQ(state.mapCount, total);
  ASSERT_EQ(state.mapNames.size(), total);
  std::set<Text> distinct;
  for (const Text& name : state.mapNames) {
    EXPECT_FALSE(HasControl(name)) << name;
    EXPECT_EQ(name.find_first_of("*?\"|<>:\\"), Text::npos) << name;
    if (!name.empty()) distinct.insert(name);
  }
  // Names alike but for case are separate maps with the same display name.
  EXPECT_EQ(std::count(state.mapNames.begin(), state.mapNames.end(), "CASE"), 4);
  // A long name of 255 bytes is found, though its path is past the 260
  // characters of the DOS call; no name is left empty.
  EXPECT_EQ(std::count(state.mapNames.begin(), state.mapNames.end(), std::string(251, 'L')), 2);
  EXPECT_EQ(std::count(state.mapNames.begin(), state.mapNames.end(), ""), 0);
  EXPECT_EQ(std::count(state.mapNames.begin(), state.mapNames.end(), "MY MAP"), 1);
  EXPECT_EQ(std::count(state.mapNames.begin(), state.mapNames.end(), "CAF\x90"), 1);
  EXPECT_EQ(std::count(state.mapNames.begin(), state.mapNames.end(), "M0032799"), 1);
  EXPECT_EQ(std::count(state.mapNames.begin(), state.mapNames.end(), "LONGMAPNAME32798"), 1);

  // Only the maps the game's menu can start have a line: each hostile name
  // is left out of the list (and said so), every generated one is in it.
  const std::vector<std::string> list = CrLfLines(fake.driveC->ReadFile("QUAKE2/BASEQ2/maps.lst"));
  std::vector<Text> listedNames;
  for (const Text& name : state.mapNames) {
    if (name.starts_with("M00") || name.starts_with("LONGMAPNAME")) listedNames.push_back(name);
  }
  ASSERT_EQ(listedNames.size(), kGenerated);
  EXPECT_EQ(state.listFacts.leftOut.size(), total - kGenerated);
  ASSERT_EQ(list.size(), listedNames.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const Text& name = listedNames[i];
    // A name the game would split (a blank, a byte from 80h on) in double
    // quotes; each line, read as the game reads it, is the name twice.
    const bool splits = std::any_of(name.begin(), name.end(),
                                    [](char c) { return static_cast<signed char>(c) <= ' '; });
    const Text token = splits ? "\"" + name + "\"" : name;
    ASSERT_EQ(list[i], token + " " + token) << i;
    ASSERT_FALSE(HasControl(list[i])) << i;
    ASSERT_EQ(ReadMapsListAsTheGame(list[i] + "\r\n"), (std::vector<GameMapEntry>{{name, name}}))
        << i << " " << list[i];
    if (!name.empty() && !splits) {
      ASSERT_EQ(Tokens(list[i]).size(), 2u) << i;
    }
  }

  const std::vector<std::string> report = CrLfLines(fake.driveC->ReadFile("QUAKE2/RORODIR.TXT"));
  const size_t rows = (total + 4) / 5;
  ASSERT_EQ(report.size(), 2 + rows + 6);
  // The report lists the names the list leaves out.
  size_t longest = 0;
  for (const std::string& line : report) {
    for (size_t at = line.find(std::string(251, 'L')); at != std::string::npos;
         at = line.find(std::string(251, 'L'), at + 251)) {
      ++longest;
    }
  }
  EXPECT_EQ(longest, 2u);
  for (const std::string& line : report) EXPECT_FALSE(HasControl(line)) << line;
  EXPECT_TRUE(report[2 + rows + 3].starts_with("THERE ARE " + std::to_string(total) + " MAPS"));
  // The progress display ran its mapCount / 45 seconds; the viewer showed
  // the report to its end.
  EXPECT_EQ(state.barTotal, 729);
  EXPECT_NE(testing::RowText(run.keyboard.pages.back(), 4).find("<End of File>"), std::string::npos);
  EXPECT_TRUE(run.RowsBlank(1, 25));
}

// The report of more maps than 16-bit line numbers count: the viewer
// reaches its footer, by End and by a search for the count.
TEST(ManyMaps, TheViewerReachesTheFooterOfAReportPastSixteenBitLines) {
  testing::AppRun run;
  run.fake->driveC->MakeFolder("QUAKE2");
  AppState& state = run.state;
  state.gameName = Game::kQuake2;
  state.gameDir = "C:\\QUAKE2";
  state.gameDrive = "C:\\";
  state.mapCount = 170'000;
  state.mapNames.reserve(state.mapCount);
  for (uint32_t i = 0; i < state.mapCount; ++i) state.mapNames.push_back("M" + std::to_string(i));
  WriteReport(run.services, state);
  const std::vector<std::string> report = CrLfLines(run.fake->driveC->ReadFile("QUAKE2/RORODIR.TXT"));
  ASSERT_EQ(report.size(), 2 + 34'000 + 6u);
  const std::string count = "THERE ARE 170000 MAPS";
  ASSERT_TRUE(report[2 + 34'000 + 3].starts_with(count));

  run.video().Fill(' ', 0x07);
  const Video::Page before = run.video().page();
  const WindowRecord box{3, 2, 23, 78, 1, 2, 0, 2, 7, 7, 15, 3};
  run.keyboard.Extended(scan::kEnd).Extended(scan::kUp).Extended(scan::kHome);
  run.keyboard.Key('/');
  for (char c : count) run.keyboard.Key(static_cast<uint8_t>(c));
  run.keyboard.Key(13).Esc();
  EXPECT_EQ(ViewTextFile(run.services, "RORODIR.TXT", box, 8, 0), 0);
  EXPECT_TRUE(run.keyboard.script.empty());
  // After End the marker is on top; one line up shows the report's last
  // line right above it; the search brings the count's line to the top.
  ASSERT_GE(run.keyboard.pages.size(), 4u);
  EXPECT_NE(testing::RowText(run.keyboard.pages[1], 4).find("<End of File>"), std::string::npos);
  EXPECT_EQ(testing::RowText(run.keyboard.pages[2], 4, 4, 3 + static_cast<int>(report.back().size())),
            report.back());
  EXPECT_NE(testing::RowText(run.keyboard.pages[2], 5).find("<End of File>"), std::string::npos);
  EXPECT_NE(testing::RowText(run.keyboard.pages.back(), 4).find(count), std::string::npos);
  EXPECT_EQ(run.video().page(), before);
}

}  // namespace
}  // namespace rorodir
