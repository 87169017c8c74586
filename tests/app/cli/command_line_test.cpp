/*
 * Checks how a list of words becomes a CommandLine or one error text, and what the help, version
 * and usage texts contain. Tables of cases feed parameterized tests, which pass their words
 * through Parse and compare the outcome with plain strings. One table holds accepted answers, one
 * holds faults with their exact messages, and one holds the options that end parsing early. The
 * remaining tests cover options that set flags, host paths or a folder name. The cases share no
 * state, except that the host path test depends on HOME and the working directory.
 */
#include "support/dotted_version.h"
#include "app/cli/command_line.h"
#include "support/case_name.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace rorodir {
namespace {

// Builds views that borrow the caller's strings, so the list has to stay alive during the parse. A
// braced list written in the call does, because it lives until the full expression ends.
ParsedCommandLine Parse(const std::vector<std::string>& words) {
  std::vector<std::string_view> views(words.begin(), words.end());
  return ParseCommandLine(views);
}

// Answers as the questions store them; "-" for an answer not given.
struct AnswerCase {
  // The words after the program name, already split as a shell would split them; quotes and blanks
  // inside a word are plain characters.
  std::vector<std::string> arguments;
  const char* gameName;
  const char* printAnswer;
  const char* mapsListAnswer;
  const char* viewAnswer;
  const char* gameDir;
  // Defaults to false so that cases without --batch can leave it out; batch cases add a sixth
  // value.
  bool batch = false;
};

// The overloads turn each kind of optional answer into text, so one table of strings can describe
// them all. Since "-" marks a missing answer, a case cannot use a path that is just "-": it would
// look the same as no path.
std::string Shown(const std::optional<Text>& answer) { return answer ? *answer : "-"; }
std::string Shown(const std::optional<Game>& game) { return game ? GameText(*game) : "-"; }
std::string Shown(const std::optional<Answer>& answer) {
  // A value that is neither yes nor no shows as "?", which no case expects, so it fails visibly
  // instead of passing as "NO".
  if (!answer) return "-";
  return *answer == Answer::kYes ? "YES" : *answer == Answer::kNo ? "NO" : "?";
}

class AnswerOptionsTest : public ::testing::TestWithParam<AnswerCase> {};

// Every case here must parse without error and leave the action at kRun. All five answers are
// compared each time, so an option that also changed a neighbour's answer would be caught.
TEST_P(AnswerOptionsTest, StoresTheAnswer) {
  const AnswerCase& c = GetParam();
  const ParsedCommandLine parsed = Parse(c.arguments);
  // Stops the case here, since the answers mean nothing after an error. The message is only
  // evaluated on failure, when the optional does hold a text.
  ASSERT_FALSE(parsed.error) << *parsed.error;
  const CommandLine& line = parsed.commandLine;
  EXPECT_EQ(line.action, CommandLine::Action::kRun);
  EXPECT_EQ(line.batch, c.batch);
  EXPECT_EQ(Shown(line.answers.gameName), c.gameName);
  EXPECT_EQ(Shown(line.answers.printAnswer), c.printAnswer);
  EXPECT_EQ(Shown(line.answers.mapsListAnswer), c.mapsListAnswer);
  EXPECT_EQ(Shown(line.answers.viewAnswer), c.viewAnswer);
  EXPECT_EQ(Shown(line.answers.gameDir), c.gameDir);
}

// An empty command line is valid and leaves every answer open. The value begins after the first
// '=', so --dir=C:\x=y stores C:\x=y. A complete name wins over a longer one it begins:
// --maps-list is accepted although --maps-list-file starts the same way. In the batch cases
// without --view the view answer is still "NO", because --batch fills it in, whereas the other
// answers must be given.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerOptionsTest,
    ::testing::Values(
        AnswerCase{{}, "-", "-", "-", "-", "-"},
        AnswerCase{{"--game=quake"}, "QUAKE", "-", "-", "-", "-"},
        AnswerCase{{"--game=QUAKE2"}, "QUAKE2", "-", "-", "-", "-"},
        AnswerCase{{"--game", "Quake2"}, "QUAKE2", "-", "-", "-", "-"},
        AnswerCase{{"--print=yes", "--maps-list=No", "--view=YES"}, "-", "YES", "NO", "YES", "-"},
        AnswerCase{{"--print", "NO", "--view", "nO"}, "-", "NO", "-", "NO", "-"},
        // The last of a repeated option counts.
        AnswerCase{{"--print=yes", "--print=no"}, "-", "NO", "-", "-", "-"},
        // The path stands as written: letter case, commas and blanks kept.
        AnswerCase{{"--dir=c:\\Games\\Quake2"}, "-", "-", "-", "-", "c:\\Games\\Quake2"},
        AnswerCase{{"--dir", "/srv/my games,old"}, "-", "-", "-", "-", "/srv/my games,old"},
        AnswerCase{{"--dir=C:\\x=y"}, "-", "-", "-", "-", "C:\\x=y"},
        // UTF-8 in, code page 437 out, as the keyboard gives it.
        AnswerCase{{"--dir=/srv/sp\xC3\xA9l"}, "-", "-", "-", "-", "/srv/sp\x82l"},
        // A value that starts with "-" is still the value.
        AnswerCase{{"--dir", "-x"}, "-", "-", "-", "-", "-x"},
        AnswerCase{{"--batch", "--game=quake2", "--print=no", "--maps-list=yes", "--dir=C:\\Q2"},
                   "QUAKE2", "NO", "YES", "NO", "C:\\Q2", true},
        AnswerCase{{"--game=quake", "--print=no", "--maps-list=no", "--dir=C:\\Q", "--view=no",
                    "--batch", "--"},
                   "QUAKE", "NO", "NO", "NO", "C:\\Q", true},
        // Any unambiguous beginning of a long option stands for it, with its
        // value after '=' or as the next argument.
        AnswerCase{{"--ga", "quake"}, "QUAKE", "-", "-", "-", "-"},
        AnswerCase{{"--gam=quake2", "--pr=no", "--maps-list", "yes", "--vi=no"}, "QUAKE2", "NO", "YES",
                   "NO", "-"},
        AnswerCase{{"--b", "--g=quake2", "--pri=yes", "--maps-list=no", "--di=C:\\Q2"}, "QUAKE2",
                   "YES", "NO", "NO", "C:\\Q2", true},
        // A value is taken whole, even one that looks like an option or "--".
        AnswerCase{{"--dir", "--"}, "-", "-", "-", "-", "--"},
        AnswerCase{{"--di", "--game=quake"}, "-", "-", "-", "-", "--game=quake"}), CaseName{});

