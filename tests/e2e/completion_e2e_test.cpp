// The bash completion file: sourced into bash, asked as Tab asks it, for
// every option and value; and once in an interactive bash in a real
// terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "support/process_run.h"
#include "support/pty_harness.h"
#include "support/fake_machine.h"

namespace rorodir::e2e {
namespace {

const std::string kCompletion = std::string(RORODIR_TEST_SOURCE_DIR) + "/completion/rorodir.bash";

// The words of the command line as bash splits them (the last one is the
// word under the cursor) in, the completions bash is given out, one a line.
std::string Complete(const std::vector<std::string>& words, const std::string& folder = "",
                     const std::string& home = "") {
  std::string script = "source \"$0\" || exit 3\nCOMP_WORDS=(";
  for (const std::string& word : words) {
    std::string quoted;
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    script += " '" + quoted + "'";
  }
  script += " )\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
            "\nCOMPREPLY=()\n_rorodir\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  ProcessOptions options;
  options.argv = {"/bin/bash", "--norc", "--noprofile", "-c", script, kCompletion};
  options.workingDirectory = folder;
  if (!home.empty()) options.environment["HOME"] = home;
  const ProcessResult r = RunProcess(options);
  EXPECT_TRUE(r.finished && r.exited && r.code == 0) << r.Describe();
  EXPECT_EQ(r.err, "");
  return r.out == "\n" ? "" : r.out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct CompletionCase {
  const char* name;
  std::vector<std::string> words;
  const char* expected;
};

class Completion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(Completion, OffersWhatTheProgramTakes) {
  EXPECT_EQ(Complete(GetParam().words), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Completion,
    ::testing::Values(
        CompletionCase{"Game", {"rorodir", "--g"}, "--game=\n"},
        CompletionCase{"TwoOptions", {"rorodir", "--v"}, "--view=\n--version\n"},
        CompletionCase{"Short", {"rorodir", "-h"}, "-h\n"},
        // bash splits --game=q at '=' into three words.
        CompletionCase{"ValueAfterSplit", {"rorodir", "--game", "=", "q"}, "quake\nquake2\n"},
        CompletionCase{"EmptyValueAfterSplit", {"rorodir", "--print", "="}, "yes\nno\n"},
        // Without '=' among the word breaks the word stays whole.
        CompletionCase{"ValueInOneWord", {"rorodir", "--game=quake"}, "--game=quake\n--game=quake2\n"},
        CompletionCase{"ValueAsNextWord", {"rorodir", "--maps-list", "n"}, "no\n"},
        CompletionCase{"AbbreviatedOption", {"rorodir", "--vi", "=", ""}, "yes\nno\n"},
        CompletionCase{"AmbiguousOption", {"rorodir", "--v", "=", ""}, ""},
        CompletionCase{"NoValueForAFlag", {"rorodir", "--packs", "--t"}, "--titles\n"},
        CompletionCase{"NoOperands", {"rorodir", "--batch", ""}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every option of the program, with '=' where it takes a value; the short
// ones too.
TEST(Completion, OffersEveryOption) {
  std::set<std::string> expected;
  std::set<std::string> shorts;
  for (const OptionSpec& o : Options()) {
    expected.insert("--" + std::string(o.name) + (o.valueName.empty() ? "" : "="));
    if (o.shortName) shorts.insert(std::string("-") + o.shortName);
  }
  const std::vector<std::string> longs = Lines(Complete({"rorodir", "--"}));
  EXPECT_EQ(std::set<std::string>(longs.begin(), longs.end()), expected);
  EXPECT_EQ(longs.size(), expected.size());
  std::set<std::string> all(expected);
  all.insert(shorts.begin(), shorts.end());
  const std::vector<std::string> any = Lines(Complete({"rorodir", "-"}));
  EXPECT_EQ(std::set<std::string>(any.begin(), any.end()), all);
}

// --dir takes folders, a blank in a name kept.
TEST(Completion, DirOffersFolders) {
  TempFolder folder;
  std::filesystem::create_directories(folder.path() + "/quake 2/baseq2");
  std::filesystem::create_directories(folder.path() + "/quake");
  std::ofstream(folder.path() + "/quirk.txt") << "x";
  // In the folder's order: bash sorts them when it shows them.
  auto sorted = [&](const std::vector<std::string>& words) {
    std::vector<std::string> lines = Lines(Complete(words, folder.path()));
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  using Words = std::vector<std::string>;
  EXPECT_EQ(sorted({"rorodir", "--dir", "=", "qu"}), (Words{"quake", "quake 2"}));
  EXPECT_EQ(sorted({"rorodir", "--dir", "quake "}), (Words{"quake 2"}));
  EXPECT_EQ(sorted({"rorodir", "--dir=quake"}), (Words{"--dir=quake", "--dir=quake 2"}));
}

// --report and --maps-list-file take files, and the folders on the way to
// one; a ~ typed stays on the line.
TEST(Completion, PlaceOptionsOfferFiles) {
  TempFolder folder;
  std::filesystem::create_directories(folder.path() + "/quake 2/baseq2");
  std::ofstream(folder.path() + "/quirk.txt") << "x";
  std::ofstream(folder.path() + "/quake 2/baseq2/maps.lst") << "x";
  auto sorted = [&](const std::vector<std::string>& words) {
    std::vector<std::string> lines = Lines(Complete(words, folder.path(), folder.path()));
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  using Words = std::vector<std::string>;
  EXPECT_EQ(sorted({"rorodir", "--report", "=", "qu"}), (Words{"quake 2", "quirk.txt"}));
  EXPECT_EQ(sorted({"rorodir", "--maps-list-file=quake\\ 2/baseq2/m"}),
            (Words{"--maps-list-file=quake 2/baseq2/maps.lst"}));
  EXPECT_EQ(sorted({"rorodir", "--rep", "~/qui"}), (Words{"~/quirk.txt"}));
  // --maps-list names itself whole, though --maps-list-file begins with it.
  EXPECT_EQ(sorted({"rorodir", "--maps-list", "=", ""}), (Words{"no", "yes"}));
}

// --mod takes the folders of the game directory that --dir names.
TEST(Completion, ModOffersTheGameFolders) {
  TempFolder folder;
  const std::string game = folder.path() + "/quake 2";
  for (const char* mod : {"baseq2", "xatrix", "rogue"}) {
    std::filesystem::create_directories(game + "/" + mod);
  }
  std::ofstream(game + "/readme.txt") << "x";
  auto sorted = [&](const std::vector<std::string>& words) {
    std::vector<std::string> lines = Lines(Complete(words, folder.path()));
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  using Words = std::vector<std::string>;
  EXPECT_EQ(sorted({"rorodir", "--dir", "=", game, "--mod", "=", ""}),
            (Words{"baseq2", "rogue", "xatrix"}));
  EXPECT_EQ(sorted({"rorodir", "--dir", game + "/", "--mod", "x"}), (Words{"xatrix"}));
  EXPECT_EQ(sorted({"rorodir", "--dir=" + game, "--mod=r"}), (Words{"--mod=rogue"}));
  EXPECT_EQ(sorted({"rorodir", "--mod", "=", ""}), Words{});
  EXPECT_EQ(sorted({"rorodir", "--dir=C:\\QUAKE2", "--mod", "=", ""}), Words{});
}

// A --dir as the user typed it: with ~ or ~user, blanks escaped, in quotes.
// --dir's own completions keep the ~; --mod finds the game's folders behind
// any of these, and nothing in a word is run.
TEST(Completion, ReadsTheDirAsTheShellWill) {
  TempFolder home;
  for (const char* mod : {"Quake 2/baseq2", "Quake 2/xatrix", "q2/rogue"}) {
    std::filesystem::create_directories(home.path() + "/" + mod);
  }
  const std::string h = home.path();
  auto sorted = [&](const std::vector<std::string>& words) {
    std::vector<std::string> lines = Lines(Complete(words, h, h));
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  using Words = std::vector<std::string>;
  struct Case {
    Words words;
    Words expected;
  };
  for (const Case& c : std::vector<Case>{
           {{"rorodir", "--dir", "~/Q"}, {"~/Quake 2"}},
           {{"rorodir", "--dir", "=", "~/Quake\\ 2/x"}, {"~/Quake 2/xatrix"}},
           {{"rorodir", "--dir", "\"" + h + "/Qu"}, {h + "/Quake 2"}},
           {{"rorodir", "--dir", "'" + h + "/Qu"}, {h + "/Quake 2"}},
           {{"rorodir", "--dir", "~/q2", "--mod", "=", ""}, {"rogue"}},
           {{"rorodir", "--dir", "~/Quake\\ 2", "--mod", "x"}, {"xatrix"}},
           {{"rorodir", "--dir", "\"" + h + "/Quake 2\"", "--mod=b"}, {"--mod=baseq2"}},
           {{"rorodir", "--dir", "'" + h + "/Quake 2'", "--mod", "=", ""}, {"baseq2", "xatrix"}},
           {{"rorodir", "--dir", h + "/Quake\\ 2", "--mod", "=", "x"}, {"xatrix"}},
           // The shell does not expand a quoted ~.
           {{"rorodir", "--dir", "\"~/q2\"", "--mod", "=", ""}, {}},
           {{"rorodir", "--dir", "$(touch " + h + "/ran)", "--mod", "=", ""}, {}},
           {{"rorodir", "--dir", "~$(touch " + h + "/ran)/", "--mod", "=", ""}, {}}}) {
    EXPECT_EQ(sorted(c.words), c.expected) << c.words[2];
  }
  EXPECT_FALSE(std::filesystem::exists(h + "/ran"));
}

// An interactive bash in a real terminal: `rorodir --g` and Tab give
// `rorodir --game=` on the line.
TEST(CompletionInTerminal, TabCompletesTheOption) {
  TempFolder home;
  PtyOptions options;
  options.program = "/bin/bash";
  options.arguments = {"--norc", "--noprofile", "-i"};
  options.workingDirectory = home.path();
  options.environment["HOME"] = home.path();
  options.environment["PS1"] = "$ ";
  options.environment["INPUTRC"] = "/dev/null";
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForText(1, 1, "$ ")) << pty.ScreenDump();
  pty.SendText("source '" + kCompletion + "'\r");
  ASSERT_TRUE(pty.WaitForText(2, 1, "$ ")) << pty.ScreenDump();
  pty.SendText("rorodir --g\t");
  EXPECT_TRUE(pty.WaitForText(2, 1, "$ rorodir --game=")) << pty.ScreenDump();
  // Two values begin with q: Tab gives what they share, and two more (as
  // readline wants after a Tab that changed the line) list them.
  pty.SendText("q\t");
  EXPECT_TRUE(pty.WaitForText(2, 1, "$ rorodir --game=quake")) << pty.ScreenDump();
  pty.SendText("\t\t");
  EXPECT_TRUE(pty.WaitForScreenText("quake2")) << pty.ScreenDump();
  pty.SendBytes("\x01\x0b");  // Ctrl+A, Ctrl+K: the line dropped
  pty.SendText("exit\r");
  const ExitStatus status = pty.WaitForExit();
  EXPECT_TRUE(status.exited) << status.Describe() << pty.ScreenDump();
}

// In an interactive bash: Tab after ~ and after an opening quote gives the
// folder as the shell reads it, and --mod then offers the game's folders.
TEST(CompletionInTerminal, TabCompletesAGameFolderWithTildeOrQuotes) {
  TempFolder home;
  std::filesystem::create_directories(home.path() + "/Quake 2/xatrix");
  PtyOptions options;
  options.program = "/bin/bash";
  options.arguments = {"--norc", "--noprofile", "-i"};
  options.workingDirectory = home.path();
  options.environment["HOME"] = home.path();
  options.environment["PS1"] = "$ ";
  options.environment["INPUTRC"] = "/dev/null";
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForText(1, 1, "$ ")) << pty.ScreenDump();
  pty.SendText("source '" + kCompletion + "'\r");
  ASSERT_TRUE(pty.WaitForText(2, 1, "$ ")) << pty.ScreenDump();
  pty.SendText("rorodir --dir ~/Qu\t");
  EXPECT_TRUE(pty.WaitForText(2, 1, "$ rorodir --dir ~/Quake\\ 2/")) << pty.ScreenDump();
  pty.SendText(" --mod \t");
  EXPECT_TRUE(pty.WaitForText(2, 1, "$ rorodir --dir ~/Quake\\ 2/ --mod xatrix")) << pty.ScreenDump();
  pty.SendBytes("\x01\x0b");  // Ctrl+A, Ctrl+K: the line dropped
  pty.SendText("rorodir --dir=\"Qu\t");
  // readline closes the quote before the folder's slash.
  EXPECT_TRUE(pty.WaitForText(2, 1, "$ rorodir --dir=\"Quake 2\"/")) << pty.ScreenDump();
  pty.SendText(" --mod=\t");
  EXPECT_TRUE(pty.WaitForText(2, 1, "$ rorodir --dir=\"Quake 2\"/ --mod=xatrix")) << pty.ScreenDump();
  pty.SendBytes("\x01\x0b");
  pty.SendText("exit\r");
  const ExitStatus status = pty.WaitForExit();
  EXPECT_TRUE(status.exited) << status.Describe() << pty.ScreenDump();
}

}  // namespace
}  // namespace rorodir::e2e
