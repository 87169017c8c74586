#pragma once

// A fake machine with the services and state of one run, and a keyboard
// that keeps a copy of the screen as each key is read.

#include <string>
#include <vector>

#include "app/state/app_state.h"
#include "dos/services.h"
#include "support/fake_machine.h"

namespace rorodir::testing {

class SnapshotKeyboard : public FakeKeyboard {
 public:
  explicit SnapshotKeyboard(FakeVideo& video) : video_(video) {}
  std::vector<Video::Page> pages;  // the screen when each key was read

  std::optional<KeyStroke> ReadKey() override {
    if (!script.empty()) pages.push_back(video_.page());
    return FakeKeyboard::ReadKey();
  }

  // The n-th item of a pick list (Down n-1 times, then Enter); 0 for Esc.
  SnapshotKeyboard& Choose(int item) {
    if (item == 0) {
      Esc();
      return *this;
    }
    for (int i = 1; i < item; ++i) Extended(scan::kDown);
    Enter();
    return *this;
  }
  SnapshotKeyboard& ChooseAll(const std::vector<int>& items) {
    for (int item : items) Choose(item);
    return *this;
  }

 private:
  FakeVideo& video_;
};

// The characters of a row of a saved page.
inline std::string RowText(const Video::Page& page, int row, int first = 1, int last = 80) {
  std::string out;
  for (int c = first; c <= last; ++c) out += static_cast<char>(page[FakeVideo::Offset(row, c)]);
  return out;
}

// Answers as given on the command line, in the menus' words; nullptr for
// one not given.
inline GivenAnswers Given(const char* game, const char* print, const char* mapsList, const char* view,
                          std::optional<Text> dir) {
  GivenAnswers given;
  if (game) given.gameName = GameNamed(game);
  if (print) given.printAnswer = AnswerNamed(print);
  if (mapsList) given.mapsListAnswer = AnswerNamed(mapsList);
  if (view) given.viewAnswer = AnswerNamed(view);
  given.gameDir = std::move(dir);
  return given;
}

struct AppRun {
  explicit AppRun(std::unique_ptr<FakeMachine> machine = std::make_unique<FakeMachine>())
      : fake(std::move(machine)) {}

  std::unique_ptr<FakeMachine> fake;
  SnapshotKeyboard keyboard{fake->video};
  Machine machine{fake->video, keyboard, fake->clock, *fake->disk, fake->printer};
  Services services{machine};
  AppState state;

  FakeVideo& video() { return fake->video; }
  bool RowsBlank(int first, int last) {
    for (int row = first; row <= last; ++row) {
      if (video().Text(row) != std::string(80, ' ')) return false;
    }
    return true;
  }
};

}  // namespace rorodir::testing