// Pairs a faulty command line with the complete message, without the program name that
// UsageErrorText puts in front.
struct ErrorCase {
  std::vector<std::string> arguments;
  const char* error;
};

class UsageErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Compares the message exactly, so any change of wording, option order or quoting in the parser
// needs the same change in the table.
TEST_P(UsageErrorTest, NamesWhatIsWrong) {
  const ParsedCommandLine parsed = Parse(GetParam().arguments);
  // Must come before the dereference below, because reading an empty optional is undefined.
  ASSERT_TRUE(parsed.error);
  EXPECT_EQ(*parsed.error, GetParam().error);
}

// Messages give the option's full name even when it was shortened: --gam reports --game. A single
// dash starts a group of short options, so -game fails at -g. Control characters and invalid bytes
// are shown as '?', so a tab in /a\tb gives '/a?b'. --batch lists all the missing answers at once,
// but only those missing: with three of the four given, just --maps-list is named. Conflicts
// between options, such as --quiet with --json, are tested with an otherwise complete batch line,
// so that no missing answer is reported instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    ::testing::Values(
        ErrorCase{{"--colour"}, "unknown option '--colour'"},
        ErrorCase{{"--colour=red"}, "unknown option '--colour'"},
        ErrorCase{{"--Game=quake"}, "unknown option '--Game'"},
        ErrorCase{{"-x"}, "unknown option '-x'"},
        ErrorCase{{"-xh"}, "unknown option '-x'"},
        ErrorCase{{"-game"}, "unknown option '-g'"},
        ErrorCase{{"-"}, "unexpected argument '-'"},
        ErrorCase{{"--gamez=quake"}, "unknown option '--gamez'"},
        ErrorCase{{"--p"}, "ambiguous option '--p' (--print, --packs)"},
        ErrorCase{{"--v=yes"}, "ambiguous option '--v' (--view, --version)"},
        // A beginning of --maps-list begins --maps-list-file too.
        ErrorCase{{"--maps-l=no"}, "ambiguous option '--maps-l' (--maps-list, --maps-list-file)"},
        ErrorCase{{"--gam"}, "--game needs a value (quake|quake2)"},
        ErrorCase{{"--pa=yes"}, "--packs takes no value"},
        ErrorCase{{"--ga=doom"}, "invalid value 'doom' for --game (quake|quake2)"},
        ErrorCase{{"--game", "quake", "quake2"}, "unexpected argument 'quake2'"},
        ErrorCase{{"--", "--game=quake"}, "unexpected argument '--game=quake'"},
        ErrorCase{{"--quiet"}, "--quiet needs --batch"},
        ErrorCase{{"--json", "--game=quake"}, "--json needs --batch"},
        ErrorCase{{"--batch", "--game=quake", "--print=no", "--maps-list=no", "--dir=C:\\Q",
                   "--quiet", "--json"},
                  "--quiet cannot go with --json"},
        ErrorCase{{"--quiet=yes"}, "--quiet takes no value"},
        ErrorCase{{"quake2"}, "unexpected argument 'quake2'"},
        ErrorCase{{"--", "quake2"}, "unexpected argument 'quake2'"},
        ErrorCase{{"--game=doom"}, "invalid value 'doom' for --game (quake|quake2)"},
        ErrorCase{{"--game="}, "invalid value '' for --game (quake|quake2)"},
        ErrorCase{{"--print=y"}, "invalid value 'y' for --print (yes|no)"},
        ErrorCase{{"--maps-list=true"}, "invalid value 'true' for --maps-list (yes|no)"},
        ErrorCase{{"--view=1"}, "invalid value '1' for --view (yes|no)"},
        ErrorCase{{"--game"}, "--game needs a value (quake|quake2)"},
        ErrorCase{{"--dir"}, "--dir needs a value (PATH)"},
        ErrorCase{{"--dir="}, "--dir needs a path"},
        ErrorCase{{"--dir=/a\tb"}, "invalid value '/a?b' for --dir (a control character)"},
        ErrorCase{{"--dir=/a\xFF"}, "invalid value '/a?' for --dir (not UTF-8)"},
        // A host path may hold any character; a DOS path only code page 437's.
        ErrorCase{{"--dir=Q\xE2\x82\xAC"},
                  "invalid value 'Q\xE2\x82\xAC' for --dir (not UTF-8, or a character outside "
                  "code page 437)"},
        // Nothing from outside reaches the message as a control.
        ErrorCase{{"--\x1B[2J"}, "unknown option '--?[2J'"},
        ErrorCase{{"--batch=yes"}, "--batch takes no value"},
        ErrorCase{{"--help=all"}, "--help takes no value"},
        ErrorCase{{"--packs=yes"}, "--packs takes no value"},
        ErrorCase{{"--titles=no"}, "--titles takes no value"},
        ErrorCase{{"--details=yes"}, "--details takes no value"},
        ErrorCase{{"--batch"}, "--batch needs --game, --print, --maps-list, --dir"},
        ErrorCase{{"--batch", "--game=quake", "--print=no", "--dir=C:\\Q"},
                  "--batch needs --maps-list"},
        ErrorCase{{"--batch", "--game=quake", "--print=no", "--maps-list=no", "--dir=C:\\Q",
                   "--view=yes"},
                  "--view=yes cannot go with --batch: it shows no viewer"},
        ErrorCase{{"--mod="}, "--mod needs a folder name"},
        ErrorCase{{"--mod"}, "--mod needs a value (NAME)"},
        ErrorCase{{"--mod=xatrix/maps"},
                  "invalid value 'xatrix/maps' for --mod (one folder of the game directory, no path)"},
        ErrorCase{{"--mod=..\\BASEQ2"},
                  "invalid value '..\\BASEQ2' for --mod (one folder of the game directory, no path)"},
        ErrorCase{{"--mod=.."}, "invalid value '..' for --mod (one folder of the game directory, no path)"},
        ErrorCase{{"--mod=C:X"}, "invalid value 'C:X' for --mod (one folder of the game directory, no path)"},
        ErrorCase{{"--mod=a\tb"}, "invalid value 'a?b' for --mod (a control character)"},
        ErrorCase{{"--mod=\xE2\x82\xAC"},
                  "invalid value '\xE2\x82\xAC' for --mod (not UTF-8, or a character outside code page 437)"},
        ErrorCase{{"--report="}, "--report needs a file"},
        ErrorCase{{"--maps-list-file"}, "--maps-list-file needs a value (FILE)"},
        ErrorCase{{"--report=/tmp/"}, "invalid value '/tmp/' for --report (a file, not a folder)"},
        ErrorCase{{"--maps-list-file=/srv/.."}, "invalid value '/srv/..' for --maps-list-file (a file, not a folder)"},
        ErrorCase{{"--report=/tmp/a\tb"}, "invalid value '/tmp/a?b' for --report (a control character)"},
        ErrorCase{{"--report=/tmp/\xFF"}, "invalid value '/tmp/?' for --report (not UTF-8)"},
        // The folders on the way may be any; a new file's name is one a
        // drive can hold.
        ErrorCase{{"--report=/tmp/\xE2\x82\xAC.txt"},
                  "invalid value '/tmp/\xE2\x82\xAC.txt' for --report (a file name outside code page 437)"},
        ErrorCase{{"--report=~nosuchuser-rorodir/r.txt"},
                  "invalid value '~nosuchuser-rorodir/r.txt' for --report (no user 'nosuchuser-rorodir')"},
        ErrorCase{{"--report=-"}, "--report=- needs --batch"},
        ErrorCase{{"--batch", "--game=quake2", "--print=no", "--maps-list=no", "--dir=C:\\Q", "--json",
                   "--report=-"},
                  "--report=- cannot go with --json: both go to standard output"},
        ErrorCase{{"--report=/tmp/maps.lst", "--maps-list-file=/tmp/maps.lst"},
                  "--report and --maps-list-file name the same file"},
        ErrorCase{{"--maps-list=no", "--maps-list-file=/tmp/maps.lst"},
                  "--maps-list-file cannot go with --maps-list=no"},
        ErrorCase{{"--game=quake", "--maps-list-file=/tmp/maps.lst"},
                  "--maps-list-file cannot go with --game=quake: Quake has no map list"},
        // The first fault is the one named.
        ErrorCase{{"--game=doom", "--bogus"}, "invalid value 'doom' for --game (quake|quake2)"}), CaseName{});

