#pragma once

// Test stand-ins for the machine's parts: fast, deterministic, never hang.

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/machine.h"
#include "support/temp_folder.h"

namespace rorodir {

class FakeVideo : public Video {
 public:
  bool colour = true;
  int bells = 0;
  int presents = 0;
  Page shown{};  // the page as the last Present showed it

  bool HasColour() const override { return colour; }
  void Present() override {
    ++presents;
    shown = page();
  }
  void Bell() override { ++bells; }

  uint8_t CharAt(int row, int column) const { return page()[Offset(row, column)]; }
  uint8_t AttrAt(int row, int column) const { return page()[Offset(row, column) + 1]; }
  // Characters of columns first..last of a row, as code page 437 bytes.
  std::string Text(int row, int first = 1, int last = kColumns) const;
  void Fill(uint8_t character, uint8_t attribute);
  static int Offset(int row, int column) { return (row - 1) * 160 + (column - 1) * 2; }
};

// Thrown when code under test waits for a key the script does not hold: a
// test failure, never a hang. Not a DosError, so no tolerant step hides it.
class KeyScriptExhausted : public std::logic_error {
 public:
  KeyScriptExhausted() : std::logic_error("key script ran dry") {}
};

class FakeKeyboard : public Keyboard {
 public:
  std::deque<KeyStroke> script;
  // The first `typed` keys of the script were typed before anything looks
  // ahead for a key; the rest arrive only when the program waits for one.
  size_t typed = 0;
  int waitingCalls = 0;

  FakeKeyboard& Type(std::string_view characters);  // ordinary keys
  FakeKeyboard& Key(uint8_t character);
  FakeKeyboard& Extended(uint8_t scanCode);
  FakeKeyboard& Enter() { return Key(13); }
  FakeKeyboard& Esc() { return Key(27); }
  // Everything scripted so far counts as typed already.
  FakeKeyboard& TypedAlready() {
    typed = script.size();
    return *this;
  }

  bool KeyWaiting() override;
  std::optional<KeyStroke> ReadKey() override;
  // Only the keys typed already wait.
  bool KeyTypedAhead() override { return typed > 0 && !script.empty(); }
  // Looks only among the keys typed already.
  std::optional<KeyStroke> TakeWaitingKey(bool (*wanted)(const KeyStroke&)) override;
};

class FakeClock : public Clock {
 public:
  uint32_t ticks = 0;
  DosDate date{2026, 12, 21};
  DosTime time{14, 5, 9, 0};
  int waits = 0;

  uint32_t Ticks() override { return ticks; }
  // Advances one tick, wrapping at midnight.
  void WaitForNextTick() override;
  DosDate Date() override { return date; }
  DosTime Time() override { return time; }
};

class FakePrinter : public Printer {
 public:
  std::string pending;
  std::vector<std::string> jobs;
  // When set, PrintBytes and EndJob raise a device fault.
  bool failing = false;

  void PrintBytes(std::string_view bytes) override;
  void EndJob() override;
};

// A whole machine of fakes. The disk is the real one on host folders that
// the test gives; by default drive C: is a fresh temporary folder and the
// start directory is its root.
class FakeMachine {
 public:
  FakeMachine();
  FakeMachine(DriveTable drives, std::string hostWorkingDirectory);

  FakeVideo video;
  FakeKeyboard keyboard;
  FakeClock clock;
  FakePrinter printer;
  std::unique_ptr<TempFolder> driveC;  // only with the default drive table
  std::unique_ptr<Disk> disk;
  Machine machine;
};

}  // namespace rorodir
