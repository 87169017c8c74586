#pragma once

#include <cstddef>
#include <cstdint>

#include "support/fake_machine.h"

namespace rorodir {

// Fills the page with letters running from `first` through the alphabet, one
// a cell, in `attribute`, so that a stray write shows.
inline void FillWithLetters(FakeVideo& video, char first, uint8_t attribute) {
  auto& page = video.page();
  for (size_t i = 0; i < page.size(); i += 2) {
    page[i] = static_cast<uint8_t>(first + (i / 2) % 26);
    page[i + 1] = attribute;
  }
}

}  // namespace rorodir
