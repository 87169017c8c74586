#pragma once

#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace rorodir {

// Error numbers carried by DosError. The numbers are ours; the phase rule of
// the main sequence prints them.
namespace error {
inline constexpr int kIllegalFunctionCall = 5;  // argument out of range
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;  // list of no entries
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kBadFileNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;       // no file descriptor left
inline constexpr int kDeviceUnavailable = 68;  // drive or printer missing
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace error

// The one failure type of every service. Only this type is swallowed by a
// tolerant step; anything else (a test's exhausted key script, say) passes.
class DosError : public std::runtime_error {
 public:
  // `message` is DOS's own ("Path not found"); `reason` the host's words
  // for the same failure (strerror, lp's message, the setting that maps a
  // drive); `hostPath` the host path it concerns, when the service knew it.
  DosError(int number, const std::string& message, std::string reason = {},
           std::string hostPath = {})
      : std::runtime_error(message),
        number_(number),
        reason_(std::move(reason)),
        hostPath_(std::move(hostPath)) {}
  int number() const { return number_; }
  const std::string& reason() const { return reason_; }
  const std::string& hostPath() const { return hostPath_; }

 private:
  int number_;
  std::string reason_;
  std::string hostPath_;
};

// What a user is told of a failure: the host's words where it gave some,
// else DOS's, with the DOS number after them: "Permission denied (error 70)".
inline std::string ErrorReason(const DosError& e) {
  std::string out = e.reason().empty() ? std::string(e.what()) : e.reason();
  if (e.number() != 0) out += " (error " + std::to_string(e.number()) + ")";
  return out;
}

// True for the errors that say a drive, folder or file is not there to be
// had; any other (out of memory, no descriptor left, an I/O error) is a
// failure that a lookup must not pass off as an absence.
inline bool IsAbsence(const DosError& e) {
  return e.number() == error::kFileNotFound || e.number() == error::kPathNotFound ||
         e.number() == error::kDeviceUnavailable;
}

// A failure the work phase tolerates, in DOS's terms: the error number and
// words DOS would have raised for it, and the DosError itself when it was
// one (valid while the exception it came from is held). absent: the failure
// says a drive, folder or file is not there (see IsAbsence); anything else
// is the host or the program failing.
struct ToleratedFailure {
  int number = 0;
  const char* text = "";
  const DosError* dosError = nullptr;
  bool absent = false;
};

// The one rule of what the work phase tolerates: a DosError, or a list or
// arithmetic error as DOS would have raised one (out of memory, a length
// or an index out of range, an overflow). nullopt for anything else (a
// test's exhausted key script, say), which passes on.
inline std::optional<ToleratedFailure> ClassifyFailure(const std::exception_ptr& failure) noexcept {
  try {
    std::rethrow_exception(failure);
  } catch (const DosError& e) {
    return ToleratedFailure{e.number(), e.what(), &e, IsAbsence(e)};
  } catch (const std::bad_alloc&) {
    return ToleratedFailure{error::kOutOfMemory, "Out of memory"};
  } catch (const std::length_error&) {
    return ToleratedFailure{error::kOutOfMemory, "Out of memory"};
  } catch (const std::out_of_range&) {
    return ToleratedFailure{error::kSubscriptOutOfRange, "Subscript out of range"};
  } catch (const std::range_error&) {
    return ToleratedFailure{error::kOverflow, "Overflow"};
  } catch (const std::overflow_error&) {
    return ToleratedFailure{error::kOverflow, "Overflow"};
  } catch (const std::underflow_error&) {
    return ToleratedFailure{error::kOverflow, "Overflow"};
  } catch (...) {
  }
  return std::nullopt;
}

// Runs an operation of the work phase; false when it failed in a way
// ClassifyFailure tolerates, which is handed to onFailure. Anything else
// passes.
template <typename Operation, typename OnFailure>
bool RunTolerating(Operation&& operation, OnFailure&& onFailure) {
  try {
    operation();
    return true;
  } catch (...) {
    const std::optional<ToleratedFailure> failure = ClassifyFailure(std::current_exception());
    if (!failure) throw;
    onFailure(*failure);
  }
  return false;
}

template <typename Operation>
bool RunTolerating(Operation&& operation) {
  return RunTolerating(operation, [](const ToleratedFailure&) {});
}

}  // namespace rorodir
