#include "platform/lp_printer.h"

#include "platform/dos_error.h"

namespace rorodir {

// Stand-in until printing is built: the printer is absent.
void LpPrinter::PrintBytes(std::string_view bytes) { job_ += bytes; }
void LpPrinter::EndJob() {
  job_.clear();
  throw DosError(error::kDeviceUnavailable, "Device unavailable");
}

}  // namespace rorodir
