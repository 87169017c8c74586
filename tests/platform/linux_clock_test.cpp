#include "platform/linux_clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <optional>

#include "platform/linux_machine.h"
#include "support/scoped_env.h"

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

// The host's local time of day in seconds, and its date.
struct HostNow {
  double seconds;
  DosDate date;
};

HostNow ReadHostNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return {local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9,
          {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}};
}

// Between two readings of the host's clock, allowing for midnight between
// them; `slack` covers what the reading cuts off.
bool Between(double value, double before, double after, double slack) {
  if (after >= before) return value >= before - slack && value <= after + slack;
  return value >= before - slack || value <= after + slack;
}

// Against the host's own clock, in a zone far from UTC with a half hour, so
// that a clock that is stuck, or reads UTC, shows.
TEST(LinuxClock, DateTimeAndTicksAreTheHostsLocalClock) {
  std::optional<ScopedEnv> zone;
  zone.emplace("TZ", "XYZ-13:30");
  tzset();
  SleepingIdle idle;
  LinuxClock clock(idle);
  for (int pass = 0; pass < 3; ++pass) {
    const HostNow before = ReadHostNow();
    const DosDate date = clock.Date();
    const DosTime t = clock.Time();
    const uint32_t ticks = clock.Ticks();
    const HostNow after = ReadHostNow();

    const auto same = [&](const DosDate& host) {
      return date.year == host.year && date.month == host.month && date.day == host.day;
    };
    EXPECT_TRUE(same(before.date) || same(after.date))
        << date.year << "-" << date.month << "-" << date.day;
    const double seconds = t.hour * 3600.0 + t.minute * 60 + t.second + t.hundredths / 100.0;
    EXPECT_TRUE(Between(seconds, before.seconds, after.seconds, 0.011))
        << seconds << " not within " << before.seconds << " .. " << after.seconds;
    EXPECT_TRUE(Between(ticks, TicksAt(before.seconds), TicksAt(after.seconds), 0))
        << ticks << " not within " << TicksAt(before.seconds) << " .. " << TicksAt(after.seconds);
    EXPECT_LT(t.hundredths, 100);
    // Apart by a little more than a tick, so that the readings move on.
    timespec pause{0, 60'000'000};
    nanosleep(&pause, nullptr);
  }
  zone.reset();
  tzset();
}

TEST(ErrorExitMessage, GivesTheHostsWordsAndTheErrorNumber) {
  EXPECT_EQ(ErrorExitMessage(DosError(53, "File not found")), "rorodir: File not found (error 53)");
  EXPECT_EQ(ErrorExitMessage(DosError(53, "File not found", "No such file or directory")),
            "rorodir: No such file or directory (error 53)");
}

}  // namespace
}  // namespace rorodir
