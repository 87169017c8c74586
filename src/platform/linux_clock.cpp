/*
 * Derives ticks, date and time from the system's real-time clock in local time, taking a fresh
 * reading through Now for each answer and keeping none between calls. WaitForNextTick compares
 * successive readings and passes the gap to the next tick to the IdleWait object.
 */
#include "platform/linux_clock.h"

#include <time.h>

#include <algorithm>
#include <cmath>

namespace rorodir {
namespace {

struct LocalNow {
  tm fields{};
  long nanoseconds = 0;
  double SecondsSinceMidnight() const {
    return fields.tm_hour * 3600.0 + fields.tm_min * 60.0 + fields.tm_sec + nanoseconds / 1e9;
  }
};

LocalNow Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalNow now;
  localtime_r(&ts.tv_sec, &now.fields);
  now.nanoseconds = ts.tv_nsec;
  return now;
}

}  // namespace

uint32_t TicksAt(double secondsSinceMidnight) {
  double ticks = std::floor(secondsSinceMidnight * Clock::kTicksPerSecond);
  // A leap second can push the seconds to 86400 or beyond, so the count is held at the day's last
  // tick.
  ticks = std::clamp(ticks, 0.0, static_cast<double>(Clock::kTicksPerDay - 1));
  return static_cast<uint32_t>(ticks);
}

uint32_t LinuxClock::Ticks() { return TicksAt(Now().SecondsSinceMidnight()); }

void LinuxClock::WaitForNextTick() {
  const uint32_t start = Ticks();
  while (true) {
    const double seconds = Now().SecondsSinceMidnight();
    const uint32_t ticks = TicksAt(seconds);
    // Tests for a difference, not an increase, because the count falls back to 0 at midnight.
    if (ticks != start) return;
    // Sleep to just past the next tick; a clock change (or rounding at the
    // boundary) costs at most one more pass.
    double wait = (ticks + 1) / Clock::kTicksPerSecond - seconds;
    // The lower bound keeps a zero or negative gap from becoming a busy loop.
    wait = std::clamp(wait, 0.0005, Clock::kSecondsPerTick);
    idle_.Idle(std::chrono::microseconds(static_cast<long>(wait * 1e6) + 100));
  }
}

DosDate LinuxClock::Date() {
  const tm& f = Now().fields;
  return {f.tm_year + 1900, f.tm_mon + 1, f.tm_mday};
}

DosTime LinuxClock::Time() {
  LocalNow now = Now();
  // A leap second shows as 59.
  return {now.fields.tm_hour, now.fields.tm_min, std::min(now.fields.tm_sec, 59),
          static_cast<int>(now.nanoseconds / 10000000)};
}

}  // namespace rorodir
