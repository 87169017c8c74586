#include "app/run/progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "support/case_name.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

struct BarCase {
  int32_t value;
  int32_t total;
  int markColumn;
};

class DrawProgressBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(DrawProgressBarTest, PutsTheMarkOnTheTrack) {
  FakeMachine fake;
  Services services(fake.machine);
  services.console.SetTextMode();
  services.console.SetColour(14, 2);
  DrawProgressBar(services, 23, 20, 60, GetParam().value, GetParam().total, 1, 1);
  for (int column = 20; column <= 60; ++column) {
    const uint8_t expected = column == GetParam().markColumn ? 219 : 177;
    EXPECT_EQ(fake.video.CharAt(23, column), expected) << "column " << column;
    EXPECT_EQ(fake.video.AttrAt(23, column), 1) << "column " << column;
  }
  EXPECT_EQ(fake.video.CharAt(23, 19), ' ');
  EXPECT_EQ(fake.video.CharAt(23, 61), ' ');
  EXPECT_EQ(services.console.CurrentAttribute(), 0x2E);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawProgressBarTest,
                         ::testing::Values(BarCase{0, 4, 20}, BarCase{1, 4, 30}, BarCase{2, 4, 40},
                                           BarCase{3, 4, 50}, BarCase{4, 4, 60},
                                           BarCase{0, 0, 20}, BarCase{7, 0, 20},
                                           BarCase{5, 4, 60}, BarCase{2000000000, 1, 60},
                                           BarCase{-3, 4, 20}, BarCase{1, 2, 40},
                                           // w * quotient just above a whole number: the
                                           // single-precision offset takes it below.
                                           BarCase{21, 820, 20}, BarCase{1, 20, 21}), CaseName{});

TEST(DrawProgressBar, UsesItsOwnAttributesForTrackAndMark) {
  FakeMachine fake;
  Services services(fake.machine);
  services.console.SetTextMode();
  DrawProgressBar(services, 5, 10, 14, 5, 5, 0x1E, 0x4F);
  EXPECT_EQ(fake.video.AttrAt(5, 10), 0x1E);
  EXPECT_EQ(fake.video.CharAt(5, 14), 219);
  EXPECT_EQ(fake.video.AttrAt(5, 14), 0x4F);
  EXPECT_EQ(services.console.CurrentAttribute(), 7);
}

// A fake clock that notes where the mark stands each time the loop waits,
// and refuses to run forever. Its wait shows the page, as the real one does.
class RecordingClock : public FakeClock {
 public:
  explicit RecordingClock(FakeVideo& video) : video_(video) {}
  std::vector<int> marks;  // mark column at each wait, changes only
  std::function<void(int)> onWait;  // called with the number of the wait

  void WaitForNextTick() override {
    if (onWait) onWait(waits + 1);
    video_.Present();
    const int mark = MarkColumn();
    if (marks.empty() || marks.back() != mark) marks.push_back(mark);
    if (waits > 100000) throw std::logic_error("progress loop does not end");
    FakeClock::WaitForNextTick();
  }
  int MarkColumn() const {
    for (int column = 20; column <= 60; ++column) {
      if (video_.CharAt(23, column) == 219) return column;
    }
    return 0;
  }

 private:
  FakeVideo& video_;
};

// A page that notes where the mark stood each time it was shown.
class ShownMarks : public FakeVideo {
 public:
  std::vector<int> shown;
  void Present() override {
    FakeVideo::Present();
    int mark = 0;
    for (int column = 20; column <= 60; ++column) {
      if (CharAt(23, column) == 219) mark = column;
    }
    shown.push_back(mark);
  }
};

struct ProgressRun {
  FakeMachine fake;
  ShownMarks video;
  RecordingClock clock{video};
  Machine machine{video, fake.keyboard, clock, *fake.disk, fake.printer};
  Services services{machine};
  AppState state;

  ProgressRun(uint32_t mapCount, uint32_t startTicks) {
    state.mapCount = mapCount;
    clock.ticks = startTicks;
    services.console.SetTextMode();
  }
  void Run() {
    RunProgressDisplay(services, state);
    const int mark = clock.MarkColumn();
    if (clock.marks.empty() || clock.marks.back() != mark) clock.marks.push_back(mark);
  }
  double Seconds() const { return clock.waits * Clock::kSecondsPerTick; }
};

TEST(ProgressDisplay, HundredMapsTakeTwoSecondsAcrossTheBar) {
  ProgressRun run(100, 0);
  run.Run();
  EXPECT_EQ(run.state.barTotal, 2);
  EXPECT_EQ(run.state.barStart, 0);
  EXPECT_EQ(run.state.barEnd, 2);
  EXPECT_EQ(run.clock.marks, (std::vector<int>{20, 40, 60}));
  // Ends on the first tick at or past two seconds.
  EXPECT_GE(run.Seconds(), 2.0);
  EXPECT_LT(run.Seconds() - Clock::kSecondsPerTick, 2.0);
  EXPECT_EQ(run.state.barElapsed, 2);
}

TEST(ProgressDisplay, ScaleLineStandsUnderTheBar) {
  ProgressRun run(0, 0);
  run.Run();
  EXPECT_EQ(run.video.Text(24, 20, 60), kScaleLine);
  EXPECT_EQ(run.video.AttrAt(24, 20), 7);
  for (int column : {23, 27, 31, 35, 39, 43, 47, 51, 55, 60}) {
    EXPECT_EQ(run.video.CharAt(24, column), '%') << column;
  }
  EXPECT_EQ(run.services.console.CurrentAttribute(), 7);
}

