// Esc or Enter in the real terminal ends the timed progress display at once;
// other keys typed meanwhile wait for the viewer.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/run_checks.h"
#include "support/fake_machine.h"
#include "support/pty_harness.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

// 9,000 maps: a display of 200 seconds, so any end within seconds is a skip.
constexpr int kMaps = 9000;

class ProgressSkipTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    drive_ = new TempFolder;
    WriteQuake2Maps(drive_->path(), kMaps);
  }
  static void TearDownTestSuite() {
    delete drive_;
    drive_ = nullptr;
  }

  PtyOptions Options(const std::string& view) {
    PtyOptions options = ProgramOptions(start_.path(), drive_->path());
    options.arguments = {"--game=quake2", "--print=no", "--maps-list=no", "--view=" + view,
                         "--dir=C:\\QUAKE2"};
    return options;
  }

  void WaitForBar(PtySession& session) {
    ASSERT_TRUE(session.WaitFor([&] { return ProgressBarShown(session); }, milliseconds(20000)))
        << session.ScreenDump();
  }

  static TempFolder* drive_;
  TempFolder start_;
};

TempFolder* ProgressSkipTest::drive_ = nullptr;

struct KeyCase {
  const char* name;
  VTermKey key;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class SkipKeyTest : public ProgressSkipTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SkipKeyTest, EndsTheDisplayAtOnce) {
  PtySession session(Options("no"));
  WaitForBar(session);
  session.SendKey(GetParam().key);
  ExpectNormalEnd(session, milliseconds(10000));
}

INSTANTIATE_TEST_SUITE_P(Keys, SkipKeyTest,
                         ::testing::Values(KeyCase{"Esc", VTERM_KEY_ESCAPE},
                                           KeyCase{"Enter", VTERM_KEY_ENTER},
                                           KeyCase{"KeypadEnter", VTERM_KEY_KP_ENTER}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressSkipTest, OtherKeysKeepItRunningAndReachTheViewer) {
  PtySession session(Options("yes"));
  WaitForBar(session);
  session.SendKey(VTERM_KEY_DOWN);
  session.SendText("x,");
  // Two seconds on, the display still runs.
  session.Drain(milliseconds(2000));
  ASSERT_TRUE(ProgressBarShown(session)) << session.ScreenDump();
  EXPECT_FALSE(session.ScreenContains("PRESS ESC TO EXIT"));

  session.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(session.WaitForText(24, 31, "PRESS ESC TO EXIT", milliseconds(10000)))
      << session.ScreenDump();
  // The viewer read the Down typed during the display: it starts one line
  // into the report, with the first row of the map table on top.
  std::ifstream in(fs::path(drive_->path()) / "quake2" / "RORODIR.TXT", std::ios::binary);
  std::string line, third;
  for (int i = 0; i < 3 && std::getline(in, line); ++i) third = line;
  ASSERT_FALSE(third.empty());
  if (third.back() == '\r') third.pop_back();
  ASSERT_TRUE(session.WaitFor([&] {
    return session.RowText(5).find(third.substr(0, 40)) != std::string::npos;
  })) << session.ScreenDump();
  session.SendKey(VTERM_KEY_ESCAPE);
  ExpectNormalEnd(session, milliseconds(10000));
}

// Far more keys than the PC's buffer held, waiting for the viewer: the Esc
// after them still ends the display.
TEST_F(ProgressSkipTest, EscEndsItBehindManyWaitingKeys) {
  PtySession session(Options("no"));
  WaitForBar(session);
  session.SendText(std::string(40, 'x'));
  session.Drain(milliseconds(300));
  session.SendKey(VTERM_KEY_ESCAPE);
  ExpectNormalEnd(session, milliseconds(10000));
}

}  // namespace
}  // namespace rorodir::e2e
