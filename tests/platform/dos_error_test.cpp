/*
 * Checks how thrown failures are turned into DOS error numbers, and which of them a tolerant run
 * swallows. One table of throwing functions feeds both tests: the first catches each failure
 * itself and has it classified, the second lets RunTolerating meet it, so both functions are held
 * to the same list of tolerated failures.
 */
#include "platform/dos_error.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rorodir {
namespace {

struct ClassifyCase {
  std::string name;
  std::function<void()> fail;
  std::optional<int> number;  // nullopt: not tolerated
  std::string text;
};

const std::vector<ClassifyCase>& ClassifyCases() {
  static const std::vector<ClassifyCase> cases = {
      {"dos error", [] { throw DosError(error::kPathNotFound, "Path not found"); },
       error::kPathNotFound, "Path not found"},
      {"no memory", [] { throw std::bad_alloc(); }, error::kOutOfMemory, "Out of memory"},
      {"length", [] { throw std::length_error("vector"); }, error::kOutOfMemory, "Out of memory"},
      {"index", [] { throw std::out_of_range("at"); }, error::kSubscriptOutOfRange,
       "Subscript out of range"},
      {"range", [] { throw std::range_error("r"); }, error::kOverflow, "Overflow"},
      {"overflow", [] { throw std::overflow_error("o"); }, error::kOverflow, "Overflow"},
      {"underflow", [] { throw std::underflow_error("u"); }, error::kOverflow, "Overflow"},
      {"logic error", [] { throw std::logic_error("a test's script ran out"); }, std::nullopt, ""},
      {"plain runtime error", [] { throw std::runtime_error("other"); }, std::nullopt, ""},
      {"no exception class", [] { throw 42; }, std::nullopt, ""},
  };
  return cases;
}

TEST(ClassifyFailure, GivesTheDosNumberOfEachToleratedFailureAndNothingForTheRest) {
  for (const ClassifyCase& c : ClassifyCases()) {
    SCOPED_TRACE(c.name);
    std::exception_ptr failure;
    try {
      c.fail();
    } catch (...) {
      failure = std::current_exception();
    }
    const std::optional<ToleratedFailure> found = ClassifyFailure(failure);
    ASSERT_EQ(found.has_value(), c.number.has_value());
    // Past the assertion above, both optionals are set or both are empty, so c.number can be
    // dereferenced below.
    if (!found) continue;
    EXPECT_EQ(found->number, *c.number);
    EXPECT_EQ(std::string(found->text), c.text);
    EXPECT_EQ(found->dosError != nullptr, c.name == "dos error");
  }
}

TEST(RunTolerating, EndsAToleratedFailureAndLetsAnyOtherPass) {
  for (const ClassifyCase& c : ClassifyCases()) {
    SCOPED_TRACE(c.name);
    bool completed = false;
    bool passed = false;
    try {
      completed = RunTolerating(c.fail);
    } catch (...) {
      passed = true;
    }
    // False in both outcomes: a tolerated failure makes RunTolerating return false, and one that
    // passes through skips the assignment, so completed keeps its first value. Only passed tells
    // the two apart.
    EXPECT_FALSE(completed);
    EXPECT_EQ(passed, !c.number.has_value());
  }
  // The one run that throws nothing, and the only one that may report true.
  EXPECT_TRUE(RunTolerating([] {}));
}

}  // namespace
}  // namespace rorodir
