#include "viewer/text_viewer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "menu/screen/screen_services.h"
#include "platform/dos_error.h"
#include "platform/keyboard.h"
#include "viewer/viewer_help.h"
#include "viewer/viewer_search.h"
#include "viewer/viewer_text.h"
#include "windows/windows.h"

namespace rorodir {
namespace {

constexpr int kBufferLines = 50;
// Line starts the table can hold, numbered 1 to kTableSize.
constexpr int kTableSize = 32767;
// The end marker needs a number and a start of its own, so a longer file is
// cut off after this many lines and the marker takes the table's last entry.
constexpr int kMaxRealLines = kTableSize - 1;
// firstColumn is a signed 16-bit number.
constexpr int kMaxFirstColumn = 32767;
constexpr int kColumnStep = 10;
constexpr std::string_view kEndMarker = "<End of File>";
constexpr uint8_t kUpArrow = 24;
constexpr uint8_t kDownArrow = 25;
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
        keepAtMost_(static_cast<size_t>(kMaxFirstColumn + std::max(textWidth_, 0))),
        lineStarts_(kTableSize) {}

  void Close() {
    RunTolerating([&] { CloseWindow(services_, saved_); });
  }

  void Open(std::string_view title) {
    RunTolerating([&] { OpenWindow(services_, window_, title, saved_); });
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
      case scan::kDown: topLine_ = ToInt16(topLine_ + 1); break;
      case scan::kUp: topLine_ = ToInt16(topLine_ - 1); break;
      case scan::kPgDn: topLine_ = ToInt16(topLine_ + textRows_); break;
      case scan::kPgUp: topLine_ = ToInt16(topLine_ - textRows_); break;
      case scan::kHome: topLine_ = 1; break;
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

  // Entries outside 1..kTableSize are never touched.
  void RecordStart(int line) {
    if (line < 1 || line > kTableSize) return;
    RunTolerating([&] { lineStarts_.Set(line, files().Position(fileNumber_)); });
    highestStart_ = std::max(highestStart_, line);
  }

  int64_t StartOf(int line) const { return lineStarts_.Get(std::clamp(line, 1, kTableSize)); }

  void SeekToStartOf(int line) {
    const int64_t position = StartOf(line);
    RunTolerating([&] { files().SetPosition(fileNumber_, position); });
  }

  // The next line as a text row shows it, before the cut to the window.
  Text ReadShownLine() {
    Text line;
    RunTolerating([&] { line = files().ReadLine(fileNumber_, keepAtMost_); });
    if (line.find('\t') != Text::npos) line = ExpandTabsUpTo(line, tabSize_, keepAtMost_);
    return line;
  }

  void ReadSlot(int slot) { buffer_[slot - 1] = ReadShownLine(); }

  void SkipLine() {
    RunTolerating([&] { files().ReadLine(fileNumber_, 0); });
  }

  // --- loading ---

  // Meeting the end here makes lastLine the last real line and records no
  // start for the marker line.
  void FirstLoad() {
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
    for (int slot = 1; slot <= kBufferLines; ++slot) {
      if (AtEnd() || linesKnown_ >= kMaxRealLines) {
        buffer_[slot - 1] = Text(kEndMarker);
        ++linesKnown_;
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

  void ReadToEnd() {
    // A file without a line (Ctrl-Z first) has no line 0: read from line 1.
    const int from = std::max<int>(linesKnown_, 1);
    SeekToStartOf(from);
    linesKnown_ = ToInt16(from - 1);
    while (!AtEnd() && linesKnown_ < kMaxRealLines) {
      ++linesKnown_;
      RecordStart(linesKnown_);
      SkipLine();
    }
    ++linesKnown_;
    RecordStart(linesKnown_);
    lastLine_ = linesKnown_;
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
    const int16_t number = LineNumberFromAnswer(NumberAnswer(typed));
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
    int line = 0;
    size_t at = 0;  // in the line as shown, tabs expanded
  };

  // From the line after the top line to the end, reading on from the last
  // line whose start is known as End does; meeting the end makes it known.
  std::optional<Match> FindForward(const CaseFreeFinder& finder) {
    const int from = topLine_ + 1;
    const int readFrom = from <= highestStart_ ? from : std::max(highestStart_, 1);
    SeekToStartOf(readFrom);
    int line = readFrom - 1;
    while (!AtEnd() && line < kMaxRealLines) {
      ++line;
      RecordStart(line);
      const Text text = ReadShownLine();
      if (line < from) continue;
      const size_t at = finder.Find(text);
      if (at != std::string_view::npos) {
        linesKnown_ = ToInt16(line);
        return Match{line, at};
      }
    }
    if (lastLine_ == kTableSize) {
      ++line;
      RecordStart(line);
      lastLine_ = ToInt16(line);
    }
    linesKnown_ = ToInt16(line);
    return std::nullopt;
  }

  // From the line before the top line back to line 1, a buffer's length of
  // lines at a time read forward (every start there is known); one line is
  // held at a time.
  std::optional<Match> FindBackward(const CaseFreeFinder& finder) {
    for (int last = std::min<int>(topLine_ - 1, highestStart_); last >= 1; last -= kBufferLines) {
      const int first = std::max(1, last - kBufferLines + 1);
      SeekToStartOf(first);
      std::optional<Match> latest;
      for (int line = first; line <= last && !AtEnd(); ++line) {
        const size_t at = finder.Find(ReadShownLine());
        if (at != std::string_view::npos) latest = Match{line, at};
      }
      if (latest) return latest;
    }
    return std::nullopt;
  }

  // A found line comes to the first row, sideways so far as its match
  // shows; none sounds the tone and says so on the frame line.
  void SearchAndShow(bool forward) {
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
    topLine_ = ToInt16(match->line);
    const int first = FirstColumnShowing(firstColumn_, column, length, textWidth_);
    firstColumn_ = ToInt16(std::min(first, kMaxFirstColumn - (kMaxFirstColumn - 1) % kColumnStep));
    Redraw();
  }

  // The match of the last search in the highlight colour, where its line
  // and columns are on the screen and the line still holds it.
  void PaintMatch() {
    if (matchLine_ < 1 || matchText_.empty()) return;
    const int row = matchLine_ - topLine_ + 1;
    const int slot = matchLine_ - bufferFirst_ + 1;
    if (row < 1 || row > textRows_ || slot < 1 || slot > kBufferLines) return;
    const CaseFreeFinder finder(matchText_);
    if (!finder.StandsAt(buffer_[slot - 1], static_cast<size_t>(matchColumn_ - 1))) return;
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

    if (bufferFirst_ > topLine_) {
      SeekToStartOf(topLine_);
      linesKnown_ = ToInt16(topLine_ - 1);
      bufferFirst_ = topLine_;
      Fill();
    }
    while (topLine_ - bufferFirst_ + textRows_ > kBufferLines) {
      if (linesKnown_ < topLine_) {
        // Restart at the last line read, which is read again.
        const int from = std::max<int>(linesKnown_, 1);
        SeekToStartOf(from);
        bufferFirst_ = ToInt16(from);
        linesKnown_ = ToInt16(from - 1);
      } else {
        SeekToStartOf(topLine_);
        bufferFirst_ = topLine_;
        linesKnown_ = ToInt16(topLine_ - 1);
      }
      Fill();
      if (topLine_ > lastLine_) topLine_ = lastLine_;
    }

    const WindowRecord& w = window_;
    for (int row = 1; row <= textRows_; ++row) {
      const int slot = row + topLine_ - bufferFirst_;
      const bool inBuffer = slot >= 1 && slot <= kBufferLines;
      const std::string_view line = inBuffer ? std::string_view(buffer_[slot - 1]) : "";
      const Text shown = VisibleSlice(line, firstColumn_, textWidth_);
      RunTolerating([&] {
        console().SetCursor(w.top + row, w.left + 2);
        console().WriteText(shown);
      });
    }

    SetColour(w.frameAttr);
    RunTolerating([&] {
      const char frameCharacter = static_cast<char>(console().ReadCharacter(w.bottom, w.right - 5));
      console().SetCursor(w.bottom, w.right - 3);
      console().WriteText(Text(2, frameCharacter));
    });
    if (topLine_ > 1) PrintCharacter(w.bottom, w.right - 3, kUpArrow);
    if (topLine_ + textRows_ <= lastLine_) PrintCharacter(w.bottom, w.right - 2, kDownArrow);
    if (showScrollBar_ != 0 && w.top + 1 <= w.bottom - 1) {
      RunTolerating([&] {
        const int64_t length = files().Length(fileNumber_);
        if (length < 1) return;  // the bar needs a total above 0
        const ScrollBarFigures bar = ScrollBarFiguresFor(StartOf(topLine_), length);
        DrawScrollBar(services_, w.right, w.top + 1, w.bottom - 1, bar.position, bar.total,
                      w.frameAttr, w.titleAttr);
      });
    }
    PaintMatch();
    SetColour(w.fillAttr);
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
  // Positions count from 0, as the file services do.
  LineStarts lineStarts_;
  int16_t topLine_ = 1;
  int16_t bufferFirst_ = 1;
  int16_t linesKnown_ = 0;
  int16_t lastLine_ = kTableSize;
  int16_t firstColumn_ = 1;
  ScreenImage saved_;
  // The highest line whose start is recorded: every line up to it has one.
  int highestStart_ = 0;
  // The last search's text (upper case), and the last match found: it
  // stays marked when a later search finds nothing.
  Text searchText_;
  Text matchText_;
  int matchLine_ = 0;
  int matchColumn_ = 0;
  // A notice on the frame line: its length and the frame character under it.
  int noticeLength_ = 0;
  char noticeCharacter_ = ' ';
};

}  // namespace

int16_t ViewTextFile(Services& services, std::string_view fileName, const WindowRecord& window,
                     int16_t tabSize, uint8_t showScrollBar, uint8_t highlightAttr) {
  FileServices& files = services.files;
  bool exists = false;
  RunTolerating([&] { exists = files.FileExists(fileName); });
  if (!exists) return -1;

  int number = 1;
  RunTolerating([&] { number = files.LowestFreeNumber(); });
  RunTolerating([&] { files.OpenForReading(fileName, number); });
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
