/*
 * Drives AskQuestions with scripted keys on a fake screen and checks the stored answers, the
 * windows and the ways out. The keys for the whole dialogue are queued before the call, because
 * game, print, map list, view and directory are asked in one go. Answers are then read from
 * run.state. The windows are gone by that time, so they are checked in keyboard.pages, which holds
 * the screen as it stood at each key read. An empty keyboard.script shows that every queued key
 * was used.
 */
#include "app/run/questions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/run/main_sequence.h"
#include "app/app_fixture.h"
#include "support/case_name.h"

namespace rorodir {
namespace {

using testing::AppRun;
using testing::RowText;

// choices holds one menu item per question in the order asked, counted from 1: {2, 2, 1, 2, 4}
// picks QUAKE2, NO, YES, NO and the fourth directory, D:\QUAKE2.
struct AnswerCase {
  std::vector<int> choices;
  const char* gameName;
  const char* printAnswer;
  const char* mapsListAnswer;
  const char* viewAnswer;
  const char* gameDir;
};

class AnswersTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswersTest, StoresEachAnswer) {
  const AnswerCase& c = GetParam();
  AppRun run;
  RunStartUp(run.services, run.state);
  run.keyboard.ChooseAll(c.choices);
  ASSERT_TRUE(AskQuestions(run.services, run.state));
  EXPECT_TRUE(run.keyboard.script.empty());
  EXPECT_EQ(run.state.gameName, GameNamed(c.gameName));
  EXPECT_EQ(run.state.printAnswer, AnswerNamed(c.printAnswer));
  EXPECT_EQ(run.state.mapsListAnswer, AnswerNamed(c.mapsListAnswer));
  EXPECT_EQ(run.state.viewAnswer, AnswerNamed(c.viewAnswer));
  EXPECT_EQ(run.state.gameDir, c.gameDir);
  EXPECT_EQ(run.state.menuItems,
            (std::vector<Text>{"C:\\QUAKE", "C:\\QUAKE2", "D:\\QUAKE", "D:\\QUAKE2", "OTHER",
                               "QUIT"}));
  // The menu fields still describe the last menu drawn, the directory list. The first four values
  // are its top, left, bottom and right edges: six items on rows 4 to 9 put the bottom at row 10.
  WindowRecord box{3, 5, 10, 50, 1, 2, 0, 2, 7, 7, 15, 3};
  EXPECT_EQ(run.state.menuBox, box);
  EXPECT_EQ(run.state.menuTitle, "SELECT QUAKE or QUAKE2 DIRECTORY");
  // Between the questions only the title lines remain.
  EXPECT_TRUE(run.RowsBlank(3, 24));
  // This cell was the bottom right corner of the GAME window. Its attribute 0 shows that closing
  // clears to 0 and not to the console's current colour, which ends as 7.
  EXPECT_EQ(run.video().AttrAt(7, 15), 0);
  EXPECT_EQ(run.services.console.CurrentAttribute(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswersTest,
    ::testing::Values(AnswerCase{{2, 2, 1, 2, 4}, "QUAKE2", "NO", "YES", "NO", "D:\\QUAKE2"},
                      AnswerCase{{2, 1, 2, 1, 2}, "QUAKE2", "YES", "NO", "YES", "C:\\QUAKE2"},
                      // Quake has no map list: the answer becomes "N" whatever it was.
                      AnswerCase{{1, 1, 1, 1, 1}, "QUAKE", "YES", "N", "YES", "C:\\QUAKE"},
                      AnswerCase{{1, 2, 2, 2, 3}, "QUAKE", "NO", "N", "NO", "D:\\QUAKE"}), CaseName{});

// Each question's window, seen while its first key is read.
TEST(Questions, EachQuestionHasItsTitleItemsAndEdges) {
  // Only the bottom and right edges differ between the windows; the top left corner stays at row
  // 3, column 5.
  struct Shown {
    const char* title;
    std::vector<const char*> items;
    int bottom;
    int right;
  };
  const std::vector<Shown> shown = {
      {"GAME", {"QUAKE", "QUAKE2", "QUIT"}, 7, 15},
      {"PRINT", {"YES", "NO", "QUIT"}, 7, 15},
      {"CUSTOMIZE QUAKE2 MAPS.LST", {"YES", "NO", "QUIT"}, 7, 36},
      {"VIEW MAPS ON SCREEN", {"YES", "NO", "QUIT"}, 7, 30},
      {"SELECT QUAKE or QUAKE2 DIRECTORY",
       {"C:\\QUAKE", "C:\\QUAKE2", "D:\\QUAKE", "D:\\QUAKE2", "OTHER", "QUIT"},
       10,
       50},
  };
  AppRun run;
  RunStartUp(run.services, run.state);
  // Item 1 takes a single key, so five choices give five pages and pages[q] belongs to question q.
  // A higher item would add pages and shift the later ones.
  run.keyboard.ChooseAll({1, 1, 1, 1, 1});
  ASSERT_TRUE(AskQuestions(run.services, run.state));
  ASSERT_EQ(run.keyboard.pages.size(), shown.size());
  for (size_t q = 0; q < shown.size(); ++q) {
    SCOPED_TRACE(shown[q].title);
    const Video::Page& page = run.keyboard.pages[q];
    const int bottom = shown[q].bottom;
    const int right = shown[q].right;
    EXPECT_EQ(page[FakeVideo::Offset(3, 5)], 0xDA);
    EXPECT_EQ(page[FakeVideo::Offset(3, right)], 0xBF);
    EXPECT_EQ(page[FakeVideo::Offset(bottom, 5)], 0xC0);
    EXPECT_EQ(page[FakeVideo::Offset(bottom, right)], 0xD9);
    EXPECT_NE(RowText(page, 3, 5, right).find(shown[q].title), std::string::npos);
    for (size_t i = 0; i < shown[q].items.size(); ++i) {
      const std::string item = shown[q].items[i];
      // Item i stands on row 4 + i from column 7, so its last column is 6 plus its length: QUAKE2
      // takes columns 7 to 12.
      EXPECT_EQ(RowText(page, 4 + static_cast<int>(i), 7, 6 + static_cast<int>(item.size())),
                item);
    }
    // Nothing of an earlier window is left around this one.
    EXPECT_EQ(RowText(page, bottom + 2, 1, 80), std::string(80, ' '));
  }
}

// given holds the game, print, map list, view and directory answers, with {} for one that is not
// given. choices needs one entry for each title in asked.
struct GivenCase {
  GivenAnswers given;
  std::vector<int> choices;          // for the questions still asked
  std::vector<const char*> asked;    // their titles, in order
  const char* gameName;
  const char* mapsListAnswer;
  const char* viewAnswer;
  const char* gameDir;
};

class GivenAnswersTest : public ::testing::TestWithParam<GivenCase> {};

// An answer from the command line skips its question; the others are asked
// as always, with the same windows.
TEST_P(GivenAnswersTest, SkipTheirQuestions) {
  const GivenCase& c = GetParam();
  AppRun run;
  RunStartUp(run.services, run.state);
  run.state.given = c.given;
  run.keyboard.ChooseAll(c.choices);
  ASSERT_TRUE(AskQuestions(run.services, run.state));
  EXPECT_TRUE(run.keyboard.script.empty());
  std::vector<std::string> titles;
  for (const Video::Page& page : run.keyboard.pages) {
    const std::string top = RowText(page, 3, 5, 50);
    for (const char* title : {"GAME", "PRINT", "CUSTOMIZE QUAKE2 MAPS.LST", "VIEW MAPS ON SCREEN",
                              "SELECT QUAKE or QUAKE2 DIRECTORY"}) {
      // There is a page for each key, so a question answered with item 2 appears twice in a row;
      // comparing with the last title keeps one entry. In the last case {2, 1} gives three pages
      // but two titles.
      if (top.find(title) != std::string::npos &&
          (titles.empty() || titles.back() != title)) {
        titles.push_back(title);
      }
    }
  }
  EXPECT_EQ(titles, std::vector<std::string>(c.asked.begin(), c.asked.end()));
  EXPECT_EQ(run.state.gameName, GameNamed(c.gameName));
  EXPECT_EQ(run.state.mapsListAnswer, AnswerNamed(c.mapsListAnswer));
  EXPECT_EQ(run.state.viewAnswer, AnswerNamed(c.viewAnswer));
  EXPECT_EQ(run.state.gameDir, c.gameDir);
  EXPECT_TRUE(run.RowsBlank(3, 24));
}

// A given "QUIT" is stored as the directory and ends nothing, unlike the QUIT item of a menu.
INSTANTIATE_TEST_SUITE_P(
    Cases, GivenAnswersTest,
    ::testing::Values(
        GivenCase{testing::Given("QUAKE2", {}, {}, {}, {}),
                  {1, 1, 2, 2},
                  {"PRINT", "CUSTOMIZE QUAKE2 MAPS.LST", "VIEW MAPS ON SCREEN",
                   "SELECT QUAKE or QUAKE2 DIRECTORY"},
                  "QUAKE2", "YES", "NO", "C:\\QUAKE2"},
        GivenCase{testing::Given({}, "NO", {}, "YES", "/srv/q"),
                  {1, 1},
                  {"GAME", "CUSTOMIZE QUAKE2 MAPS.LST"},
                  "QUAKE", "N", "YES", "/srv/q"},
        // Every answer given: nothing is asked, and Quake still gets "N".
        GivenCase{testing::Given("QUAKE", "NO", "YES", "NO", "C:\\GAMES\\QUAKE"),
                  {},
                  {},
                  "QUAKE", "N", "NO", "C:\\GAMES\\QUAKE"},
        // The directory given after the list was shown would be typed; here
        // the menu is never drawn.
        GivenCase{testing::Given("QUAKE2", {}, "YES", {}, "QUIT"),
                  {2, 1},
                  {"PRINT", "VIEW MAPS ON SCREEN"},
                  "QUAKE2", "YES", "YES", "QUIT"}), CaseName{});

// The last choice ends the program: QUIT is item 3, or 6 in the directory list, and 0 stands for
// Esc. The choices before it answer the earlier questions.
struct QuitCase {
  const char* name;
  std::vector<int> choices;
};

class QuitTest : public ::testing::TestWithParam<QuitCase> {};

// "QUIT", and Esc, end the program on the spot: the title lines stay, the
// menu area is blank and nothing else has happened.
TEST_P(QuitTest, EndsAtOnceLeavingTheTitleLines) {
  AppRun expected;
  RunStartUp(expected.services, expected.state);

  AppRun run;
  // No RunStartUp here: RunMainSequence has to draw the title lines itself, and they are compared
  // below with those of the run that stopped after start-up.
  run.keyboard.ChooseAll(GetParam().choices);
  EXPECT_EQ(RunMainSequence(run.services, run.state), SequenceEnd::kImmediate);
  EXPECT_TRUE(run.keyboard.script.empty());
  // Item n costs n keys and Esc costs one, each leaving a page: {2, 1, 3} makes 6 and {2, 2, 2, 2,
  // 0} makes 9. An extra page would mean that something was still read after quitting.
  EXPECT_EQ(run.keyboard.pages.size(), [&] {
    size_t keys = 0;
    for (int item : GetParam().choices) keys += item == 0 ? 1 : item;
    return keys;
  }());
  for (int row : {1, 2, 25}) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(run.video().CharAt(row, column), expected.video().CharAt(row, column));
      ASSERT_EQ(run.video().AttrAt(row, column), expected.video().AttrAt(row, column));
    }
  }
  EXPECT_TRUE(run.RowsBlank(3, 24));
  EXPECT_EQ(run.services.files.Here(), run.state.startDir);
  EXPECT_EQ(run.services.files.CurrentDriveAndDirectory(), "C:\\");
  EXPECT_TRUE(run.fake->printer.jobs.empty());
  EXPECT_TRUE(std::filesystem::is_empty(run.fake->driveC->path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitTest,
                         ::testing::Values(QuitCase{"QuitInGame", {3}},
                                           QuitCase{"EscInGame", {0}},
                                           QuitCase{"QuitInPrint", {1, 3}},
                                           QuitCase{"QuitInMapsList", {2, 1, 3}},
                                           QuitCase{"EscInMapsList", {2, 1, 0}},
                                           QuitCase{"QuitInView", {1, 2, 1, 3}},
                                           QuitCase{"QuitInDirectory", {1, 1, 1, 1, 6}},
                                           QuitCase{"EscInDirectory", {2, 2, 2, 2, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Quitting is itself stored as the answer, and the later questions keep their initial values.
// menuItems still holds the menu that was quit, since the directory list is never reached.
TEST(Questions, LaterAnswersStayEmptyAfterQuit) {
  AppRun run;
  RunStartUp(run.services, run.state);
  run.keyboard.ChooseAll({2, 1, 3});
  EXPECT_FALSE(AskQuestions(run.services, run.state));
  EXPECT_EQ(run.state.gameName, Game::kQuake2);
  EXPECT_EQ(run.state.printAnswer, Answer::kYes);
  EXPECT_EQ(run.state.mapsListAnswer, Answer::kQuit);
  EXPECT_EQ(run.state.viewAnswer, Answer::kNone);
  EXPECT_EQ(run.state.gameDir, "");
  EXPECT_EQ(run.state.menuItems, (std::vector<Text>{"YES", "NO", "QUIT"}));
}

// The typed line is read as one field: leading blanks are dropped, a comma ends it unless quoted,
// and the quotes are removed. Letter case is kept, and an empty line gives an empty directory.
struct TypedCase {
  const char* name;
  std::string typed;
  const char* gameDir;
};

class OtherDirectoryTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(OtherDirectoryTest, TakesTheFirstFieldOfTheTypedLine) {
  AppRun run;
  RunStartUp(run.services, run.state);
  // Item 5 of the directory menu is OTHER, which leads to the typed prompt. The line is queued
  // after the choices because the script is played in order.
  run.keyboard.ChooseAll({2, 2, 2, 2, 5});
  run.keyboard.Type(GetParam().typed).Enter();
  ASSERT_TRUE(AskQuestions(run.services, run.state));
  EXPECT_TRUE(run.keyboard.script.empty());
  EXPECT_EQ(run.state.gameDir, GetParam().gameDir);

  // The prompt stood at row 3, column 2, in magenta, while the line was typed.
  const Video::Page& typing = run.keyboard.pages.back();
  // The prompt has 36 characters with its final blank, so it fills columns 2 to 37 and typing
  // starts at column 38.
  EXPECT_EQ(RowText(typing, 3, 2, 37), "WHERE IS QUAKE or QUAKE2 DIRECTORY? ");
  // A cell is two bytes, character then attribute, so + 1 reads the colour.
  EXPECT_EQ(typing[FakeVideo::Offset(3, 2) + 1], 5);
  EXPECT_EQ(RowText(typing, 3, 1, 1), " ");

  EXPECT_EQ(run.services.console.CurrentAttribute(), 7);
  EXPECT_EQ(run.video().Text(3), std::string(80, ' '));
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(run.video().AttrAt(3, column), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OtherDirectoryTest,
    ::testing::Values(TypedCase{"LeadingBlanks", "   E:\\GAMES\\QUAKE2", "E:\\GAMES\\QUAKE2"},
                      TypedCase{"LowerCaseKept", "e:\\games\\quake2", "e:\\games\\quake2"},
                      TypedCase{"CommaEndsTheField", "C:\\MY,GAMES", "C:\\MY"},
                      TypedCase{"QuotesKeepTheComma", "\"C:\\MY,GAMES\"", "C:\\MY,GAMES"},
                      TypedCase{"EmptyLine", "", ""},
                      TypedCase{"QuitIsJustText", "QUIT", "QUIT"},
                      TypedCase{"LinuxPath", "/home/me/quake2", "/home/me/quake2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The path has 3 + 50 + 7 = 60 characters: 43 fill row 3 up to column 80 and 17 go on in row 4.
// Only row 3 is wiped afterwards, so those 17 stay in the prompt's colour, 5.
TEST(Questions, LongTypedPathContinuesOnRowFourWhichStays) {
  AppRun run;
  RunStartUp(run.services, run.state);
  run.keyboard.ChooseAll({2, 2, 2, 2, 5});
  // Row 3 holds 43 characters after the prompt; the rest goes to row 4.
  const std::string path = "C:\\" + std::string(50, 'A') + "\\QUAKE2";
  run.keyboard.Type(path).Enter();
  ASSERT_TRUE(AskQuestions(run.services, run.state));
  EXPECT_EQ(run.state.gameDir, path);
  EXPECT_EQ(run.video().Text(3), std::string(80, ' '));
  const std::string rest = path.substr(43);
  EXPECT_EQ(run.video().Text(4, 1, static_cast<int>(rest.size())), rest);
  EXPECT_EQ(run.video().AttrAt(4, 1), 5);
  EXPECT_TRUE(run.RowsBlank(5, 24));
}

}  // namespace
}  // namespace rorodir
