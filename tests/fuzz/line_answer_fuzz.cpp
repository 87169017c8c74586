// Line-input answers of both kinds over arbitrary bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dos/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const rorodir::Text text = rorodir::TextAnswer(line);
  if (text.size() > line.size()) std::abort();
  const double number = rorodir::NumberAnswer(line);
  (void)number;
  return 0;
}
