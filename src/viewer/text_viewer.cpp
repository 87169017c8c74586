#include "viewer/text_viewer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "menu/screen/screen_services.h"
#include "platform/dos_error.h"
#include "platform/keyboard.h"
#include "viewer/viewer_help.h"
#include "viewer/viewer_lines.h"
#include "viewer/viewer_search.h"
#include "viewer/viewer_text.h"
#include "windows/windows.h"

namespace rorodir {
namespace {

constexpr int kBufferLines = 50;
// lastLine while the end of the file has not been met: above any line a
// file can have, with room to add a page to it.
constexpr int64_t kEndNotMet = int64_t{1} << 62;
constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();
// firstColumn is a signed 16-bit number.
constexpr int kMaxFirstColumn = 32767;
constexpr int kColumnStep = 10;
constexpr std::string_view kEndMarker = "<End of File>";
constexpr uint8_t kUpArrow = 24;
constexpr uint8_t kDownArrow = 25;
// On a row whose line goes on past the window's right edge, or has text
// left of it: arrows, shown as > and < where the terminal lacks them.
constexpr uint8_t kGoesOnRight = 26;
constexpr uint8_t kGoesOnLeft = 27;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr std::string_view kNotFound = "NOT FOUND";

int16_t ToInt16(int value) {
  return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

// The viewer runs in tolerant mode: an operation that fails is skipped
// (RunTolerating) and the viewer goes on with the next one.
class Viewer {
 public:
  Viewer(Services& services, const WindowRecord& window, int16_t tabSize, uint8_t showScrollBar,
         uint8_t highlightAttr, int fileNumber)
      : services_(services),
        window_(window),
        tabSize_(tabSize),
        showScrollBar_(showScrollBar),
        highlightAttr_(highlightAttr),
        fileNumber_(fileNumber),
        // A record taller than the buffer (never a real one: the screen has
        // 25 rows) would keep the read-ahead from ever reaching its rows.
        textRows_(std::min(window.bottom - window.top - 1, kBufferLines)),
        textWidth_(window.right - window.left - 3),
        keepAtMost_(static_cast<size_t>(kMaxFirstColumn + std::max(textWidth_, 0))) {}

  void Close() {
    RunTolerating([&] { CloseWindow(services_, saved_); });
  }

  void Open(std::string_view title) {
    RunTolerating([&] { OpenWindow(services_, window_, title, saved_); });
    KeepFrameColumns();
    SetColour(window_.fillAttr);
    FirstLoad();
    Redraw();
  }

  // Until Esc (or q, Q).
  void KeyLoop() {
    for (;;) {
      const Text key = services_.console.WaitForKey();
      ClearNotice();
      if (key.size() >= 2 && key[0] == '\0') {
        const uint8_t scanCode = static_cast<uint8_t>(key[1]);
        if (scanCode == scan::kF1) {
          ShowViewerHelp(services_, window_);
        } else if (!MoveFor(scanCode)) {
          Refuse();
        }
        continue;
      }
      const uint8_t c = key.empty() ? 0 : static_cast<uint8_t>(key[0]);
      if (c == kEsc || c == 'q' || c == 'Q') return;
      if (const std::optional<uint8_t> twin = PagerKeyTwin(c)) {
        MoveFor(*twin);
      } else if (c == '/' || c == '?') {
        if (AskSearchText(c)) SearchAndShow(c == '/');
      } else if ((c == 'n' || c == 'N') && !searchText_.empty()) {
        SearchAndShow(c == 'n');
      } else if (c == 'h') {
        ShowViewerHelp(services_, window_);
      } else {
        Refuse();
      }
    }
  }

 private:
  FileServices& files() { return services_.files; }
  Console& console() { return services_.console; }

  void SetColour(uint8_t attribute) {
    RunTolerating([&] { SetAttribute(services_, attribute); });
  }

  void Refuse() {
    RunTolerating([&] { console().Tone(400, 1); });
  }

  // A recognised movement key: move, then redraw even when nothing moved.
  bool MoveFor(uint8_t scanCode) {
    switch (scanCode) {
      case scan::kDown: topLine_ = topLine_ + 1; break;
      case scan::kUp: topLine_ = topLine_ - 1; break;
      case scan::kPgDn: topLine_ = topLine_ + textRows_; break;
      case scan::kPgUp: topLine_ = topLine_ - textRows_; break;
      case scan::kHome:
        FollowTheFile();
        topLine_ = 1;
        break;
      case scan::kEnd: ReadToEnd(); break;
      case scan::kAltL: GoToLine(); break;
      case scan::kCtrlLeft: firstColumn_ = ToInt16(std::max(firstColumn_ - kColumnStep, 1)); break;
      case scan::kCtrlRight:
        if (firstColumn_ + kColumnStep <= kMaxFirstColumn) {
          firstColumn_ = ToInt16(firstColumn_ + kColumnStep);
        }
        break;
      default: return false;
    }
    Redraw();
    return true;
  }

  // --- the file, one tolerant operation at a time ---

  bool AtEnd() {
    // A test that fails counts as the end, so no loop reads on blindly.
    bool end = true;
    RunTolerating([&] { end = files().EndOfFile(fileNumber_); });
    return end;
  }

  int64_t Position() {
    int64_t position = 0;
    RunTolerating([&] { position = files().Position(fileNumber_); });
    return position;
  }

  void RecordStart(int64_t line) { index_.Record(line, Position()); }

  void SetPosition(int64_t position) {
    RunTolerating([&] { files().SetPosition(fileNumber_, position); });
  }

  // A walk over the raw bytes from a known line start; a failing read
  // ends its text there.
  LineWalker WalkFrom(LineStart from) {
    return LineWalker(
        [this](int64_t offset, char* out, size_t max) {
          size_t got = 0;
          RunTolerating([&] { got = files().ReadBytesAt(fileNumber_, offset, out, max); });
          return got;
        },
        index_, walkBuffer_, from);
  }

  // The start of a line whose start is known (a line past the highest
  // known one: the highest), or the end of the file where it ends first.
  int64_t StartOf(int64_t line) {
    line = std::clamp<int64_t>(line, 1, index_.Highest().line);
    const int64_t slot = line - bufferFirst_;
    if (bufferValid_ && slot >= 0 && slot < bufferFilled_) return slotStarts_[static_cast<size_t>(slot)];
    const LineStart kept = index_.AtOrBefore(line);
    if (kept.line == line) return kept.position;
    LineWalker walker = WalkFrom(kept);
    walker.Skip(line - kept.line);
    return walker.Here().position;
  }

  void SeekToStartOf(int64_t line) { SetPosition(StartOf(line)); }

  // Reads on, a walk of raw bytes, until line's start is known or the file
  // ends first (its end-marker line then becomes lastLine).
  void Reach(int64_t line) {
    const LineStart highest = index_.Highest();
    if (line <= highest.line) return;
    LineWalker walker = WalkFrom(highest);
    walker.Skip(line - highest.line);
    const LineStart here = walker.Here();
    index_.Record(here.line, here.position);
    if (walker.AtEnd()) lastLine_ = here.line;
  }

  // A file written to since it was last looked at (cut short, emptied,
  // grown again) is read afresh: nothing known of it holds any more.
  void FollowTheFile() {
    bool changed = false;
    RunTolerating([&] { changed = files().Changed(fileNumber_); });
    if (!changed) return;
    index_.Forget();
    bufferValid_ = false;
    bufferFilled_ = 0;
    linesKnown_ = 0;
    lastLine_ = kEndNotMet;
    matchLine_ = 0;
  }

  // The next line as a text row shows it, before the cut to the window.
  Text ReadShownLine() {
    Text line;
    RunTolerating([&] { line = files().ReadLine(fileNumber_, keepAtMost_); });
    if (line.find('\t') != Text::npos) line = ExpandTabsUpTo(line, tabSize_, keepAtMost_);
    return line;
  }

  void ReadSlot(int slot) {
    slotStarts_[static_cast<size_t>(slot - 1)] = Position();
    bufferFilled_ = slot;
    buffer_[slot - 1] = ReadShownLine();
  }

  // --- loading ---

  // Meeting the end here makes lastLine the last real line and records no
  // start for the marker line.
  void FirstLoad() {
    bufferValid_ = true;
    for (int slot = 1; slot <= kBufferLines; ++slot) {
      if (AtEnd()) {
        buffer_[slot - 1] = Text(kEndMarker);
        lastLine_ = linesKnown_;
        return;
      }
      ++linesKnown_;
      RecordStart(linesKnown_);
      ReadSlot(slot);
    }
  }

  // From the current file position into slots 1 to 50; meeting the end
  // gives the marker line its own number and start and makes it lastLine.
  void Fill() {
    bufferValid_ = true;
    bufferFilled_ = 0;
    for (int slot = 1; slot <= kBufferLines; ++slot) {
      if (AtEnd()) {
        buffer_[slot - 1] = Text(kEndMarker);
        ++linesKnown_;
        slotStarts_[static_cast<size_t>(slot - 1)] = Position();
        bufferFilled_ = slot;
        RecordStart(linesKnown_);
        lastLine_ = linesKnown_;
        for (int rest = slot + 1; rest <= kBufferLines; ++rest) buffer_[rest - 1].clear();
        return;
      }
      ++linesKnown_;
      RecordStart(linesKnown_);
      ReadSlot(slot);
    }
  }

  // Counts the line ends from the highest line whose start is known, in
  // the raw bytes, to the end marker's line.
  void ReadToEnd() {
    FollowTheFile();
    LineWalker walker = WalkFrom(index_.Highest());
    walker.Skip(kNoLimit);
    const LineStart end = walker.Here();
    index_.Record(end.line, end.position);
    linesKnown_ = end.line;
    lastLine_ = end.line;
    topLine_ = lastLine_;
  }

  void GoToLine() {
    const uint8_t bottom = window_.bottom;
    SetColour(window_.frameAttr);
    uint8_t frameCharacter = ' ';
    RunTolerating([&] { frameCharacter = console().ReadCharacter(bottom, window_.right - 5); });
    Text typed;
    // A long answer runs past the frame line, onto the rows below and can
    // scroll the whole page: put back what the prompt and its echo covered.
    const ScreenImage beforePrompt = SaveScreen(services_);
    RunTolerating([&] { console().SetCursor(bottom, window_.left + 2); });
    RunTolerating([&] { typed = console().LineInput("Line number", false); });
    CloseWindow(services_, beforePrompt);
    const int64_t number = LineNumberFromAnswer(NumberAnswer(typed));
    const int count = window_.right - window_.left - 3;
    if (count > 0) {
      RunTolerating([&] {
        console().SetCursor(bottom, window_.left + 2);
        console().WriteText(Text(static_cast<size_t>(count), static_cast<char>(frameCharacter)));
      });
    }
    SetColour(window_.fillAttr);
    topLine_ = lastLine_ >= number ? number : lastLine_;
  }

  // --- search ---

  // What goes on the frame line for a moment leaves the cursor where the
  // last redraw put it, so the screen is the one the redraw left.
  struct KeepCursor {
    explicit KeepCursor(Console& console)
        : console(console), row(console.CursorRow()), column(console.CursorColumn()) {}
    ~KeepCursor() { RunTolerating([&] { console.SetCursor(row, column); }); }
    Console& console;
    int row;
    int column;
  };

  // The bottom frame line's own character, to write back over a prompt.
  uint8_t FrameCharacter() {
    uint8_t character = ' ';
    RunTolerating([&] { character = console().ReadCharacter(window_.bottom, window_.right - 5); });
    return character;
  }

  // The frame line's cells from left + 2 that a prompt or a notice may
  // take: up to the cell the frame character is read from, clear of the
  // arrows.
  int FrameRoom() const { return window_.right - window_.left - 7; }

  void WriteOnFrame(int column, std::string_view text) {
    RunTolerating([&] {
      console().SetCursor(window_.bottom, column);
      console().WriteText(text);
    });
  }

  // The text to search for, typed on the bottom frame line after the
  // prompt character and shown in upper case; false when the user gave up
  // (Esc, or Enter or Backspace with nothing typed). Keys that type
  // nothing sound the tone and keep the prompt.
  bool AskSearchText(uint8_t promptCharacter) {
    const int room = FrameRoom();
    if (room < 2) {
      Refuse();
      return false;
    }
    const KeepCursor keep(console());
    const int column = window_.left + 2;
    const char frameCharacter = static_cast<char>(FrameCharacter());
    SetColour(window_.frameAttr);
    WriteOnFrame(column, Text(1, static_cast<char>(promptCharacter)));
    Text typed;
    bool given = false;
    for (;;) {
      const Text key = console().WaitForKey();
      const uint8_t c = key.empty() || key[0] == '\0' ? 0 : static_cast<uint8_t>(key[0]);
      if (c == kEnter) {
        given = !typed.empty();
        break;
      }
      if (c == kEsc || (c == kBackspace && typed.empty())) break;
      if (c == kBackspace) {
        typed.pop_back();
        WriteOnFrame(column + 1 + static_cast<int>(typed.size()), Text(1, frameCharacter));
        RunTolerating([&] { console().SetCursor(window_.bottom, column + 1 + static_cast<int>(typed.size())); });
      } else if (c >= ' ' && c != 127 && 1 + static_cast<int>(typed.size()) < room) {
        typed.push_back(static_cast<char>(UpperCaseChar(c)));
        WriteOnFrame(column + static_cast<int>(typed.size()), Text(1, typed.back()));
      } else {
        Refuse();
      }
    }
    WriteOnFrame(column, Text(static_cast<size_t>(room), frameCharacter));
    SetColour(window_.fillAttr);
    if (given) searchText_ = typed;
    return given;
  }

  struct Match {
    int64_t line = 0;
    size_t at = 0;  // in the line as shown, tabs expanded
  };

  // What a line's raw bytes must hold to show the search text. A tab
  // expands to spaces, so with tabs expanded a text with spaces in it
  // may show where the bytes do not hold it; but each piece between its
  // spaces stands in the bytes as it is: the longest piece is looked for.
  // A text of spaces alone: every line with a tab as well.
  struct Candidates {
    Text key;
    bool tabs = false;
  };
  Candidates CandidatesFor(const Text& text) const {
    if (tabSize_ < 1 || text.find(' ') == Text::npos) return {text, false};
    Text longest;
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find(' ', at), text.size());
      if (end - at > longest.size()) longest = text.substr(at, end - at);
      at = end + 1;
    }
    if (longest.empty()) return {text, true};
    return {longest, false};
  }

