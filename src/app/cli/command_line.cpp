#include "app/cli/command_line.h"

#include <getopt.h>

#include <array>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "platform/cp437.h"
#include "platform/home_folder.h"
#include "platform/ascii.h"

#ifndef RORODIR_VERSION
#error "RORODIR_VERSION comes from the CMake project"
#endif

namespace rorodir {
namespace {

using Applied = std::optional<std::string>;

// One of the words (any letter case) becomes its answer.
template <typename Value>
struct Word {
  std::string_view word;
  Value answer;
};

template <typename Value>
Applied Choose(std::optional<Value>& target, std::string_view option, std::string_view value,
               std::initializer_list<Word<Value>> words) {
  for (const Word<Value>& w : words) {
    if (SameIgnoringAsciiCase(value, w.word)) {
      target = w.answer;
      return std::nullopt;
    }
  }
  std::string allowed;
  for (const Word<Value>& w : words) allowed += (allowed.empty() ? "" : "|") + std::string(w.word);
  return "invalid value '" + Printable(value) + "' for --" + std::string(option) + " (" +
         allowed + ")";
}

Applied YesNo(std::optional<Answer>& target, std::string_view option, std::string_view value) {
  return Choose<Answer>(target, option, value, {{"yes", Answer::kYes}, {"no", Answer::kNo}});
}

// The shell leaves a tilde after '=' as it is: the option expands it, or
// says why it cannot.
Applied ExpandGivenTilde(std::string_view option, std::string_view given, std::string& expanded) {
  expanded = ExpandTilde(given, &HomeFolderOf);
  if (!given.starts_with('~') || !expanded.starts_with('~')) return std::nullopt;
  const std::string_view user = given.substr(1, given.find('/') - 1);
  return "invalid value '" + Printable(given) + "' for --" + std::string(option) + " (" +
         (user.empty() ? std::string("no home folder known") : "no user '" + Printable(user) + "'") + ")";
}

Applied ApplyDir(CommandLine& c, std::string_view given) {
  if (given.empty()) return "--dir needs a path";
  std::string expanded;
  if (Applied error = ExpandGivenTilde("dir", given, expanded)) return error;
  const std::string_view value = expanded;
  // As typed after OTHER: the keyboard turns UTF-8 into code page 437 and
  // lets no control character into the line.
  const std::optional<std::string> cp437 = Cp437FromUtf8(value);
  if (!cp437 && value.starts_with('/')) {
    // A host path names its folder through the drive table, which names
    // any folder: its characters need not be code page 437's. It stands
    // in the DOS path with a ? for each such character until a drive's
    // short names replace them.
    Text shown;
    for (size_t at = 0; at < value.size();) {
      const std::optional<char32_t> ch = DecodeUtf8(value, at);
      if (!ch) return "invalid value '" + Printable(value) + "' for --dir (not UTF-8)";
      if (*ch < 0x20 || (*ch >= 0x7F && *ch < 0xA0)) {
        return "invalid value '" + Printable(value) + "' for --dir (a control character)";
      }
      shown += static_cast<char>(UnicodeToCp437(*ch).value_or('?'));
    }
    c.answers.gameDir = shown;
    c.hostGameDir = std::string(value);
    return std::nullopt;
  }
  if (!cp437) {
    return "invalid value '" + Printable(value) +
           "' for --dir (not UTF-8, or a character outside code page 437)";
  }
  for (unsigned char ch : *cp437) {
    if (ch < 0x20 || ch == 0x7F) {
      return "invalid value '" + Printable(value) + "' for --dir (a control character)";
    }
  }
  c.answers.gameDir = *cp437;
  c.hostGameDir.reset();  // a later --dir wins
  return std::nullopt;
}

// A file the user names to be written instead of one in the game's
// folders: a host path, made absolute against the working directory. Its
// name must be one code page 437 writes, as a new file's name on a drive
// is; the folders on the way may be any.
Applied ApplyHostFile(std::string_view option, std::string_view given, std::optional<std::string>& target) {
  const auto bad = [&](std::string_view why) {
    return "invalid value '" + Printable(given) + "' for --" + std::string(option) + " (" + std::string(why) + ")";
  };
  if (given.empty()) return "--" + std::string(option) + " needs a file";
  std::string path;
  if (Applied error = ExpandGivenTilde(option, given, path)) return error;
  for (size_t at = 0; at < path.size();) {
    const std::optional<char32_t> ch = DecodeUtf8(path, at);
    if (!ch) return bad("not UTF-8");
    if (*ch < 0x20 || (*ch >= 0x7F && *ch < 0xA0)) return bad("a control character");
  }
  const std::string_view name = std::string_view(path).substr(path.find_last_of('/') + 1);
  if (name.empty() || name == "." || name == "..") return bad("a file, not a folder");
  if (!Cp437FromUtf8(name)) return bad("a file name outside code page 437");
  if (!path.starts_with('/')) {
    std::error_code failed;
    const std::filesystem::path whole = std::filesystem::absolute(path, failed);
    if (failed) return bad("the working directory cannot be read: " + failed.message());
    path = whole.string();
  }
  target = std::move(path);
  return std::nullopt;
}

// One folder of the game directory, named as a DOS name is.
Applied ApplyMod(CommandLine& c, std::string_view value) {
  const std::optional<std::string> cp437 = Cp437FromUtf8(value);
  const auto bad = [&](std::string_view why) {
    return "invalid value '" + Printable(value) + "' for --mod (" + std::string(why) + ")";
  };
  if (value.empty()) return "--mod needs a folder name";
  if (!cp437) return bad("not UTF-8, or a character outside code page 437");
  for (unsigned char ch : *cp437) {
    if (ch < 0x20 || ch == 0x7F) return bad("a control character");
    if (ch == '\\' || ch == '/' || ch == ':') return bad("one folder of the game directory, no path");
  }
  if (*cp437 == "." || *cp437 == "..") return bad("one folder of the game directory, no path");
  c.modName = *cp437;
  return std::nullopt;
}

constexpr std::array kOptions{
    OptionSpec{"game", 0, "quake|quake2", "the game (question GAME)",
               [](CommandLine& c, std::string_view v) {
                 return Choose<Game>(c.answers.gameName, "game", v,
                                     {{"quake", Game::kQuake}, {"quake2", Game::kQuake2}});
               }},
    OptionSpec{"print", 0, "yes|no", "print the report through lp (question PRINT)",
               [](CommandLine& c, std::string_view v) {
                 return YesNo(c.answers.printAnswer, "print", v);
               }},
    OptionSpec{"maps-list", 0, "yes|no", "rewrite Quake 2's BASEQ2\\MAPS.LST",
               [](CommandLine& c, std::string_view v) {
                 return YesNo(c.answers.mapsListAnswer, "maps-list", v);
               }},
    OptionSpec{"view", 0, "yes|no", "show the report in the viewer at the end",
               [](CommandLine& c, std::string_view v) {
                 return YesNo(c.answers.viewAnswer, "view", v);
               }},
    OptionSpec{"dir", 0, "PATH", "the game directory: C:\\QUAKE2, or a host path",
               &ApplyDir},
    OptionSpec{"report", 0, "FILE", "write the report to FILE (- for standard output)",
               [](CommandLine& c, std::string_view v) -> Applied {
                 c.reportToOutput = v == "-";
                 if (c.reportToOutput) {
                   c.reportFile.reset();
                   return std::nullopt;
                 }
                 return ApplyHostFile("report", v, c.reportFile);
               }},
    OptionSpec{"maps-list-file", 0, "FILE", "write Quake 2's map list to FILE instead",
               [](CommandLine& c, std::string_view v) { return ApplyHostFile("maps-list-file", v, c.mapsListFile); }},
    OptionSpec{"packs", 0, "", "list the maps in .PAK and .PK3 files too",
               [](CommandLine& c, std::string_view) -> Applied {
                 c.listPacks = true;
                 return std::nullopt;
               }},
    OptionSpec{"titles", 0, "", "map titles in Quake 2's MAPS.LST",
               [](CommandLine& c, std::string_view) -> Applied {
                 c.listTitles = true;
                 return std::nullopt;
               }},
    OptionSpec{"details", 0, "", "RORODIR.LST too: each map's kind, starts, format",
               [](CommandLine& c, std::string_view) -> Applied {
                 c.listDetails = true;
                 return std::nullopt;
               }},
    OptionSpec{"mod", 0, "NAME", "the mod folder NAME instead of ID1 or BASEQ2", &ApplyMod},
    OptionSpec{"batch", 0, "", "no terminal: needs game, print, maps-list, dir",
               [](CommandLine& c, std::string_view) -> Applied {
                 c.batch = true;
                 return std::nullopt;
               }},
    OptionSpec{"quiet", 0, "", "with --batch: no summary when all went well",
               [](CommandLine& c, std::string_view) -> Applied {
                 c.quiet = true;
                 return std::nullopt;
               }},
    OptionSpec{"json", 0, "", "with --batch: the catalogue as JSON instead",
               [](CommandLine& c, std::string_view) -> Applied {
                 c.json = true;
                 return std::nullopt;
               }},
    OptionSpec{"find", 0, "", "list the installs found here (of --game) and exit",
               [](CommandLine& c, std::string_view) -> Applied {
                 c.action = CommandLine::Action::kFind;
                 return std::nullopt;
               }},
    OptionSpec{"help", 'h', "", "show this help and exit",
               [](CommandLine& c, std::string_view) -> Applied {
                 c.action = CommandLine::Action::kHelp;
                 return std::nullopt;
               }},
    OptionSpec{"version", 'V', "", "show the version and exit",
               [](CommandLine& c, std::string_view) -> Applied {
                 c.action = CommandLine::Action::kVersion;
                 return std::nullopt;
               }},
};

// What --batch cannot do without.
std::optional<std::string> CheckBatch(CommandLine& c, bool& withoutDir) {
  const GivenAnswers& a = c.answers;
  std::string missing;
  auto need = [&](bool given, std::string_view option) {
    if (!given) missing += (missing.empty() ? "" : ", ") + std::string(option);
  };
  need(a.gameName.has_value(), "--game");
  need(a.printAnswer.has_value(), "--print");
  need(a.mapsListAnswer.has_value(), "--maps-list");
  need(a.gameDir.has_value(), "--dir");
  withoutDir = !a.gameDir.has_value();
  if (!missing.empty()) return "--batch needs " + missing;
  if (a.viewAnswer == Answer::kYes) return "--view=yes cannot go with --batch: it shows no viewer";
  c.answers.viewAnswer = Answer::kNo;
  return std::nullopt;
}

// A long option without a short one is returned as kLongOnly plus its row.
constexpr int kLongOnly = 256;

// The option table as getopt_long takes it.
struct GetoptTables {
  std::vector<option> longOptions;
  std::string shortOptions = "+:";  // stop at the first operand; ':' for a missing value
};

GetoptTables MakeGetoptTables() {
  GetoptTables tables;
  for (size_t i = 0; i < kOptions.size(); ++i) {
    const OptionSpec& o = kOptions[i];
    const int hasArg = o.valueName.empty() ? no_argument : required_argument;
    const int val = o.shortName ? o.shortName : kLongOnly + static_cast<int>(i);
    tables.longOptions.push_back({o.name.data(), hasArg, nullptr, val});
    if (o.shortName) tables.shortOptions += std::string(1, o.shortName) + (hasArg ? ":" : "");
  }
  tables.longOptions.push_back({nullptr, 0, nullptr, 0});
  return tables;
}

// The row getopt_long's value stands for; nullptr for none.
const OptionSpec* OptionOfValue(int val) {
  if (val >= kLongOnly && val < kLongOnly + static_cast<int>(kOptions.size())) {
    return &kOptions[static_cast<size_t>(val - kLongOnly)];
  }
  for (const OptionSpec& o : kOptions) {
    if (o.shortName != 0 && o.shortName == val) return &o;
  }
  return nullptr;
}

// What getopt_long's '?' means for the word it stopped at.
std::string RefusedOptionText(const std::vector<std::string>& words) {
  if (const OptionSpec* option = OptionOfValue(optopt)) {
    return "--" + std::string(option->name) + " takes no value";
  }
  if (optopt != 0) return "unknown option '-" + Printable(std::string(1, char(optopt))) + "'";
  // A long option that names none, or more than one, of the table.
  const std::string_view word = words[static_cast<size_t>(optind - 1)];
  const std::string_view name = word.substr(2, word.find('=') - 2);
  std::string candidates;
  for (const OptionSpec& o : kOptions) {
    if (!o.name.starts_with(name)) continue;
    candidates += (candidates.empty() ? "--" : ", --") + std::string(o.name);
  }
  if (!name.empty() && candidates.find(',') != std::string::npos) {
    return "ambiguous option '--" + Printable(name) + "' (" + candidates + ")";
  }
  return "unknown option '--" + Printable(name) + "'";
}

// Where the files go, against the answers that decide whether they are
// written.
Applied CheckPlaces(const CommandLine& c) {
  if (c.reportToOutput) {
    // The screen is drawn on the terminal the report would go to.
    if (!c.batch) return "--report=- needs --batch";
    // Standard output carries the report's bytes and nothing else.
    if (c.json) return "--report=- cannot go with --json: both go to standard output";
  }
  if (c.mapsListFile) {
    // One would replace the other as the run ends.
    if (c.reportFile == c.mapsListFile) return "--report and --maps-list-file name the same file";
    if (c.answers.mapsListAnswer == Answer::kNo) return "--maps-list-file cannot go with --maps-list=no";
    if (c.answers.gameName == Game::kQuake) return "--maps-list-file cannot go with --game=quake: Quake has no map list";
  }
  return std::nullopt;
}

// The options that cannot go together, once all are read.
Applied CheckCombination(CommandLine& c, bool& batchWithoutDir) {
  // Both change what a batch run prints, and say opposite things.
  if (c.quiet && c.json) return "--quiet cannot go with --json";
  if (!c.batch && (c.quiet || c.json)) return std::string(c.quiet ? "--quiet" : "--json") + " needs --batch";
  if (c.batch) {
    if (Applied error = CheckBatch(c, batchWithoutDir)) return error;
  }
  return CheckPlaces(c);
}

}  // namespace

std::span<const OptionSpec> Options() { return kOptions; }

ParsedCommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  ParsedCommandLine parsed;
  CommandLine& c = parsed.commandLine;
  auto fail = [&](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  // getopt_long wants argv as the C library has it, writable and ending
  // in a null pointer.
  std::vector<std::string> words{"rorodir"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  const GetoptTables tables = MakeGetoptTables();

  // getopt_long keeps its place in the C library; 0 starts it afresh.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int got = getopt_long(argc, argv.data(), tables.shortOptions.c_str(), tables.longOptions.data(), nullptr);
    if (got == -1) break;
    if (got == '?') return fail(RefusedOptionText(words));
    const OptionSpec* option = OptionOfValue(got == ':' ? optopt : got);
    if (!option) {
      return fail("unknown option '" + Printable(words[static_cast<size_t>(optind - 1)]) + "'");
    }
    if (got == ':') {
      return fail("--" + std::string(option->name) + " needs a value (" + std::string(option->valueName) + ")");
    }
    const std::string_view value = optarg ? std::string_view(optarg) : std::string_view();
    if (Applied error = option->apply(c, value)) return fail(std::move(*error));
    if (c.action == CommandLine::Action::kHelp || c.action == CommandLine::Action::kVersion) {
      return parsed;
    }
  }
  if (optind < argc) {
    return fail("unexpected argument '" + Printable(words[static_cast<size_t>(optind)]) + "'");
  }
  // Of the answers only the game narrows the list.
  if (c.action == CommandLine::Action::kFind) return parsed;
  if (Applied error = CheckCombination(c, parsed.batchWithoutDir)) return fail(std::move(*error));
  return parsed;
}

std::string HelpText() {
  std::string out =
      "Usage: rorodir [OPTION]...\n"
      "Catalogue the map files of Quake or Quake 2: answer five questions, and\n"
      "rorodir writes the report RORODIR.TXT into the game directory, and for\n"
      "Quake 2 on request BASEQ2\\MAPS.LST (--report and --maps-list-file put\n"
      "them elsewhere, for a game folder you cannot write).\n"
      "\n"
      "Each answer given as an option skips its question; values ignore case.\n"
      "\n";
  for (const OptionSpec& o : kOptions) {
    std::string left = o.shortName ? std::string("  -") + o.shortName + ", " : "      ";
    left += "--" + std::string(o.name);
    if (!o.valueName.empty()) left += "=" + std::string(o.valueName);
    left.resize(std::max<size_t>(left.size() + 2, 30), ' ');
    out += left + std::string(o.help) + "\n";
  }
  out +=
      "\n"
      "Drives: RORODIR_DRIVE_A ... RORODIR_DRIVE_Z each map a drive letter to a\n"
      "host folder, e.g. RORODIR_DRIVE_C=/home/me/games; an empty value removes\n"
      "the drive. Without any setting only Z: exists, and it is /.\n"
      "\n"
      "Exit status: 0 done or QUIT, 1 a failure (in --batch: a file not written\n"
      "or printing failed), 2 a usage error or no usable terminal.\n";
  return out;
}

std::string VersionText() {
  return std::string("rorodir ") + RORODIR_VERSION +
         "\n"
         "Copyright (C) 2026 The rorodir authors\n"
         "License GPLv2+: GNU GPL version 2 or later "
         "<https://gnu.org/licenses/gpl-2.0.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string UsageErrorText(std::string_view error) {
  return "rorodir: " + std::string(error) + "\nTry 'rorodir --help' for more information.\n";
}

}  // namespace rorodir
