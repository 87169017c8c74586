#pragma once

// The terminal's input side below the key decoder: its bytes as they
// arrive, and the signs that the terminal has gone away.

#include <time.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/terminal/key_decoder.h"

namespace rorodir {

// The bytes of a terminal descriptor. Never blocks longer than a Peek's
// patience; records end of file and read errors instead of throwing.
class TerminalBytes : public KeyByteSource {
 public:
  explicit TerminalBytes(int fd) : fd_(fd) {}

  // Reads what has arrived, up to a bound, without waiting.
  void ReadArrived();
  std::optional<uint8_t> Peek(size_t ahead, std::chrono::milliseconds patience) override;
  void Take(size_t count) override;
  // Forgets every byte read so far.
  void Clear() { bytes_.clear(); }
  // End of file or an I/O error came: the terminal is gone.
  bool gone() const { return gone_; }
  // A 03h byte came: Ctrl+C, also where it is no signal (no controlling
  // terminal, or another interrupt character).
  bool interrupted() const { return interrupted_; }

 private:
  // Waits up to `wait` for input and reads once; true when bytes came.
  bool ReadOnce(std::chrono::milliseconds wait);

  int fd_;
  std::deque<uint8_t> bytes_;
  bool gone_ = false;
  bool interrupted_ = false;
};

// True when the terminal on fd has hung up or failed, as poll reports it.
bool TerminalHungUp(int fd);

// The Esc delay in milliseconds from an ESCDELAY value (the curses
// convention); 25 ms when it is unset or not a number.
std::chrono::milliseconds EscDelayFrom(const char* value);

// A wait for ppoll and nanosleep; a negative one is none.
inline timespec ToTimespec(std::chrono::microseconds time) {
  if (time.count() < 0) time = std::chrono::microseconds(0);
  return {static_cast<time_t>(time.count() / 1000000), static_cast<long>(time.count() % 1000000) * 1000};
}

}  // namespace rorodir
