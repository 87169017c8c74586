#pragma once

// The PC's keyboard buffer: at most 15 keys wait. Keys that arrive while it
// is full are dropped, with one tone for the whole burst, so that a pasted
// page cannot keep the program busy for minutes.

#include <cstddef>
#include <deque>
#include <optional>

#include "platform/terminal/key_decoder.h"

namespace rorodir {

class KeyBuffer {
 public:
  static constexpr size_t kCapacity = 15;

  // Takes a decoded key in; true when it calls for the tone: a refused
  // character, or the first key a full buffer drops since it last ran empty.
  bool Offer(const DecodedKey& decoded);
  std::optional<KeyStroke> Take();
  // Takes the first key that `wanted` accepts out of the queue; the others
  // keep their order.
  std::optional<KeyStroke> TakeFirst(bool (*wanted)(const KeyStroke&));
  bool empty() const { return keys_.empty(); }
  size_t size() const { return keys_.size(); }
  void Clear();

 private:
  std::deque<KeyStroke> keys_;
  bool dropping_ = false;
};

}  // namespace rorodir
