#include "gamefiles/zip_directory.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gamefiles/little_endian.h"

namespace rorodir {
namespace {

constexpr size_t kEndRecord = 22;
constexpr size_t kMaxComment = 0xFFFF;
constexpr size_t kEntryHeader = 46;
constexpr uint16_t kUnicodePathField = 0x7075;
constexpr uint16_t kEncrypted = 1;
constexpr uint8_t kUnix = 3;
constexpr uint8_t kMacOs = 19;

// Names libzip gives as they are stored: printable ASCII. It turns others
// into UTF-8 from code page 437 (control bytes too), or checks them.
bool PrintableAscii(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

std::optional<std::vector<PackEntry>> ReadPlainZipDirectory(ByteSource& zip) {
  const uint64_t size = zip.Size();
  if (size < kEndRecord) return std::nullopt;
  // The end record, its comment running to the end of the file.
  const size_t tailLength = static_cast<size_t>(std::min<uint64_t>(size, kEndRecord + kMaxComment));
  const std::optional<std::string> tail = zip.Read(size - tailLength, tailLength);
  if (!tail) return std::nullopt;
  // libzip weighs every end record it finds against the others: only an
  // archive with one, its comment running to the end, is plain.
  size_t end = std::string::npos;
  for (size_t at = 0; at + 4 <= tailLength; ++at) {
    if (std::memcmp(tail->data() + at, "PK\x05\x06", 4) != 0) continue;
    if (end != std::string::npos || at + kEndRecord > tailLength) return std::nullopt;
    end = at;
  }
  if (end == std::string::npos || end + kEndRecord + Le16(tail->data() + end + 20) != tailLength) {
    return std::nullopt;
  }
  const char* record = tail->data() + end;
  const uint16_t disk = Le16(record + 4);
  const uint16_t directoryDisk = Le16(record + 6);
  const uint16_t onThisDisk = Le16(record + 8);
  const uint16_t count = Le16(record + 10);
  const uint32_t directoryLength = Le32(record + 12);
  const uint32_t directoryOffset = Le32(record + 16);
  // ZIP64 marks its end record with all ones; more disks than one, or a
  // directory that does not end where the end record starts (data before
  // the archive, say) are left to libzip.
  const uint64_t endAt = size - tailLength + end;
  if (disk != 0 || directoryDisk != 0 || onThisDisk != count || count == 0xFFFF ||
      directoryOffset == 0xFFFFFFFF || directoryLength == 0xFFFFFFFF ||
      uint64_t(directoryOffset) + directoryLength != endAt || count > kMaxPackEntries) {
    return std::nullopt;
  }
  const std::optional<std::string> directory = zip.Read(directoryOffset, directoryLength);
  if (!directory) return std::nullopt;
  std::vector<PackEntry> entries;
  entries.reserve(count);
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (directory->size() - at < kEntryHeader) return std::nullopt;
    const char* entry = directory->data() + at;
    if (std::memcmp(entry, "PK\x01\x02", 4) != 0) return std::nullopt;
    const uint32_t compressed = Le32(entry + 20);
    const uint32_t length = Le32(entry + 24);
    const size_t nameLength = Le16(entry + 28);
    const size_t extraLength = Le16(entry + 30);
    const size_t commentLength = Le16(entry + 32);
    const uint16_t entryDisk = Le16(entry + 34);
    const uint32_t localOffset = Le32(entry + 42);
    const size_t total = kEntryHeader + nameLength + extraLength + commentLength;
    if (directory->size() - at < total) return std::nullopt;
    if (compressed == 0xFFFFFFFF || length == 0xFFFFFFFF || localOffset == 0xFFFFFFFF ||
        entryDisk != 0 || localOffset >= directoryOffset) {
      return std::nullopt;
    }
    // libzip takes the name of an Info-ZIP Unicode path field over the one
    // stored: such entries are its to read.
    for (size_t field = kEntryHeader + nameLength; field + 4 <= kEntryHeader + nameLength + extraLength;) {
      if (Le16(entry + field) == kUnicodePathField) return std::nullopt;
      field += 4 + Le16(entry + field + 2);
    }
    std::string name(entry + kEntryHeader, nameLength);
    if (!PrintableAscii(name)) return std::nullopt;
    at += total;
    // As ZipArchive::Entries: links and encrypted entries are none.
    const uint8_t system = static_cast<uint8_t>(Le16(entry + 4) >> 8);
    const uint32_t attributes = Le32(entry + 38);
    const bool link = (system == kUnix || system == kMacOs) && IsUnixLinkAttributes(attributes);
    if ((Le16(entry + 8) & kEncrypted) != 0 || link) continue;
    entries.push_back(PackEntry{std::move(name), i, length});
  }
  if (at != directory->size()) return std::nullopt;
  return entries;
}

}  // namespace rorodir
