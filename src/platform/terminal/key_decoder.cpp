#include "platform/terminal/key_decoder.h"

#include <utility>

#include "platform/cp437.h"

namespace rorodir {
namespace {

using std::chrono::milliseconds;

constexpr uint8_t kEsc = 0x1B;

constexpr KeyStroke Extended(uint8_t scanCode) { return {0, scanCode}; }
constexpr KeyStroke Plain(uint8_t character) { return {character, 0}; }

constexpr DecodedKey Key(KeyStroke key) { return {DecodedKey::Kind::kKey, key}; }
constexpr DecodedKey Unknown() { return Key(Extended(scan::kUnknown)); }
constexpr DecodedKey Refused() { return {DecodedKey::Kind::kRefused, {}}; }
constexpr DecodedKey Ignored() { return {DecodedKey::Kind::kIgnored, {}}; }

struct CommonForm {
  const char* bytes;
  DecodedKey meaning;
};

// The forms terminals send whatever their TERM says. Anything else, F11,
// F12 and every other modifier combination included, is an unknown key.
const CommonForm kCommonForms[] = {
    // Arrows: normal and application cursor mode.
    {"\x1b[A", Key(Extended(scan::kUp))},
    {"\x1b[B", Key(Extended(scan::kDown))},
    {"\x1b[C", Key(Extended(scan::kRight))},
    {"\x1b[D", Key(Extended(scan::kLeft))},
    {"\x1bOA", Key(Extended(scan::kUp))},
    {"\x1bOB", Key(Extended(scan::kDown))},
    {"\x1bOC", Key(Extended(scan::kRight))},
    {"\x1bOD", Key(Extended(scan::kLeft))},
    // Home and End: VT220 and tmux, rxvt, xterm in both cursor modes.
    {"\x1b[1~", Key(Extended(scan::kHome))},
    {"\x1b[7~", Key(Extended(scan::kHome))},
    {"\x1b[H", Key(Extended(scan::kHome))},
    {"\x1bOH", Key(Extended(scan::kHome))},
    {"\x1b[4~", Key(Extended(scan::kEnd))},
    {"\x1b[8~", Key(Extended(scan::kEnd))},
    {"\x1b[F", Key(Extended(scan::kEnd))},
    {"\x1bOF", Key(Extended(scan::kEnd))},
    {"\x1b[2~", Key(Extended(scan::kInsert))},
    {"\x1b[3~", Key(Extended(scan::kDelete))},
    {"\x1b[5~", Key(Extended(scan::kPgUp))},
    {"\x1b[6~", Key(Extended(scan::kPgDn))},
    // Ctrl+Left and Ctrl+Right: xterm, older xterm, rxvt.
    {"\x1b[1;5D", Key(Extended(scan::kCtrlLeft))},
    {"\x1b[1;5C", Key(Extended(scan::kCtrlRight))},
    {"\x1b[5D", Key(Extended(scan::kCtrlLeft))},
    {"\x1b[5C", Key(Extended(scan::kCtrlRight))},
    {"\x1bO5D", Key(Extended(scan::kCtrlLeft))},
    {"\x1bO5C", Key(Extended(scan::kCtrlRight))},
    {"\x1bOd", Key(Extended(scan::kCtrlLeft))},
    {"\x1bOc", Key(Extended(scan::kCtrlRight))},
    // F1-F4: xterm and VT220 (PF1-PF4), rxvt; Linux console F1-F5.
    {"\x1bOP", Key(Extended(scan::kF1))},
    {"\x1bOQ", Key(Extended(scan::kF1 + 1))},
    {"\x1bOR", Key(Extended(scan::kF1 + 2))},
    {"\x1bOS", Key(Extended(scan::kF1 + 3))},
    {"\x1b[11~", Key(Extended(scan::kF1))},
    {"\x1b[12~", Key(Extended(scan::kF1 + 1))},
    {"\x1b[13~", Key(Extended(scan::kF1 + 2))},
    {"\x1b[14~", Key(Extended(scan::kF1 + 3))},
    {"\x1b[[A", Key(Extended(scan::kF1))},
    {"\x1b[[B", Key(Extended(scan::kF1 + 1))},
    {"\x1b[[C", Key(Extended(scan::kF1 + 2))},
    {"\x1b[[D", Key(Extended(scan::kF1 + 3))},
    {"\x1b[[E", Key(Extended(scan::kF1 + 4))},
    // F5-F10 as all of them send it.
    {"\x1b[15~", Key(Extended(scan::kF1 + 4))},
    {"\x1b[17~", Key(Extended(scan::kF1 + 5))},
    {"\x1b[18~", Key(Extended(scan::kF1 + 6))},
    {"\x1b[19~", Key(Extended(scan::kF1 + 7))},
    {"\x1b[20~", Key(Extended(scan::kF1 + 8))},
    {"\x1b[21~", Key(Extended(scan::kF10))},
    {"\x1b[Z", Key(Extended(scan::kShiftTab))},
    // The numeric keypad in application mode types what is printed on it.
    {"\x1bOp", Key(Plain('0'))},
    {"\x1bOq", Key(Plain('1'))},
    {"\x1bOr", Key(Plain('2'))},
    {"\x1bOs", Key(Plain('3'))},
    {"\x1bOt", Key(Plain('4'))},
    {"\x1bOu", Key(Plain('5'))},
    {"\x1bOv", Key(Plain('6'))},
    {"\x1bOw", Key(Plain('7'))},
    {"\x1bOx", Key(Plain('8'))},
    {"\x1bOy", Key(Plain('9'))},
    {"\x1bOM", Key(Plain(13))},
    {"\x1bOj", Key(Plain('*'))},
    {"\x1bOk", Key(Plain('+'))},
    {"\x1bOl", Key(Plain(','))},
    {"\x1bOm", Key(Plain('-'))},
    {"\x1bOn", Key(Plain('.'))},
    {"\x1bOo", Key(Plain('/'))},
    {"\x1bOX", Key(Plain('='))},
    // Bracketed paste: the program never asks for it; the markers go, the
    // text between them is typed text.
    {"\x1b[200~", Ignored()},
    {"\x1b[201~", Ignored()},
};

// Characters that are keys of their own rather than text.
const std::array<std::pair<char32_t, KeyStroke>, 5> kControlCharacters{{
    {U'\r', Plain(13)},
    {U'\n', Plain(13)},  // Enter arrives as LF where the terminal maps CR
    {0x7F, Plain(8)},    // the Backspace key sends DEL ...
    {0x08, Plain(8)},    // ... or ^H
    {U'\t', Plain(9)},
}};

// The PC keyboard's scan codes of the letter keys, a to z.
constexpr std::array<uint8_t, 26> kLetterScanCodes{
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

DecodedKey FromCharacter(char32_t c) {
  for (const auto& [ch, key] : kControlCharacters)
    if (ch == c) return Key(key);
  // Ctrl+letter; NUL (Ctrl+Space) has no character of its own.
  if (c < 0x20) return c == 0 ? Unknown() : Key(Plain(static_cast<uint8_t>(c)));
  auto code = UnicodeToCp437(c);
  // The code page's glyphs for 01h-1Fh and 7Fh stand for control codes:
  // typing one must not become Enter or Esc.
  if (!code || *code < 0x20 || *code == 0x7F) return Refused();
  return Key(Plain(*code));
}

// A character that does not start with ESC.
DecodedKey DecodeCharacter(KeyByteSource& source, const KeyDecoderSettings& settings) {
  const uint8_t lead = *source.Peek(0, milliseconds(0));
  if (lead < 0x80) {
    source.Take(1);
    return FromCharacter(lead);
  }
  if (!settings.utf8) {
    source.Take(1);
    const char32_t c = settings.upperHalf[lead - 0x80];
    return c ? FromCharacter(c) : Refused();
  }
  size_t length;
  char32_t c;
  char32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    source.Take(1);
    return Refused();
  }
  for (size_t i = 1; i < length; ++i) {
    const auto next = source.Peek(i, settings.escDelay);
    if (!next || (*next & 0xC0) != 0x80) {
      source.Take(i);  // a byte that does not continue starts afresh
      return Refused();
    }
    c = (c << 6) | (*next & 0x3F);
  }
  source.Take(length);
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return Refused();
  return FromCharacter(c);
}

struct Sequence {
  std::string bytes;
  bool complete = false;  // ended by its final byte
  bool overlong = false;  // longer than kMaxSequence: only the start is kept
  void Append(uint8_t b) {
    if (bytes.size() < kMaxSequence) bytes += static_cast<char>(b);
    else overlong = true;
  }
};

bool IsParameter(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The rest of a CSI sequence, its ESC [ taken. A byte that fits no part of
// it ends the sequence, cut short, and is left for the next key.
Sequence ReadControlSequence(KeyByteSource& source, milliseconds patience) {
  Sequence s{"\x1b["};
  auto next = [&] { return source.Peek(0, patience); };
  auto take = [&](uint8_t b) {
    source.Take(1);
    s.Append(b);
  };
  auto b = next();
  if (b && *b == '[') {  // the Linux console's F1-F5: ESC [ [ and a letter
    take(*b);
    b = next();
    if (b && IsFinal(*b)) {
      take(*b);
      s.complete = true;
    }
    return s;
  }
  const bool privateForm = b && *b >= 0x3C && *b <= 0x3F;
  bool parameters = false;
  for (; b && IsParameter(*b); b = next()) {
    take(*b);
    parameters = true;
  }
  for (bool first = true; b && IsIntermediate(*b); b = next(), first = false) {
    take(*b);
    // rxvt ends its shifted keys with '$' (ESC [ 2 $): nothing follows.
    if (*b == '$' && first && parameters && !privateForm) {
      s.complete = true;
      return s;
    }
  }
  if (b && IsFinal(*b)) {
    take(*b);
    s.complete = true;
  }
  return s;
}

// The rest of an SS3 sequence, its ESC O taken: one byte, which older
// terminals precede with a modifier (ESC O 5 D).
Sequence ReadSingleShift(KeyByteSource& source, milliseconds patience) {
  Sequence s{"\x1bO"};
  auto b = source.Peek(0, patience);
  for (; b && IsParameter(*b); b = source.Peek(0, patience)) {
    source.Take(1);
    s.Append(*b);
  }
  if (b && *b >= 0x20 && *b <= 0x7E) {
    source.Take(1);
    s.Append(*b);
    s.complete = true;
  }
  return s;
}

// What follows an ESC, the ESC not yet taken.
DecodedKey DecodeEscape(KeyByteSource& source, const KeyDecoderSettings& settings) {
  const auto second = source.Peek(1, settings.escDelay);
  if (!second) {
    source.Take(1);
    return Key(Plain(27));
  }
  if (*second == kEsc) {
    const auto third = source.Peek(2, settings.escDelay);
    source.Take(1);
    if (third && (*third == '[' || *third == 'O')) {
      // Alt with a key that sends a sequence (rxvt's Meta): one key.
      DecodeEscape(source, settings);
      return Unknown();
    }
    return Key(Plain(27));  // Esc twice; the second one decodes next
  }
  if (*second == '[' || *second == 'O') {
    source.Take(2);
    const Sequence s = *second == '[' ? ReadControlSequence(source, settings.escDelay)
                                      : ReadSingleShift(source, settings.escDelay);
    if (s.complete && !s.overlong) {
      if (auto meaning = settings.table.Find(s.bytes)) return *meaning;
    }
    // ESC O alone is Alt+Shift+O.
    if (s.bytes == "\x1bO" && !source.Peek(0, milliseconds(0))) return Key(Extended(AltScanCode(U'O')));
    return Unknown();
  }
  if (*second < 0x80 || !settings.utf8) {
    const char pair[2] = {static_cast<char>(kEsc), static_cast<char>(*second)};
    source.Take(2);
    if (auto meaning = settings.table.Find(std::string_view(pair, 2))) return *meaning;
    if (*second < 0x80) {
      if (uint8_t alt = AltScanCode(*second)) return Key(Extended(alt));
    }
    return Unknown();
  }
  // Alt with a character beyond ASCII: the whole character goes with it.
  source.Take(1);
  DecodeCharacter(source, settings);
  return Unknown();
}

}  // namespace

KeyTable::KeyTable() {
  for (const CommonForm& form : kCommonForms) entries_.emplace(form.bytes, form.meaning);
}

void KeyTable::AddTerminfo(std::string_view sequence, KeyStroke key) {
  if (sequence.size() < 2 || static_cast<uint8_t>(sequence[0]) != kEsc) return;
  if (sequence[1] == '[' || sequence[1] == 'O') {
    StringByteSource source(sequence);
    source.Take(2);
    const Sequence s = sequence[1] == '[' ? ReadControlSequence(source, milliseconds(0))
                                          : ReadSingleShift(source, milliseconds(0));
    if (!s.complete || s.overlong || source.taken() != sequence.size()) return;
  } else if (sequence.size() != 2) {
    return;
  }
  // The first terminfo entry for a sequence wins; every one beats the
  // common forms.
  std::string bytes(sequence);
  if (!terminfo_.contains(bytes)) {
    terminfo_.insert(bytes);
    entries_[bytes] = Key(key);
  }
}

std::optional<DecodedKey> KeyTable::Find(std::string_view sequence) const {
  auto found = entries_.find(sequence);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

std::optional<DecodedKey> DecodeKey(KeyByteSource& source, const KeyDecoderSettings& settings) {
  const auto first = source.Peek(0, milliseconds(0));
  if (!first) return std::nullopt;
  if (*first == kEsc) return DecodeEscape(source, settings);
  return DecodeCharacter(source, settings);
}

uint8_t AltScanCode(char32_t c) {
  if (c >= U'a' && c <= U'z') return kLetterScanCodes[c - U'a'];
  if (c >= U'A' && c <= U'Z') return kLetterScanCodes[c - U'A'];
  if (c >= U'1' && c <= U'9') return static_cast<uint8_t>(120 + (c - U'1'));
  if (c == U'0') return 129;
  return 0;
}

}  // namespace rorodir