  // The candidate line the walker stands on, read as a row shows it.
  std::optional<Match> Verify(LineWalker& walker, const CaseFreeFinder& finder) {
    const LineStart here = walker.Here();
    SetPosition(here.position);
    const size_t at = finder.Find(ReadShownLine());
    if (at == std::string_view::npos) return std::nullopt;
    return Match{here.line, at};
  }

  // From the line after the top line to the end, in the raw bytes: only a
  // line that may hold the text is read as a row shows it. Meeting the
  // end makes it known.
  std::optional<Match> FindForward(const CaseFreeFinder& finder) {
    const int64_t from = topLine_ + 1;
    const LineStart start = from <= index_.Highest().line ? index_.AtOrBefore(from) : index_.Highest();
    LineWalker walker = WalkFrom(start);
    walker.Skip(from - start.line);
    const Candidates candidates = CandidatesFor(searchText_);
    const CaseFreeFinder key(candidates.key);
    while (walker.Here().line >= from && walker.SeekCandidate(key, candidates.tabs, kNoLimit)) {
      if (std::optional<Match> match = Verify(walker, finder)) return match;
      walker.Skip(1);
    }
    if (walker.AtEnd()) {
      const LineStart end = walker.Here();
      index_.Record(end.line, end.position);
      if (lastLine_ == kEndNotMet) lastLine_ = end.line;
    }
    return std::nullopt;
  }

