#pragma once

// Terminal input bytes to PC keystrokes, as data and without a terminal.
//
// An escape sequence is decoded as a whole: CSI (ESC [, parameter bytes,
// intermediate bytes, a final byte 40h-7Eh), SS3 (ESC O and one byte) or
// ESC and one character (Alt). The table says what a whole sequence means:
// the terminal's own terminfo entries first, then the forms that xterm,
// VT220, the Linux console, rxvt and tmux send whatever TERM says. A
// sequence the table lacks is one unknown extended key, never an Esc and
// never typed text.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace rorodir {

// Where the decoder takes its bytes from.
class KeyByteSource {
 public:
  virtual ~KeyByteSource() = default;
  // The byte `ahead` places after the next one (0: the next), not taken.
  // When it has not arrived yet, waits up to `patience` for it; nullopt
  // when it did not come.
  virtual std::optional<uint8_t> Peek(size_t ahead, std::chrono::milliseconds patience) = 0;
  // Takes the next `count` bytes, which Peek has seen.
  virtual void Take(size_t count) = 0;
};

// A string's bytes, all arrived at once.
class StringByteSource : public KeyByteSource {
 public:
  explicit StringByteSource(std::string_view bytes) : bytes_(bytes) {}
  std::optional<uint8_t> Peek(size_t ahead, std::chrono::milliseconds) override {
    if (at_ + ahead >= bytes_.size()) return std::nullopt;
    return static_cast<uint8_t>(bytes_[at_ + ahead]);
  }
  void Take(size_t count) override { at_ += count; }
  size_t taken() const { return at_; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

struct DecodedKey {
  enum class Kind {
    kKey,      // `key` holds the keystroke
    kRefused,  // a character code page 437 lacks: the refused-key tone
    kIgnored,  // nothing a PC keyboard would deliver (bracketed-paste markers)
  };
  Kind kind = Kind::kIgnored;
  KeyStroke key;
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// What whole escape sequences mean.
class KeyTable {
 public:
  // The common forms.
  KeyTable();
  // A terminfo entry, ahead of the common forms. An entry that does not
  // start with ESC, or is not one whole sequence, is left out: characters
  // keep their own meaning.
  void AddTerminfo(std::string_view sequence, KeyStroke key);
  // nullopt for a sequence the table lacks.
  std::optional<DecodedKey> Find(std::string_view sequence) const;

 private:
  std::map<std::string, DecodedKey, std::less<>> entries_;
  std::set<std::string, std::less<>> terminfo_;
};

struct KeyDecoderSettings {
  KeyTable table;
  // The locale's character set: UTF-8, or one byte a character with
  // `upperHalf` giving what bytes 80h-FFh stand for (0: nothing).
  bool utf8 = true;
  std::array<char32_t, 128> upperHalf{};
  // How long the rest of a sequence may take after its ESC (or the rest of
  // a UTF-8 character after its first byte) before the ESC counts alone.
  std::chrono::milliseconds escDelay{25};
};

// Decodes the next key from the source and takes its bytes; nullopt when
// no byte has arrived.
std::optional<DecodedKey> DecodeKey(KeyByteSource& source, const KeyDecoderSettings& settings);

// The longest sequence the decoder keeps; the rest of a longer one is still
// taken, and it is an unknown key.
inline constexpr size_t kMaxSequence = 32;

// The PC scan code of a letter or digit key (Alt+key gives 0 and this);
// 0 for any other character.
uint8_t AltScanCode(char32_t c);

}  // namespace rorodir
