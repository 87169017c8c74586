/*
 * Checks how terminal input turns into PC keyboard keys, which carry either a character code or an
 * extended scan code. Each table case holds one burst of input; ParseAll feeds it to ParseKey
 * until the queue is empty and turns each result into a short string to compare. Two plain tests
 * cover ParseKey without run-time key codes and the scan codes of Alt with a letter or digit.
 */
#include "platform/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rorodir {
namespace {

constexpr int kCtrlLeftCode = 560;  // as if terminfo had assigned these
constexpr int kCtrlRightCode = 575;

TerminalInput C(char32_t c) { return TerminalInput::Char(c); }
TerminalInput K(int code) { return TerminalInput::Key(code); }

// What ParseKey makes of a burst of input, one entry per call: a key as
// "c<code>" or "x<scan>", "bell" for a refused character, "-" for nothing.
std::vector<std::string> ParseAll(std::vector<TerminalInput> inputs) {
  std::deque<TerminalInput> pending(inputs.begin(), inputs.end());
  ExtendedKeyCodes codes{kCtrlLeftCode, kCtrlRightCode};
  std::vector<std::string> out;
  // ParseKey takes its input off the front of the queue, so the loop ends only because each call
  // removes something, even for a refused or ignored key.
  while (!pending.empty()) {
    ParsedKey parsed = ParseKey(pending, codes);
    switch (parsed.kind) {
      case ParsedKey::Kind::kKey:
        out.push_back(parsed.key.extended() ? "x" + std::to_string(parsed.key.scanCode)
                                            : "c" + std::to_string(parsed.key.character));
        break;
      case ParsedKey::Kind::kRefused: out.push_back("bell"); break;
      case ParsedKey::Kind::kIgnored: out.push_back("-"); break;
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<TerminalInput> input;
  // One entry per ParseKey call, not per input: Esc and l in AltL are two inputs but give the
  // single entry x38.
  std::vector<std::string> expected;
};

class ParseKeyTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseKeyTest, GivesWhatThePcKeyboardWould) {
  EXPECT_EQ(ParseAll(GetParam().input), GetParam().expected);
}

// Esc followed in the same burst by a letter or digit becomes one Alt key; before an arrow, a full
// stop or another Esc it stays a key of its own. Function key n has scan code 58 + n, so F5 gives
// 63, while F11 is ignored.
INSTANTIATE_TEST_SUITE_P(
    Keys, ParseKeyTest,
    ::testing::Values(
        Case{"Arrows", {K(KEY_UP), K(KEY_DOWN), K(KEY_LEFT), K(KEY_RIGHT)}, {"x72", "x80", "x75", "x77"}},
        Case{"Paging", {K(KEY_HOME), K(KEY_END), K(KEY_PPAGE), K(KEY_NPAGE)}, {"x71", "x79", "x73", "x81"}},
        Case{"InsertDelete", {K(KEY_IC), K(KEY_DC)}, {"x82", "x83"}},
        Case{"Keypad", {K(KEY_A1), K(KEY_A3), K(KEY_C1), K(KEY_C3)}, {"x71", "x73", "x79", "x81"}},
        Case{"FunctionKeys", {K(KEY_F(1)), K(KEY_F(5)), K(KEY_F(10))}, {"x59", "x63", "x68"}},
        Case{"NoF11", {K(KEY_F(11))}, {"-"}},
        Case{"CtrlArrowsByRunTimeCode", {K(kCtrlLeftCode), K(kCtrlRightCode)}, {"x115", "x116"}},
        Case{"Enter", {C(U'\r'), C(U'\n'), K(KEY_ENTER)}, {"c13", "c13", "c13"}},
        Case{"Backspace", {C(0x7F), C(0x08), K(KEY_BACKSPACE)}, {"c8", "c8", "c8"}},
        Case{"Tab", {C(U'\t')}, {"c9"}},
        Case{"ShiftTab", {K(KEY_BTAB)}, {"x15"}},
        Case{"LoneEsc", {C(27)}, {"c27"}},
        Case{"AltL", {C(27), C(U'l')}, {"x38"}},
        Case{"AltUpperL", {C(27), C(U'L')}, {"x38"}},
        Case{"AltOtherLetterAndDigit", {C(27), C(U'q'), C(27), C(U'1')}, {"x16", "x120"}},
        Case{"EscThenArrowStaysTwoKeys", {C(27), K(KEY_UP)}, {"c27", "x72"}},
        Case{"EscThenPunctuation", {C(27), C(U'.')}, {"c27", "c46"}},
        Case{"EscEsc", {C(27), C(27)}, {"c27", "c27"}},
        Case{"Ascii", {C(U'a'), C(U'Z'), C(U' '), C(U'~')}, {"c97", "c90", "c32", "c126"}},
        Case{"CtrlLetter", {C(1), C(26)}, {"c1", "c26"}},
        Case{"AccentedToCodePage", {C(U'\u00e9'), C(U'\u00c7'), C(U'\u00ff')}, {"c130", "c128", "c152"}},
        Case{"LineDrawingToCodePage", {C(U'\u2502'), C(U'\u2588')}, {"c179", "c219"}},
        Case{"OutsideTheCodePage", {C(U'\u20ac'), C(U'\u4e2d'), C(U'a')}, {"bell", "bell", "c97"}},
        // Glyphs of control codes would type Enter or Esc: refused.
        Case{"ControlGlyphs", {C(U'\u266a'), C(U'\u2190'), C(U'\u2302')}, {"bell", "bell", "bell"}},
        Case{"ResizeIsNotAKey", {K(KEY_RESIZE), C(U'x')}, {"-", "c120"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseKey, WithoutExtendedCodesAnUnknownKeyIsIgnored) {
  std::deque<TerminalInput> pending{K(kCtrlLeftCode)};
  EXPECT_EQ(ParseKey(pending, ExtendedKeyCodes{}).kind, ParsedKey::Kind::kIgnored);
  // The ignored key must still leave the queue, or a loop such as the one in ParseAll would meet
  // it again for ever.
  EXPECT_TRUE(pending.empty());
}

TEST(AltScanCode, LettersFollowThePcKeyboardRows) {
  const std::string top = "qwertyuiop", middle = "asdfghjkl", bottom = "zxcvbnm";
  // Scan codes run on along each keyboard row, from 16, 30 and 44: l is at index 8 of the middle
  // row, so 30 + 8 = 38.
  for (size_t i = 0; i < top.size(); ++i) EXPECT_EQ(AltScanCode(top[i]), 16 + i);
  for (size_t i = 0; i < middle.size(); ++i) EXPECT_EQ(AltScanCode(middle[i]), 30 + i);
  for (size_t i = 0; i < bottom.size(); ++i) EXPECT_EQ(AltScanCode(bottom[i]), 44 + i);
  EXPECT_EQ(AltScanCode(U'L'), scan::kAltL);
  // Zero comes after 9 in the digit row: Alt+1 is 120 and Alt+0 is 129. A character without an Alt
  // code gives 0.
  EXPECT_EQ(AltScanCode(U'0'), 129);
  EXPECT_EQ(AltScanCode(U'-'), 0);
}

}  // namespace
}  // namespace rorodir
