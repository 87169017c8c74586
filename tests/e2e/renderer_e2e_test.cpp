// The terminal layer on its own, with a page of our choosing: the tests'
// helper program (tests/child), started in the pseudo-terminal, draws a
// known page through TerminalSession and echoes the keys it reads.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal/session.h"
#include "support/pty_harness.h"

namespace rorodir::e2e {
namespace {

PtyOptions ChildOptions(const std::string& term = "xterm-256color") {
  PtyOptions options;
  options.program = RORODIR_TEST_CHILD;
  options.arguments = {"renderer-page"};
  options.environment["TERM"] = term;
  return options;
}

class Renderer : public ::testing::Test {
 protected:
  void StartChild(const std::string& term = "xterm-256color", const std::string& locale = "C.UTF-8") {
    PtyOptions options = ChildOptions(term);
    options.environment["LANG"] = options.environment["LC_ALL"] = locale;
    pty = std::make_unique<PtySession>(std::move(options));
    // The last cell drawn: the blinking B.
    ASSERT_TRUE(pty->WaitForText(9, 21, "B")) << pty->ScreenDump();
    ASSERT_TRUE(pty->WaitFor([&] { return pty->Cursor() == PtySession::Position{20, 40}; }));
  }
  void TearDown() override {
    if (!pty) return;
    pty->SendText("q");
    ExitStatus status = pty->WaitForExit();
    EXPECT_TRUE(status.exited) << status.Describe();
    EXPECT_EQ(status.code, 0);
    EXPECT_FALSE(pty->altScreenActive());
  }
  std::unique_ptr<PtySession> pty;
};

TEST_F(Renderer, AllCodesShowAsTheirCodePageCharacters) {
  StartChild();
  for (int code = 0; code < 256; ++code) {
    const char32_t expected = code == 0 ? U' ' : Cp437ToUnicode(uint8_t(code));
    EXPECT_EQ(pty->CellAt(1 + code / 16, 1 + code % 16).character, expected) << "code " << code;
  }
}

// Without UTF-8: frames through the terminal's line-drawing set (double
// lines as single ones), the rest as ASCII look-alikes.
TEST_F(Renderer, NonUtf8LocaleFallsBackToLineDrawingAndAscii) {
  StartChild("xterm-256color", "C");
  auto at = [&](uint8_t code) { return pty->CellAt(1 + code / 16, 1 + code % 16).character; };
  EXPECT_EQ(at(0xC9), U'\u250C');  // ╔ as ┌
  EXPECT_EQ(at(0xDA), U'\u250C');
  EXPECT_EQ(at(0xCD), U'\u2500');
  EXPECT_EQ(at(0xB3), U'\u2502');
  EXPECT_EQ(at(0xC5), U'\u253C');
  EXPECT_EQ(at(0x82), U'e');       // é
  EXPECT_EQ(at(0x41), U'A');
  EXPECT_EQ(at(0x00), U' ');
  for (int code = 0; code < 256; ++code) {
    const char32_t ch = at(uint8_t(code));
    const bool ascii = ch >= 0x20 && ch < 0x7F;
    const bool drawn = ch >= 0x2500 && ch <= 0x25FF;  // boxes, blocks, the diamond
    const bool decSymbol = ch == 0xB0 || ch == 0xB1 || ch == 0xB7 || ch == 0xA3 || ch == 0x3C0 ||
                           (ch >= 0x2190 && ch <= 0x2265) || ch == 0x2A7D || ch == 0x2A7E;
    EXPECT_TRUE(ascii || drawn || decSymbol) << "code " << code << ": U+" << std::hex << uint32_t(ch);
  }
}

TEST_F(Renderer, SixteenForegroundsOnEightBackgrounds) {
  StartChild();
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      Cell cell = pty->CellAt(1 + bg, 21 + fg);
      EXPECT_EQ(cell.foreground, DosToAnsi(fg)) << fg << " on " << bg;
      EXPECT_EQ(cell.background, DosToAnsi(bg)) << fg << " on " << bg;
      EXPECT_FALSE(cell.bold);
    }
  }
  EXPECT_TRUE(pty->CellAt(9, 21).blink);
  EXPECT_FALSE(pty->CellAt(1, 21).blink);
}

