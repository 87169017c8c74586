#include "dos/console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/dos_error.h"
#include "platform/keyboard.h"

namespace rorodir {
namespace {
constexpr int kRows = Video::kRows;
constexpr int kColumns = Video::kColumns;
constexpr size_t kMaxLine = 255;

[[noreturn]] void IllegalCall() {
  throw DosError(error::kIllegalFunctionCall, "Illegal function call");
}
}  // namespace

Console::Console(Machine& machine) : machine_(machine) { Sync(); }

void Console::Sync() { machine_.video.PlaceCursor(row_, column_); }

void Console::SetTextMode() {
  // Set before clearing, because ClearScreen fills the blanks with the current colour.
  attribute_ = 7;
  ClearScreen();
}

void Console::ClearScreen() {
  auto& page = machine_.video.page();
  for (int i = 0; i < Video::kPageBytes; i += 2) {
    page[i] = ' ';
    page[i + 1] = attribute_;
  }
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
  Sync();
}

void Console::SetCursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) IllegalCall();
  row_ = row;
  column_ = column;
  wrapPending_ = false;
  Sync();
}

// Moves rows 2 to 25 up by 160 bytes each and blanks row 25 in the current colour; the cursor's
// row is left alone.
void Console::ScrollUp() {
  auto& page = machine_.video.page();
  std::copy(page.begin() + kColumns * 2, page.end(), page.begin());
  for (int i = (kRows - 1) * kColumns * 2; i < Video::kPageBytes; i += 2) {
    page[i] = ' ';
    page[i + 1] = attribute_;
  }
}

// Does not Sync; callers do so once their output is complete.
void Console::NextRow() {
  column_ = 1;
  wrapPending_ = false;
  if (row_ == kRows) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void Console::PutChar(uint8_t c) {
  if (wrapPending_) NextRow();
  auto& page = machine_.video.page();
  const int offset = (row_ - 1) * kColumns * 2 + (column_ - 1) * 2;
  page[offset] = c;
  page[offset + 1] = attribute_;
  if (column_ < kColumns) {
    ++column_;
  } else if (row_ < kRows) {
    column_ = 1;
    ++row_;
  } else {
    // The cursor stays on the last cell, so filling row 25 does not scroll the page until another
    // character follows.
    wrapPending_ = true;
  }
}

void Console::WriteText(std::string_view text) {
  const int length = static_cast<int>(text.size());
  // Text that fits a row but not the rest of this one starts on the next: 10 characters at column
  // 75 would end at 84, so they move down. Longer text starts at the cursor and wraps in PutChar.
  if (length <= kColumns && column_ + length - 1 > kColumns) NextRow();
  for (char c : text) PutChar(static_cast<uint8_t>(c));
  Sync();
}

void Console::SetColour(int foreground) { SetColour(foreground, (attribute_ >> 4) & 7); }

void Console::SetColour(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) IllegalCall();
  // Foreground 20 on background 9 gives 1 * 16 + 4 + 128 = 148; bit 7 holds the blink, which is
  // why the background keeps three bits.
  attribute_ = static_cast<uint8_t>((background % 8) * 16 + foreground % 16 + (foreground >= 16 ? 128 : 0));
}

uint8_t Console::ReadCharacter(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) IllegalCall();
  return machine_.video.page()[(row - 1) * kColumns * 2 + (column - 1) * 2];
}

bool Console::KeyWaiting() { return machine_.keyboard.KeyWaiting(); }

Text Console::ReadKey() {
  auto key = machine_.keyboard.ReadKey();
  if (!key) return {};
  // The length of two is what tells LineInput an extended key from a plain one.
  if (key->extended()) return Text{'\0', static_cast<char>(key->scanCode)};
  return Text(1, static_cast<char>(key->character));
}

Text Console::WaitForKey() {
  for (;;) {
    while (!KeyWaiting()) {
    }
    Text key = ReadKey();
    if (!key.empty()) return key;
  }
}

