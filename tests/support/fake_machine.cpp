#include "support/fake_machine.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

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
  if (typed > 0) --typed;
  return key;
}

std::optional<KeyStroke> FakeKeyboard::TakeWaitingKey(bool (*wanted)(const KeyStroke&)) {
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
  ticks = (ticks + 1) % kTicksPerDay;
}

void FakePrinter::PrintBytes(std::string_view bytes) {
  if (failing) throw DosError(error::kDeviceFault, "Device fault");
  pending += bytes;
}

void FakePrinter::EndJob() {
  if (failing) throw DosError(error::kDeviceFault, "Device fault");
  if (pending.empty()) return;
  jobs.push_back(std::move(pending));
  pending.clear();
}

TempFolder::TempFolder() {
  // A valid 8.3 name is its own short name: a path through a busy /tmp keeps
  // its DOS name however many neighbours come and go.
  std::string pattern = (std::filesystem::temp_directory_path() / "rdXXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0700);
  }
  ::chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::MakeFolder(const std::string& relative) const {
  std::filesystem::path p = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(p);
  return p.string();
}

std::string TempFolder::WriteFile(const std::string& relative, std::string_view content) const {
  std::filesystem::path p = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return p.string();
}

std::string TempFolder::ReadFile(const std::string& relative) const {
  std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {
DriveTable DefaultTable(const TempFolder& c) {
  DriveTable t;
  t[2] = c.path();
  t[25] = "/";
  return t;
}
}  // namespace

FakeMachine::FakeMachine()
    : driveC(std::make_unique<TempFolder>()),
      disk(std::make_unique<Disk>(DefaultTable(*driveC), driveC->path())),
      machine{video, keyboard, clock, *disk, printer} {}

FakeMachine::FakeMachine(DriveTable drives, std::string hostWorkingDirectory)
    : disk(std::make_unique<Disk>(std::move(drives), std::move(hostWorkingDirectory))),
      machine{video, keyboard, clock, *disk, printer} {}

}  // namespace rorodir
