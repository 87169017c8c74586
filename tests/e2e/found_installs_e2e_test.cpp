// The games where Linux installs them, found by the program: --find, the
// ready --dir values of a batch run that lacks one, and the directory line
// in the real terminal. The home and the data folders are the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/process_run.h"
#include "support/pty_harness.h"
#include "e2e/run_checks.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

using e2e::PtyOptions;
using e2e::PtySession;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// A home and a private root, with one map where a game is put.
struct FakeSystem {
  TempFolder root;
  std::string home = root.MakeFolder("home/me");
  std::string At(const std::string& relative) const { return root.path() + "/" + relative; }
  void Game(const std::string& relative, const char* base) const {
    WriteBytes(fs::path(At(relative)) / base / "maps/m1.bsp", "IBSP");
  }
  std::map<std::string, std::string> Environment() const {
    return {{"HOME", home}, {"XDG_DATA_DIRS", At("usr/share")}};
  }
};

e2e::ProcessResult RunProgram(const FakeSystem& system, std::vector<std::string> arguments) {
  e2e::ProcessOptions options;
  options.argv = {""};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.environment = system.Environment();
  options.workingDirectory = system.root.path();
  return e2e::RunProcess(options);
}

struct FindCase {
  const char* name;
  std::function<void(const FakeSystem&)> build;
  std::vector<std::string> lines;  // game TAB path below the root
};

class FindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTest, ListsTheInstallsOneALine) {
  FakeSystem system;
  GetParam().build(system);
  const e2e::ProcessResult r = RunProgram(system, {"--find"});
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  std::string expected;
  for (const std::string& line : GetParam().lines) {
    const size_t tab = line.find('\t');
    expected += line.substr(0, tab + 1) + system.At(line.substr(tab + 1)) + "\n";
  }
  EXPECT_EQ(r.out, expected);
  if (expected.empty()) {
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("rorodir: no Quake or Quake 2 install found (searched ", 0), 0u) << r.err;
  } else {
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, FindTest,
    ::testing::Values(
        FindCase{"None", [](const FakeSystem&) {}, {}},
        // libraryfolders.vdf names a second library that holds Quake 2.
        FindCase{"SteamLibrary",
                 [](const FakeSystem& s) {
                   s.Game("games/lib/steamapps/common/Quake 2", "baseq2");
                   WriteBytes(s.At("home/me/.local/share/Steam/steamapps/libraryfolders.vdf"),
                              "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                                  s.At("home/me/.local/share/Steam") +
                                  "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + s.At("games/lib") +
                                  "\"\n\t}\n}\n");
                 },
                 {"quake2\tgames/lib/steamapps/common/Quake 2"}},
        FindCase{"FlatpakSteam",
                 [](const FakeSystem& s) {
                   s.Game("home/me/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"
                          "common/Quake",
                          "id1");
                 },
                 {"quake\thome/me/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"
                  "common/Quake"}},
        FindCase{"Gog",
                 [](const FakeSystem& s) { s.Game("home/me/GOG Games/Quake II/game", "BASEQ2"); },
                 {"quake2\thome/me/GOG Games/Quake II/game"}},
        FindCase{"Distribution",
                 [](const FakeSystem& s) {
                   s.Game("usr/share/games/quake", "id1");
                   s.Game("usr/share/games/quake2", "baseq2");
                 },
                 {"quake\tusr/share/games/quake", "quake2\tusr/share/games/quake2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --game narrows the list; a batch run without --dir names the game's
// installs as values ready to paste, and one of them works as given.
TEST(FoundInstalls, BatchWithoutDirNamesThemReady) {
  FakeSystem system;
  system.Game("usr/share/games/quake", "id1");
  system.Game("home/me/GOG Games/Quake 2", "baseq2");
  const e2e::ProcessResult quake = RunProgram(system, {"--find", "--game=quake"});
  EXPECT_EQ(quake.out, "quake\t" + system.At("usr/share/games/quake") + "\n");
  EXPECT_EQ(RunProgram(system, {"--game=quake2", "--find"}).out,
            "quake2\t" + system.At("home/me/GOG Games/Quake 2") + "\n");

  const std::vector<std::string> answers = {"--batch", "--game=quake2", "--print=no",
                                            "--maps-list=no"};
  const e2e::ProcessResult r = RunProgram(system, answers);
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "rorodir: --batch needs --dir; found here:\n  --dir='" +
                       system.At("home/me/GOG Games/Quake 2") +
                       "'\nTry 'rorodir --help' for more information.\n");
  std::vector<std::string> given = answers;
  given.push_back("--dir=" + system.At("home/me/GOG Games/Quake 2"));
  const e2e::ProcessResult run = RunProgram(system, given);
  EXPECT_EQ(run.code, 0) << run.Describe();
  // ~ after --dir= is the home.
  given.back() = "--dir=~/GOG Games/Quake 2";
  EXPECT_EQ(RunProgram(system, given).code, 0);
  EXPECT_TRUE(fs::exists(system.At("home/me/GOG Games/Quake 2/RORODIR.TXT")));
}

PtyOptions TerminalOptions(const FakeSystem& system) {
  PtyOptions options;
  options.workingDirectory = system.root.path();
  for (const auto& [name, value] : system.Environment()) options.environment[name] = value;
  options.unset = {"PRINTER", "LPDEST"};
  options.arguments = {"--game=quake2", "--print=no", "--maps-list=no", "--view=no"};
  return options;
}

// After OTHER the line holds the install found, as ~/...: Enter takes it;
// Backspace edits it into the name of another folder; a path pasted
// instead replaces it.
TEST(FoundInstallsInTerminal, OtherStartsWithTheInstallFound) {
  struct Case {
    const char* name;
    std::string keys;      // sent in one write before Enter
    const char* catalogued;  // below the home
  };
  for (const Case& c : std::vector<Case>{{"TakenWithEnter", "", "GOG Games/Quake 2"},
                                         {"Edited", "\x7f\x7f\x7f\x7f\x7f\x7f\x7fq2", "GOG Games/q2"},
                                         {"Pasted", "~/GOG Games/q2", "GOG Games/q2"}}) {
    FakeSystem system;
    system.Game("home/me/GOG Games/Quake 2", "baseq2");
    system.Game("home/me/GOG Games/q2", "baseq2");
    PtySession session(TerminalOptions(system));
    e2e::ChooseItem(session, "SELECT QUAKE or QUAKE2 DIRECTORY", 4);
    ASSERT_TRUE(session.WaitForText(3, 2, "WHERE IS QUAKE or QUAKE2 DIRECTORY? ~/GOG Games/Quake 2"))
        << c.name << "\n" << session.ScreenDump();
    if (!c.keys.empty()) session.SendBytes(c.keys);
    session.SendKey(VTERM_KEY_ENTER);
    e2e::ExpectNormalEnd(session, milliseconds(15000));
    const std::string other = std::string(c.catalogued) == "GOG Games/q2" ? "GOG Games/Quake 2" : "GOG Games/q2";
    EXPECT_NE(ReadBytes(system.At("home/me/") + c.catalogued + "/RORODIR.TXT").find("THERE ARE 1 MAP"),
              std::string::npos)
        << c.name;
    EXPECT_FALSE(fs::exists(system.At("home/me/") + other + "/RORODIR.TXT")) << c.name;
  }
}

// Typed or pasted in one write with nothing found: a host path is the whole
// line, its comma kept, ~ the home, and the quotes of a pasted path gone.
TEST(FoundInstallsInTerminal, AHostPathIsTakenWhole) {
  struct Case {
    const char* name;
    std::string typed;
    const char* game;  // below the home
  };
  for (const Case& c : std::vector<Case>{
           {"Comma", "HOME/Games, old/Quake 2", "Games, old/Quake 2"},
           {"Tilde", "~/Games, old/q2", "Games, old/q2"},
           {"QuotedPaste", "'HOME/Quake 2, GOTY'", "Quake 2, GOTY"}}) {
    FakeSystem system;
    system.Game("home/me/" + std::string(c.game), "baseq2");
    std::string typed = c.typed;
    if (const size_t at = typed.find("HOME"); at != std::string::npos) {
      typed.replace(at, 4, system.home);
    }
    PtySession session(TerminalOptions(system));
    e2e::GiveOtherDirectory(session, typed);
    e2e::ExpectNormalEnd(session, milliseconds(15000));
    EXPECT_NE(ReadBytes(system.At("home/me/") + c.game + "/RORODIR.TXT").find("THERE ARE 1 MAP"),
              std::string::npos)
        << c.name << "\n" << session.ScreenDump();
    // Nothing was written where the comma would have cut the path.
    EXPECT_FALSE(fs::exists(system.At("home/me/Games/RORODIR.TXT"))) << c.name;
  }
}

}  // namespace
}  // namespace rorodir