  // From the line before the top line back to line 1, a stretch between
  // two kept starts at a time, each walked forward: its last match wins.
  std::optional<Match> FindBackward(const CaseFreeFinder& finder) {
    // Read afresh after a change, the lines above the top one are found
    // again first.
    Reach(topLine_);
    const Candidates candidates = CandidatesFor(searchText_);
    const CaseFreeFinder key(candidates.key);
    int64_t last = std::min(topLine_ - 1, index_.Highest().line);
    while (last >= 1) {
      const int64_t span = std::max<int64_t>(index_.stride(), kBufferLines);
      const LineStart first = index_.AtOrBefore(std::max<int64_t>(1, last - span + 1));
      LineWalker walker = WalkFrom(first);
      std::optional<Match> latest;
      while (walker.SeekCandidate(key, candidates.tabs, last)) {
        if (std::optional<Match> match = Verify(walker, finder)) latest = match;
        walker.Skip(1);
      }
      if (latest) return latest;
      last = first.line - 1;
    }
    return std::nullopt;
  }

  // A found line comes to the first row, sideways so far as its match
  // shows; none sounds the tone and says so on the frame line.
  void SearchAndShow(bool forward) {
    FollowTheFile();
    const CaseFreeFinder finder(searchText_);
    const std::optional<Match> match = forward ? FindForward(finder) : FindBackward(finder);
    if (!match) {
      Refuse();
      ShowNotice(kNotFound);
      return;
    }
    const int column = static_cast<int>(match->at) + 1;
    const int length = static_cast<int>(searchText_.size());
    matchLine_ = match->line;
    matchColumn_ = column;
    matchText_ = searchText_;
    topLine_ = match->line;
    const int first = FirstColumnShowing(firstColumn_, column, length, textWidth_);
    firstColumn_ = ToInt16(std::min(first, kMaxFirstColumn - (kMaxFirstColumn - 1) % kColumnStep));
    Redraw();
  }

