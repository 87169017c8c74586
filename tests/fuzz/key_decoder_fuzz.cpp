// The key decoder over arbitrary bytes, arriving in bursts, with arbitrary
// terminfo entries: every byte is taken, each key from at least one byte;
// a sequence is never an Esc with text behind it, and never typed text
// unless the table says so; a character outside a sequence is itself; the
// same bytes always give the same keys; the key buffer keeps every key, in
// order, and rings once for the burst.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/terminal/key_buffer.h"
#include "platform/terminal/key_decoder.h"

namespace {

using namespace rorodir;
using std::chrono::milliseconds;

// Bytes in bursts with a long pause between two (see the unit tests).
class BurstSource : public KeyByteSource {
 public:
  explicit BurstSource(const std::vector<std::string>& bursts) : bursts_(bursts) {}
  std::optional<uint8_t> Peek(size_t ahead, milliseconds) override {
    if (burst_ >= bursts_.size() || at_ + ahead >= bursts_[burst_].size()) return std::nullopt;
    return static_cast<uint8_t>(bursts_[burst_][at_ + ahead]);
  }
  void Take(size_t count) override {
    FUZZ_CHECK(burst_ < bursts_.size() && at_ + count <= bursts_[burst_].size());
    at_ += count;
    taken_ += count;
  }
  bool NextBurst() {
    if (burst_ >= bursts_.size()) return false;
    FUZZ_CHECK(at_ == bursts_[burst_].size());  // nothing of a burst is left behind
    ++burst_;
    at_ = 0;
    return burst_ < bursts_.size();
  }
  std::optional<uint8_t> Next() { return Peek(0, milliseconds(0)); }
  std::string Upcoming(size_t count) const { return bursts_[burst_].substr(at_, count); }
  size_t taken() const { return taken_; }

 private:
  const std::vector<std::string>& bursts_;
  size_t burst_ = 0;
  size_t at_ = 0;
  size_t taken_ = 0;
};

std::vector<DecodedKey> DecodeChecked(const std::vector<std::string>& bursts,
                                      const KeyDecoderSettings& settings) {
  BurstSource source(bursts);
  std::vector<DecodedKey> keys;
  for (;;) {
    const auto first = source.Next();
    if (!first) {
      FUZZ_CHECK(!DecodeKey(source, settings));
      if (!source.NextBurst()) break;
      continue;
    }
    const size_t before = source.taken();
    const std::string ahead = source.Upcoming(kMaxSequence * 4);
    const auto decoded = DecodeKey(source, settings);
    FUZZ_CHECK(decoded.has_value());
    const size_t used = source.taken() - before;
    FUZZ_CHECK(used >= 1);
    const bool plain = decoded->kind == DecodedKey::Kind::kKey && !decoded->key.extended();
    if (*first == 0x1B) {
      // A lone Esc takes nothing behind it; typed text (an Esc too) from a
      // sequence only where the table gives it.
      if (plain && !(decoded->key.character == 27 && used == 1)) {
        FUZZ_CHECK(used <= ahead.size());
        const auto meaning = settings.table.Find(ahead.substr(0, used));
        FUZZ_CHECK(meaning && *meaning == *decoded);
      }
      FUZZ_CHECK(decoded->kind != DecodedKey::Kind::kRefused);
    } else {
      FUZZ_CHECK(used <= 4);
      FUZZ_CHECK(decoded->kind != DecodedKey::Kind::kIgnored);
      if (decoded->kind == DecodedKey::Kind::kKey && decoded->key.extended())
        FUZZ_CHECK(*first == 0 && decoded->key.unknown());
      if (*first >= 0x20 && *first < 0x7F) {
        FUZZ_CHECK(used == 1 && plain && decoded->key.character == *first);
      }
    }
    keys.push_back(*decoded);
  }
  size_t total = 0;
  for (const auto& b : bursts) total += b.size();
  FUZZ_CHECK(source.taken() == total);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();
  KeyDecoderSettings settings;
  settings.utf8 = flags & 1;
  for (int b = 0x80; b <= 0xFF; ++b) settings.upperHalf[b - 0x80] = static_cast<char32_t>(b);  // Latin-1
  const int terminfoEntries = (flags >> 1) & 3;
  for (int i = 0; i < terminfoEntries; ++i) {
    const std::string sequence = in.ConsumeRandomLengthString(12);
    const uint8_t character = in.ConsumeIntegral<uint8_t>();
    const uint8_t scanCode = in.ConsumeIntegral<uint8_t>();
    settings.table.AddTerminfo(sequence, KeyStroke{character, scanCode});
  }
  std::vector<std::string> bursts;
  const int pauses = (flags >> 3) & 3;
  for (int i = 0; i < pauses; ++i) bursts.push_back(in.ConsumeRandomLengthString(64));
  bursts.push_back(in.ConsumeRemainingBytesAsString());

  const std::vector<DecodedKey> keys = DecodeChecked(bursts, settings);
  FUZZ_CHECK(DecodeChecked(bursts, settings) == keys);

  // Every key is kept, in order; only a refused character calls for the
  // tone, and the burst gives it once.
  KeyBuffer buffer;
  int tones = 0;
  int refused = 0;
  std::vector<KeyStroke> offered;
  for (const DecodedKey& key : keys) {
    if (key.kind == DecodedKey::Kind::kRefused) ++refused;
    if (key.kind == DecodedKey::Kind::kKey) offered.push_back(key.key);
    tones += buffer.Offer(key);
  }
  FUZZ_CHECK(tones == refused);
  FUZZ_CHECK(buffer.size() == offered.size());
  if (!offered.empty()) {
    FUZZ_CHECK(buffer.TakeTone());
    FUZZ_CHECK(!buffer.TakeTone());
  }
  for (const KeyStroke& key : offered) FUZZ_CHECK(buffer.Take() == key);
  FUZZ_CHECK(buffer.empty());
  return 0;
}
