// Every way out of the real terminal: the normal end, QUIT and Esc in the
// questions, a failure before tolerant mode, and the signals, each from the
// place in the run where the program is waiting in a different way (a menu,
// the line editor, the progress bar's clock, the viewer, the size notice).
// After each the terminal is as it was and the exit status tells the truth.

#include <signal.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/page_lines.h"
#include "e2e/run_checks.h"
#include "support/fake_machine.h"
#include "support/pty_harness.h"

namespace rorodir::e2e {
namespace {

namespace fs = std::filesystem;

// Where the run stands when the way out is taken.
enum class Stage {
  kStart,          // nothing: the way out happens by itself
  kGameMenu,
  kPrintMenu,
  kMapsListMenu,
  kViewMenu,
  kDirectoryMenu,
  kLineInput,      // after OTHER
  kProgress,       // the progress bar runs (VIEW: YES)
  kViewer,
  kSizeNotice,     // at the game menu, the terminal shrunk below 80 x 25
  kAllAnswered,    // VIEW: NO, C:\QUAKE2: the run goes to its end alone
};

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::kStart: return "Start";
    case Stage::kGameMenu: return "GameMenu";
    case Stage::kPrintMenu: return "PrintMenu";
    case Stage::kMapsListMenu: return "MapsListMenu";
    case Stage::kViewMenu: return "ViewMenu";
    case Stage::kDirectoryMenu: return "DirectoryMenu";
    case Stage::kLineInput: return "LineInput";
    case Stage::kProgress: return "Progress";
    case Stage::kViewer: return "Viewer";
    case Stage::kSizeNotice: return "SizeNotice";
    case Stage::kAllAnswered: return "AllAnswered";
  }
  return "?";
}

enum class Setup {
  kDriveC,          // C: holds a Quake 2 folder with maps
  kNoDrive,         // every drive removed
  kNoWorkingFolder, // started in a folder that has been removed
};

struct ExitCase {
  std::string name;
  Setup setup = Setup::kDriveC;
  Stage stage = Stage::kGameMenu;
  std::string keys;  // typed at the stage ("" for none)
  int signal = 0;    // sent at the stage (0 for none)
  // The documented outcome: exited with `code`, or killed by `killedBy`.
  int code = 0;
  int killedBy = 0;
  const char* message = "";  // on the shell's screen afterwards
  bool fullScreen = true;    // the alternate screen was used
  // The terminal goes away at the stage; SIGHUP ignored from the start.
  bool hangUp = false;
  bool ignoreHangUp = false;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* kDown = "\033OB";
constexpr const char* kEnd = "\033OF";
constexpr const char* kEsc = "\033";
constexpr const char* kEnter = "\r";

std::string Downs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += kDown;
  return keys;
}

// The menu of each question, the number of its QUIT entry (counted from 0).
struct Question {
  Stage stage;
  const char* title;
  int quitItem;
};
constexpr Question kQuestions[] = {
    {Stage::kGameMenu, "GAME", 2},
    {Stage::kPrintMenu, "PRINT", 2},
    {Stage::kMapsListMenu, "CUSTOMIZE QUAKE2 MAPS.LST", 2},
    {Stage::kViewMenu, "VIEW MAPS ON SCREEN", 2},
    {Stage::kDirectoryMenu, "SELECT QUAKE or QUAKE2 DIRECTORY", 5},
};

ExitCase Case(std::string name, Stage stage, std::string keys = "", int signal = 0) {
  ExitCase c;
  c.name = std::move(name);
  c.stage = stage;
  c.keys = std::move(keys);
  c.signal = signal;
  return c;
}

ExitCase Failing(std::string name, Setup setup, const char* message, bool fullScreen) {
  ExitCase c = Case(std::move(name), Stage::kStart);
  c.setup = setup;
  c.code = 1;
  c.message = message;
  c.fullScreen = fullScreen;
  return c;
}

