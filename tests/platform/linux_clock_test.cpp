#include "platform/linux_clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include "platform/linux_machine.h"

namespace rorodir {
namespace {

TEST(TicksAt, FloorOfSecondsTimesTheTickRate) {
  EXPECT_EQ(TicksAt(0.0), 0u);
  EXPECT_EQ(TicksAt(0.0549), 0u);
  EXPECT_EQ(TicksAt(0.055), 1u);
  EXPECT_EQ(TicksAt(1.0), 18u);
  EXPECT_EQ(TicksAt(3600.0), 65543u);
  EXPECT_EQ(TicksAt(86399.999), Clock::kTicksPerDay - 1);
  EXPECT_EQ(TicksAt(86400.5), Clock::kTicksPerDay - 1);  // a leap second stays in the day
}

// Sleeps as asked and counts the waits.
class SleepingIdle : public IdleWait {
 public:
  int calls = 0;
  void Idle(std::chrono::microseconds limit) override {
    ++calls;
    EXPECT_GT(limit.count(), 0);
    EXPECT_LE(limit.count(), 55000 + 100);
    timespec t{0, long(limit.count()) * 1000};
    nanosleep(&t, nullptr);
  }
};

TEST(LinuxClock, WaitForNextTickSleepsUntilTheCountChanges) {
  SleepingIdle idle;
  LinuxClock clock(idle);
  for (int i = 0; i < 3; ++i) {
    const uint32_t before = clock.Ticks();
    clock.WaitForNextTick();
    EXPECT_NE(clock.Ticks(), before);
  }
  EXPECT_GE(idle.calls, 3);
  EXPECT_LE(idle.calls, 12);  // sleeps, not a busy loop
}

TEST(LinuxClock, DateAndTimeAreTheLocalClock) {
  SleepingIdle idle;
  LinuxClock clock(idle);
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  DosDate date = clock.Date();
  DosTime t = clock.Time();
  EXPECT_EQ(date.year, local.tm_year + 1900);
  EXPECT_EQ(date.month, local.tm_mon + 1);
  EXPECT_GE(t.hour, 0);
  EXPECT_LT(t.hour, 24);
  EXPECT_LT(t.minute, 60);
  EXPECT_LT(t.second, 60);
  EXPECT_LT(t.hundredths, 100);
}

TEST(ErrorExitMessage, NamesTheErrorNumber) {
  EXPECT_EQ(ErrorExitMessage(53, "File not found"), "rorodir: error 53: File not found");
  EXPECT_EQ(ErrorExitMessage(5, ""), "rorodir: error 5");
}

}  // namespace
}  // namespace rorodir
