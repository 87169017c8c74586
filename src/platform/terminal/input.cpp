/*
 * Queues a terminal's bytes so that a caller can look ahead before consuming them. ReadArrived and
 * Peek both fill the queue through ReadOnce, and Take drops bytes from its front. Once the
 * terminal is gone nothing more is read, but queued bytes can still be peeked.
 */
#include "platform/terminal/input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace rorodir {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kDefaultEscDelay{25};
constexpr milliseconds kMaxEscDelay{2000};
// A read takes what the terminal driver holds; bounding the reads keeps one
// call short even under a flood.
constexpr size_t kReadSize = 4096;
constexpr int kMaxReads = 16;

constexpr short kGoneEvents = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

bool TerminalBytes::ReadOnce(milliseconds wait) {
  if (gone_) return false;
  pollfd p{fd_, POLLIN, 0};
  const int ready = poll(&p, 1, static_cast<int>(std::max<milliseconds::rep>(wait.count(), 0)));
  if (ready <= 0) return false;  // nothing yet, or a signal came
  // Input is tested before hang-up, so bytes that arrived ahead of a hang-up are still read.
  if (!(p.revents & POLLIN)) {
    if (p.revents & kGoneEvents) gone_ = true;
    return false;
  }
  uint8_t buffer[kReadSize];
  const ssize_t got = read(fd_, buffer, sizeof buffer);
  if (got > 0) {
    // The 03h also stays in the queue; the flag is not reset here, and it ends Peek's waiting.
    if (std::memchr(buffer, 0x03, static_cast<size_t>(got))) interrupted_ = true;
    bytes_.insert(bytes_.end(), buffer, buffer + got);
    return true;
  }
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) gone_ = true;
  return false;
}

void TerminalBytes::ReadArrived() {
  for (int i = 0; i < kMaxReads && ReadOnce(milliseconds(0)); ++i) {
  }
}

std::optional<uint8_t> TerminalBytes::Peek(size_t ahead, milliseconds patience) {
  // One deadline for the whole call: neither a signal nor a trickle of bytes extends the wait.
  const auto deadline = Clock::now() + patience;
  while (bytes_.size() <= ahead && !gone_ && !interrupted_) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      ReadOnce(milliseconds(0));
      break;
    }
    ReadOnce(left);
  }
  if (bytes_.size() <= ahead) return std::nullopt;
  return bytes_[ahead];
}

void TerminalBytes::Take(size_t count) {
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes_.size())));
}

bool TerminalHungUp(int fd) {
  // With no events requested, poll still reports hang-up and errors, while pending input does not
  // count.
  pollfd p{fd, 0, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & kGoneEvents);
}

milliseconds EscDelayFrom(const char* value) {
  if (!value || !*value) return kDefaultEscDelay;
  char* end = nullptr;
  errno = 0;
  const long ms = std::strtol(value, &end, 10);
  // "40x" gives 25 ms, "5000" is cut to 2000, and "0" stays 0.
  if (*end != '\0' || errno != 0 || ms < 0) return kDefaultEscDelay;
  return std::min(milliseconds(ms), kMaxEscDelay);
}

}  // namespace rorodir
