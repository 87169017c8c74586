#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gamefiles/pack_files.h"

namespace rorodir {

// An entity lump larger than this is not read.
inline constexpr uint64_t kMaxEntityLump = 1 << 20;

// The entity lump (lump 0) of a compiled map: Quake 2's "IBSP" version 38,
// Quake's version 29 or "BSP2" (also "2PSB"). Reads the first 4 KB (the
// header, and a small map's lump with it) and the lump only; nullopt for
// another format, a lump past the end or over kMaxEntityLump.
std::optional<std::string> ReadEntityLump(ByteSource& bsp);

// The map's first bytes come in one read of this many.
inline constexpr uint64_t kEntityLumpFirstRead = 4096;

// The same with the map's first bytes (up to kEntityLumpFirstRead; all of
// a map shorter than that) already in hand: only what lies past them is
// read from bsp. nullopt when header is.
std::optional<std::string> LumpAfterFirstRead(const std::optional<std::string>& header,
                                              ByteSource& bsp);

}  // namespace rorodir
