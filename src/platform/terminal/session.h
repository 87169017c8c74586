#pragma once

// The real terminal: the page renderer (Video), the keys (Keyboard) and the
// idle wait of the clock. One per process. The capabilities come from
// terminfo; the frames go out through FrameWriter.

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/terminal/frame_writer.h"
#include "platform/keyboard.h"
#include "platform/linux_clock.h"
#include "platform/terminal/key_buffer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/input.h"
#include "platform/terminal/style.h"
#include "platform/video.h"

namespace rorodir {

// Standard input or output is not a terminal, or one this program cannot
// drive; what() says so in words for the user.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws TerminalUnavailable unless standard input and output are a
// terminal and `term` (the TERM value, may be null) names a terminfo entry
// that can place the cursor; that entry is then the one set up.
void CheckTerminalUsable(const char* term);

class TerminalSession : public Video, public Keyboard, public IdleWait {
 public:
  // Checks the terminal, installs the signal guard and the resize notice,
  // and starts full-screen mode (alternate screen). TerminalUnavailable
  // when the terminal will not do; nothing is changed then.
  TerminalSession();
  ~TerminalSession() override;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Leaves full-screen mode and restores the terminal's modes; afterwards
  // the session draws and reads nothing. Without an alternate screen the
  // page is shown once more first, so the terminal keeps the last one.
  // Idempotent.
  void Close();

  bool HasColour() const override { return level_ != ColourLevel::kMonochrome; }
  // Shows what changed on the page and puts the cursor at the DOS cursor;
  // on a terminal smaller than 80 x 25 shows the size notice instead and
  // waits until it is large enough.
  void Present() override;
  // At most one bell for a burst of keys.
  void Bell() override;

  bool KeyWaiting() override;
  std::optional<KeyStroke> ReadKey() override;
  bool KeyTypedAhead() override;
  std::optional<KeyStroke> TakeWaitingKey(bool (*wanted)(const KeyStroke&)) override;

  void Idle(std::chrono::microseconds limit) override;

 private:
  // The output side (terminal_session_output.cpp).
  void StartOutput();
  void FinishOutput();
  // Without an alternate screen the terminal keeps what was drawn last:
  // the page as the program left it, when it fits.
  void PresentLastPage();
  void ApplySize();
  // After a stop: full-screen mode goes out again with the next frame.
  void TakeResume();
  void WaitUntilLargeEnough();
  // One write for the bytes of a frame (with full-screen mode before the
  // first one); ends the program as SIGHUP does when the terminal has gone.
  void Send(const std::string& bytes);

  // The key table from terminfo, the locale's character set, the Esc delay.
  void StartKeys();
  // Decodes every byte that has arrived into keys_; ends the program as
  // SIGHUP does when the terminal has gone. With `wanted`, stops at the
  // first key it accepts and gives that key instead of keeping it.
  std::optional<KeyStroke> ReadInput(bool (*wanted)(const KeyStroke&) = nullptr);

  bool closed_ = false;
  int resizeFd_ = -1;
  // Where the frames go: the terminal, never waiting on it for ever.
  int output_ = -1;
  ColourLevel level_ = ColourLevel::kMonochrome;
  int rows_ = 0;
  int columns_ = 0;
  std::unique_ptr<FrameWriter> writer_;
  std::string pendingStart_;
  KeyDecoderSettings keySettings_;
  TerminalBytes input_;
  KeyBuffer keys_;
};

}  // namespace rorodir
