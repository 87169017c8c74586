// Titles over arbitrary compiled-map bytes and arbitrary entity text: a
// title is at most 60 characters of code page 437 without control
// characters or double quotes, and no read goes past the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/catalogue/map_titles.h"
#include "app/mapslist/maps_list_line.h"
#include "fuzz_support.h"
#include "gamefiles/bsp_file.h"

namespace {

void CheckTitle(const rorodir::Text& title) {
  FUZZ_CHECK(title.size() <= rorodir::kMaxTitle);
  for (char c : title) {
    const auto b = static_cast<uint8_t>(c);
    FUZZ_CHECK(b >= 0x20 && b != 0x7F && c != '"');
  }
  FUZZ_CHECK(title.empty() || (title.front() != ' ' && title.back() != ' '));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rorodir;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  MemorySource source(bytes);
  if (const auto lump = ReadEntityLump(source)) {
    FUZZ_CHECK(lump->size() <= kMaxEntityLump && lump->size() <= size);
  }
  CheckTitle(BspTitle(source));
  CheckTitle(MapTitle(bytes));
  Text line;
  AppendMapsListLine(line, "NAME", MapTitle(bytes));
  FUZZ_CHECK(line.find_first_of("\r\n") == Text::npos);
  return 0;
}
