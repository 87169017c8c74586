/*
 * Checks how folders holding Quake or Quake 2 are found under a home folder and the system's data
 * folders. The main cases each build a small tree in a temporary folder, hand its paths to
 * FindInstalls and compare the whole list, so order and duplicates count as well as presence. The
 * other tests feed text or lookups straight to their functions: Steam's list of libraries, the
 * environment that names the places to search, and the home folder put in for a tilde.
 */
#include "platform/game_installs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "support/fake_machine.h"
#include "platform/home_folder.h"

namespace rorodir {
namespace {

namespace fs = std::filesystem;

// A fake home and a private root the test builds; nothing of the machine's.
struct Places {
  // Must stay the first member: home and places are initialised from it, and members are set up in
  // the order they are declared.
  TempFolder root;
  std::string home = root.MakeFolder("home/me");
  InstallPlaces places{home, {root.path() + "/usr/local/share", root.path() + "/usr/share"}};

  std::string Folder(const std::string& relative) const { return root.MakeFolder(relative); }
  void File(const std::string& relative, std::string_view bytes = "") const {
    root.WriteFile(relative, bytes);
  }
  std::string At(const std::string& relative) const { return root.path() + "/" + relative; }
};

// A libraryfolders.vdf as Steam writes it, naming the root and one more
// library.
std::string LibraryFolders(const std::string& first, const std::string& second) {
  // The paths go in unescaped, so they must hold no quote or backslash. The app entry "2320" "123"
  // is a number with a value, just like a library in the older layout, but it lies deeper; a
  // reader that ignored depth would take "123" for a library path.
  return "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + first +
         "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"2320\"\t\t\"123\"\n\t\t}\n\t}\n"
         "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + second + "\"\n\t}\n}\n";
}

struct PlaceCase {
  const char* name;
  std::function<void(Places&)> build;
  // Relative to the private root; 'q' Quake, '2' Quake 2.
  std::vector<std::pair<char, std::string>> expected;
};

class FindInstallsTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(FindInstallsTest, FindsWhatThePlaceHolds) {
  Places p;
  GetParam().build(p);
  std::vector<GameInstall> expected;
  // Expected paths are joined to the root here because the temporary folder's name is known only
  // at run time.
  for (const auto& [game, relative] : GetParam().expected) {
    expected.push_back({game == 'q' ? GameKind::kQuake : GameKind::kQuake2, p.At(relative)});
  }
  EXPECT_EQ(FindInstalls(p.places), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, FindInstallsTest,
    ::testing::Values(
        PlaceCase{"Nothing", [](Places&) {}, {}},
        // The second library holds Quake 2; the root's own Quake 2 folder
        // lacks its base folder and does not count.
        PlaceCase{"SteamSecondLibrary",
                  [](Places& p) {
                    p.Folder("home/me/.local/share/Steam/steamapps/common/Quake 2/maps");
                    p.Folder("games/SteamLibrary/steamapps/common/Quake 2/baseq2");
                    // The second library lies outside the home folder and the data folders, so
                    // this file is what leads the search to it.
                    p.File("home/me/.local/share/Steam/steamapps/libraryfolders.vdf",
                           LibraryFolders(p.At("home/me/.local/share/Steam"),
                                          p.At("games/SteamLibrary")));
                  },
                  {{'2', "games/SteamLibrary/steamapps/common/Quake 2"}}},
        // ~/.steam/steam is a link to the same root: one install, under the
        // first path; the base folder's letter case does not matter.
        PlaceCase{"SteamRootOnceThroughItsLink",
                  [](Places& p) {
                    p.Folder("home/me/.local/share/Steam/steamapps/common/Quake/ID1");
                    p.Folder("home/me/.steam");
                    // The target comes first and the link second. The folder that holds the link
                    // has to exist already, hence the .steam folder made above.
                    fs::create_directory_symlink(p.At("home/me/.local/share/Steam"),
                                                 p.At("home/me/.steam/steam"));
                  },
                  {{'q', "home/me/.local/share/Steam/steamapps/common/Quake"}}},
        PlaceCase{"FlatpakSteam",
                  [](Places& p) {
                    p.Folder("home/me/.var/app/com.valvesoftware.Steam/.local/share/Steam/"
                             "steamapps/common/Quake 2/BaseQ2");
                  },
                  {{'2', "home/me/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"
                         "common/Quake 2"}}},
        // GOG's folder itself, or its "game" folder; a file named id1 is no
        // base folder.
        PlaceCase{"Gog",
                  [](Places& p) {
                    p.Folder("home/me/GOG Games/Quake II/baseq2");
                    p.Folder("home/me/GOG Games/Quake The Offering/game/id1");
                    p.File("home/me/GOG Games/Quake Fake/id1");
                    // Holds a base folder, yet is not expected: the name of the game's own folder
                    // counts too.
                    p.Folder("home/me/GOG Games/Doom/id1");
                  },
                  {{'2', "home/me/GOG Games/Quake II"},
                   {'q', "home/me/GOG Games/Quake The Offering/game"}}},
        PlaceCase{"Distribution",
                  [](Places& p) {
                    p.Folder("usr/share/games/quake/id1");
                    p.Folder("usr/share/games/quake2/baseq2");
                  },
                  {{'q', "usr/share/games/quake"}, {'2', "usr/share/games/quake2"}}},
        // An engine's folder counts only where it holds the base folder.
        PlaceCase{"EngineFolders",
                  [](Places& p) {
                    p.Folder("home/me/.yq2/baseq2");
                    p.Folder("home/me/.quakespasm");
                  },
                  {{'2', "home/me/.yq2"}}},
        // Everywhere at once: Steam, GOG, the distribution, the engines.
        PlaceCase{"InTheOrderOfPreference",
                  [](Places& p) {
                    // Built with the engine's folder first and Steam's last, nearly the reverse of
                    // the expected list, so the order of creation cannot pass for the order of
                    // preference.
                    p.Folder("home/me/.yq2/baseq2");
                    p.Folder("usr/share/games/quake2/baseq2");
                    p.Folder("home/me/GOG Games/Quake 2/baseq2");
                    p.Folder("home/me/.local/share/Steam/steamapps/common/Quake 2/baseq2");
                    // A folder inside another install that has its own base folder is an install
                    // of its own, listed right after the outer one.
                    p.Folder("home/me/.local/share/Steam/steamapps/common/Quake 2/rerelease/baseq2");
                  },
                  {{'2', "home/me/.local/share/Steam/steamapps/common/Quake 2"},
                   {'2', "home/me/.local/share/Steam/steamapps/common/Quake 2/rerelease"},
                   {'2', "home/me/GOG Games/Quake 2"},
                   {'2', "usr/share/games/quake2"},
                   {'2', "home/me/.yq2"}}},
        // A link from an engine's folder to the Steam install: found once.
        PlaceCase{"SameFolderTwice",
                  [](Places& p) {
                    p.Folder("home/me/.local/share/Steam/steamapps/common/Quake 2/baseq2");
                    // Steam's folders come before the engines' in the search, so the real path is
                    // the one kept and the link is dropped as a duplicate.
                    fs::create_directory_symlink(
                        p.At("home/me/.local/share/Steam/steamapps/common/Quake 2"),
                        p.At("home/me/.yq2"));
                  },
                  {{'2', "home/me/.local/share/Steam/steamapps/common/Quake 2"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder a line cannot show is no install to offer.
TEST(FindInstalls, LeavesOutAPathWithAControlCharacter) {
  Places p;
  // The line feed is legal in a Linux file name. The plain neighbour below shows that only the odd
  // folder is left out and the search goes on.
  p.Folder("home/me/GOG Games/Quake\n2/baseq2");
  p.Folder("home/me/GOG Games/Quake2/baseq2");
  EXPECT_EQ(FindInstalls(p.places),
            (std::vector<GameInstall>{{GameKind::kQuake2, p.At("home/me/GOG Games/Quake2")}}));
}

struct VdfCase {
  const char* name;
  std::string vdf;
  std::vector<std::string> paths;
};

class SteamLibraryPathsTest : public ::testing::TestWithParam<VdfCase> {};

TEST_P(SteamLibraryPathsTest, ReadsTheLibraries) {
  EXPECT_EQ(SteamLibraryPaths(GetParam().vdf), GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SteamLibraryPathsTest,
    ::testing::Values(
        VdfCase{"Current", LibraryFolders("/a", "/mnt/b c"), {"/a", "/mnt/b c"}},
        // The older layout: numbered values beside other keys.
        VdfCase{"Older",
                "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n"
                "\t\"1\"\t\t\"/mnt/games\"\n}\n",
                {"/mnt/games"}},
        VdfCase{"EscapesAndComments",
                "// written by Steam\n\"libraryfolders\" { \"0\" { \"path\" \"/q\\\\\\\"x\" } }",
                {"/q\\\"x"}},
        // A "path" deeper down (an app's) is no library.
        VdfCase{"NestedPathIgnored",
                "\"libraryfolders\" { \"0\" { \"apps\" { \"path\" \"/no\" } \"path\" \"/yes\" } }",
                {"/yes"}},
        VdfCase{"Truncated", "\"libraryfolders\" { \"0\" { \"path\" ", {}},
        VdfCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InstallPlaces, ComeFromHomeAndTheDataFolders) {
  // Split at the colons this gives /opt/share, an empty entry, relative and /usr/share/. Only the
  // absolute ones are kept, and the trailing slash stays as written.
  std::map<std::string, std::string> env{{"HOME", "/home/me"},
                                         {"XDG_DATA_DIRS", "/opt/share::relative:/usr/share/"}};
  // Holds env by reference, so the erase further down is seen by the second call, which then gets
  // null and falls back to the two default folders.
  auto getenv = [&](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  InstallPlaces places = InstallPlacesFromEnvironment(getenv);
  EXPECT_EQ(places.home, "/home/me");
  EXPECT_EQ(places.dataFolders, (std::vector<std::string>{"/opt/share", "/usr/share/"}));
  env.erase("XDG_DATA_DIRS");
  places = InstallPlacesFromEnvironment(getenv);
  EXPECT_EQ(places.dataFolders, (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
}

struct TildeCase {
  const char* path;
  const char* expanded;
};

TEST(ExpandTilde, PutsInTheHomeFolder) {
  // An empty name asks for the current user's home. Two of the homes end in a slash, to show that
  // joining does not double it.
  const HomeLookup homes = [](std::string_view user) -> std::optional<std::string> {
    if (user.empty()) return "/home/me";
    if (user == "ann") return "/srv/ann/";
    if (user == "top") return "/";
    return std::nullopt;
  };
  // The user name runs from a leading tilde to the first slash. For ~top/q2 the home / loses its
  // slash and /q2 is added, giving /q2 and not //q2. In ~/ the final slash comes from the path
  // itself and is kept. A tilde further along is an ordinary character.
  for (const TildeCase& c : std::vector<TildeCase>{
           {"~", "/home/me"},
           {"~/", "/home/me/"},
           {"~/Games, old/Quake 2", "/home/me/Games, old/Quake 2"},
           {"~ann", "/srv/ann"},
           {"~ann/q2", "/srv/ann/q2"},
           {"~top/q2", "/q2"},
           {"~nobody/q2", "~nobody/q2"},  // unknown: as the shell leaves it
           {"/a/~/b", "/a/~/b"},
           {"q2~", "q2~"},
       }) {
    EXPECT_EQ(ExpandTilde(c.path, homes), c.expanded) << c.path;
  }
}

}  // namespace
}  // namespace rorodir
