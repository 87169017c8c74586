/*
 * Queues keystrokes in arrival order beside one flag, which TakeTone raises and Offer lowers on
 * finding the queue empty, so further tones are denied while keys still wait.
 */
#include "platform/terminal/key_buffer.h"

#include <algorithm>

namespace rorodir {

bool KeyBuffer::Offer(const DecodedKey& decoded) {
  // Tested before the reset below, so a paste marker meeting an empty queue does not permit
  // another tone.
  if (decoded.kind == DecodedKey::Kind::kIgnored) return false;
  if (keys_.empty()) toned_ = false;  // a new burst
  if (decoded.kind == DecodedKey::Kind::kRefused) return true;
  keys_.push_back(decoded.key);
  return false;
}

std::optional<KeyStroke> KeyBuffer::Take() {
  if (keys_.empty()) return std::nullopt;
  const KeyStroke key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<KeyStroke> KeyBuffer::TakeFirst(bool (*wanted)(const KeyStroke&)) {
  const auto found = std::find_if(keys_.begin(), keys_.end(), wanted);
  if (found == keys_.end()) return std::nullopt;
  // Copied first, because erase destroys the element.
  const KeyStroke key = *found;
  keys_.erase(found);
  return key;
}

bool KeyBuffer::TakeTone() {
  if (toned_) return false;
  toned_ = true;
  return true;
}

void KeyBuffer::Clear() {
  keys_.clear();
  toned_ = false;
}

}  // namespace rorodir