Text Console::LineInput(std::string_view prompt, bool lineBreak, std::string_view initial) {
  // The cursor shows where the line is typed, and only while it is.
  struct CursorShown {
    Video& video;
    explicit CursorShown(Video& v) : video(v) { video.ShowCursor(true); }
    ~CursorShown() { video.ShowCursor(false); }
  } cursorShown(machine_.video);
  WriteText(prompt);
  WriteText("? ");
  Text line;
  // Where each typed character was echoed, so that erasing follows wraps.
  std::vector<std::pair<int, int>> cells;
  const auto eraseLast = [&] {
    auto [row, column] = cells.back();
    cells.pop_back();
    line.pop_back();
    if (row < 1) return;  // scrolled off the page
    SetCursor(row, column);
    WriteText(" ");
    SetCursor(row, column);
  };
  const auto append = [&](char c) {
    if (wrapPending_) {
      // The echo scrolls the page: what was typed so far moves up a row.
      for (auto& cell : cells) --cell.first;
      cells.emplace_back(kRows, 1);
    } else {
      cells.emplace_back(row_, column_);
    }
    line += c;
    WriteText(std::string_view(&c, 1));
  };
  // A proposed answer stands on the line as if typed, to be taken with
  // Enter or edited; a character typed (or pasted) before any edit stands
  // for a new answer, as a pasted path must not land behind the proposal.
  for (const char c : initial.substr(0, kMaxLine)) append(c);
  bool proposed = !initial.empty();
  for (;;) {
    const Text key = WaitForKey();
    const bool extended = key.size() == 2;
    // A sequence the keyboard does not know is no key to the line.
    if (extended && static_cast<uint8_t>(key[1]) == scan::kUnknown) continue;
    if (!extended && key[0] == 13) break;
    const bool typed = !extended && static_cast<uint8_t>(key[0]) >= 0x20;
    if (proposed && typed) {
      while (!line.empty()) eraseLast();
    }
    proposed = false;
    if ((!extended && key[0] == 8) || (extended && static_cast<uint8_t>(key[1]) == 75)) {
      if (!line.empty()) eraseLast();
      continue;
    }
    if (!extended && key[0] == 27) {
      while (!line.empty()) eraseLast();
      continue;
    }
    if (line.size() >= kMaxLine) continue;
    append(extended ? '\0' : key[0]);
  }
  if (lineBreak) {
    NextRow();
    Sync();
  }
  return line;
}

// The frequency is only range-checked; with 0 ticks the bell is rung without a wait.
void Console::Tone(int frequency, int ticks) {
  if (frequency < 37 || frequency > 32767 || ticks < 0) IllegalCall();
  machine_.video.Bell();
  // Keys that wait are not held up: a pasted page of refused keys costs
  // no time, and an Esc behind it acts at once.
  for (int i = 0; i < ticks && !machine_.keyboard.KeyTypedAhead(); ++i) {
    machine_.clock.WaitForNextTick();
  }
}

namespace {
size_t SkipBlanks(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
  return i;
}
}  // namespace

// Commas inside quotes are kept: "a,b",c gives a,b. Without a closing quote the text runs to the
// end of the line.
Text TextAnswer(std::string_view line) {
  std::string_view rest = line.substr(SkipBlanks(line));
  if (!rest.empty() && rest[0] == '"') {
    rest.remove_prefix(1);
    return Text(rest.substr(0, rest.find('"')));
  }
  return Text(rest.substr(0, rest.find(',')));
}

double NumberAnswer(std::string_view line) {
  std::string_view rest = line.substr(SkipBlanks(line));
  // Sign, digits, an optional point and digits, an optional exponent.
  size_t i = 0;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
  // from_chars accepts no leading plus, so it is given the digits from here and the sign is
  // applied at the end.
  const size_t start = i;
  // The place of the first digit that is not 0, in powers of ten: decides
  // between too large and too small when the value is out of range.
  int64_t order = 0;
  bool significant = false;
  size_t digits = 0;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i, ++digits) {
    if (significant) {
      ++order;
    } else if (rest[i] != '0') {
      significant = true;
      order = 1;
    }
  }
  if (i < rest.size() && rest[i] == '.') {
    for (++i; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i, ++digits) {
      if (!significant) {
        if (rest[i] != '0') significant = true;
        else --order;
      }
    }
  }
  if (digits == 0) return 0;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    size_t j = i + 1;
    const bool down = j < rest.size() && rest[j] == '-';
    if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
    const size_t expStart = j;
    int64_t exponent = 0;
    for (; j < rest.size() && rest[j] >= '0' && rest[j] <= '9'; ++j) {
      // The cap keeps a long run of exponent digits from overflowing the integer.
      exponent = std::min<int64_t>(exponent * 10 + (rest[j] - '0'), 1'000'000'000);
    }
    // An e without digits after it is not part of the number: 2e+ reads as 2.
    if (j > expStart) {
      i = j;
      order += down ? -exponent : exponent;
    }
  }
  // from_chars, not strtod: the point is a point in every locale.
  double value = 0;
  const std::from_chars_result read =
      std::from_chars(rest.data() + start, rest.data() + i, value, std::chars_format::general);
  // 1e400 has order 1 + 400 = 401 and becomes infinite; 0.001e-400 has order -2 - 400 = -402 and
  // becomes 0.
  if (read.ec == std::errc::result_out_of_range) value = significant && order > 0 ? HUGE_VAL : 0.0;
  return negative ? -value : value;
}

}  // namespace rorodir