struct ShortCase {
  uint32_t mapCount;
  uint32_t startTicks;
};

class ShortDisplayTest : public ::testing::TestWithParam<ShortCase> {};

// Fewer than 23 maps: the bar shows at least once, mark at the left end,
// for at most half a second.
TEST_P(ShortDisplayTest, DrawsAtLeastOnceAtTheLeftEnd) {
  ProgressRun run(GetParam().mapCount, GetParam().startTicks);
  run.Run();
  EXPECT_EQ(run.state.barTotal, 0);
  EXPECT_EQ(run.clock.marks, (std::vector<int>{20}));
  EXPECT_LE(run.Seconds(), 0.5 + Clock::kSecondsPerTick);
  // Shown, not only drawn: also when the display ends before its first wait.
  ASSERT_FALSE(run.video.shown.empty());
  EXPECT_EQ(run.video.shown.front(), 20);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortDisplayTest,
                         ::testing::Values(ShortCase{0, 0}, ShortCase{22, 0}, ShortCase{22, 10},
                                           ShortCase{0, 9}, ShortCase{1, 1000000}), CaseName{});

TEST(ProgressDisplay, EndsAfterItsLengthAcrossMidnight) {
  // About 1.1 s before midnight.
  ProgressRun run(100, Clock::kTicksPerDay - 20);
  run.Run();
  EXPECT_EQ(run.state.barTotal, 2);
  EXPECT_EQ(run.state.barEnd - run.state.barStart, 2);
  EXPECT_LT(run.clock.ticks, 100u);  // the clock did pass midnight
  EXPECT_GE(run.Seconds(), 1.5);
  EXPECT_LE(run.Seconds(), 2.5 + Clock::kSecondsPerTick);
  EXPECT_EQ(run.clock.marks.back(), 60);
}

TEST(ProgressDisplay, LengthIsMapCountOver45Rounded) {
  for (auto [maps, seconds] : {std::pair{67u, 1}, {68u, 2}, {112u, 2}, {113u, 3}, {450u, 10}}) {
    ProgressRun run(maps, 0);
    run.Run();
    EXPECT_EQ(run.state.barTotal, seconds) << maps;
  }
}

constexpr uint32_t kMostMaps = 32767;  // about 12 minutes of display

std::deque<KeyStroke> Keys(std::initializer_list<KeyStroke> keys) { return keys; }

struct SkipCase {
  const char* name;
  std::deque<KeyStroke> typed;  // before the display starts
  bool ends;                    // at once
  std::deque<KeyStroke> left;   // waiting afterwards, in order
};

class ProgressSkipTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(ProgressSkipTest, EscOrEnterEndsItAndOtherKeysStayWaiting) {
  ProgressRun run(kMostMaps, 0);
  run.fake.keyboard.script = GetParam().typed;
  run.fake.keyboard.TypedAlready();
  run.Run();
  if (GetParam().ends) {
    EXPECT_EQ(run.clock.waits, 0);
  } else {
    EXPECT_GE(run.Seconds(), kMostMaps / 45.0 - 0.5);
    EXPECT_EQ(run.clock.marks.back(), 60);
  }
  EXPECT_EQ(run.fake.keyboard.script, GetParam().left);
  EXPECT_EQ(run.fake.keyboard.typed, GetParam().left.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressSkipTest,
    ::testing::Values(
        SkipCase{"Esc", Keys({{27, 0}}), true, {}},
        SkipCase{"Enter", Keys({{13, 0}}), true, {}},
        SkipCase{"OtherKeys", Keys({{'y', 0}, {' ', 0}, {0, scan::kDown}, {0, scan::kF1}}), false,
                 Keys({{'y', 0}, {' ', 0}, {0, scan::kDown}, {0, scan::kF1}})},
        // Only the first Esc or Enter is taken; the keys around it keep their order.
        SkipCase{"EscAmongOthers", Keys({{'a', 0}, {27, 0}, {'b', 0}, {13, 0}}), true,
                 Keys({{'a', 0}, {'b', 0}, {13, 0}})},
        // An extended key whose scan code is 13 is not Enter.
        SkipCase{"ExtendedCodeThirteen", Keys({{0, 13}, {0, 1}}), false, Keys({{0, 13}, {0, 1}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressDisplay, EscTypedPartWayEndsItAtTheNextTick) {
  ProgressRun run(kMostMaps, 0);
  run.clock.onWait = [&](int wait) {
    if (wait == 200) run.fake.keyboard.Esc().TypedAlready();
  };
  run.Run();
  EXPECT_EQ(run.clock.waits, 200);
  EXPECT_TRUE(run.fake.keyboard.script.empty());
  EXPECT_LT(run.clock.marks.back(), 60);
}

TEST(ProgressDisplay, KeysNotYetTypedAreLeftForLaterReads) {
  // The viewer's Esc is scripted but typed only when the viewer waits.
  ProgressRun run(450, 0);
  run.fake.keyboard.Esc();
  run.Run();
  EXPECT_EQ(run.state.barElapsed, 10);
  EXPECT_EQ(run.fake.keyboard.script.size(), 1u);
}

}  // namespace
}  // namespace rorodir
