/*
 * Gives the fakes their scripted input and recorded output. Keys leave the front of one deque,
 * while typed tracks how many of them count as waiting; printed bytes gather in pending until
 * EndJob turns them into a job. FakeMachine ties the fakes to a real Disk.
 */
#include "support/fake_machine.h"

#include <algorithm>

#include "platform/dos_error.h"

namespace rorodir {

std::string FakeVideo::Text(int row, int first, int last) const {
  std::string out;
  for (int c = first; c <= last; ++c) out += static_cast<char>(CharAt(row, c));
  return out;
}

void FakeVideo::Fill(uint8_t character, uint8_t attribute) {
  for (int i = 0; i < kPageBytes; i += 2) {
    page()[i] = character;
    page()[i + 1] = attribute;
  }
}

FakeKeyboard& FakeKeyboard::Type(std::string_view characters) {
  for (char c : characters) Key(static_cast<uint8_t>(c));
  return *this;
}

FakeKeyboard& FakeKeyboard::Key(uint8_t character) {
  script.push_back(KeyStroke{character, 0});
  return *this;
}

FakeKeyboard& FakeKeyboard::Extended(uint8_t scanCode) {
  script.push_back(KeyStroke{0, scanCode});
  return *this;
}

bool FakeKeyboard::KeyWaiting() {
  ++waitingCalls;
  if (script.empty()) throw KeyScriptExhausted();
  return true;
}

std::optional<KeyStroke> FakeKeyboard::ReadKey() {
  if (script.empty()) return std::nullopt;
  KeyStroke key = script.front();
  script.pop_front();
  // The key just taken was one of those typed already, if there were any.
  if (typed > 0) --typed;
  return key;
}

std::optional<KeyStroke> FakeKeyboard::TakeWaitingKey(bool (*wanted)(const KeyStroke&)) {
  // With typed 2 and three keys scripted, the third is not searched. The clamp keeps the range
  // valid when typed exceeds the script.
  const auto end = script.begin() + static_cast<std::ptrdiff_t>(std::min(typed, script.size()));
  const auto found = std::find_if(script.begin(), end, wanted);
  if (found == end) return std::nullopt;
  const KeyStroke key = *found;
  script.erase(found);
  --typed;
  return key;
}

void FakeClock::WaitForNextTick() {
  ++waits;
  // The tick after kTicksPerDay - 1 is 0.
  ticks = (ticks + 1) % kTicksPerDay;
}

void FakePrinter::PrintBytes(std::string_view bytes) {
  if (failing) throw DosError(error::kDeviceFault, "Device fault");
  pending += bytes;
}

void FakePrinter::EndJob() {
  if (failing) throw DosError(error::kDeviceFault, "Device fault");
  // Ending a job without output records nothing.
  if (pending.empty()) return;
  jobs.push_back(std::move(pending));
  // A moved-from string has no specified content, so it is emptied explicitly.
  pending.clear();
}

namespace {
DriveTable DefaultTable(const TempFolder& c) {
  DriveTable t;
  t[2] = c.path();
  t[25].push_back('/');  // "/" (an assignment here trips a false -Wrestrict)
  return t;
}
}  // namespace

// Members initialize in declaration order: driveC must precede disk, and disk must precede
// machine.
FakeMachine::FakeMachine()
    : driveC(std::make_unique<TempFolder>()),
      disk(std::make_unique<Disk>(DefaultTable(*driveC), driveC->path())),
      machine{video, keyboard, clock, *disk, printer} {}

// driveC stays null here.
FakeMachine::FakeMachine(DriveTable drives, std::string hostWorkingDirectory)
    : disk(std::make_unique<Disk>(std::move(drives), std::move(hostWorkingDirectory))),
      machine{video, keyboard, clock, *disk, printer} {}

}  // namespace rorodir