  // The match of the last search in the highlight colour, where its line
  // and columns are on the screen and the line still holds it.
  void PaintMatch() {
    if (matchLine_ < 1 || matchText_.empty()) return;
    const int64_t row = matchLine_ - topLine_ + 1;
    const int64_t slot = matchLine_ - bufferFirst_ + 1;
    if (row < 1 || row > textRows_ || slot < 1 || slot > kBufferLines) return;
    const CaseFreeFinder finder(matchText_);
    if (!bufferValid_ || !finder.StandsAt(buffer_[slot - 1], static_cast<size_t>(matchColumn_ - 1))) return;
    const int from = std::max(matchColumn_, static_cast<int>(firstColumn_));
    const int to = std::min(matchColumn_ + static_cast<int>(matchText_.size()) - 1,
                            firstColumn_ + textWidth_ - 1);
    if (from > to) return;
    RunTolerating([&] {
      PaintAttribute(services_, static_cast<uint8_t>(window_.top + row),
                     static_cast<uint8_t>(window_.left + 2 + from - firstColumn_),
                     static_cast<uint16_t>(to - from + 1), highlightAttr_);
    });
  }

  // A short word on the frame line until the next key.
  void ShowNotice(std::string_view notice) {
    const int length = std::min(static_cast<int>(notice.size()), FrameRoom());
    if (length < 1) return;
    const KeepCursor keep(console());
    noticeCharacter_ = static_cast<char>(FrameCharacter());
    SetColour(window_.frameAttr);
    WriteOnFrame(window_.left + 2, notice.substr(0, static_cast<size_t>(length)));
    SetColour(window_.fillAttr);
    noticeLength_ = length;
  }

