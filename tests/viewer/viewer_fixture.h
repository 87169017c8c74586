#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "dos/services.h"
#include "support/app_viewer_window.h"
#include "support/fake_machine.h"
#include "viewer/text_viewer.h"
#include "viewer/viewer_text.h"
#include "windows/window_record.h"

namespace rorodir {

// A key script with checks between the keys: a check runs when the code
// under test next asks for a key, that is after everything the previous key
// caused. Running dry throws, as the fake keyboard does.
class SteppedKeyboard : public Keyboard {
 public:
  SteppedKeyboard& Key(uint8_t character) {
    steps_.emplace_back(KeyStroke{character, 0});
    return *this;
  }
  SteppedKeyboard& Extended(uint8_t scanCode, int times = 1) {
    for (int i = 0; i < times; ++i) steps_.emplace_back(KeyStroke{0, scanCode});
    return *this;
  }
  SteppedKeyboard& Type(std::string_view characters) {
    for (char c : characters) Key(static_cast<uint8_t>(c));
    return *this;
  }
  SteppedKeyboard& Then(std::function<void()> check) {
    steps_.emplace_back(std::move(check));
    return *this;
  }
  int keysRead = 0;

  bool KeyWaiting() override {
    RunChecks();
    if (steps_.empty()) throw KeyScriptExhausted();
    return true;
  }
  std::optional<KeyStroke> ReadKey() override {
    RunChecks();
    if (steps_.empty()) return std::nullopt;
    KeyStroke key = std::get<KeyStroke>(steps_.front());
    steps_.pop_front();
    ++keysRead;
    return key;
  }

 private:
  void RunChecks() {
    while (!steps_.empty() && std::holds_alternative<std::function<void()>>(steps_.front())) {
      auto check = std::move(std::get<std::function<void()>>(steps_.front()));
      steps_.pop_front();
      check();
    }
  }
  std::deque<std::variant<KeyStroke, std::function<void()>>> steps_;
};

inline constexpr char kFileName[] = "REPORT.TXT";
inline constexpr char kMarker[] = "<End of File>";

// Numbered lines of varied lengths, some longer than a text row.
inline std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    std::string line = "Line " + std::to_string(n) + ":";
    line += std::string(static_cast<size_t>((n * 7) % 90), static_cast<char>('a' + n % 26));
    lines.push_back(line);
  }
  return lines;
}

inline std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

struct ViewerTest : ::testing::Test {
  static constexpr int kRows = 19;
  static constexpr int kWidth = 73;

  FakeMachine fake;
  SteppedKeyboard keys;
  Machine machine{fake.video, keys, fake.clock, *fake.disk, fake.printer};
  Services services{machine};
  WindowRecord window = AppViewerWindow();
  std::vector<std::string> lines;  // the file's lines as the viewer shows them

  void SetUp() override {
    services.console.SetTextMode();
    fake.video.Fill('.', 0x1E);  // a busy screen, to see what is restored
  }

  void WriteLines(int count) {
    lines = NumberedLines(count);
    fake.driveC->WriteFile(kFileName, JoinLines(lines));
  }
  void WriteRaw(std::string_view content) { fake.driveC->WriteFile(kFileName, content); }
  std::string HostPath() const { return fake.driveC->path() + "/" + kFileName; }

  int16_t View(int16_t tabSize = 8, uint8_t scrollBar = 0) {
    return ViewTextFile(services, kFileName, window, tabSize, scrollBar);
  }

  std::string Row(int r) const { return fake.video.Text(3 + r, 4, 76); }
  bool UpArrow() const { return fake.video.CharAt(23, 75) == 24; }
  bool DownArrow() const { return fake.video.CharAt(23, 76) == 25; }

  // What row r shows with topLine on the first row, when lines holds the
  // whole file (the marker after its last line, blanks below).
  std::string Expected(int topLine, int r, int firstColumn = 1) const {
    const int n = topLine + r - 1;
    const int total = static_cast<int>(lines.size());
    std::string text;
    if (n >= 1 && n <= total) text = lines[static_cast<size_t>(n - 1)];
    if (n == total + 1) text = kMarker;
    return VisibleSlice(text, firstColumn, kWidth);
  }

  void ExpectShowing(int topLine, bool downArrow, int firstColumn = 1) const {
    SCOPED_TRACE("topLine " + std::to_string(topLine) + ", column " + std::to_string(firstColumn));
    for (int r = 1; r <= kRows; ++r) {
      EXPECT_EQ(Row(r), Expected(topLine, r, firstColumn)) << "row " << r;
    }
    EXPECT_EQ(UpArrow(), topLine > 1);
    EXPECT_EQ(DownArrow(), downArrow);
  }
};

}  // namespace rorodir
