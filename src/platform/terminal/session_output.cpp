// The output side of the terminal session: the page goes out through
// FrameWriter, one write per frame.

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/signal_guard.h"
#include "platform/terminal/input.h"
#include "platform/terminal/restore.h"
#include "platform/terminal/session.h"
#include "platform/terminal/size.h"

namespace rorodir {
namespace {

// False when some bytes did not go out. A terminal that has gone, or that
// has taken nothing for a while (stopped, or nobody reads it), is given up
// as on a hang-up.
bool WriteAll(int fd, const std::string& bytes) {
  switch (WriteToTerminal(fd, bytes.data(), bytes.size())) {
    case TerminalWrite::kDone:
      return true;
    case TerminalWrite::kStalled:
      EndAsHangUp();
    case TerminalWrite::kFailed:
      break;
  }
  if (errno == EIO || TerminalHungUp(STDOUT_FILENO)) EndAsHangUp();
  return false;
}

}  // namespace

void TerminalSession::StartOutput() {
  TerminalStrings strings = ReadTerminalStrings();
  const bool screen = UnderGnuScreen(std::getenv("TERM"), std::getenv("STY"), std::getenv("TMUX"));
  if (screen && !LocaleIsUtf8()) strings.lineDrawing = {};
  const bool colours = !NoColourAsked(std::getenv("NO_COLOR")) && strings.colours >= 8 &&
                       !strings.setaf.empty() && !strings.setab.empty();
  level_ = ColourLevelFor(colours, strings.colours, strings.pairs);
  const std::array<GlyphBytes, 256> glyphs = GlyphsForLocale(strings);
  writer_ = std::make_unique<FrameWriter>(std::move(strings), level_, glyphs);
  // Whether screen keeps an alternate screen is its user's setting, which
  // cannot be asked: leave as if it kept none (harmless where it does).
  if (screen) writer_->SetAlternateScreen(false);
  output_ = OpenTerminalOutput(STDOUT_FILENO);
  ApplySize();
  pendingStart_ = writer_->Start();
}

void TerminalSession::FinishOutput() {
  // Out of full-screen mode, then the modes saved at start. A session that
  // ended before its first frame still enters it, as the user expects of
  // a full-screen program that has started.
  if (writer_) ArmTerminalRestore(output_, pendingStart_ + writer_->Finish());
  pendingStart_.clear();
  RestoreTerminalNow();
}

void TerminalSession::PresentLastPage() {
  // The normal exit's clear, not the viewer's last frame, under the prompt.
  if (!writer_ || writer_->alternateScreen() || TerminalHungUp(STDOUT_FILENO)) return;
  if (TakeResizeNotice(resizeFd_)) ApplySize();
  if (PageFits(rows_, columns_)) Send(writer_->Frame(page(), cursorRow(), cursorColumn(), cursorShown()));
}

void TerminalSession::ApplySize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else if (rows_ == 0) {
    rows_ = writer_->strings().defaultRows;
    columns_ = writer_->strings().defaultColumns;
  }
  // Whatever the size, the next frame draws the whole page afresh.
  writer_->SetTerminalSize(rows_, columns_);
  // A way out leaves the cursor on the last row of this size.
  if (!closed_) ArmTerminalRestore(output_, writer_->EmergencyFinish());
}

void TerminalSession::Send(const std::string& bytes) {
  // Full-screen mode goes out with the first frame, in the same write.
  const bool sent =
      pendingStart_.empty() ? WriteAll(output_, bytes) : WriteAll(output_, pendingStart_ + bytes);
  if (sent) {
    pendingStart_.clear();
  } else {
    // What the terminal shows is not known now: the next frame draws it all.
    writer_->SetTerminalSize(rows_, columns_);
  }
}

void TerminalSession::WaitUntilLargeEnough() {
  // Ask once per shrink; terminals that cannot resize ignore it.
  std::string request = kResizeRequest;
  while (!PageFits(rows_, columns_)) {
    // A stop at the notice gave the terminal back: full-screen mode again.
    TakeResume();
    Send(request + writer_->Notice(SizeNotice(rows_, columns_)));
    request.clear();
    // Nothing to do but wait; Ctrl+C and the other signals still end it,
    // and so does a terminal that goes away (a hang-up shows without asking).
    // Keys typed meanwhile wait in order for the page, as keys always do
    // (a Ctrl+C that comes as a byte, without a controlling terminal, ends
    // it here).
    // A bounded wait: a stop that comes just before the poll sends nothing
    // to wake it, and must still bring full-screen mode back.
    pollfd fds[2] = {{resizeFd_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    poll(fds, 2, 100);
    if (fds[1].revents & POLLIN) ReadInput();
    if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) || input_.gone()) EndAsHangUp();
    if (resizeFd_ < 0 || TakeResizeNotice(resizeFd_)) ApplySize();
  }
  ApplySize();
}

void TerminalSession::TakeResume() {
  if (!TakeResumeNotice()) return;
  // Back from a stop: the terminal is the shell's screen again.
  pendingStart_ = writer_->Start();
  ApplySize();
}

void TerminalSession::Present() {
  if (closed_) return;
  TakeResume();
  if (TakeResizeNotice(resizeFd_)) ApplySize();
  if (!PageFits(rows_, columns_)) WaitUntilLargeEnough();
  const std::string frame = writer_->Frame(page(), cursorRow(), cursorColumn(), cursorShown());
  // Most frames send nothing (a wait for a key): nothing to learn then of
  // the terminal, and the key wait's own read sees a hang-up.
  if (frame.empty() && pendingStart_.empty()) return;
  Send(frame);
  // A write to a terminal that has gone need not fail.
  if (TerminalHungUp(STDOUT_FILENO)) EndAsHangUp();
}

void TerminalSession::Bell() {
  // One tone for a burst of keys, however many of them are refused.
  if (closed_ || !keys_.TakeTone()) return;
  const std::string& bell = writer_->strings().bel;
  WriteAll(output_, bell.empty() ? "\a" : bell);
}

}  // namespace rorodir
