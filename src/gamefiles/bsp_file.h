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

// The same for the map file called name in the folder open as folderFd.
// A map of up to a few kilobytes takes one read and no look at its size.
// DosError when the host fails to open or read it (no descriptor, no
// memory, an I/O error): that is no map without a title.
std::optional<std::string> ReadEntityLumpAt(int folderFd, const std::string& name);

}  // namespace rorodir