TEST_F(Renderer, EightColoursShowBrightAsBold) {
  StartChild("xterm");
  Cell bright = pty->CellAt(2, 21 + 15);  // white on blue
  EXPECT_EQ(bright.foreground, 7);
  EXPECT_EQ(bright.background, 4);
  EXPECT_TRUE(bright.bold);
  Cell plain = pty->CellAt(2, 21 + 7);
  EXPECT_EQ(plain.foreground, 7);
  EXPECT_FALSE(plain.bold);
}

TEST_F(Renderer, MonochromeShowsPlainBoldUnderlineReverse) {
  StartChild("vt100");
  EXPECT_TRUE(pty->CellAt(1, 21 + 1).underline);  // blue on black
  EXPECT_TRUE(pty->CellAt(1, 21 + 15).bold);
  EXPECT_FALSE(pty->CellAt(1, 21 + 7).reverse);
  EXPECT_TRUE(pty->CellAt(8, 21).reverse);      // black on grey
  EXPECT_EQ(pty->CellAt(1, 21).character, U' ');  // black on black
  EXPECT_EQ(pty->CellAt(1, 21 + 7).foreground, Cell::kDefaultColour);
}

struct KeyCase {
  const char* name;
  VTermKey key;  // VTERM_KEY_NONE: send `text` instead
  VTermModifier modifiers;
  const char* text;
  const char* echoed;
};

