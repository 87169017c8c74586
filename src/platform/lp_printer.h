#pragma once

#include <string>

#include "platform/printer.h"

namespace rorodir {

// The first printer port as a print job for the CUPS client lp.
class LpPrinter : public Printer {
 public:
  void PrintBytes(std::string_view bytes) override;
  void EndJob() override;

 private:
  std::string job_;
};

}  // namespace rorodir
