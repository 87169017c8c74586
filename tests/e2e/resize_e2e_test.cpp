// Resize storms in the real terminal: while a menu waits for a key, while
// the progress bar runs and while the viewer shows the report, the terminal
// shrinks below 80 x 25 and grows back several times in quick succession.
// The size notice shows, the page comes back cell for cell, and keys typed
// once it is back all act.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/page_lines.h"
#include "e2e/run_checks.h"
#include "support/fake_machine.h"
#include "support/pty_harness.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotice = "at least 80 x 25";
constexpr int kBarRow = 23;
constexpr int kProgressMaps = 45 * 60;

enum class Stage { kGameMenu, kProgress, kViewer };

struct StormCase {
  const char* name;
  Stage stage;
  // The sizes after the first shrink, sent without a pause; the last one
  // is too small, and its size shows in the notice.
  std::vector<std::pair<int, int>> storm;
  const char* lastNotice;
};

void PrintTo(const StormCase& c, std::ostream* out) { *out << c.name; }

// Everything a user sees: each cell's character and look, and the cursor.
struct Snapshot {
  std::vector<std::string> rows;
  PtySession::Position cursor{0, 0};
  bool cursorVisible = false;

  static Snapshot Of(const PtySession& pty, bool skipBar) {
    Snapshot s;
    for (int row = 1; row <= pty.rows(); ++row) {
      std::string line;
      for (int column = 1; column <= pty.columns(); ++column) {
        if (skipBar && row == kBarRow) continue;
        const Cell c = pty.CellAt(row, column);
        line += std::to_string(static_cast<uint32_t>(c.character)) + "/" +
                std::to_string(c.foreground) + "/" + std::to_string(c.background) + "/" +
                std::to_string(c.bold) + std::to_string(c.underline) + std::to_string(c.reverse) +
                std::to_string(c.blink) + " ";
      }
      s.rows.push_back(line);
    }
    s.cursor = pty.Cursor();
    s.cursorVisible = pty.CursorVisible();
    return s;
  }
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

class ResizeStormTest : public ::testing::TestWithParam<StormCase> {
 protected:
  void SetUp() override {
    // The bar lasts a second per 45 maps: a minute, which no storm on the
    // busiest machine outlasts (the test's own waits give up long before),
    // so the display is still running whenever the storm ends.
    WriteQuake2Maps(driveC.path(), GetParam().stage == Stage::kProgress ? kProgressMaps : 4);
  }

  PtyOptions Options() { return ProgramOptions(start.path(), driveC.path()); }

  // QUAKE2, print NO, map list NO, view YES, C:\QUAKE2.
  static void Reach(PtySession& pty, Stage stage) {
    ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine)) << pty.ScreenDump();
    ASSERT_TRUE(pty.WaitForText(7, 15, "┘")) << pty.ScreenDump();  // the menu's last cell
    if (stage == Stage::kGameMenu) return;
    const std::vector<std::pair<const char*, int>> answers = {
        {"GAME", 1}, {"PRINT", 1}, {"CUSTOMIZE QUAKE2 MAPS.LST", 1},
        {"VIEW MAPS ON SCREEN", 0}, {"SELECT QUAKE or QUAKE2 DIRECTORY", 1}};
    for (const auto& [title, downs] : answers) {
      ChooseItem(pty, title, downs);
    }
    if (stage == Stage::kProgress) {
      ASSERT_TRUE(pty.WaitFor([&] { return ProgressBarShown(pty) && pty.Text(24, 20, 4) == " 10%"; },
                              milliseconds(10000)))
          << pty.ScreenDump();
    } else {
      ASSERT_TRUE(pty.WaitForText(24, 31, "PRESS ESC TO EXIT", milliseconds(10000)))
          << pty.ScreenDump();
      ASSERT_TRUE(pty.WaitForText(23, 78, "┘")) << pty.ScreenDump();
    }
    pty.Drain(milliseconds(50));  // the rest of the frame
  }

  TempFolder driveC;
  TempFolder start;
};

TEST_P(ResizeStormTest, NoticeThenThePageIntactAndEveryKeyActs) {
  const StormCase& c = GetParam();
  PtySession pty(Options());
  Reach(pty, c.stage);
  if (HasFatalFailure()) return;
  const bool progress = c.stage == Stage::kProgress;
  const Snapshot before = Snapshot::Of(pty, progress);

  pty.Resize(24, 80);
  ASSERT_TRUE(pty.WaitForScreenText(kNotice)) << pty.ScreenDump();
  EXPECT_FALSE(pty.ScreenContains(kTitleLine));
  for (const auto& [rows, columns] : c.storm) pty.Resize(rows, columns);
  ASSERT_TRUE(pty.WaitForScreenText(c.lastNotice)) << pty.ScreenDump();
  EXPECT_FALSE(pty.ScreenContains(kTitleLine));

  pty.Resize(25, 80);
  ASSERT_TRUE(pty.WaitFor([&] { return Snapshot::Of(pty, progress) == before; }))
      << "page not restored\n" << pty.ScreenDump();
  EXPECT_FALSE(pty.ScreenContains(kNotice));
  if (progress) {
    EXPECT_TRUE(pty.WaitFor([&] { return ProgressBarShown(pty); })) << pty.ScreenDump();
  }

  // Keys typed now are not the blind keys of the notice: each one counts.
  switch (c.stage) {
    case Stage::kGameMenu:
      // Two downs to QUIT: a lost key would choose a game instead.
      pty.SendKey(VTERM_KEY_DOWN);
      pty.SendKey(VTERM_KEY_DOWN);
      pty.SendKey(VTERM_KEY_ENTER);
      break;
    case Stage::kProgress:
      // Esc ends the display at once; a second one leaves the viewer.
      pty.SendKey(VTERM_KEY_ESCAPE);
      ASSERT_TRUE(pty.WaitForText(24, 31, "PRESS ESC TO EXIT", milliseconds(1500)))
          << "Esc did not end the display\n" << pty.ScreenDump();
      pty.SendKey(VTERM_KEY_ESCAPE);
      break;
    case Stage::kViewer:
      pty.SendKey(VTERM_KEY_DOWN);
      ASSERT_TRUE(pty.WaitFor([&] { return !(Snapshot::Of(pty, false) == before); }))
          << "Down did not scroll\n" << pty.ScreenDump();
      pty.SendKey(VTERM_KEY_ESCAPE);
      break;
  }
  const ExitStatus status = pty.WaitForExit(milliseconds(10000));
  ASSERT_TRUE(status.finished) << "a key was lost\n" << pty.ScreenDump();
  EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
}