class RendererKeys : public Renderer, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RendererKeys, ArriveAsPcKeys) {
  StartChild();
  const KeyCase& c = GetParam();
  if (c.key == VTERM_KEY_NONE) pty->SendText(c.text, c.modifiers);
  else pty->SendKey(c.key, c.modifiers);
  // An Esc with a character close behind it is Alt and that character.
  if (c.key == VTERM_KEY_ESCAPE) {
    ASSERT_TRUE(pty->WaitForText(22, 1, c.echoed)) << pty->RowText(22);
  }
  pty->SendText("!");  // a marker after the key: its echo is complete
  const std::string expected = std::string(c.echoed) + "c33 ";
  EXPECT_TRUE(pty->WaitForText(22, 1, expected)) << pty->RowText(22);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RendererKeys,
    ::testing::Values(
        KeyCase{"Up", VTERM_KEY_UP, VTERM_MOD_NONE, "", "x72 "},
        KeyCase{"Right", VTERM_KEY_RIGHT, VTERM_MOD_NONE, "", "x77 "},
        KeyCase{"CtrlLeft", VTERM_KEY_LEFT, VTERM_MOD_CTRL, "", "x115 "},
        KeyCase{"CtrlRight", VTERM_KEY_RIGHT, VTERM_MOD_CTRL, "", "x116 "},
        KeyCase{"Home", VTERM_KEY_HOME, VTERM_MOD_NONE, "", "x71 "},
        KeyCase{"End", VTERM_KEY_END, VTERM_MOD_NONE, "", "x79 "},
        KeyCase{"PageUp", VTERM_KEY_PAGEUP, VTERM_MOD_NONE, "", "x73 "},
        KeyCase{"PageDown", VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE, "", "x81 "},
        KeyCase{"Insert", VTERM_KEY_INS, VTERM_MOD_NONE, "", "x82 "},
        KeyCase{"Delete", VTERM_KEY_DEL, VTERM_MOD_NONE, "", "x83 "},
        KeyCase{"Enter", VTERM_KEY_ENTER, VTERM_MOD_NONE, "", "c13 "},
        KeyCase{"Backspace", VTERM_KEY_BACKSPACE, VTERM_MOD_NONE, "", "c8 "},
        KeyCase{"Tab", VTERM_KEY_TAB, VTERM_MOD_NONE, "", "c9 "},
        KeyCase{"Esc", VTERM_KEY_ESCAPE, VTERM_MOD_NONE, "", "c27 "},
        KeyCase{"AltL", VTERM_KEY_NONE, VTERM_MOD_ALT, "l", "x38 "},
        KeyCase{"Letter", VTERM_KEY_NONE, VTERM_MOD_NONE, "a", "c97 "},
        KeyCase{"Accented", VTERM_KEY_NONE, VTERM_MOD_NONE, "\u00e9", "c130 "},
        KeyCase{"EuroIsDropped", VTERM_KEY_NONE, VTERM_MOD_NONE, "\u20ac", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Sequences as terminals send them, whatever TERM says (xterm-256color
// unless the case names another): a known key arrives as that key,
// anything else as one unknown key (x0), never as an Esc or as typed
// characters.
struct SequenceCase {
  const char* name;
  const char* bytes;
  const char* echoed;
  const char* term = "xterm-256color";
};

class RendererSequences : public Renderer, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(RendererSequences, ArriveWhole) {
  StartChild(GetParam().term);
  pty->SendBytes(GetParam().bytes);
  pty->SendText("!");
  const std::string expected = std::string(GetParam().echoed) + "c33 ";
  EXPECT_TRUE(pty->WaitForText(22, 1, expected)) << pty->RowText(22);
  EXPECT_EQ(pty->bells(), 0);
}

// F1-F10 give scan codes 59-68; F11 and F12 are keys the table lacks.
constexpr const char* kF1ToF12 = "x59 x60 x61 x62 x63 x64 x65 x66 x67 x68 x0 x0 ";

INSTANTIATE_TEST_SUITE_P(
    Cases, RendererSequences,
    ::testing::Values(
        // Home and End: VT220 and tmux, rxvt, xterm in both cursor modes.
        SequenceCase{"TmuxHomeEnd", "\x1b[1~\x1b[4~", "x71 x79 "},
        SequenceCase{"RxvtHomeEnd", "\x1b[7~\x1b[8~", "x71 x79 "},
        SequenceCase{"XtermNormalModeHomeEnd", "\x1b[H\x1b[F", "x71 x79 "},
        SequenceCase{"XtermApplicationModeHomeEnd", "\x1bOH\x1bOF", "x71 x79 "},
        SequenceCase{"EveryHomeAndEndUnderScreen", "\x1b[1~\x1b[7~\x1b[H\x1bOH\x1b[4~\x1b[8~\x1b[F\x1bOF",
                     "x71 x71 x71 x71 x79 x79 x79 x79 ", "screen"},
        SequenceCase{"EveryHomeAndEndUnderLinux", "\x1b[1~\x1b[7~\x1b[H\x1bOH\x1b[4~\x1b[8~\x1b[F\x1bOF",
                     "x71 x71 x71 x71 x79 x79 x79 x79 ", "linux"},
        SequenceCase{"NormalModeArrows", "\x1b[A\x1b[B\x1b[D\x1b[C", "x72 x80 x75 x77 "},
        SequenceCase{"ApplicationModeArrows", "\x1bOA\x1bOB\x1bOD\x1bOC", "x72 x80 x75 x77 "},
        SequenceCase{"CtrlArrowsXtermOlderXtermRxvt", "\x1b[1;5D\x1b[1;5C\x1b[5D\x1b[5C\x1bOd\x1bOc",
                     "x115 x116 x115 x116 x115 x116 "},
        SequenceCase{"CtrlArrowsUnderRxvt", "\x1b[1;5D\x1bOd\x1bOc", "x115 x115 x116 ", "rxvt"},
        SequenceCase{"PageInsertDelete", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", "x73 x81 x82 x83 "},
        SequenceCase{"XtermF1ToF12",
                     "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"
                     "\x1b[23~\x1b[24~",
                     kF1ToF12},
        // The VT220 sends nothing for F5.
        SequenceCase{"Vt220F1ToF12",
                     "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~"
                     "\x1b[24~",
                     "x59 x60 x61 x62 x64 x65 x66 x67 x68 x0 x0 "},
        SequenceCase{"LinuxConsoleF1ToF12",
                     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"
                     "\x1b[23~\x1b[24~",
                     kF1ToF12},
        SequenceCase{"RxvtF1ToF12",
                     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~"
                     "\x1b[21~\x1b[23~\x1b[24~",
                     kF1ToF12},
        SequenceCase{"XtermFormsUnderLinux", "\x1bOP\x1b[11~\x1b[H\x1bOA", "x59 x59 x71 x72 ", "linux"},
        SequenceCase{"LinuxFormsUnderRxvt", "\x1b[[A\x1b[1~\x1b[4~", "x59 x71 x79 ", "rxvt"},
        // Keys the table lacks, whatever their form.
        SequenceCase{"FocusReports", "\x1b[I\x1b[O", "x0 x0 "},
        SequenceCase{"NoSuchTildeKey", "\x1b[99~", "x0 "},
        SequenceCase{"CsiUKeys", "\x1b[97;5u\x1b[13;2u", "x0 x0 "},
        SequenceCase{"CtrlAltShiftLeft", "\x1b[1;8D", "x0 "},
        SequenceCase{"OtherModifiersOfKnownKeys",
                     "\x1b[1;2H\x1b[1;2A\x1b[1;3C\x1b[1;5A\x1b[3;5~\x1b[5;2~\x1b[15;2~\x1b[1;2P",
                     "x0 x0 x0 x0 x0 x0 x0 x0 "},
        SequenceCase{"RxvtShiftedAndCtrlKeys", "\x1b[2$\x1b[d\x1bOa\x1b[7^", "x0 x0 x0 x0 "},
        SequenceCase{"AltPunctuation", "\x1b.", "x0 "},
        SequenceCase{"BracketedPaste", "\x1b[200~ac\x1b[201~", "c97 c99 "}),
    [](const auto& info) { return std::string(info.param.name); });

// Far more keys than the PC's buffer held arrive at once, each asking for
// the bell: every one is read, in order, and the burst rings once. A key
// typed later is a burst of its own.
TEST_F(Renderer, AKeyBurstKeepsEveryKeyAndRingsOnce) {
  StartChild();
  // Held while the keys go in, so that all of them wait when it reads: a
  // busy machine would otherwise let it read some before the rest arrive.
  pty->SendSignal(SIGSTOP);
  pty->Drain(milliseconds(20));
  pty->SendBytes("!" + std::string(2999, 'b'));
  pty->SendSignal(SIGCONT);
  ASSERT_TRUE(pty->WaitForText(23, 1, "3000 keys")) << pty->RowText(23);
  EXPECT_TRUE(pty->WaitForText(22, 1, "c33 c98 c98 ")) << pty->RowText(22);
  pty->Drain(milliseconds(100));
  EXPECT_EQ(pty->bells(), 1);
  pty->SendText("b");
  ASSERT_TRUE(pty->WaitForText(23, 1, "3001 keys")) << pty->RowText(23);
  EXPECT_TRUE(pty->WaitFor([&] { return pty->bells() == 2; })) << pty->bells();
}

// Only what changed goes out: one key's echo is a few cells, not a page.
TEST_F(Renderer, APresentSendsOnlyWhatChanged) {
  StartChild();
  // An update ends with an attribute reset that may trail its cells: count
  // one key's update from a quiet terminal to a quiet terminal.
  const auto settle = [&] {
    size_t seen = pty->Mark();
    auto since = std::chrono::steady_clock::now();
    return pty->WaitFor([&] {
      const auto now = std::chrono::steady_clock::now();
      if (pty->Mark() != seen) {
        seen = pty->Mark();
        since = now;
      }
      return now - since >= std::chrono::milliseconds(60);
    });
  };
  pty->SendText("a");
  ASSERT_TRUE(pty->WaitForText(22, 1, "c97 "));
  ASSERT_TRUE(settle());
  const size_t mark = pty->Mark();
  pty->SendText("a");
  ASSERT_TRUE(pty->WaitForText(22, 1, "c97 c97 "));
  ASSERT_TRUE(settle());
  EXPECT_LT(pty->BytesSince(mark).size(), 64u) << pty->BytesSince(mark).size();
}

TEST_F(Renderer, FunctionKeysOneToTen) {
  StartChild();
  std::string expected;
  for (int n = 1; n <= 10; ++n) {
    pty->SendFunctionKey(n);
    expected += "x" + std::to_string(58 + n) + " ";
  }
  EXPECT_TRUE(pty->WaitForText(22, 1, expected)) << pty->RowText(22);
}

TEST_F(Renderer, BellAndRefusedKeyRingTheTerminalBell) {
  StartChild();
  pty->SendText("b");
  ASSERT_TRUE(pty->WaitFor([&] { return pty->bells() == 1; }));
  pty->SendText("\u20ac!");
  ASSERT_TRUE(pty->WaitForText(22, 1, "c98 c33 ")) << pty->RowText(22);
  EXPECT_EQ(pty->bells(), 2);
}

}  // namespace
}  // namespace rorodir::e2e
