// The PACK reader over arbitrary bytes: a pack is taken whole or refused;
// every entry it gives lies inside the file, has a name without NUL of at
// most 55 bytes, and the entries are no more than the directory holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "gamefiles/pack_files.h"

namespace {

// Counts what the reader asks for: the header and the directory once,
// never more than the input holds.
class CheckedSource : public rorodir::MemorySource {
 public:
  using MemorySource::MemorySource;
  bool ReadAt(uint64_t offset, size_t length, char* out) override {
    FUZZ_CHECK(offset <= Size() && length <= Size() - offset);
    asked += length;
    return MemorySource::ReadAt(offset, length, out);
  }
  uint64_t asked = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rorodir;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckedSource source(bytes);
  const auto entries = ReadPackDirectory(source);
  FUZZ_CHECK(source.asked <= 12 + size);
  if (!entries) return 0;
  FUZZ_CHECK(size >= 12 && bytes.substr(0, 4) == "PACK");
  FUZZ_CHECK(entries->size() <= kMaxPackEntries);
  FUZZ_CHECK(entries->size() * 64 <= size);
  for (const PackEntry& e : *entries) {
    FUZZ_CHECK(e.name.size() <= 55);
    FUZZ_CHECK(e.name.find('\0') == std::string::npos);
    FUZZ_CHECK(e.offset <= size && e.length <= size - e.offset);
  }
  return 0;
}