// Keys typed while the notice shows wait, in order, for the page: two
// downs and Enter choose QUIT only when none is lost and none jumps ahead
// (a lost Down chooses a game, an Enter first the first game); so do the
// answers of two questions. Keys sent before the notice came stay too.
struct NoticeKeysCase {
  const char* name;
  int startRows;       // the terminal at start; 25: shrunk once the page shows
  bool beforeNotice;   // the keys go out with the shrink, before the notice is drawn
  bool twoQuestions;   // QUAKE2, print NO (the map list's menu follows); else QUIT
};

void PrintTo(const NoticeKeysCase& c, std::ostream* out) { *out << c.name; }

class KeysAtTheNotice : public ::testing::TestWithParam<NoticeKeysCase> {};

TEST_P(KeysAtTheNotice, WaitInOrderForThePage) {
  const NoticeKeysCase& c = GetParam();
  TempFolder start;
  PtyOptions options = ProgramOptions(start.path());
  options.rows = c.startRows;
  PtySession pty(options);
  if (c.startRows >= 25) {
    ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine)) << pty.ScreenDump();
    ASSERT_TRUE(pty.WaitForText(7, 15, "┘")) << pty.ScreenDump();
    pty.Resize(20, 70);
  }
  const auto sendKeys = [&] {
    if (c.twoQuestions) {
      pty.SendKey(VTERM_KEY_DOWN);
      pty.SendKey(VTERM_KEY_ENTER);
      pty.SendKey(VTERM_KEY_DOWN);
      pty.SendKey(VTERM_KEY_ENTER);
    } else {
      pty.SendKey(VTERM_KEY_DOWN);
      pty.SendKey(VTERM_KEY_DOWN);
      pty.SendKey(VTERM_KEY_ENTER);
    }
  };
  if (c.beforeNotice) sendKeys();
  ASSERT_TRUE(pty.WaitForScreenText(kNotice)) << pty.ScreenDump();
  if (!c.beforeNotice) sendKeys();
  // Time for the notice to have seen them (and, before, to flush them).
  pty.Drain(milliseconds(200));
  EXPECT_TRUE(pty.ScreenContains(kNotice)) << pty.ScreenDump();
  EXPECT_TRUE(pty.running());
  pty.Resize(25, 80);
  if (c.twoQuestions) {
    EXPECT_TRUE(pty.WaitFor([&] { return pty.RowText(3).find("CUSTOMIZE QUAKE2 MAPS.LST") != std::string::npos; }))
        << pty.ScreenDump();
    pty.SendKey(VTERM_KEY_ESCAPE);
  }
  const ExitStatus status = pty.WaitForExit();
  ASSERT_TRUE(status.finished) << "a key was lost\n" << pty.ScreenDump();
  EXPECT_TRUE(status.exited && status.code == 0) << status.Describe();
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeysAtTheNotice,
    ::testing::Values(NoticeKeysCase{"AtStartQuit", 24, false, false},
                      NoticeKeysCase{"AtStartTwoAnswers", 24, false, true},
                      NoticeKeysCase{"AfterAShrinkQuit", 25, false, false},
                      NoticeKeysCase{"AfterAShrinkTwoAnswers", 25, false, true},
                      NoticeKeysCase{"SentWithTheShrink", 25, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

const std::vector<std::pair<int, int>> kStorm = {
    {25, 79}, {25, 80}, {10, 40}, {25, 80}, {24, 79}, {30, 100}, {25, 80}, {20, 70}};

INSTANTIATE_TEST_SUITE_P(
    Stages, ResizeStormTest,
    ::testing::Values(StormCase{"GameMenu", Stage::kGameMenu, kStorm, "It is 70 x 20 now."},
                      StormCase{"ProgressBar", Stage::kProgress, kStorm, "It is 70 x 20 now."},
                      StormCase{"Viewer", Stage::kViewer, kStorm, "It is 70 x 20 now."},
                      StormCase{"ViewerOneColumnShort", Stage::kViewer,
                                {{25, 80}, {24, 80}, {25, 80}, {25, 79}}, "It is 79 x 25 now."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir::e2e
