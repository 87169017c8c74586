#pragma once

// Where Linux puts Quake and Quake 2: Steam's libraries (native and
// Flatpak), GOG's folders, the distribution's data folders and the folders
// the engines keep in the user's home. A folder counts as an install when
// it holds the game's base folder (id1, baseq2) in any letter case.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rorodir {

enum class GameKind { kQuake, kQuake2 };

struct GameInstall {
  GameKind game = GameKind::kQuake;
  std::string hostPath;  // UTF-8, as found (not with its links resolved)
  bool operator==(const GameInstall&) const = default;
};

// The roots of the search; empty ones are not searched, so a default one
// finds nothing.
struct InstallPlaces {
  std::string home;                      // the user's home folder
  std::vector<std::string> dataFolders;  // /usr/local/share, /usr/share
};

// HOME (else the password database's entry of the user) and XDG_DATA_DIRS
// (its absolute entries; /usr/local/share:/usr/share when unset or empty).
InstallPlaces InstallPlacesFromEnvironment(const std::function<const char*(const char*)>& getenv);

// Every install in the order of preference: Steam (each library its
// libraryfolders.vdf names), GOG, the distribution, the engines' own
// folders; the same folder once, under the first path that reached it.
// Paths that a line of text could not show (control characters, not
// UTF-8) are left out. Never fails: a place that cannot be read holds
// nothing.
std::vector<GameInstall> FindInstalls(const InstallPlaces& places);

// The library folders a Steam libraryfolders.vdf names (its "path" values,
// or the numbered values of the older layout), in its order.
std::vector<std::string> SteamLibraryPaths(std::string_view vdf);

// "quake" or "quake2", as --game takes it.
std::string_view GameWord(GameKind game);

}  // namespace rorodir
