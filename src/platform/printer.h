#pragma once

#include <cstdint>
#include <string_view>

namespace rorodir {

// The first printer port. Bytes gather into one print job, which EndJob
// hands to the spooler; both raise DosError when the printer fails.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual void PrintBytes(std::string_view bytes) = 0;
  // Submits what was printed since the last EndJob; nothing when empty.
  virtual void EndJob() = 0;
};

}  // namespace rorodir
