#pragma once

// Fault injection through the process's resource limits: a child that is
// to crash on purpose leaves no core file, a writer meets a file-size
// limit, an opener finds no descriptor left.

#include <sys/resource.h>

namespace rorodir {

// In a forked child about to crash on purpose: no core file is written.
inline void ForbidCoreFiles() {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

// This process's files may grow to `bytes` and no further; false when
// the limit cannot be set.
inline bool LimitFileSize(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// While it lives, descriptors from `lowestRefused` on cannot be opened;
// the old limit comes back with it. set() is false when it could not be
// set.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int lowestRefused) {
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
    const rlimit limit{static_cast<rlim_t>(lowestRefused), saved_.rlim_max};
    set_ = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
  }
  ~DescriptorLimit() { Lift(); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  bool set() const { return set_; }
  // The old limit back before the end of the scope.
  void Lift() {
    if (set_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    set_ = false;
  }

 private:
  rlimit saved_{};
  bool set_ = false;
};

}  // namespace rorodir
