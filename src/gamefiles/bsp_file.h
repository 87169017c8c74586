#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gamefiles/pack_files.h"

namespace rorodir {

// An entity lump larger than this is not read.
inline constexpr uint64_t kMaxEntityLump = 1 << 20;

// A compiled map's format, as its first bytes give it.
enum class MapFormat : uint8_t {
  kUnknown,
  kIbsp38,  // Quake 2: "IBSP", version 38
  kBsp29,   // Quake: version 29
  kBsp2,    // Quake's larger maps: "BSP2"
  k2psb,    // the same, its earlier form: "2PSB"
};

// Why a map's facts are not whole. The header and lump faults come from
// the lump reader, the entity text's from the pass over it.
enum class MapFault : uint8_t {
  kNone,
  kHeaderCutShort,      // fewer bytes than the format's lump directory
  kUnknownFormat,       // no format above
  kLumpOutsideFile,     // lump 0 starts or ends outside the file
  kLumpTooLarge,        // lump 0 is over kMaxEntityLump: not read
  kUnreadable,          // the bytes are there but do not read (a packed
                        // entry that does not unpack)
  kEntitiesCutShort,    // the text ends inside an entity
  kEntitiesMalformed,   // the text is no entities past some point
};

// The entity lump (lump 0) of a compiled map, with the format its header
// gives; entities is empty unless fault is kNone.
struct EntityLump {
  MapFormat format = MapFormat::kUnknown;
  MapFault fault = MapFault::kNone;
  std::string entities;
};

// Reads the first 4 KB (the header, and a small map's lump with it) and the
// lump only. DosError (or std::bad_alloc) when the bytes could not be read
// at all: a damaged map is a fault, never an exception.
EntityLump ReadBspEntities(ByteSource& bsp);

// The map's first bytes come in one read of this many.
inline constexpr uint64_t kEntityLumpFirstRead = 4096;

// The same with the map's first bytes (up to kEntityLumpFirstRead; all of
// a map shorter than that) already in hand: only what lies past them is
// read from bsp, whose Size() is the map's. nullopt for first: the map's
// start did not read (kUnreadable).
EntityLump BspEntitiesAfterFirstRead(const std::optional<std::string>& first, ByteSource& bsp);

// The lump alone: nullopt for any fault.
std::optional<std::string> ReadEntityLump(ByteSource& bsp);
std::optional<std::string> LumpAfterFirstRead(const std::optional<std::string>& header,
                                              ByteSource& bsp);

}  // namespace rorodir