  void ClearNotice() {
    if (noticeLength_ == 0) return;
    const KeepCursor keep(console());
    SetColour(window_.frameAttr);
    WriteOnFrame(window_.left + 2, Text(static_cast<size_t>(noticeLength_), noticeCharacter_));
    SetColour(window_.fillAttr);
    noticeLength_ = 0;
  }

  // --- RedrawViewer ---

  void Redraw() {
    if (topLine_ < 1) topLine_ = 1;
    if (topLine_ > lastLine_) topLine_ = lastLine_;
    // Only a file without a line has lastLine 0: its marker stays on row 1.
    if (topLine_ < 1) topLine_ = 1;

    // The rows to show come from the buffer; where it does not hold them
    // all, it is filled again from the top line's start, found first by
    // reading on where that line lies past every line read so far.
    const bool held = bufferValid_ && topLine_ >= bufferFirst_ && topLine_ - bufferFirst_ + textRows_ <= kBufferLines;
    if (!held) {
      Reach(topLine_);
      if (topLine_ > lastLine_) topLine_ = lastLine_;
      if (topLine_ < 1) topLine_ = 1;
      SeekToStartOf(topLine_);
      bufferFirst_ = topLine_;
      linesKnown_ = topLine_ - 1;
      Fill();
      if (topLine_ > lastLine_) topLine_ = lastLine_;
      if (topLine_ < 1) topLine_ = 1;
    }

    const WindowRecord& w = window_;
    for (int row = 1; row <= textRows_; ++row) {
      const int64_t slot = row + topLine_ - bufferFirst_;
      const bool inBuffer = bufferValid_ && slot >= 1 && slot <= kBufferLines;
      const std::string_view line = inBuffer ? std::string_view(buffer_[slot - 1]) : "";
      const Text shown = VisibleSlice(line, firstColumn_, textWidth_);
      RunTolerating([&] {
        console().SetCursor(w.top + row, w.left + 2);
        console().WriteText(shown);
      });
    }

    SetColour(w.frameAttr);
    MarkRowsThatGoOn();
    RunTolerating([&] {
      const char frameCharacter = static_cast<char>(console().ReadCharacter(w.bottom, w.right - 5));
      console().SetCursor(w.bottom, w.right - 3);
      console().WriteText(Text(2, frameCharacter));
    });
    if (topLine_ > 1) PrintCharacter(w.bottom, w.right - 3, kUpArrow);
    if (topLine_ + textRows_ <= lastLine_) PrintCharacter(w.bottom, w.right - 2, kDownArrow);
    if (showScrollBar_ != 0 && w.top + 1 <= w.bottom - 1) {
      const int64_t position = StartOf(topLine_);
      RunTolerating([&] {
        const int64_t length = files().Length(fileNumber_);
        if (length < 1) return;  // the bar needs a total above 0
        const ScrollBarFigures bar = ScrollBarFiguresFor(position, length);
        DrawScrollBar(services_, w.right, w.top + 1, w.bottom - 1, bar.position, bar.total,
                      w.frameAttr, w.titleAttr);
      });
    }
    PaintMatch();
    SetColour(w.fillAttr);
  }

