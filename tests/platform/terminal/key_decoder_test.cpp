/*
 * Feeds scripted terminal bytes to DecodeKey and compares the resulting keys, written as short
 * strings, with the expected list; the later tests put keys into a KeyBuffer and check its order
 * and its tone. A BurstSource hands out one burst at a time. DecodeAll asks DecodeKey for keys
 * until it returns nothing, and only then moves to the next burst, so a pause is simulated without
 * waiting. The KeyBuffer tests share no state, but within each the order of Offer, Take and
 * TakeTone matters, because the tone depends on what is still unread.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_buffer.h"
#include "platform/terminal/input.h"

namespace rorodir {
namespace {

using std::chrono::milliseconds;

// Bytes in bursts: a pause between two bursts lasts longer than any Esc
// delay, so nothing of the next burst can be seen before the pause ends.
class BurstSource : public KeyByteSource {
 public:
  explicit BurstSource(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}
  // The wait time has no name because it is not used: a byte outside the current burst is reported
  // as missing at once, even if a later burst holds it. With bursts "\x1b" and "[A", looking one
  // byte past the Esc gives nullopt.
  std::optional<uint8_t> Peek(size_t ahead, milliseconds) override {
    if (burst_ >= bursts_.size() || at_ + ahead >= bursts_[burst_].size()) return std::nullopt;
    return static_cast<uint8_t>(bursts_[burst_][at_ + ahead]);
  }
  // No bounds check: taking more than was there just leaves at_ past the end, and Peek then finds
  // nothing until NextBurst resets it.
  void Take(size_t count) override { at_ += count; }
  // Lets the pause pass; false when no burst is left.
  bool NextBurst() {
    // Checked before the increment so that burst_ stops at bursts_.size(), however often this is
    // called after the end. Bytes of the old burst that nobody took are dropped, as at_ returns to
    // 0.
    if (burst_ >= bursts_.size()) return false;
    ++burst_;
    at_ = 0;
    return burst_ < bursts_.size();
  }

 private:
  std::vector<std::string> bursts_;
  size_t burst_ = 0;
  size_t at_ = 0;
};

// One entry per key: "c<code>" a character, "x<scan>" an extended key (x0:
// an unknown one), "bell" a refused character, "-" nothing.
std::string Describe(const DecodedKey& d) {
  switch (d.kind) {
    case DecodedKey::Kind::kKey:
      return d.key.extended() ? "x" + std::to_string(d.key.scanCode) : "c" + std::to_string(d.key.character);
    case DecodedKey::Kind::kRefused: return "bell";
    case DecodedKey::Kind::kIgnored: return "-";
  }
  // Reached only if kind holds a value outside the three cases; the function must still return
  // something.
  return "?";
}

// The loop ends only because each decoded key takes bytes from the source; a key returned without
// a Take would repeat for ever. For {"\x1b[1;", "5D"} it collects x0, gets nothing, moves on,
// collects c53 and c68, gets nothing again and returns as no burst is left.
std::vector<std::string> DecodeAll(std::vector<std::string> bursts, const KeyDecoderSettings& settings) {
  BurstSource source(std::move(bursts));
  std::vector<std::string> out;
  for (;;) {
    if (auto decoded = DecodeKey(source, settings)) {
      out.push_back(Describe(*decoded));
    } else if (!source.NextBurst()) {
      return out;
    }
  }
}

// Each string in bursts is one run of bytes without a pause; expected lists the keys of all bursts
// in one row, with no mark where a pause was.
struct Case {
  const char* name;
  std::vector<std::string> bursts;
  std::vector<std::string> expected;
};

// GoogleTest finds this by its name and argument type. Without it a failure message would show the
// raw contents of the case, control bytes included.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DecodeKeyTest : public ::testing::TestWithParam<Case> {};

// Runs with default settings, so the input is read as UTF-8 and the table holds no terminfo
// entries.
TEST_P(DecodeKeyTest, GivesWhatThePcKeyboardWould) {
  EXPECT_EQ(DecodeAll(GetParam().bursts, KeyDecoderSettings{}), GetParam().expected);
}

// 103 bytes: Esc, the bracket, a hundred digits and the closing tilde. All of it must come out as
// a single x0, with none of the digits typed as characters.
const std::string kLongParameters = "\x1b[" + std::string(100, '1') + "~";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CommonForms, DecodeKeyTest,
    ::testing::Values(
        Case{"ArrowsNormalMode", {"\x1b[A\x1b[B\x1b[D\x1b[C"}, {"x72", "x80", "x75", "x77"}},
        Case{"ArrowsApplicationMode", {"\x1bOA\x1bOB\x1bOD\x1bOC"}, {"x72", "x80", "x75", "x77"}},
        Case{"HomeEveryForm", {"\x1b[1~\x1b[7~\x1b[H\x1bOH"}, {"x71", "x71", "x71", "x71"}},
        Case{"EndEveryForm", {"\x1b[4~\x1b[8~\x1b[F\x1bOF"}, {"x79", "x79", "x79", "x79"}},
        Case{"PagingInsertDelete", {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~"}, {"x73", "x81", "x82", "x83"}},
        Case{"CtrlLeftForms", {"\x1b[1;5D\x1b[5D\x1bOd\x1bO5D"}, {"x115", "x115", "x115", "x115"}},
        Case{"CtrlRightForms", {"\x1b[1;5C\x1b[5C\x1bOc\x1bO5C"}, {"x116", "x116", "x116", "x116"}},
        Case{"XtermFunctionKeys", {"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"},
             {"x59", "x60", "x61", "x62", "x63", "x64", "x65", "x66", "x67", "x68"}},
        Case{"RxvtF1ToF4", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}, {"x59", "x60", "x61", "x62"}},
        Case{"LinuxConsoleF1ToF5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, {"x59", "x60", "x61", "x62", "x63"}},
        Case{"ShiftTab", {"\x1b[Z"}, {"x15"}},
        Case{"KeypadTypesItsKeys", {"\x1bOp\x1bOy\x1bOM\x1bOk\x1bOn"}, {"c48", "c57", "c13", "c43", "c46"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A sequence with no PC key must still be consumed whole and give exactly one x0, or its tail
// would be typed as text. A known key with an unlisted modifier is unknown too: "\x1b[1;5H" gives
// x0 although "\x1b[H" is Home. Where a sequence breaks off, the byte that broke it is kept:
// "\x1b[1\r" gives x0 and then Enter. The NUL case needs the length constructor, since a plain
// literal would end at the NUL and give an empty string.
INSTANTIATE_TEST_SUITE_P(
    UnknownKeys, DecodeKeyTest,
    ::testing::Values(
        Case{"F11AndF12", {"\x1b[23~\x1b[24~"}, {"x0", "x0"}},
        Case{"FocusReports", {"\x1b[I\x1b[O"}, {"x0", "x0"}},
        Case{"NoSuchTildeKey", {"\x1b[99~"}, {"x0"}},
        Case{"CsiU", {"\x1b[97;5u\x1b[13;2u"}, {"x0", "x0"}},
        Case{"CtrlAltShiftLeft", {"\x1b[1;8D"}, {"x0"}},
        Case{"OtherModifiersOfKnownKeys", {"\x1b[1;2D\x1b[1;3C\x1b[1;5H\x1b[1;2F\x1b[5;5~\x1b[3;2~\x1b[1;2P\x1b[15;5~\x1b[1;5A"},
             {"x0", "x0", "x0", "x0", "x0", "x0", "x0", "x0", "x0"}},
        Case{"MouseReport", {"\x1b[<0;12;5M"}, {"x0"}},
        Case{"RxvtShiftedKeysEndAtDollar", {"\x1b[2$a\x1b[7^"}, {"x0", "c97", "x0"}},
        Case{"RxvtShiftArrows", {"\x1b[a\x1b[d"}, {"x0", "x0"}},
        Case{"OverlongSequenceIsOneKey", {kLongParameters + "a"}, {"x0", "c97"}},
        Case{"CutShortByAControlCharacter", {"\x1b[1\r"}, {"x0", "c13"}},
        Case{"CutShortByAnEsc", {"\x1b[1;\x1b[A"}, {"x0", "x72"}},
        Case{"CutShortByAPause", {"\x1b[1;", "5D"}, {"x0", "c53", "c68"}},
        Case{"AltWithSequence", {"\x1b\x1b[A"}, {"x0"}},
        Case{"AltPunctuationAndControls", {"\x1b.\x1b\r\x1b\x7f\x1b["}, {"x0", "x0", "x0", "x0"}},
        Case{"AltWithUtf8Character", {"\x1b\xc3\xa9z"}, {"x0", "c122"}},
        Case{"NulHasNoCharacter", {std::string("\0", 1)}, {"x0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// What follows the Esc in the same burst decides: nothing makes it the Esc key (c27), a letter
// makes it Alt (l gives x38). The paste markers yield "-" and the text between them is decoded as
// ordinary keys. Literals are split as in "\x1b" "1" because a hex escape swallows every hex digit
// after it, and "\x1b1" would be a different escape.
INSTANTIATE_TEST_SUITE_P(
    EscAndAlt, DecodeKeyTest,
    ::testing::Values(
        Case{"LoneEsc", {"\x1b"}, {"c27"}},
        Case{"EscThenAPause", {"\x1b", "[A"}, {"c27", "c91", "c65"}},
        Case{"EscTwice", {"\x1b\x1b"}, {"c27", "c27"}},
        Case{"EscThenAltL", {"\x1b\x1bl"}, {"c27", "x38"}},
        Case{"AltL", {"\x1bl\x1bL"}, {"x38", "x38"}},
        Case{"AltOtherLetterAndDigit", {"\x1bq\x1b" "1\x1b" "0"}, {"x16", "x120", "x129"}},
        Case{"AltShiftOAlone", {"\x1bO"}, {"x24"}},
        Case{"BracketedPaste", {"\x1b[200~ab\x1b[201~"}, {"-", "c97", "c98", "-"}},
        Case{"BracketedPasteOfALine", {"\x1b[200~a\rb\x1b[201~"}, {"-", "c97", "c13", "c98", "-"}}),
    [](const auto& info) { return std::string(info.param.name); });

// CR and LF both give 13, and 0x7F and 0x08 both give 8. Bad UTF-8 must not eat good characters:
// "\xe2\x82" followed by a gives one bell for the unfinished character and then c97. Bells are not
// counted per byte, as the six bad bytes in InvalidUtf8 give four. A character split by a pause is
// not joined again, so both halves ring.
INSTANTIATE_TEST_SUITE_P(
    Characters, DecodeKeyTest,
    ::testing::Values(
        Case{"Ascii", {"aZ ~"}, {"c97", "c90", "c32", "c126"}},
        Case{"Enter", {"\r\n"}, {"c13", "c13"}},
        Case{"Backspace", {"\x7f\x08"}, {"c8", "c8"}},
        Case{"Tab", {"\t"}, {"c9"}},
        Case{"CtrlLetter", {"\x01\x1a"}, {"c1", "c26"}},
        Case{"AccentedToCodePage", {"\u00e9\u00c7\u00ff"}, {"c130", "c128", "c152"}},
        Case{"LineDrawingToCodePage", {"\u2502\u2588"}, {"c179", "c219"}},
        Case{"OutsideTheCodePage", {"\u20ac\u4e2d\U0001F600a"}, {"bell", "bell", "bell", "c97"}},
        // Glyphs of control codes would type Enter or Esc: refused.
        Case{"ControlGlyphs", {"\u266a\u2190\u2302"}, {"bell", "bell", "bell"}},
        Case{"InvalidUtf8", {"\x80\xc0\xaf\xed\xa0\x80" "a"}, {"bell", "bell", "bell", "bell", "c97"}},
        Case{"TruncatedUtf8StartsAfresh", {"\xe2\x82" "a\xc3"}, {"bell", "c97", "bell"}},
        Case{"Utf8CutByAPause", {"\xc3", "\xa9"}, {"bell", "bell"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(DecodeKey, NothingArrivedIsNoKey) {
  StringByteSource source("");
  EXPECT_EQ(DecodeKey(source, KeyDecoderSettings{}), std::nullopt);
}

// A locale of one byte a character: the byte stands for what the locale
// says, and code page 437 decides from there.
TEST(DecodeKey, SingleByteLocale) {
  KeyDecoderSettings settings;
  settings.utf8 = false;
  // upperHalf starts at byte 0x80, hence the subtraction: 0xE9 is entry 105. It maps to é, which
  // code page 437 has at 130; the euro sign set below is not in that page, so it rings the bell.
  // Byte 0x80 has no entry set here and is refused too.
  settings.upperHalf[0xE9 - 0x80] = U'\u00e9';
  settings.upperHalf[0xA4 - 0x80] = U'\u20ac';
  EXPECT_EQ(DecodeAll({"\xe9\xa4\x80" "a"}, settings), (std::vector<std::string>{"c130", "bell", "bell", "c97"}));
  // Alt takes just the one byte here, where in UTF-8 it takes the whole character; neither has a
  // scan code, so the key is x0.
  EXPECT_EQ(DecodeAll({"\x1b\xe9"}, settings), (std::vector<std::string>{"x0"}));
}

// Terminfo comes first: vt100 says ESC O t is F5 and ESC O q the keypad's
// End corner, where the common forms would type digits.
TEST(KeyTable, TerminfoEntriesComeFirst) {
  KeyDecoderSettings settings;
  // Decoded once before any entry is added, to show that the common forms give the digits 4 and 1;
  // the second decoding then proves that the entries changed it.
  EXPECT_EQ(DecodeAll({"\x1bOt\x1bOq"}, settings), (std::vector<std::string>{"c52", "c49"}));
  settings.table.AddTerminfo("\x1bOt", KeyStroke{0, scan::kF1 + 4});
  settings.table.AddTerminfo("\x1bOq", KeyStroke{0, scan::kEnd});
  settings.table.AddTerminfo("\x1bOq", KeyStroke{0, scan::kHome});  // the first entry stays
  settings.table.AddTerminfo("\x1b\t", KeyStroke{0, scan::kShiftTab});  // the Linux console's
  // Esc O A has no entry and still gives Up (x72): terminfo adds to the common forms and does not
  // replace them. Esc O q gives x79 from its first entry, not the x71 of the later one.
  EXPECT_EQ(DecodeAll({"\x1bOt\x1bOq\x1b\t\x1bOA"}, settings),
            (std::vector<std::string>{"x63", "x79", "x15", "x72"}));
}

// An entry that is not one whole sequence would swallow what follows it or
// turn characters into keys: it is left out.
TEST(KeyTable, TerminfoEntriesThatAreNotOneSequenceAreLeftOut) {
  KeyDecoderSettings settings;
  settings.table.AddTerminfo("\x7f", KeyStroke{0, scan::kDelete});
  settings.table.AddTerminfo("a", KeyStroke{0, scan::kDelete});
  settings.table.AddTerminfo("\x1b[1~x", KeyStroke{0, scan::kDelete});
  settings.table.AddTerminfo("\x1b[1", KeyStroke{0, scan::kDelete});
  settings.table.AddTerminfo("\x1b" "ab", KeyStroke{0, scan::kDelete});
  settings.table.AddTerminfo("\x1b", KeyStroke{0, scan::kDelete});
  // Each key keeps its usual meaning: 0x7F is Backspace (c8), "\x1b[1~" is Home with the x after
  // it typed separately, Esc a is Alt+A (x30), and the last Esc stands alone.
  EXPECT_EQ(DecodeAll({"\x7f" "a\x1b[1~x\x1b" "a\x1b"}, settings),
            (std::vector<std::string>{"c8", "c97", "x71", "c120", "x30", "c27"}));
}

// Scan codes run on along each keyboard row, from 16, 30 and 44, so l, ninth in the middle row, is
// 30 + 8 = 38. Case makes no difference. The digit 0 follows 9 on the keyboard, hence 129 where 1
// is 120. A character with no Alt code gives 0, which the decoder tests see as x0.
TEST(AltScanCode, LettersFollowThePcKeyboardRows) {
  const std::string top = "qwertyuiop", middle = "asdfghjkl", bottom = "zxcvbnm";
  for (size_t i = 0; i < top.size(); ++i) EXPECT_EQ(AltScanCode(top[i]), 16 + i);
  for (size_t i = 0; i < middle.size(); ++i) EXPECT_EQ(AltScanCode(middle[i]), 30 + i);
  for (size_t i = 0; i < bottom.size(); ++i) EXPECT_EQ(AltScanCode(bottom[i]), 44 + i);
  EXPECT_EQ(AltScanCode(U'L'), scan::kAltL);
  EXPECT_EQ(AltScanCode(U'0'), 129);
  EXPECT_EQ(AltScanCode(U'-'), 0);
}

// --- the key buffer ---

DecodedKey Letter(char c) { return {DecodedKey::Kind::kKey, KeyStroke{static_cast<uint8_t>(c), 0}}; }
// Neither of these two carries a key stroke; Offer has to tell them apart by their kind.
const DecodedKey kRefusedKey{DecodedKey::Kind::kRefused, {}};
const DecodedKey kPasteMarker{DecodedKey::Kind::kIgnored, {}};

// Offers `count` letters a, b, c ...; returns how many called for the tone.
int OfferLetters(KeyBuffer& buffer, int count) {
  // Offer returns whether the key calls for the tone, so adding the results counts the calls.
  int tones = 0;
  for (int i = 0; i < count; ++i) tones += buffer.Offer(Letter(static_cast<char>('a' + i % 26)));
  return tones;
}

// Leaves the buffer empty. It does not itself start a new burst: that takes the next Offer.
std::string TakeAll(KeyBuffer& buffer) {
  std::string kept;
  while (auto key = buffer.Take()) kept += static_cast<char>(key->character);
  return kept;
}

// A paste far beyond the PC's 15 keys and the 255 of the directory line.
TEST(KeyBuffer, KeepsEveryKeyInOrder) {
  KeyBuffer buffer;
  // No call for the tone means that no key was turned away for lack of room.
  EXPECT_EQ(OfferLetters(buffer, 3000), 0);
  EXPECT_EQ(buffer.size(), 3000u);
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += static_cast<char>('a' + i % 26);
  EXPECT_EQ(TakeAll(buffer), expected);
}

// The burst lasts until everything of it has been read, its last key too;
// the next key into the empty buffer starts another.
TEST(KeyBuffer, OneToneForABurst) {
  // Offer says that a tone is wanted and TakeTone says whether this burst may still sound one,
  // using it up. The first TakeTone gets it and the second does not.
  KeyBuffer buffer;
  OfferLetters(buffer, 3000);
  EXPECT_TRUE(buffer.TakeTone());
  EXPECT_FALSE(buffer.TakeTone());
  while (buffer.size() > 1) buffer.Take();
  // One key is still unread, so these five belong to the old burst and its tone stays used up,
  // even after all six have been taken.
  OfferLetters(buffer, 5);  // joins the burst that still waits
  TakeAll(buffer);
  EXPECT_FALSE(buffer.TakeTone());  // the tone of its last key
  OfferLetters(buffer, 1);
  EXPECT_TRUE(buffer.TakeTone());
  EXPECT_FALSE(buffer.TakeTone());
  buffer.Take();
  EXPECT_TRUE(buffer.Offer(kRefusedKey));  // a new burst, even without a key kept
  EXPECT_TRUE(buffer.TakeTone());
}

// A refused character returns true whether the buffer is empty or holds 20 keys, and size() stays
// as it was. A paste marker returns false and is not stored either, so it can never be read as a
// key.
TEST(KeyBuffer, RefusedCharactersCallForTheToneButTakeNoPlace) {
  KeyBuffer buffer;
  EXPECT_TRUE(buffer.Offer(kRefusedKey));
  EXPECT_FALSE(buffer.Offer(kPasteMarker));
  EXPECT_TRUE(buffer.empty());
  OfferLetters(buffer, 20);
  EXPECT_TRUE(buffer.Offer(kRefusedKey));
  EXPECT_EQ(buffer.size(), 20u);
}

// The tone is available again straight after Clear, without a new key being offered first.
TEST(KeyBuffer, ClearForgetsKeysAndBurst) {
  KeyBuffer buffer;
  OfferLetters(buffer, 20);
  EXPECT_TRUE(buffer.TakeTone());
  buffer.Clear();
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.Take(), std::nullopt);
  EXPECT_TRUE(buffer.TakeTone());
}

// The first x goes and the second stays in its place, so "axbxc" becomes "abxc". A search without
// a match removes nothing.
TEST(KeyBuffer, TakeFirstTakesOnlyTheWantedKeyAndKeepsTheOrder) {
  KeyBuffer buffer;
  for (char c : std::string("axbxc")) buffer.Offer(Letter(c));
  const auto isX = [](const KeyStroke& k) { return k.character == 'x'; };
  const auto isZ = [](const KeyStroke& k) { return k.character == 'z'; };
  EXPECT_EQ(buffer.TakeFirst(isZ), std::nullopt);
  EXPECT_EQ(buffer.TakeFirst(isX), (KeyStroke{'x', 0}));
  EXPECT_EQ(TakeAll(buffer), "abxc");
}

struct DelayCase {
  const char* value;
  int expected;
};

// The whole text must be a number that is not negative: "10x" and "-5" give 25. Zero is accepted
// as it is. A number that can be read but is too large is cut to 2000, while one with too many
// digits to read falls back to 25.
TEST(EscDelayFrom, TakesMillisecondsOrTheDefault) {
  for (const DelayCase& c : {DelayCase{nullptr, 25}, DelayCase{"", 25}, DelayCase{"0", 0},
                             DelayCase{"100", 100}, DelayCase{"abc", 25}, DelayCase{"10x", 25},
                             DelayCase{"-5", 25}, DelayCase{"999999999999999999999", 25},
                             DelayCase{"100000", 2000}}) {
    // Streaming a null char pointer is undefined behaviour, so the unset case needs its own text.
    EXPECT_EQ(EscDelayFrom(c.value).count(), c.expected) << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
}  // namespace rorodir
