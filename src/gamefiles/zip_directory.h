#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gamefiles/pack_files.h"

namespace rorodir {

// True when a ZIP entry's external attributes, written on a Unix system,
// hold the file type of a symbolic link (the Unix mode's high bits).
constexpr bool IsUnixLinkAttributes(uint32_t attributes) {
  return ((attributes >> 16) & 0170000) == 0120000;
}

// The entries of a plain ZIP archive's central directory, read in one go
// without libzip: one disk, no ZIP64, every name printable ASCII.
// They are what ZipArchive::Entries gives for it, in the same order and
// with the same index in offset, links and encrypted entries left out. nullopt for any other archive (libzip
// decides about those) and for one that is not a ZIP at all.
std::optional<std::vector<PackEntry>> ReadPlainZipDirectory(ByteSource& zip);

}  // namespace rorodir
