#pragma once

// Shared pieces of the fuzz targets: one fake machine per process (its temp
// folder reused by every input), keys decoded from bytes, and a check that
// stops the run with a message.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "dos/services.h"
#include "support/fake_machine.h"

namespace rorodir::fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::rorodir::fuzz::Fail(#condition, __FILE__, __LINE__))

// A fake machine on a temporary drive C:, made once. Each input gets fresh
// services (no file left open, cursor and colour as at start) and a clean
// keyboard, page and printer.
class Bench {
 public:
  static Bench& Get() {
    static Bench bench;
    return bench;
  }
  Services& Fresh() {
    services_.reset();
    fake_.keyboard.script.clear();
    fake_.video.Fill(' ', 0x07);
    fake_.printer.jobs.clear();
    fake_.printer.pending.clear();
    services_ = std::make_unique<Services>(fake_.machine);
    services_->console.SetCursor(1, 1);
    services_->console.SetColour(7, 0);
    return *services_;
  }
  FakeMachine& fake() { return fake_; }
  const std::string& folder() const { return fake_.driveC->path(); }
  // Writes bytes to a host file below drive C:.
  void WriteHostFile(const std::string& relative, const std::string& bytes) {
    fake_.driveC->WriteFile(relative, bytes);
  }

 private:
  Bench() = default;
  FakeMachine fake_;
  std::unique_ptr<Services> services_;
};

}  // namespace rorodir::fuzz