// Checks both flags on each line, so that setting one is shown not to set the other.
TEST(BatchOutputOptions, SetTheirFlags) {
  // A complete batch line: --quiet and --json need --batch, which in turn needs these four
  // answers.
  const std::vector<std::string> batch = {"--batch", "--game=quake", "--print=no",
                                          "--maps-list=no", "--dir=C:\\Q"};
  std::vector<std::string> quiet = batch, json = batch;
  // Shortened on purpose: --qu is enough to single out --quiet.
  quiet.push_back("--qu");
  json.push_back("--json");
  EXPECT_FALSE(Parse(batch).commandLine.quiet);
  EXPECT_FALSE(Parse(batch).commandLine.json);
  EXPECT_TRUE(Parse(quiet).commandLine.quiet);
  EXPECT_FALSE(Parse(quiet).commandLine.json);
  EXPECT_TRUE(Parse(json).commandLine.json);
  EXPECT_FALSE(Parse(json).commandLine.quiet);
}

// Where the files go: host paths made whole against the working directory,
// a tilde expanded as the shell leaves it after '='; the last one given
// counts.
TEST(PlaceOptions, TakeHostPathsWhole) {
  // Relative paths are resolved against this folder, so the expected text has to be built at run
  // time: out/r.txt becomes this folder plus /out/r.txt.
  const std::string here = std::filesystem::current_path().string();
  const std::string home = "/home/tester";
  // Gives '~' a known meaning; otherwise the expected paths would depend on the account that runs
  // the test.
  ScopedEnv homeSetting("HOME", home);
  struct Case {
    std::vector<std::string> arguments;
    const char* reportFile;  // "-" for none
    // True when the last --report is "-", meaning standard output; no report file is expected
    // then.
    bool toOutput;
    const char* mapsListFile;  // "-" for none; "{H}" the working directory, "{~}" the home
  };
  // The two batch cases give --report twice in opposite order. With "-" last, the earlier file is
  // dropped and the output flag is set; with the file last, the flag is cleared again. The
  // accented path stays in UTF-8, unlike --dir, whose value is turned into code page 437. Blanks
  // and commas do not split a path.
  const std::vector<Case> cases = {
      {{"--game=quake2"}, "-", false, "-"},
      {{"--report=/srv/q2 maps, old.txt"}, "/srv/q2 maps, old.txt", false, "-"},
      {{"--report", "out/r.txt", "--maps-list-file=maps.lst"}, "{H}/out/r.txt", false, "{H}/maps.lst"},
      {{"--report=~/r.txt", "--maps-list-file=~/.yq2/baseq2/maps.lst"}, "{~}/r.txt", false,
       "{~}/.yq2/baseq2/maps.lst"},
      {{"--report=/srv/sp\xC3\xA9l/\xC3\xA9t\xC3\xA9.txt"}, "/srv/sp\xC3\xA9l/\xC3\xA9t\xC3\xA9.txt", false, "-"},
      {{"--batch", "--game=quake2", "--print=no", "--maps-list=yes", "--dir=C:\\Q", "--report=/a/r.txt",
        "--report=-"},
       "-", true, "-"},
      {{"--batch", "--game=quake2", "--print=no", "--maps-list=yes", "--dir=C:\\Q", "--report=-",
        "--report=/a/r.txt"},
       "/a/r.txt", false, "-"},
  };
  // Replaces a marker at the start of an expected path; both markers are three characters long,
  // hence the 3. With /work as working directory, {H}/maps.lst becomes /work/maps.lst, while "-"
  // and absolute paths pass unchanged. The text is taken by value, so the table keeps its markers.
  const auto expand = [&](std::string text) {
    if (text.starts_with("{H}")) text.replace(0, 3, here);
    if (text.starts_with("{~}")) text.replace(0, 3, home);
    return text;
  };
  for (const Case& c : cases) {
    // All the cases fail at the same source lines, so the arguments are added to each failure to
    // tell them apart.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ParsedCommandLine parsed = Parse(c.arguments);
    // A failure here ends the whole test, not just this round, so the later cases are not run.
    ASSERT_FALSE(parsed.error) << *parsed.error;
    const CommandLine& line = parsed.commandLine;
    // value_or turns a missing path into the table's "-".
    EXPECT_EQ(line.reportFile.value_or("-"), expand(c.reportFile));
    EXPECT_EQ(line.reportToOutput, c.toOutput);
    EXPECT_EQ(line.mapsListFile.value_or("-"), expand(c.mapsListFile));
  }
}

