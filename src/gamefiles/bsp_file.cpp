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

// Magic or version, then (Quake 2) the version, then the lump directory:
// an offset and a length for each lump, lump 0 the entities.
struct HeaderLayout {
  MapFormat format = MapFormat::kUnknown;
  size_t lumpZero = 0;  // where lump 0's offset stands
  size_t size = 0;      // the header with its whole directory
};

HeaderLayout LayoutOf(const std::string& first) {
  constexpr size_t kQuakeHeader = 4 + 15 * 8;
  constexpr size_t kQuake2Header = 8 + 19 * 8;
  if (first.size() >= 8 && first.compare(0, 4, "IBSP") == 0 && SignedLe32(first, 4) == kQuake2Version) {
    return {MapFormat::kIbsp38, 8, kQuake2Header};
  }
  if (first.size() < 4) return {};
  if (SignedLe32(first, 0) == kQuakeVersion) return {MapFormat::kBsp29, 4, kQuakeHeader};
  if (first.compare(0, 4, "BSP2") == 0) return {MapFormat::kBsp2, 4, kQuakeHeader};
  if (first.compare(0, 4, "2PSB") == 0) return {MapFormat::k2psb, 4, kQuakeHeader};
  return {};
}

}  // namespace

EntityLump BspEntitiesAfterFirstRead(const std::optional<std::string>& first, ByteSource& bsp) {
  EntityLump lump;
  const auto fail = [&](MapFault fault) {
    lump.fault = fault;
    return std::move(lump);
  };
  if (!first) return fail(MapFault::kUnreadable);
  const HeaderLayout layout = LayoutOf(*first);
  lump.format = layout.format;
  if (layout.format == MapFormat::kUnknown) {
    // Too few bytes to say "IBSP" and its version is a header cut short.
    const bool cut = first->size() < 4 || (first->size() < 8 && first->compare(0, 4, "IBSP") == 0);
    return fail(cut ? MapFault::kHeaderCutShort : MapFault::kUnknownFormat);
  }
  if (first->size() < layout.size) return fail(MapFault::kHeaderCutShort);
  const int32_t offset = SignedLe32(*first, layout.lumpZero);
  const int32_t length = SignedLe32(*first, layout.lumpZero + 4);
  if (offset < 0 || length < 0) return fail(MapFault::kLumpOutsideFile);
  const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(length);
  if (end > std::max<uint64_t>(bsp.Size(), first->size())) return fail(MapFault::kLumpOutsideFile);
  if (static_cast<uint64_t>(length) > kMaxEntityLump) return fail(MapFault::kLumpTooLarge);
  if (end <= first->size()) {
    lump.entities.assign(*first, static_cast<size_t>(offset), static_cast<size_t>(length));
    return lump;
  }
  if (static_cast<uint64_t>(offset) >= first->size()) {
    std::optional<std::string> read = bsp.Read(static_cast<uint64_t>(offset), static_cast<size_t>(length));
    if (!read) return fail(MapFault::kUnreadable);
    lump.entities = std::move(*read);
    return lump;
  }
  // Only what follows the bytes in hand: a packed map cannot seek back
  // without unpacking from its start again.
  const std::optional<std::string> rest =
      bsp.Read(first->size(), static_cast<size_t>(end - first->size()));
  if (!rest) return fail(MapFault::kUnreadable);
  lump.entities.reserve(static_cast<size_t>(length));
  lump.entities.assign(*first, static_cast<size_t>(offset));
  lump.entities += *rest;
  return lump;
}

EntityLump ReadBspEntities(ByteSource& bsp) {
  // The first few kilobytes come at once, since a small map's entities are
  // among them.
  const size_t first = static_cast<size_t>(std::min<uint64_t>(bsp.Size(), kEntityLumpFirstRead));
  return BspEntitiesAfterFirstRead(bsp.Read(0, first), bsp);
}

std::optional<std::string> LumpAfterFirstRead(const std::optional<std::string>& header,
                                              ByteSource& bsp) {
  EntityLump lump = BspEntitiesAfterFirstRead(header, bsp);
  if (lump.fault != MapFault::kNone) return std::nullopt;
  return std::move(lump.entities);
}

std::optional<std::string> ReadEntityLump(ByteSource& bsp) {
  EntityLump lump = ReadBspEntities(bsp);
  if (lump.fault != MapFault::kNone) return std::nullopt;
  return std::move(lump.entities);
}

}  // namespace rorodir
