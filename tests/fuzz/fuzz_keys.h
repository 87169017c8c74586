#pragma once

// Key scripts from fuzz bytes: each byte one keystroke, weighted towards the
// keys the menu and the viewer handle.

#include <cstdint>
#include <vector>

#include "platform/keyboard.h"

namespace rorodir::fuzz {

inline KeyStroke KeyFromByte(uint8_t b, bool allowEnterAndEsc) {
  static constexpr uint8_t kScans[] = {scan::kUp,   scan::kDown,     scan::kPgUp,
                                       scan::kPgDn, scan::kHome,     scan::kEnd,
                                       scan::kAltL, scan::kCtrlLeft, scan::kCtrlRight,
                                       scan::kLeft, scan::kRight,    scan::kF1,
                                       scan::kInsert, scan::kDelete};
  constexpr uint8_t kScanCount = sizeof kScans;
  if (b < kScanCount * 8) return KeyStroke{0, kScans[b % kScanCount]};
  if (b < 0xF0) {
    uint8_t c = static_cast<uint8_t>(b % 96 + 32);  // printable, DEL as 127
    if (c == 127) c = 8;                            // backspace
    return KeyStroke{c, 0};
  }
  // Any other byte as a character or as an unknown scan code.
  const uint8_t other = static_cast<uint8_t>((b & 0x0F) * 17);
  if (b & 1) return KeyStroke{0, other == 0 ? uint8_t{1} : other};
  uint8_t c = other == 0 ? uint8_t{1} : other;
  if (!allowEnterAndEsc && (c == 13 || c == 27)) c = 9;
  return KeyStroke{c, 0};
}

}  // namespace rorodir::fuzz