TEST(PackAndTitleOptions, SetTheirFlagsAndNothingElse) {
  const ParsedCommandLine none = Parse({"--game=quake2"});
  EXPECT_FALSE(none.commandLine.listPacks);
  EXPECT_FALSE(none.commandLine.listTitles);
  // The flags stand on both sides of --game to show that their position does not matter and that
  // the game is still stored.
  const ParsedCommandLine both = Parse({"--titles", "--game=quake2", "--packs"});
  ASSERT_FALSE(both.error);
  EXPECT_TRUE(both.commandLine.listPacks);
  EXPECT_TRUE(both.commandLine.listTitles);
  EXPECT_EQ(Shown(both.commandLine.answers.gameName), "QUAKE2");
  // Asking for a listing does not answer a question: the maps list answer stays open.
  EXPECT_FALSE(both.commandLine.answers.mapsListAnswer);
  // The listing options are accepted without a game, and each sets only its own flag.
  EXPECT_TRUE(Parse({"--packs"}).commandLine.listPacks);
  EXPECT_FALSE(Parse({"--packs"}).commandLine.listTitles);
  EXPECT_FALSE(none.commandLine.listDetails);
  EXPECT_FALSE(both.commandLine.listDetails);
  const ParsedCommandLine details = Parse({"--details"});
  ASSERT_FALSE(details.error);
  EXPECT_TRUE(details.commandLine.listDetails);
  EXPECT_FALSE(details.commandLine.listTitles);
}

