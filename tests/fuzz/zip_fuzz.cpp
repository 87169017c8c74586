// The ZIP reader (libzip through our byte source) over arbitrary bytes,
// and the titles of the maps it finds: never a read past the input, every
// entry that opens read through, a title within the list's rules. The
// directory read without libzip gives libzip's entries, or leaves the
// archive to it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/catalogue/map_titles.h"
#include "app/catalogue/pack_maps.h"
#include "fuzz_support.h"
#include "gamefiles/pack_files.h"
#include "gamefiles/zip_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rorodir;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  MemorySource source(bytes);
  const auto plain = ReadPlainZipDirectory(source);
  if (plain) FUZZ_CHECK(plain->size() <= kMaxPackEntries);
  const auto archive = ZipArchive::Open(source);
  if (!archive) return 0;
  const auto entries = archive->Entries();
  if (!entries) return 0;
  FUZZ_CHECK(entries->size() <= kMaxPackEntries);
  if (plain) {
    FUZZ_CHECK(plain->size() == entries->size());
    for (size_t i = 0; i < plain->size(); ++i) {
      FUZZ_CHECK((*plain)[i].name == (*entries)[i].name && (*plain)[i].length == (*entries)[i].length);
    }
  }
  size_t opened = 0;
  for (const PackEntry& e : *entries) {
    if (opened == 8) break;  // a bounded amount of work per input
    if (!PackMapName(e.name) && e.length > 4096) continue;
    const auto entry = archive->EntrySource(e.offset);
    if (!entry) continue;
    ++opened;
    const Text title = BspTitle(*entry);
    FUZZ_CHECK(title.size() <= kMaxTitle);
    FUZZ_CHECK(title.find_first_of("\"\r\n") == Text::npos);
    // Backward after forward starts over and still reads the same bytes.
    if (entry->Size() >= 2 && entry->Size() <= 65536) {
      const auto first = entry->Read(0, 1);
      const auto last = entry->Read(entry->Size() - 1, 1);
      if (first && last) FUZZ_CHECK(entry->Read(0, 1) == first);
    }
  }
  return 0;
}
