#pragma once

#include <string_view>

#include "dos/text.h"
#include "gamefiles/pack_files.h"

namespace rorodir {

// A title is at most this many characters.
inline constexpr size_t kMaxTitle = 60;

// The title MAPS.LST gives a map: the worldspawn entity's "message" from
// the map's entity text, its first line, without control characters,
// double quotes turned into single ones, in code page 437 and cut to
// kMaxTitle characters; "" when there is none.
Text MapTitle(std::string_view entities);

// The title of the compiled map in bsp; "" when it has none or cannot be
// read. Reads the first few kilobytes and the entity lump only.
Text BspTitle(ByteSource& bsp);

// A MAPS.LST line without its line end: the name twice, or with a title
// the name and the title in double quotes. A name the game would split (a
// blank, a control byte or a byte from 80h on in it) is in double quotes too.
Text MapsListLine(const Text& name, const Text& title);

}  // namespace rorodir
