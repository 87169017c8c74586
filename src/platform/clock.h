#pragma once

#include <cstdint>

namespace rorodir {

struct DosDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};

struct DosTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  static constexpr double kTicksPerSecond = 18.2065;
  static constexpr double kSecondsPerTick = 0.0549254932;
  // Distinct tick values in a day: floor(86400 * 18.2065) + 1.
  static constexpr uint32_t kTicksPerDay = 1573042;

  virtual ~Clock() = default;
  // floor(seconds since local midnight * 18.2065).
  virtual uint32_t Ticks() = 0;
  // Blocks until the tick count changes (the screen is shown meanwhile).
  virtual void WaitForNextTick() = 0;
  virtual DosDate Date() = 0;
  virtual DosTime Time() = 0;
};

}  // namespace rorodir