std::vector<ExitCase> AllCases() {
  std::vector<ExitCase> cases;
  cases.push_back(Case("NormalEndAlone", Stage::kAllAnswered));
  cases.push_back(Case("NormalEndEscInTheViewer", Stage::kViewer, kEsc));
  for (const Question& q : kQuestions) {
    cases.push_back(Case(std::string("Quit") + StageName(q.stage), q.stage,
                         Downs(q.quitItem) + kEnter));
  }
  // QUIT as the last entry, reached with End: the bar need not be walked.
  cases.push_back(Case("QuitByEndKey", Stage::kDirectoryMenu, std::string(kEnd) + kEnter));
  for (const Question& q : {kQuestions[0], kQuestions[2], kQuestions[4]}) {
    cases.push_back(Case(std::string("Esc") + StageName(q.stage), q.stage, kEsc));
  }
  // Before tolerant mode a failure ends the run: the terminal first, then
  // the message. Without any drive there is no start directory.
  cases.push_back(Failing("NoDriveAtAll", Setup::kNoDrive,
                          "rorodir: drive Z: is not mapped; set RORODIR_DRIVE_Z (error 68)", true));
  cases.push_back(Failing("WorkingFolderRemoved", Setup::kNoWorkingFolder,
                          "rorodir: cannot read the working directory", false));
  // The signals at the first menu are covered with the terminal's own tests;
  // here from every other kind of wait.
  for (Stage stage : {Stage::kLineInput, Stage::kProgress, Stage::kViewer, Stage::kSizeNotice}) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT}) {
      ExitCase c = Case(std::string(StageName(stage)) + sigabbrev_np(signal), stage, "", signal);
      c.killedBy = signal;
      cases.push_back(c);
    }
  }
  // The terminal goes away while the program waits in each way, also when
  // whoever started it ignored SIGHUP (nohup): it ends as on SIGHUP.
  for (Stage stage : {Stage::kLineInput, Stage::kProgress, Stage::kViewer, Stage::kSizeNotice}) {
    for (bool ignored : {false, true}) {
      ExitCase c = Case(std::string(StageName(stage)) + "HangUp" + (ignored ? "Ignored" : ""), stage);
      c.hangUp = true;
      c.ignoreHangUp = ignored;
      c.killedBy = SIGHUP;
      cases.push_back(c);
    }
  }
  // Ctrl+C typed (not sent) while the program is busy with the bar.
  ExitCase typed = Case("CtrlCTypedAtTheProgressBar", Stage::kProgress, "\x03");
  typed.killedBy = SIGINT;
  cases.push_back(typed);
  return cases;
}

class ExitTest : public ::testing::TestWithParam<ExitCase> {
 protected:
  void SetUp() override {
    // The bar lasts a second per 45 maps: long enough to be caught at the
    // progress stage, short elsewhere.
    WriteQuake2Maps(driveC.path(), GetParam().stage == Stage::kProgress ? 90 : 4);
  }

  PtyOptions Options() {
    PtyOptions options = ProgramOptions(start.path());
    options.ignoreHangUp = GetParam().ignoreHangUp;
    switch (GetParam().setup) {
      case Setup::kDriveC:
        options.environment["RORODIR_DRIVE_C"] = driveC.path();
        break;
      case Setup::kNoDrive:
        options.environment["RORODIR_DRIVE_Z"] = "";
        break;
      case Setup::kNoWorkingFolder: {
        // The shell goes into the folder, removes it, then becomes the program.
        const fs::path gone = fs::path(start.path()) / "gone";
        fs::create_directory(gone);
        const char* binary = ::getenv("RORODIR_BINARY");
        options.program = "/bin/sh";
        options.arguments = {"-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\"", "sh",
                             gone.string(), binary ? binary : ""};
        break;
      }
    }
    return options;
  }

