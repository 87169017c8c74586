#pragma once

// The setting-up and the closing checks that runs of the program share.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/pty_harness.h"

namespace rorodir::e2e {

// The program started in `start` with no printer chosen; drive C is
// `driveC` when one is given.
inline PtyOptions ProgramOptions(const std::string& start, const std::string& driveC = "") {
  PtyOptions options;
  options.workingDirectory = start;
  if (!driveC.empty()) options.environment["RORODIR_DRIVE_C"] = driveC;
  options.unset = {"PRINTER", "LPDEST"};
  return options;
}

// `count` one-byte maps m1.bsp ... in QUAKE2\BASEQ2\MAPS of the drive.
inline void WriteQuake2Maps(const std::string& driveC, int count) {
  const std::filesystem::path maps = std::filesystem::path(driveC) / "quake2" / "baseq2" / "maps";
  std::filesystem::create_directories(maps);
  for (int i = 1; i <= count; ++i) std::ofstream(maps / ("m" + std::to_string(i) + ".bsp")) << "x";
}

// Waits for a question's menu (its title on row 3), moves the bar down
// `downs` times and chooses.
inline void ChooseItem(PtySession& session, const std::string& title, int downs) {
  ASSERT_TRUE(session.WaitFor(
      [&] { return session.RowText(3).find(title) != std::string::npos; }))
      << "no menu " << title << "\n" << session.ScreenDump();
  for (int i = 0; i < downs; ++i) session.SendKey(VTERM_KEY_DOWN);
  session.SendKey(VTERM_KEY_ENTER);
}

// Chooses OTHER in the directory menu and pastes the path (one write), as a
// user pastes it after the prompt, then Enter.
inline void GiveOtherDirectory(PtySession& session, const std::string& path) {
  ChooseItem(session, "SELECT QUAKE or QUAKE2 DIRECTORY", 4);  // OTHER
  ASSERT_TRUE(session.WaitForText(3, 2, "WHERE IS QUAKE or QUAKE2 DIRECTORY? "))
      << session.ScreenDump();
  session.SendBytes(path);
  session.SendKey(VTERM_KEY_ENTER);
}

// The progress bar as it runs: the track on row 23 with one mark.
inline bool ProgressBarShown(const PtySession& session) {
  int marks = 0;
  for (int column = 20; column <= 60; ++column) {
    const std::string cell = session.Text(23, column, 1);
    if (cell == "█") {
      ++marks;
    } else if (cell != "▒") {
      return false;
    }
  }
  return marks == 1;
}

// The keypad-transmit modes (application cursor keys, application keypad)
// the program set are off again in the bytes it wrote last.
inline void ExpectKeypadModesOff(const PtySession& session) {
  const std::string bytes = session.BytesSince(0);
  const auto setLast = [&](const char* on, const char* off) {
    const size_t set = bytes.rfind(on);
    const size_t reset = bytes.rfind(off);
    return set != std::string::npos && (reset == std::string::npos || reset < set);
  };
  EXPECT_FALSE(setLast("\033[?1h", "\033[?1l")) << "cursor keys left in application mode";
  EXPECT_FALSE(setLast("\033=", "\033>")) << "keypad left in application mode";
}

// The program ended by itself with the status and left the terminal as it
// was.
inline void ExpectEndWithStatus(PtySession& session, int code, milliseconds limit) {
  const ExitStatus status = session.WaitForExit(limit);
  ASSERT_TRUE(status.finished) << session.ScreenDump();
  EXPECT_TRUE(status.exited) << status.Describe();
  EXPECT_EQ(status.code, code) << session.ScreenDump();
  EXPECT_TRUE(session.altScreenEntered());
  EXPECT_FALSE(session.altScreenActive());
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(TermiosDifference(session.termiosBefore(), session.TermiosNow()), "");
  ExpectKeypadModesOff(session);
}

// The program ended by itself with status 0 and left the terminal as it was.
inline void ExpectNormalEnd(PtySession& session, milliseconds limit = kDefaultWait) {
  ExpectEndWithStatus(session, 0, limit);
}

// The screen's rows end to end: a line longer than a row reads on in the
// next one.
inline std::string ScreenAsText(const PtySession& session) {
  std::string text;
  for (int row = 1; row <= session.rows(); ++row) text += session.RowText(row);
  return text;
}

// The program ended by itself with status 1, left the terminal as it was,
// and then said exactly these lines (UTF-8, without their line ends) on
// standard error: they stand on the shell's screen, after the alternate one
// was left.
inline void ExpectFailedEnd(PtySession& session, const std::vector<std::string>& lines,
                            milliseconds limit = kDefaultWait) {
  ExpectEndWithStatus(session, 1, limit);
  const std::string shown = ScreenAsText(session);
  size_t said = 0;
  for (size_t at = shown.find("rorodir: "); at != std::string::npos;
       at = shown.find("rorodir: ", at + 1)) {
    ++said;
  }
  EXPECT_EQ(said, lines.size()) << session.ScreenDump();
  for (const std::string& line : lines) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << session.ScreenDump();
  }
}

}  // namespace rorodir::e2e
