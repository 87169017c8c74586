#pragma once

#include <cstdint>
#include <optional>

namespace rorodir {

namespace scan {
// A key sequence the terminal sent that no PC key stands for (F11, a focus
// report, Shift+Home ...): an extended key that nothing handles, so it
// sounds the tone where an unhandled extended key does, and is ignored
// elsewhere. No PC key has scan code 0.
inline constexpr uint8_t kUnknown = 0;
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kAltL = 38;
inline constexpr uint8_t kF1 = 59;
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
}  // namespace scan

// One keystroke as the PC keyboard delivers it: a character, or a zero
// character followed by a scan code (an extended key).
struct KeyStroke {
  uint8_t character = 0;
  uint8_t scanCode = 0;
  bool extended() const { return character == 0; }
  bool unknown() const { return character == 0 && scanCode == scan::kUnknown; }
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a keystroke is waiting. When none is, waits up to one clock
  // tick for one before answering, so polling loops stay idle.
  virtual bool KeyWaiting() = 0;
  // The next keystroke, or nullopt when none is waiting.
  virtual std::optional<KeyStroke> ReadKey() = 0;
  // True when a keystroke is waiting already. Never waits.
  virtual bool KeyTypedAhead() { return false; }
  // Takes the first waiting keystroke that `wanted` accepts out of the
  // queue; the others stay waiting, in order. Never waits. A keyboard that
  // cannot look ahead has none to give.
  virtual std::optional<KeyStroke> TakeWaitingKey(bool (*wanted)(const KeyStroke&)) {
    (void)wanted;
    return std::nullopt;
  }
};

}  // namespace rorodir
