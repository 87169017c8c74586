#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/pack_files.h"

namespace rorodir {

// An entity lump larger than this is not read.
inline constexpr uint64_t kMaxEntityLump = 1 << 20;

// The entity lump (lump 0) of a compiled map: Quake 2's "IBSP" version 38,
// Quake's version 29 or "BSP2" (also "2PSB"). Reads the header and the lump
// only; nullopt for another format, a lump past the end or over
// kMaxEntityLump.
std::optional<std::string> ReadEntityLump(ByteSource& bsp);

}  // namespace rorodir
