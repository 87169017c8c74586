#pragma once

#include <chrono>
#include <cstdint>

#include "platform/clock.h"

namespace rorodir {

// What the clock does while it waits: show the page and sleep, staying
// responsive to resizes; it may return early. Never reads keys.
class IdleWait {
 public:
  virtual ~IdleWait() = default;
  virtual void Idle(std::chrono::microseconds limit) = 0;
};

// The tick count at a time of day: floor(seconds * 18.2065), kept within
// one day.
uint32_t TicksAt(double secondsSinceMidnight);

// The local wall clock.
class LinuxClock : public Clock {
 public:
  explicit LinuxClock(IdleWait& idle) : idle_(idle) {}
  uint32_t Ticks() override;
  // Idles until the tick count changes: no busy loop.
  void WaitForNextTick() override;
  DosDate Date() override;
  DosTime Time() override;

 private:
  IdleWait& idle_;
};

}  // namespace rorodir