  // The frame's own characters beside the text rows, put back where a
  // row's mark goes.
  void KeepFrameColumns() {
    for (int row = 1; row <= textRows_; ++row) {
      RunTolerating([&] { leftFrame_[static_cast<size_t>(row - 1)] = console().ReadCharacter(window_.top + row, window_.left); });
      RunTolerating([&] { rightFrame_[static_cast<size_t>(row - 1)] = console().ReadCharacter(window_.top + row, window_.right); });
    }
  }

  // In the frame's colour (set by the caller): an arrow in the right frame
  // column on each row whose line goes on past the right edge, and one in
  // the left column on each row with text left of the first column shown.
  void MarkRowsThatGoOn() {
    if (textWidth_ < 1) return;
    const size_t shownEnd = static_cast<size_t>(firstColumn_ - 1 + textWidth_);
    for (int row = 1; row <= textRows_; ++row) {
      const int64_t slot = row + topLine_ - bufferFirst_;
      const bool inBuffer = bufferValid_ && slot >= 1 && slot <= kBufferLines;
      const size_t length = inBuffer ? buffer_[slot - 1].size() : 0;
      const size_t at = static_cast<size_t>(row - 1);
      PrintCharacter(window_.top + row, window_.right, length > shownEnd ? kGoesOnRight : rightFrame_[at]);
      PrintCharacter(window_.top + row, window_.left,
                     firstColumn_ > 1 && length > 0 ? kGoesOnLeft : leftFrame_[at]);
    }
  }

