#pragma once

// Waiting for a whole expected screen rather than for one piece of it: the
// output arrives in pieces, so a test names every cell it reads, waits until
// all of them are as expected, and gets back the ones that still differ.
//
//   EXPECT_EQ(WaitUntilShown(session, [](ScreenChecks& check) {
//     check.Text(3, 5, "┌─ GAME ──┐");
//     check.Colours(3, 7, 12, kCyan, kBlack);
//   }), "") << session.ScreenDump();

#include <functional>
#include <string>
#include <string_view>

#include "support/pty_harness.h"

namespace rorodir::e2e {

// ANSI colour numbers as the terminal shows them.
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 4;
inline constexpr int kCyan = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kYellow = 11;
inline constexpr int kWhite = 15;

class ScreenChecks {
 public:
  explicit ScreenChecks(const PtySession& session) : session_(session) {}

  // The text (UTF-8) stands from (row, column).
  void Text(int row, int column, std::string_view text) {
    int length = 0;
    for (char c : text) length += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    const std::string shown = session_.Text(row, column, length);
    if (shown != text) {
      differences_ += "row " + std::to_string(row) + " column " + std::to_string(column) +
                      ": \"" + shown + "\", not \"" + std::string(text) + "\"\n";
    }
  }
  // Every cell of columns first..last of the row in these colours.
  void Colours(int row, int first, int last, int foreground, int background) {
    for (int column = first; column <= last; ++column) {
      const Cell cell = session_.CellAt(row, column);
      if (cell.foreground != foreground || cell.background != background) {
        differences_ += "row " + std::to_string(row) + " column " + std::to_string(column) +
                        ": " + std::to_string(cell.foreground) + " on " +
                        std::to_string(cell.background) + ", not " + std::to_string(foreground) +
                        " on " + std::to_string(background) + "\n";
      }
    }
  }
  const std::string& differences() const { return differences_; }

 private:
  const PtySession& session_;
  std::string differences_;
};

// Reads output until every check holds or the time is up; returns what
// still differs ("" when nothing does).
inline std::string WaitUntilShown(PtySession& session,
                                  const std::function<void(ScreenChecks&)>& checks,
                                  milliseconds limit = kDefaultWait) {
  std::string differences;
  session.WaitFor(
      [&] {
        ScreenChecks check(session);
        checks(check);
        differences = check.differences();
        return differences.empty();
      },
      limit);
  return differences;
}

}  // namespace rorodir::e2e
