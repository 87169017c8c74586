#pragma once

// The lines of MAPS.LST as the game reads them back.

#include <string_view>

#include "dos/text.h"

namespace rorodir {

// Whether the game reads the name as one whole token of MAPS.LST: not
// empty, under 64 characters (a longer one is skipped without its title,
// and every later line read one token off), and no double quote where the
// name must be quoted or would start a quoted token.
bool GameReadsWhole(const Text& name);

// Why the start-server menu could not start the map whose file is called
// fileName (a loose map's host name, a pack entry's name below maps/) and
// whose name in the list is name; "" when it can. The menu upper-cases the
// name and runs "map NAME" unquoted; the game then opens maps/NAME.bsp as
// given, then in lower case. So the name in lower case plus .bsp must be
// the file's name exactly, in ASCII with no blank, quote, semicolon (which
// would end the command) or control byte, under 64 characters.
std::string_view WhyMenuCannotStart(std::string_view fileName, const Text& name);

// A MAPS.LST line without its line end: the name twice, or with a title
// the name and the title in double quotes. A name the game would split (a
// blank, a control byte or a byte from 80h on in it) is in double quotes too.
// It is added to the end of `line`, which a caller writing many lines
// keeps and clears: no text is made for each line.
void AppendMapsListLine(Text& line, std::string_view name, std::string_view title);

}  // namespace rorodir