  void PrintCharacter(int row, int column, uint8_t character) {
    RunTolerating([&] {
      console().SetCursor(row, column);
      console().WriteText(Text(1, static_cast<char>(character)));
    });
  }

  Services& services_;
  const WindowRecord& window_;
  const int16_t tabSize_;
  const uint8_t showScrollBar_;
  const uint8_t highlightAttr_;
  const int fileNumber_;
  const int textRows_;
  const int textWidth_;
  // A line is kept only as far as firstColumn can ever show it.
  const size_t keepAtMost_;

  std::array<Text, kBufferLines> buffer_{};
  // Where the buffer's lines begin; positions count from 0, as the file
  // services do.
  std::array<int64_t, kBufferLines> slotStarts_{};
  int bufferFilled_ = 0;
  // False once the file changed under the buffer.
  bool bufferValid_ = false;
  // Starts of lines read so far, in bounded room, and the room the raw
  // bytes are read into.
  LineIndex index_;
  std::vector<char> walkBuffer_;
  int64_t topLine_ = 1;
  int64_t bufferFirst_ = 1;
  int64_t linesKnown_ = 0;
  int64_t lastLine_ = kEndNotMet;
  int16_t firstColumn_ = 1;
  ScreenImage saved_;
  std::array<uint8_t, kBufferLines> leftFrame_{};
  std::array<uint8_t, kBufferLines> rightFrame_{};
  // The last search's text (upper case), and the last match found: it
  // stays marked when a later search finds nothing.
  Text searchText_;
  Text matchText_;
  int64_t matchLine_ = 0;
  int matchColumn_ = 0;
  // A notice on the frame line: its length and the frame character under it.
  int noticeLength_ = 0;
  char noticeCharacter_ = ' ';
};

}  // namespace

int16_t ViewTextFile(Services& services, std::string_view fileName, const WindowRecord& window,
                     int16_t tabSize, uint8_t showScrollBar, uint8_t highlightAttr,
                     const FileIdentity* file) {
  FileServices& files = services.files;
  bool exists = file != nullptr;
  if (!exists) RunTolerating([&] { exists = files.FileExists(fileName); });
  if (!exists) return -1;

  int number = 1;
  RunTolerating([&] { number = files.LowestFreeNumber(); });
  RunTolerating([&] {
    if (file != nullptr) {
      files.OpenForReading(fileName, *file, number);
    } else {
      files.OpenForReading(fileName, number);
    }
  });
  // A length that cannot be had (the open failed, say) counts as empty:
  // there is nothing to show.
  int64_t length = 0;
  RunTolerating([&] { length = files.Length(number); });
  const auto closeFile = [&] { RunTolerating([&] { files.Close(number); }); };
  if (length < 1) {
    closeFile();
    return -2;
  }

  try {
    auto viewer = std::make_unique<Viewer>(services, window, tabSize, showScrollBar, highlightAttr, number);
    viewer->Open(fileName);
    viewer->KeyLoop();
    closeFile();
    viewer->Close();
  } catch (...) {
    closeFile();
    throw;
  }
  return 0;
}

}  // namespace rorodir