  // Answers the menus up to `stage`, then waits until it shows.
  static void Reach(PtySession& pty, Stage stage) {
    const auto menu = [&](const char* title) {
      return pty.WaitFor([&] { return pty.RowText(3).find(title) != std::string::npos; });
    };
    const auto choose = [&](const char* title, int downs) {
      ASSERT_TRUE(menu(title)) << "no menu " << title << "\n" << pty.ScreenDump();
      pty.SendBytes(Downs(downs) + kEnter);
    };
    if (stage == Stage::kStart) return;
    ASSERT_TRUE(pty.WaitForText(25, 65, kAuthorLine)) << pty.ScreenDump();
    const bool view = stage == Stage::kProgress || stage == Stage::kViewer;
    const std::vector<std::pair<const char*, int>> answers = {
        {"GAME", 1}, {"PRINT", 1}, {"CUSTOMIZE QUAKE2 MAPS.LST", 1},
        {"VIEW MAPS ON SCREEN", view ? 0 : 1},
        {"SELECT QUAKE or QUAKE2 DIRECTORY", stage == Stage::kLineInput ? 4 : 1}};
    int asked = 0;
    switch (stage) {
      case Stage::kGameMenu: case Stage::kSizeNotice: asked = 0; break;
      case Stage::kPrintMenu: asked = 1; break;
      case Stage::kMapsListMenu: asked = 2; break;
      case Stage::kViewMenu: asked = 3; break;
      case Stage::kDirectoryMenu: asked = 4; break;
      default: asked = 5; break;
    }
    for (int i = 0; i < asked; ++i) {
      choose(answers[i].first, answers[i].second);
      if (::testing::Test::HasFatalFailure()) return;
    }
    switch (stage) {
      case Stage::kLineInput:
        ASSERT_TRUE(pty.WaitForText(3, 2, "WHERE IS QUAKE or QUAKE2 DIRECTORY? "))
            << pty.ScreenDump();
        break;
      case Stage::kProgress:
        ASSERT_TRUE(pty.WaitFor([&] {
          const std::string first = pty.Text(23, 20, 1);
          return pty.Text(24, 20, 4) == " 10%" && (first == "▒" || first == "█");
        })) << pty.ScreenDump();
        break;
      case Stage::kViewer:
        ASSERT_TRUE(pty.WaitForText(24, 31, "PRESS ESC TO EXIT", milliseconds(10000)))
            << pty.ScreenDump();
        ASSERT_TRUE(pty.WaitFor([&] { return pty.RowText(3).find(" RORODIR.TXT ") != std::string::npos; }));
        break;
      case Stage::kAllAnswered:
        break;
      case Stage::kSizeNotice:
        ASSERT_TRUE(menu("GAME"));
        pty.Resize(24, 80);
        ASSERT_TRUE(pty.WaitForScreenText("at least 80 x 25")) << pty.ScreenDump();
        break;
      default:
        ASSERT_TRUE(menu(answers[asked].first)) << pty.ScreenDump();
        break;
    }
  }

  TempFolder driveC;
  TempFolder start;
};

TEST_P(ExitTest, TerminalAsBeforeAndTheDocumentedStatus) {
  const ExitCase& c = GetParam();
  PtySession pty(Options());
  Reach(pty, c.stage);
  if (HasFatalFailure()) return;
  if (!c.keys.empty()) pty.SendBytes(c.keys);
  if (c.signal) pty.SendSignal(c.signal);
  if (c.hangUp) pty.HangUp();

  // Bounded: a program that spins on a dead terminal never ends.
  const ExitStatus status = pty.WaitForExit(milliseconds(15000));
  ASSERT_TRUE(status.finished) << pty.ScreenDump();
  if (c.killedBy) {
    EXPECT_FALSE(status.exited) << status.Describe();
    EXPECT_EQ(status.signal, c.killedBy) << status.Describe();
  } else {
    EXPECT_TRUE(status.exited) << status.Describe();
    EXPECT_EQ(status.code, c.code) << status.Describe();
  }
  // Nothing can be seen on a terminal that is gone.
  if (c.hangUp) return;
  EXPECT_EQ(pty.altScreenEntered(), c.fullScreen);
  EXPECT_FALSE(pty.altScreenActive());
  EXPECT_TRUE(pty.CursorVisible());
  EXPECT_EQ(TermiosDifference(pty.termiosBefore(), pty.TermiosNow()), "");
  ExpectKeypadModesOff(pty);
  if (*c.message) {
    EXPECT_TRUE(pty.ScreenContains(c.message)) << pty.ScreenDump();
  }
  // Whatever the way out, nothing of the page stays on the shell's screen.
  EXPECT_FALSE(pty.ScreenContains(kTitleLine)) << pty.ScreenDump();
}

INSTANTIATE_TEST_SUITE_P(Ways, ExitTest, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace rorodir::e2e
