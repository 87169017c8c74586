#pragma once

// The installs the host search found, as the program offers them: the
// directory line's first text, the --find lines, the ready --dir values of
// a usage error; and a typed directory that names a host folder.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/text.h"
#include "platform/game_installs.h"
#include "platform/home_folder.h"

namespace rorodir {

// A directory typed after OTHER. gameDir as the line gives it; hostDir
// when it names a host folder that code page 437 cannot write.
struct TypedDirectory {
  Text gameDir;
  std::optional<std::string> hostDir;
};

// A line that starts with / or ~ (after blanks, inside one pair of quotes)
// names a host folder: the whole line, the quotes removed and the tilde
// expanded. Any other line is a DOS path, its answer cut at the comma.
TypedDirectory DirectoryAnswer(std::string_view line, const HomeLookup& homeOf);

// "~" is `home` (when there is one); "~user" is that user's home folder.
HomeLookup HomeLookupFor(const std::string& home);

// The first install of the game ("QUAKE", "QUAKE2") as the directory
// line's text, under `home` written as ~; "" when none can stand there.
Text ProposedDirectory(const std::vector<GameInstall>& installs, std::string_view gameName,
                       const std::string& home);

// "quake2\t/path\n" for each install of the game (each game: nullopt).
std::string FoundInstallsText(const std::vector<GameInstall>& installs,
                              std::optional<GameKind> game);

// For the usage error of a batch run without --dir: the installs of the
// game as ready --dir values, one an indented line after a first one; ""
// when none was found.
std::string ReadyDirValues(const std::vector<GameInstall>& installs, std::optional<GameKind> game);

// "QUAKE" or "QUAKE2" as a game; nullopt for anything else.
std::optional<GameKind> GameOfName(std::string_view gameName);

// A word the shell takes as it stands: in single quotes when it needs any.
std::string ShellWord(std::string_view word);

}  // namespace rorodir
