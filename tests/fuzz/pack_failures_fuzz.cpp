// The pack readers (PACK, ZIP through libzip, the entity lumps of up to
// eight entries) over arbitrary bytes while the source fails one read, or
// the program's memory runs out at one allocation: nothing but DosError or
// std::bad_alloc leaves them, and a failure that happened is never passed
// off as a damaged pack or a map without a title: it always comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>

#include "app/catalogue/map_titles.h"
#include "app/catalogue/pack_maps.h"
#include "fuzz_support.h"
#include "gamefiles/pack_files.h"
#include "platform/dos_error.h"

namespace {

// Counts down the allocations of the readers; at 0 the next one fails.
// Negative: nothing is counted (libFuzzer's own allocations, the checks).
long gAllocationsLeft = -1;
bool gAllocationFailed = false;

void* Allocate(size_t size) {
  if (gAllocationsLeft == 0) {
    gAllocationsLeft = -1;
    gAllocationFailed = true;
    throw std::bad_alloc();
  }
  if (gAllocationsLeft > 0) --gAllocationsLeft;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

// A source whose nth read fails as the host's does (an I/O error).
class FailingSource : public rorodir::MemorySource {
 public:
  FailingSource(std::string_view bytes, int failAt) : MemorySource(bytes), failAt_(failAt) {}
  bool ReadAt(uint64_t offset, size_t length, char* out) override {
    FUZZ_CHECK(offset <= Size() && length <= Size() - offset);
    if (reads_++ == failAt_) {
      failed = true;
      throw rorodir::DosError(rorodir::error::kDeviceIoError, "Device I/O error", "Input/output error");
    }
    return MemorySource::ReadAt(offset, length, out);
  }
  bool failed = false;

 private:
  int failAt_;
  int reads_ = 0;
};

// Everything a run does with a pack: its directory, then its maps' titles.
void ReadPack(rorodir::ByteSource& source) {
  using namespace rorodir;
  if (source.Size() >= 4) {
    if (const auto entries = ReadPackDirectory(source)) {
      size_t read = 0;
      for (const PackEntry& e : *entries) {
        if (read++ == 8) break;
        SliceSource bsp(source, e.offset, e.length);
        BspTitle(bsp);
      }
    }
  }
  const auto archive = ZipArchive::Open(source);
  if (!archive) return;
  const auto entries = archive->Entries();
  if (!entries) return;
  size_t opened = 0;
  for (const PackEntry& e : *entries) {
    if (opened == 8) break;
    if (!PackMapName(e.name) && e.length > 4096) continue;
    const auto entry = archive->EntrySource(e.offset);
    if (!entry) continue;
    ++opened;
    BspTitle(*entry);
  }
}

}  // namespace

// The nothrow forms are not counted: a caller of one copes with nullptr
// by design, and an injected failure there would pass unseen.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rorodir;
  if (size < 3) return 0;
  // The first byte says which failure, the next two when it comes.
  const bool memory = data[0] & 1;
  const int when = data[1] | data[2] << 8;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
  FailingSource source(bytes, memory ? -1 : when);
  gAllocationFailed = false;
  gAllocationsLeft = memory ? when : -1;
  bool escaped = false;
  try {
    ReadPack(source);
  } catch (const DosError&) {
    escaped = true;
  } catch (const std::bad_alloc&) {
    escaped = true;
  }
  gAllocationsLeft = -1;
  const bool failed = source.failed || gAllocationFailed;
  FUZZ_CHECK(!failed || escaped);
  // Nothing fails of itself: what escaped is what was injected.
  FUZZ_CHECK(!escaped || failed);
  return 0;
}
