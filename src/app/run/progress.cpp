#include "app/run/progress.h"

#include <cmath>

#include "app/run/screen_text.h"
#include "menu/screen/screen_services.h"

namespace rorodir {

void DrawProgressBar(Services& services, uint8_t row, uint8_t first, uint8_t last, int32_t value,
                     int32_t total, uint8_t trackAttr, uint8_t markAttr) {
  Console& console = services.console;
  const uint8_t remembered = console.CurrentAttribute();
  const int w = last - first + 1;
  // The offset is the single-precision 0.05, so that value == total lands
  // on the last cell and not one past it.
  constexpr double kOffset = static_cast<double>(0.05f);
  int mark = first;
  if (total != 0) {
    // Clamped in floating point: a huge quotient must not overflow an int.
    const double place =
        first + std::floor(w * (static_cast<double>(value) / static_cast<double>(total)) - kOffset);
    mark = place < first ? first : place > last ? last : static_cast<int>(place);
  }
  SetAttribute(services, trackAttr);
  console.SetCursor(row, first);
  console.WriteText(std::string(static_cast<size_t>(w), '\xB1'));
  SetAttribute(services, markAttr);
  console.SetCursor(row, mark);
  console.WriteText("\xDB");
  SetAttribute(services, remembered);
}

namespace {

// Seconds since midnight, with a day added once the tick count has gone
// below the one at the start: the display then still lasts its length.
class DayClock {
 public:
  explicit DayClock(Clock& clock) : clock_(clock), startTicks_(clock.Ticks()) {}
  double StartSeconds() const { return startTicks_ * Clock::kSecondsPerTick; }
  double Now() {
    const uint32_t ticks = clock_.Ticks();
    if (ticks < startTicks_) passedMidnight_ = true;
    return ticks * Clock::kSecondsPerTick + (passedMidnight_ ? 86400.0 : 0.0);
  }

 private:
  Clock& clock_;
  uint32_t startTicks_;
  bool passedMidnight_ = false;
};

bool EndsTheWait(const KeyStroke& key) { return key.character == 27 || key.character == 13; }

}  // namespace

void RunProgressDisplay(Services& services, AppState& state) {
  Clock& clock = services.machine.clock;
  state.barRow = 23;
  state.barLeft = 20;
  state.barRight = 60;
  const double seconds = state.mapCount / 45.0;
  state.barTotal = static_cast<int32_t>(RoundHalfEven(seconds));
  DayClock dayClock(clock);
  state.barStart = static_cast<int32_t>(RoundHalfEven(dayClock.StartSeconds()));
  state.barEnd = static_cast<int32_t>(RoundHalfEven(seconds + state.barStart));
  PrintAt(services.console, 24, 20, kScaleLine);
  const double length = state.barEnd - state.barStart;
  for (bool waited = false;; waited = true) {
    const double elapsed = dayClock.Now() - state.barStart;
    state.barElapsed = static_cast<int32_t>(RoundHalfEven(elapsed));
    DrawProgressBar(services, state.barRow, state.barLeft, state.barRight, state.barElapsed,
                    state.barTotal, 1, 1);
    if (elapsed >= length) {
      // The page reaches the terminal at waits; a display over before its
      // first wait would otherwise never be seen.
      if (!waited) services.machine.video.Present();
      break;
    }
    // Esc or Enter ends the wait early; any other key stays for later.
    if (services.machine.keyboard.TakeWaitingKey(&EndsTheWait)) break;
    // Nothing on the screen can change before the next tick.
    clock.WaitForNextTick();
  }
}

}  // namespace rorodir