// The name is a plain string, not an optional: empty means that --mod was not given. The two
// cannot be confused, because --mod= is an error. Letter case and blanks are kept, and the two
// UTF-8 bytes C3 A9 become the single byte 82.
TEST(ModOption, KeepsTheFolderNameInCodePage437) {
  EXPECT_EQ(Parse({"--game=quake2"}).commandLine.modName, "");
  EXPECT_EQ(Parse({"--mod=xatrix"}).commandLine.modName, "xatrix");
  EXPECT_EQ(Parse({"--mod", "My Mod"}).commandLine.modName, "My Mod");
  EXPECT_EQ(Parse({"--mod=caf\xC3\xA9"}).commandLine.modName, "caf\x82");
}

// Only the action is compared; what the words before --help or --version stored is not looked at.
struct ActionCase {
  std::vector<std::string> arguments;
  CommandLine::Action action;
};

class ActionTest : public ::testing::TestWithParam<ActionCase> {};

// --help and --version act where they stand; what follows is not read.
TEST_P(ActionTest, HelpAndVersion) {
  const ParsedCommandLine parsed = Parse(GetParam().arguments);
  // Matters most for the cases whose remaining words would be errors by themselves, such as
  // --bogus.
  ASSERT_FALSE(parsed.error) << *parsed.error;
  EXPECT_EQ(parsed.commandLine.action, GetParam().action);
}

