/*
 * Checks which exceptions a tolerant step swallows and how it records them. A step runs as a
 * callable; a tolerated exception makes the runner return false and fills a StepFailure with a
 * number and message, while a second StepFailure is marked only when files made from the step are
 * spoiled. Other exceptions reach the caller.
 */
#include "app/state/tolerant_step.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos_error.h"

namespace rorodir {
namespace {

struct ToleratedCase {
  const char* name;
  std::function<void()> fail;
  int number;
  const char* message;
  bool absent;  // noted as the step's failure only, not as spoiling
};

// Every failure the work phase tolerates, with the number and words it is
// noted under, and whether it spoils the files made from the step.
TEST(ToleratePolicy, NotesEachFailureOnceWithItsNumberAndSpoilsUnlessAbsent) {
  // Only a file, path or drive that is not there counts as absent. Too many open files is a
  // DosError as well, yet it spoils.
  const std::vector<ToleratedCase> cases = {
      {"FileNotFound", [] { throw DosError(error::kFileNotFound, "File not found"); }, 53, "File not found", true},
      {"PathNotFound", [] { throw DosError(error::kPathNotFound, "Path not found"); }, 76, "Path not found", true},
      {"NoDrive", [] { throw DosError(error::kDeviceUnavailable, "Device unavailable"); }, 68,
       "Device unavailable", true},
      {"NoDescriptor", [] { throw DosError(error::kTooManyFiles, "Too many files", "x", "/h"); }, 67,
       "Too many files", false},
      {"NoMemory", [] { throw std::bad_alloc(); }, 7, "Out of memory", false},
      {"TooLong", [] { throw std::length_error("x"); }, 7, "Out of memory", false},
      {"PastTheList", [] { throw std::out_of_range("x"); }, 9, "Subscript out of range", false},
      {"Range", [] { throw std::range_error("x"); }, 6, "Overflow", false},
      {"Overflow", [] { throw std::overflow_error("x"); }, 6, "Overflow", false},
      {"Underflow", [] { throw std::underflow_error("x"); }, 6, "Overflow", false}};
  for (const ToleratedCase& c : cases) {
    SCOPED_TRACE(c.name);
    StepFailure failure;
    StepFailure spoiled;
    EXPECT_FALSE(RunNotingFailure(c.fail, &failure, &spoiled));
    EXPECT_TRUE(failure.failed);
    EXPECT_EQ(failure.number, c.number);
    EXPECT_EQ(failure.message, c.message);
    EXPECT_EQ(spoiled.failed, !c.absent);
    // The first failure stands.
    RunFeedingStep([] { throw DosError(error::kDiskFull, "Disk full"); }, spoiled, &failure);
    EXPECT_EQ(failure.number, c.number);
    // The same rule, handed on whole.
    bool absent = !c.absent;
    // absent starts as the opposite of the expected value, so the check below passes only if the
    // handler was really called.
    EXPECT_FALSE(RunTolerating(c.fail, [&](const ToleratedFailure& f) { absent = f.absent; }));
    EXPECT_EQ(absent, c.absent);
  }
}

TEST(ToleratePolicy, ACompletedStepNotesNothingAndOtherErrorsPass) {
  StepFailure failure;
  StepFailure spoiled;
  EXPECT_TRUE(RunNotingFailure([] {}, &failure, &spoiled));
  EXPECT_FALSE(failure.failed || spoiled.failed);
  // std::length_error and std::out_of_range derive from std::logic_error and are tolerated, but a
  // plain std::logic_error must pass through and leave failure unmarked.
  EXPECT_THROW(RunTolerantStep([] { throw std::logic_error("a test's own"); }, &failure), std::logic_error);
  EXPECT_FALSE(failure.failed);
}

}  // namespace
}  // namespace rorodir
