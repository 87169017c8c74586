#include "app/run/found_installs.h"

#include <gtest/gtest.h>

#include "app/cli/command_line.h"
#include "app/run/drive_steps.h"
#include "app/run/main_sequence.h"
#include "app/run/questions.h"
#include "app/app_fixture.h"
#include "support/scoped_env.h"

namespace rorodir {
namespace {

const HomeLookup kHomes = [](std::string_view user) -> std::optional<std::string> {
  if (user.empty()) return "/home/me";
  if (user == "ann") return "/home/ann";
  if (user == "jos\xc3\xa9") return "/home/jos\xc3\xa9";  // é, in code page 437 too
  if (user == "yuki") return "/home/\xe9\x9b\xaa";       // 雪, outside it
  return std::nullopt;
};

struct AnswerCase {
  const char* name;
  std::string line;  // code page 437, as typed
  std::string gameDir;
  std::optional<std::string> hostDir = std::nullopt;
};

class DirectoryAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DirectoryAnswerTest, TakesAHostPathWholeAndADosPathToItsComma) {
  const TypedDirectory typed = DirectoryAnswer(GetParam().line, kHomes);
  EXPECT_EQ(typed.gameDir, GetParam().gameDir);
  EXPECT_EQ(typed.hostDir, GetParam().hostDir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectoryAnswerTest,
    ::testing::Values(
        // DOS paths keep the comma rule and its double quotes.
        AnswerCase{"DosComma", "C:\\MY,GAMES", "C:\\MY"},
        AnswerCase{"DosQuoted", "\"C:\\MY,GAMES\"", "C:\\MY,GAMES"},
        AnswerCase{"DosSingleQuotesAsTyped", "'C:\\Q2',x", "'C:\\Q2'"},
        AnswerCase{"Empty", "", ""},
        // A host path is the whole line, trailing blanks too.
        AnswerCase{"HostComma", "/home/me/Games, old/Quake 2", "/home/me/Games, old/Quake 2"},
        AnswerCase{"HostLeadingBlanks", "  /q2 ", "/q2 "},
        AnswerCase{"Tilde", "~/Games, old/q2", "/home/me/Games, old/q2"},
        AnswerCase{"TildeAlone", "~", "/home/me"},
        AnswerCase{"TildeUser", "~ann/q2", "/home/ann/q2"},
        AnswerCase{"TildeUnknownUser", "~nobody/q2", "~nobody/q2"},
        // One pair of quotes around it, as a file manager pastes a path.
        AnswerCase{"SingleQuoted", "'/home/me/Quake 2, GOTY' ", "/home/me/Quake 2, GOTY"},
        AnswerCase{"DoubleQuoted", "\"/home/me/a\"b\"", "/home/me/a\"b"},
        AnswerCase{"QuotedTilde", "'~/q2'", "/home/me/q2"},
        AnswerCase{"UnmatchedQuoteIsDos", "'/home/me/q2", "'/home/me/q2"},
        AnswerCase{"MixedQuotesIsDos", "\"/q2',x", "/q2',x"},
        // A home code page 437 writes stands in it; one it cannot, beside it.
        AnswerCase{"HomeInCodePage437", "~jos\x82", "/home/jos\x82"},
        AnswerCase{"HomeOutsideCodePage437", "~yuki/q2", "/home/?/q2",
                   "/home/\xe9\x9b\xaa/q2"}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<GameInstall> Installs() {
  return {{GameKind::kQuake2, "/home/me/.local/share/Steam/steamapps/common/Quake 2"},
          {GameKind::kQuake, "/usr/share/games/quake"},
          {GameKind::kQuake2, "/usr/share/games/quake2"}};
}

TEST(ProposedDirectory, IsTheGamesFirstInstallWithTheHomeAsTilde) {
  EXPECT_EQ(ProposedDirectory(Installs(), "QUAKE2", "/home/me"),
            "~/.local/share/Steam/steamapps/common/Quake 2");
  EXPECT_EQ(ProposedDirectory(Installs(), "QUAKE2", "/home/m"),
            "/home/me/.local/share/Steam/steamapps/common/Quake 2");
  EXPECT_EQ(ProposedDirectory(Installs(), "QUAKE", "/home/me"), "/usr/share/games/quake");
  EXPECT_EQ(ProposedDirectory({}, "QUAKE", "/home/me"), "");
  // One the line cannot hold gives way to the next.
  std::vector<GameInstall> installs = Installs();
  installs[0].hostPath = "/home/\xe9\x9b\xaa/q2";
  EXPECT_EQ(ProposedDirectory(installs, "QUAKE2", "/home/me"), "/usr/share/games/quake2");
  installs[0].hostPath = "/" + std::string(255, 'q');
  EXPECT_EQ(ProposedDirectory(installs, "QUAKE2", "/home/me"), "/usr/share/games/quake2");
}

TEST(FoundInstallsText, OneALineGameThenPath) {
  EXPECT_EQ(FoundInstallsText(Installs(), std::nullopt),
            "quake2\t/home/me/.local/share/Steam/steamapps/common/Quake 2\n"
            "quake\t/usr/share/games/quake\n"
            "quake2\t/usr/share/games/quake2\n");
  EXPECT_EQ(FoundInstallsText(Installs(), GameKind::kQuake), "quake\t/usr/share/games/quake\n");
  EXPECT_EQ(FoundInstallsText({}, std::nullopt), "");
}

TEST(ReadyDirValues, AreWordsTheShellTakesAsTheyStand) {
  EXPECT_EQ(ReadyDirValues(Installs(), GameKind::kQuake2),
            "; found here:\n"
            "  --dir='/home/me/.local/share/Steam/steamapps/common/Quake 2'\n"
            "  --dir=/usr/share/games/quake2");
  EXPECT_EQ(ReadyDirValues(Installs(), std::nullopt).substr(0, 52),
            "; found here:\n  --game=quake2 --dir='/home/me/.local");
  EXPECT_EQ(ReadyDirValues({}, GameKind::kQuake), "");
  EXPECT_EQ(ShellWord("/a/it's"), "'/a/it'\\''s'");
  EXPECT_EQ(ShellWord("/a/$HOME"), "'/a/$HOME'");
}

ParsedCommandLine Parse(const std::vector<std::string>& words) {
  std::vector<std::string_view> views(words.begin(), words.end());
  return ParseCommandLine(views);
}

// The shell leaves ~ after --dir= as it is; the program expands it.
TEST(DirOption, ExpandsTheTilde) {
  ScopedEnv home("HOME", "/home/tester");
  struct Case {
    const char* dir;
    const char* gameDir;  // "" for a usage error
  };
  for (const Case& c : std::vector<Case>{{"~/Quake 2", "/home/tester/Quake 2"},
                                         {"~", "/home/tester"},
                                         {"/a/~", "/a/~"},
                                         // A user name cannot hold a colon.
                                         {"~no:such/q2", ""}}) {
    const ParsedCommandLine parsed = Parse({std::string("--dir=") + c.dir});
    if (*c.gameDir == '\0') {
      ASSERT_TRUE(parsed.error) << c.dir;
      EXPECT_EQ(*parsed.error, std::string("invalid value '") + c.dir +
                                   "' for --dir (no user 'no:such')");
    } else {
      ASSERT_FALSE(parsed.error) << *parsed.error;
      EXPECT_EQ(parsed.commandLine.answers.gameDir, c.gameDir);
    }
  }
}

TEST(FindOption, ListsAndTakesOnlyTheGame) {
  for (const auto& words : std::vector<std::vector<std::string>>{
           {"--find"}, {"--find", "--game=quake2"}, {"--game=quake2", "--find", "--batch"}}) {
    const ParsedCommandLine parsed = Parse(words);
    ASSERT_FALSE(parsed.error) << *parsed.error;
    EXPECT_EQ(parsed.commandLine.action, CommandLine::Action::kFind);
  }
  EXPECT_EQ(Parse({"--find", "--game=doom"}).error,
            "invalid value 'doom' for --game (quake|quake2)");
}

// Only a batch run that lacks --dir gets the installs after its error.
TEST(BatchWithoutDir, IsMarked) {
  struct Case {
    std::vector<std::string> words;
    bool marked;
  };
  for (const Case& c : std::vector<Case>{
           {{"--batch", "--game=quake2", "--print=no", "--maps-list=no"}, true},
           {{"--batch"}, true},
           {{"--batch", "--dir=/q2"}, false},
           {{"--batch", "--game=quake2", "--print=no", "--maps-list=no", "--dir=/q2", "--view=yes"},
            false},
           {{"--game=quake2"}, false}}) {
    EXPECT_EQ(Parse(c.words).batchWithoutDir, c.marked) << c.words.size();
  }
}

// After OTHER the line starts with the chosen game's install, written from
// the home as ~: Enter takes it, and it can be edited like a typed line.
TEST(OtherDirectory, StartsWithTheGamesInstall) {
  struct Case {
    const char* name;
    int game;           // 1 Quake, 2 Quake 2
    std::string keys;   // before Enter
    std::string gameDir;  // below the home
  };
  for (const Case& c : std::vector<Case>{
           {"Taken", 2, "", "/.yq2"},
           {"Edited", 2, "\b\b\bq2x", "/.q2x"},
           {"Replaced", 2, "\x1b~/q2", "/q2"},
           // No Quake install: the line starts empty, as it always did.
           {"NoneForTheGame", 1, "", ""}}) {
    TempFolder home;
    home.MakeFolder(".yq2/baseq2");
    testing::AppRun run;
    run.state.installPlaces.home = home.path();
    RunStartUp(run.services, run.state);
    run.keyboard.ChooseAll({c.game, 2, 2, 2, 5});
    run.keyboard.Type(c.keys).Enter();
    ASSERT_TRUE(AskQuestions(run.services, run.state)) << c.name;
    EXPECT_EQ(run.state.gameDir, c.game == 1 ? "" : home.path() + c.gameDir) << c.name;
    // Shown on the line before the first key was read.
    const Video::Page& first = run.keyboard.pages[run.keyboard.pages.size() - 1 - c.keys.size()];
    const std::string line = c.game == 1 ? "" : "~/.yq2";
    EXPECT_EQ(testing::RowText(first, 3, 2, 38 + static_cast<int>(line.size())),
              "WHERE IS QUAKE or QUAKE2 DIRECTORY? " + line + " ")
        << c.name;
  }
}

// A home code page 437 cannot write: the ~ line names it all the same, as
// a --dir of such a host path does, and the drive steps find the folder.
TEST(OtherDirectory, AHomeOutsideCodePage437StillNamesTheFolder) {
  TempFolder root;
  const std::string home = root.MakeFolder("\xe9\x9b\xaa");  // 雪
  root.MakeFolder("\xe9\x9b\xaa/.yq2/baseq2/maps");
  DriveTable drives{};
  drives['Z' - 'A'] = "/";
  testing::AppRun run(std::make_unique<FakeMachine>(drives, root.path()));
  run.state.installPlaces.home = home;
  RunStartUp(run.services, run.state);
  run.keyboard.ChooseAll({2, 2, 2, 2, 5}).Enter();
  ASSERT_TRUE(AskQuestions(run.services, run.state));
  ASSERT_EQ(run.state.givenHostDir, home + "/.yq2");
  RunDriveSteps(run.services, run.state);
  EXPECT_FALSE(run.state.failures.mapFolder.failed);
  EXPECT_FALSE(run.state.mapFolderMissing);
  EXPECT_EQ(run.state.gameDir.substr(0, 3), "Z:\\");
  EXPECT_EQ(run.machine.disk.HostPath(run.state.gameDir), home + "/.yq2");
}

}  // namespace
}  // namespace rorodir
