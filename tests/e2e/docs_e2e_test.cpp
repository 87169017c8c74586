// The manual page formats without a warning, and it and the README name
// every option that --help lists, with the same value words.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/dotted_version.h"
#include "app/cli/command_line.h"
#include "support/ci_rule.h"
#include "support/process_run.h"

namespace rorodir::e2e {
namespace {

const std::string kSource = RORODIR_TEST_SOURCE_DIR;
const std::string kManPage = kSource + "/doc/rorodir.1";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The page as man shows it; `width` columns, in `locale`.
ProcessResult ShowPage(int width, const std::string& locale) {
  ProcessOptions man;
  man.argv = {"/usr/bin/man", "--warnings=w", "-l", kManPage};
  man.environment = {{"MANWIDTH", std::to_string(width)}, {"LC_ALL", locale}, {"LANG", locale},
                     {"MANPAGER", "cat"}, {"PAGER", "cat"}};
  return RunProcess(man);
}

// What --help shows of each option: "--name=VALUE", and "-x" for a short one.
std::vector<std::string> HelpForms() {
  std::vector<std::string> forms;
  for (const OptionSpec& o : Options()) {
    std::string form = "--" + std::string(o.name);
    if (!o.valueName.empty()) form += "=" + std::string(o.valueName);
    forms.push_back(form);
    if (o.shortName) forms.push_back(std::string("-") + o.shortName);
  }
  return forms;
}

class ManPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/man", "/usr/bin/groff"}) {
      if (access(tool, X_OK) != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI(tool << " is missing");
    }
  }
};

TEST_F(ManPageTest, GroffFindsNothingToWarnAbout) {
  ProcessOptions groff;
  groff.argv = {"/usr/bin/groff", "-man", "-ww", "-z", kManPage};
  const ProcessResult r = RunProcess(groff);
  ASSERT_TRUE(r.finished && r.exited) << r.Describe();
  EXPECT_EQ(r.code, 0) << r.Describe();
  EXPECT_EQ(r.err, "");
}

// Warnings in both a UTF-8 and the C locale, and no line wider than the
// terminal (a long example would run off it).
TEST_F(ManPageTest, ManShowsItWithoutWarningsWithinEightyColumns) {
  for (const std::string locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    const ProcessResult r = ShowPage(80, locale);
    ASSERT_TRUE(r.finished && r.exited) << r.Describe();
    EXPECT_EQ(r.code, 0) << r.Describe();
    EXPECT_EQ(r.err, "");
    std::istringstream lines(r.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // one per character
      });
      EXPECT_LE(columns, 80) << line;
    }
    EXPECT_GT(count, 100);
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "QUESTIONS", "OPTIONS",
                                "BATCH RUNS", "DRIVES", "FILES", "PRINTING", "ENVIRONMENT",
                                "EXIT STATUS", "EXAMPLES"}) {
      EXPECT_NE(r.out.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
    }
  }
}

TEST_F(ManPageTest, NamesEveryOptionOfTheHelp) {
  // Wide enough that no option is broken across lines or hyphenated.
  const ProcessResult r = ShowPage(1000, "C");
  ASSERT_TRUE(r.finished && r.exited && r.code == 0) << r.Describe();
  // An option's value is a placeholder in italics there: its case may differ.
  const std::string page = Lower(r.out);
  for (const std::string& form : HelpForms()) {
    EXPECT_NE(page.find(Lower(form)), std::string::npos) << form;
  }
  for (const char* setting : {"RORODIR_DRIVE_A", "RORODIR_DRIVE_Z", "PRINTER", "LPDEST", "lp"}) {
    EXPECT_NE(r.out.find(setting), std::string::npos) << setting;
  }
}

// The title line and the --version text: both follow the project version.
TEST(ManPageSource, CarriesTheProjectVersion) {
  const std::string page = ReadFile(kManPage);
  ASSERT_NE(page.find("\n.TH RORODIR 1 "), std::string::npos);
  int found = 0;
  for (size_t at = page.find("rorodir "); at != std::string::npos; at = page.find("rorodir ", at + 1)) {
    const std::string_view rest = std::string_view(page).substr(at + 8);
    const size_t length = DottedVersionLength(rest);
    if (length == 0) continue;
    EXPECT_EQ(rest.substr(0, length), RORODIR_TEST_VERSION);
    ++found;
  }
  EXPECT_GE(found, 2);
}

std::string Collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  return out;
}

// The README's option list is --help's, line for line, whatever the spacing.
TEST(Readme, ListsEveryOptionAsTheHelpDoes) {
  const std::string readme = Collapsed(ReadFile(kSource + "/README.md"));
  ASSERT_FALSE(readme.empty());
  int lines = 0;
  std::istringstream help(HelpText());
  std::string line;
  while (std::getline(help, line)) {
    if (!line.starts_with("  ") || line.find("--") == std::string::npos) continue;
    ++lines;
    EXPECT_NE(readme.find(Collapsed(line.substr(line.find_first_not_of(' ')))), std::string::npos)
        << line;
  }
  EXPECT_EQ(lines, static_cast<int>(Options().size()));
}

}  // namespace
}  // namespace rorodir::e2e
