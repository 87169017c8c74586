#pragma once

// The keys that wait to be read: everything typed ahead or pasted, in
// order, however much arrives at once. A burst (a key that arrives while
// nothing waits, and whatever joins it before all of it has been read)
// gives at most one tone, so a pasted page of refused keys rings once.

#include <cstddef>
#include <deque>
#include <optional>

#include "platform/terminal/key_decoder.h"

namespace rorodir {

class KeyBuffer {
 public:
  // Takes a decoded key in; true when it calls for the tone (a refused
  // character). Nothing is ever dropped for want of room.
  bool Offer(const DecodedKey& decoded);
  std::optional<KeyStroke> Take();
  // Takes the first key that `wanted` accepts out of the queue; the others
  // keep their order.
  std::optional<KeyStroke> TakeFirst(bool (*wanted)(const KeyStroke&));
  // True at most once a burst: whether a tone may sound now.
  bool TakeTone();
  bool empty() const { return keys_.empty(); }
  size_t size() const { return keys_.size(); }
  void Clear();

 private:
  std::deque<KeyStroke> keys_;
  bool toned_ = false;
};

}  // namespace rorodir
