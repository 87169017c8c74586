#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_source.h"

// Pack files (PACK directories and ZIP archives) and the bytes they hold.
// Every reader takes what it reads from a ByteSource, which never reads past
// its end, and refuses a pack as a whole at the first thing that does not
// fit: a bad pack gives nullopt, never a partial directory. A pack that
// cannot be read at all (an I/O error, no descriptor or memory left) is no
// bad pack: that throws, DosError or std::bad_alloc, from every reader.
namespace rorodir {

// One file stored in a pack.
struct PackEntry {
  std::string name;     // as stored: "maps/base1.bsp"
  uint64_t offset = 0;  // PACK: where its bytes start; ZIP: its index
  uint64_t length = 0;  // bytes (uncompressed for ZIP)
};

// More entries than this make a pack hostile, not large.
inline constexpr uint64_t kMaxPackEntries = 65536;

// Why a reader gave up on a pack, for the user to be told.
enum class PackRefusal { kNone, kDamaged, kTooManyEntries };

// A ZIP entry's bytes are unpacked no further than this many times its
// packed size, nor past kMaxUnpacked: real maps pack far less than 100 to
// 1, and an entry that would cost more gives up its bytes beyond that.
inline constexpr uint64_t kMaxUnpackRatio = 100;
inline constexpr uint64_t kMaxUnpacked = 64 << 20;

// "PACK", the directory's offset and length (little-endian 32-bit), 64-byte
// entries of a 56-byte NUL-padded name, offset and length. nullopt for a
// truncated or inconsistent pack: a directory or an entry past the end,
// a length that is no whole number of entries, too many entries, a name
// without a NUL.
// why, when given, says which.
std::optional<std::vector<PackEntry>> ReadPackDirectory(ByteSource& pack, PackRefusal* why = nullptr);

// A ZIP archive read through libzip.
class ZipArchive {
 public:
  // nullptr when libzip refuses the archive (broken central directory,
  // truncated, not a ZIP) or it has more than kMaxPackEntries entries;
  // why, when given, says which. DosError, as for a pack that cannot be
  // read, when libzip itself cannot be loaded. source must outlive the
  // archive.
  static std::unique_ptr<ZipArchive> Open(ByteSource& source, PackRefusal* why = nullptr);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // The entries with their names in UTF-8 (libzip turns code page 437
  // names into UTF-8), offset holding the index; nullopt when an entry
  // cannot be read. Symbolic links and encrypted entries are left out:
  // their bytes are no file's.
  std::optional<std::vector<PackEntry>> Entries();
  // The bytes of the entry at index, read through its compression, as a
  // source that reads forward cheaply (reading backward starts over); all
  // its reads together unpack at most kMaxUnpackRatio times the packed
  // size and kMaxUnpacked, and a read past that fails at once. nullptr when
  // the entry cannot be opened.
  std::unique_ptr<ByteSource> EntrySource(uint64_t index);

 private:
  struct Handle;
  explicit ZipArchive(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace rorodir
