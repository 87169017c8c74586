// The input half of the terminal session: bytes from standard input through
// the key decoder into the key buffer, which keeps all of them. The terminfo entry gives the
// terminal's own key strings; the decoder knows the common forms besides.

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/signal_guard.h"
#include "platform/terminal/session.h"

namespace rorodir {
namespace {

constexpr std::chrono::microseconds kOneTick{54925};

struct TerminfoKey {
  const char* capability;
  KeyStroke key;
};

// Earlier entries win where a terminal gives two keys one sequence.
const TerminfoKey kTerminfoKeys[] = {
    {"kcuu1", {0, scan::kUp}},        {"kcud1", {0, scan::kDown}},
    {"kcub1", {0, scan::kLeft}},      {"kcuf1", {0, scan::kRight}},
    {"khome", {0, scan::kHome}},      {"kend", {0, scan::kEnd}},
    {"kpp", {0, scan::kPgUp}},        {"knp", {0, scan::kPgDn}},
    {"kich1", {0, scan::kInsert}},    {"kdch1", {0, scan::kDelete}},
    {"kLFT5", {0, scan::kCtrlLeft}},  {"kRIT5", {0, scan::kCtrlRight}},
    {"kf1", {0, scan::kF1}},          {"kf2", {0, scan::kF1 + 1}},
    {"kf3", {0, scan::kF1 + 2}},      {"kf4", {0, scan::kF1 + 3}},
    {"kf5", {0, scan::kF1 + 4}},      {"kf6", {0, scan::kF1 + 5}},
    {"kf7", {0, scan::kF1 + 6}},      {"kf8", {0, scan::kF1 + 7}},
    {"kf9", {0, scan::kF1 + 8}},      {"kf10", {0, scan::kF10}},
    {"kf11", {0, scan::kUnknown}},    {"kf12", {0, scan::kUnknown}},
    // The keypad's corners stand for the keys printed on them.
    {"ka1", {0, scan::kHome}},        {"ka3", {0, scan::kPgUp}},
    {"kc1", {0, scan::kEnd}},         {"kc3", {0, scan::kPgDn}},
    {"kent", {13, 0}},                {"kcbt", {0, scan::kShiftTab}},
};

}  // namespace

void TerminalSession::StartKeys() {
  for (const TerminfoKey& entry : kTerminfoKeys) {
    const char* sequence = tigetstr(entry.capability);
    if (sequence && sequence != reinterpret_cast<const char*>(-1))
      keySettings_.table.AddTerminfo(sequence, entry.key);
  }
  const char* codeset = nl_langinfo(CODESET);
  keySettings_.utf8 = codeset && std::strcmp(codeset, "UTF-8") == 0;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const wint_t wide = btowc(byte);
    keySettings_.upperHalf[byte - 0x80] = wide == WEOF ? 0 : static_cast<char32_t>(wide);
  }
  keySettings_.escDelay = EscDelayFrom(std::getenv("ESCDELAY"));
}

std::optional<KeyStroke> TerminalSession::ReadInput(bool (*wanted)(const KeyStroke&)) {
  input_.ReadArrived();
  if (input_.interrupted()) EndAsInterrupt();
  bool tone = false;
  std::optional<KeyStroke> found;
  while (!found) {
    const auto decoded = DecodeKey(input_, keySettings_);
    if (!decoded) break;
    // What comes after a wanted key stays undecoded until the next read.
    if (wanted && decoded->kind == DecodedKey::Kind::kKey && wanted(decoded->key))
      found = decoded->key;
    else
      tone = keys_.Offer(*decoded) || tone;
  }
  if (input_.interrupted()) EndAsInterrupt();
  if (input_.gone()) EndAsHangUp();
  // One tone for all that arrived at once.
  if (tone) Bell();
  return found;
}

bool TerminalSession::KeyWaiting() {
  if (closed_) return false;
  Present();
  if (keys_.empty()) ReadInput();
  const auto deadline = std::chrono::steady_clock::now() + kOneTick;
  while (keys_.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {resizeFd_, POLLIN, 0}};
    const timespec timeout = ToTimespec(left);
    if (ppoll(fds, 2, &timeout, nullptr) <= 0) continue;
    if (fds[1].revents & POLLIN) Present();
    // A terminal that has gone shows as readable or hung up; reading tells.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ReadInput();
  }
  return !keys_.empty();
}

std::optional<KeyStroke> TerminalSession::ReadKey() {
  if (closed_) return std::nullopt;
  // What arrived meanwhile joins the keys waiting: a paste that comes in
  // pieces stays one burst.
  ReadInput();
  return keys_.Take();
}

bool TerminalSession::KeyTypedAhead() {
  if (closed_) return false;
  if (keys_.empty()) ReadInput();
  return !keys_.empty();
}

std::optional<KeyStroke> TerminalSession::TakeWaitingKey(bool (*wanted)(const KeyStroke&)) {
  if (closed_) return std::nullopt;
  if (auto key = keys_.TakeFirst(wanted)) return key;
  return ReadInput(wanted);
}

}  // namespace rorodir