// The early end also skips the final checks: --batch alone is an error for its missing answers,
// yet --batch -V gives the version. Within a group the order decides: -hx gives help before x is
// read, whereas -xh is an error in the table above. --vers is long enough to differ from --view,
// which --v is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionTest,
    ::testing::Values(ActionCase{{"--help"}, CommandLine::Action::kHelp},
                      ActionCase{{"-h"}, CommandLine::Action::kHelp},
                      ActionCase{{"--version"}, CommandLine::Action::kVersion},
                      ActionCase{{"-V"}, CommandLine::Action::kVersion},
                      ActionCase{{"--game=quake", "--help", "--bogus"}, CommandLine::Action::kHelp},
                      ActionCase{{"--batch", "-V"}, CommandLine::Action::kVersion},
                      // Short options group; the first one acts.
                      ActionCase{{"-hV"}, CommandLine::Action::kHelp},
                      ActionCase{{"-Vh"}, CommandLine::Action::kVersion},
                      ActionCase{{"-hx"}, CommandLine::Action::kHelp},
                      ActionCase{{"--he"}, CommandLine::Action::kHelp},
                      ActionCase{{"--vers"}, CommandLine::Action::kVersion}), CaseName{});

// The first line is the name and the project version; the licence and the
// warranty follow, as GNU programs give them.
TEST(CommandLineText, VersionIsTheProjectVersionThenTheLicence) {
  const std::string text = VersionText();
  // RORODIR_TEST_VERSION must be a string literal supplied by the build; the parser's side has to
  // give the same version.
  const std::string first = std::string("rorodir ") + RORODIR_TEST_VERSION + "\n";
  // Comparing the beginning, rather than searching for it, makes sure nothing precedes the name. A
  // text that is too short gives a shorter substring and fails normally.
  EXPECT_EQ(text.substr(0, first.size()), first);
  // The comparison above would pass for any text that both sides share, so the form of the version
  // is checked separately.
  EXPECT_TRUE(IsDottedVersion(RORODIR_TEST_VERSION));
  // The leading line feeds tie each text to the start of a line. The licence entry stops at '<',
  // so the address after it is not compared.
  for (const char* line : {"\nCopyright (C) 2026 The rorodir authors\n",
                           "\nLicense GPLv2+: GNU GPL version 2 or later <",
                           "\nThere is NO WARRANTY, to the extent permitted by law.\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.back(), '\n');
}

// Walks the option table itself, so an option added there without a help entry fails here.
TEST(CommandLineText, HelpListsEveryOptionAndTheDrives) {
  const std::string help = HelpText();
  for (const OptionSpec& o : Options()) {
    EXPECT_NE(help.find("--" + std::string(o.name)), std::string::npos) << o.name;
    // A zero shortName marks an option with no short form.
    if (o.shortName) {
      // The comma is part of the search, so the short form must be listed as in "-h," and not
      // merely occur inside a long name.
      EXPECT_NE(help.find(std::string("-") + o.shortName + ","), std::string::npos) << o.name;
    }
  }
  EXPECT_NE(help.find("RORODIR_DRIVE_A"), std::string::npos);
  EXPECT_NE(help.find("RORODIR_DRIVE_Z"), std::string::npos);
  // Fits an 80-column terminal.
  size_t start = 0;
  // Measures one line per round, from start up to its line feed, which is not counted. At most 79
  // characters are allowed, one less than the screen is wide.
  while (start < help.size()) {
    const size_t end = help.find('\n', start);
    // Has to stop the test: npos + 1 wraps to 0, so going on would start again at the first line
    // and never end.
    ASSERT_NE(end, std::string::npos) << "the help ends without a line end";
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
}

// The message goes in without a line end; the function adds the program name, the line end and the
// hint.
TEST(CommandLineText, UsageErrorPointsToHelp) {
  EXPECT_EQ(UsageErrorText("unknown option '--x'"),
            "rorodir: unknown option '--x'\nTry 'rorodir --help' for more information.\n");
}

}  // namespace
}  // namespace rorodir
