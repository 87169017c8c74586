#include "gamefiles/bsp_file.h"

#include <algorithm>

#include "gamefiles/little_endian.h"

namespace rorodir {
namespace {

// A signed field: offsets and lengths below zero are refused.
int32_t SignedLe32(const std::string& bytes, size_t at) {
  return static_cast<int32_t>(Le32(bytes.data() + at));
}

constexpr int32_t kQuakeVersion = 29;
constexpr int32_t kQuake2Version = 38;

}  // namespace

std::optional<std::string> LumpAfterFirstRead(const std::optional<std::string>& header,
                                              ByteSource& bsp) {
  if (!header || header->size() < 16) return std::nullopt;
  size_t lump = 0;
  if (header->compare(0, 4, "IBSP") == 0 && SignedLe32(*header, 4) == kQuake2Version) {
    lump = 8;
  } else if (SignedLe32(*header, 0) == kQuakeVersion || header->compare(0, 4, "BSP2") == 0 ||
             header->compare(0, 4, "2PSB") == 0) {
    lump = 4;
  } else {
    return std::nullopt;
  }
  const int32_t offset = SignedLe32(*header, lump);
  const int32_t length = SignedLe32(*header, lump + 4);
  if (offset < 0 || length < 0 || static_cast<uint64_t>(length) > kMaxEntityLump) {
    return std::nullopt;
  }
  const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(length);
  if (end <= header->size()) return header->substr(static_cast<size_t>(offset), static_cast<size_t>(length));
  if (static_cast<uint64_t>(offset) >= header->size()) {
    return bsp.Read(static_cast<uint64_t>(offset), static_cast<size_t>(length));
  }
  // Only what follows the bytes in hand: a packed map cannot seek back
  // without unpacking from its start again.
  const std::optional<std::string> rest =
      bsp.Read(header->size(), static_cast<size_t>(end - header->size()));
  if (!rest) return std::nullopt;
  return header->substr(static_cast<size_t>(offset)) + *rest;
}

std::optional<std::string> ReadEntityLump(ByteSource& bsp) {
  // Magic or version, then (Quake 2) the version, then lump 0's offset and
  // length; the first few kilobytes come at once, since a small map's
  // entities are among them.
  const size_t first = static_cast<size_t>(std::min<uint64_t>(bsp.Size(), kEntityLumpFirstRead));
  return LumpAfterFirstRead(bsp.Read(0, first), bsp);
}

}  // namespace rorodir
