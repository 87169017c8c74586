#include "viewer/text_viewer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "menu/screen_services.h"
#include "platform/dos_error.h"
#include "platform/keyboard.h"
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

// The viewer runs in tolerant mode: an operation that fails is skipped and
// the viewer goes on with the next one.
template <typename Operation>
bool Tolerant(Operation&& operation) {
  return RunTolerating(operation);
}

int16_t ToInt16(int value) {
  return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

class Viewer {
 public:
  Viewer(Services& services, const WindowRecord& window, int16_t tabSize, uint8_t showScrollBar,
         int fileNumber)
      : services_(services),
        window_(window),
        tabSize_(tabSize),
        showScrollBar_(showScrollBar),
        fileNumber_(fileNumber),
        // A record taller than the buffer (never a real one: the screen has
        // 25 rows) would keep the read-ahead from ever reaching its rows.
        textRows_(std::min(window.bottom - window.top - 1, kBufferLines)),
        textWidth_(window.right - window.left - 3),
        keepAtMost_(static_cast<size_t>(kMaxFirstColumn + std::max(textWidth_, 0))),
        lineStarts_(kTableSize) {}

  void Close() {
    Tolerant([&] { CloseWindow(services_, saved_); });
  }

  void Open(std::string_view title) {
    Tolerant([&] { OpenWindow(services_, window_, title, saved_); });
    SetColour(window_.fillAttr);
    FirstLoad();
    Redraw();
  }

  // Until Esc.
  void KeyLoop() {
    for (;;) {
      const Text key = services_.console.WaitForKey();
      if (key.size() >= 2 && key[0] == '\0') {
        if (!MoveFor(static_cast<uint8_t>(key[1]))) Refuse();
      } else if (!key.empty() && static_cast<uint8_t>(key[0]) == kEsc) {
        return;
      } else {
        Refuse();
      }
    }
  }

 private:
  FileServices& files() { return services_.files; }
  Console& console() { return services_.console; }

  void SetColour(uint8_t attribute) {
    Tolerant([&] { SetAttribute(services_, attribute); });
  }

  void Refuse() {
    Tolerant([&] { console().Tone(400, 1); });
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
    Tolerant([&] { end = files().EndOfFile(fileNumber_); });
    return end;
  }

  // Entries outside 1..kTableSize are never touched.
  void RecordStart(int line) {
    if (line < 1 || line > kTableSize) return;
    Tolerant([&] { lineStarts_.Set(line, files().Position(fileNumber_)); });
  }

  int64_t StartOf(int line) const { return lineStarts_.Get(std::clamp(line, 1, kTableSize)); }

  void SeekToStartOf(int line) {
    const int64_t position = StartOf(line);
    Tolerant([&] { files().SetPosition(fileNumber_, position); });
  }

  void ReadSlot(int slot) {
    Text line;
    Tolerant([&] { line = files().ReadLine(fileNumber_, keepAtMost_); });
    if (line.find('\t') != Text::npos) line = ExpandTabsUpTo(line, tabSize_, keepAtMost_);
    buffer_[slot - 1] = std::move(line);
  }

  void SkipLine() {
    Tolerant([&] { files().ReadLine(fileNumber_, 0); });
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
    Tolerant([&] { frameCharacter = console().ReadCharacter(bottom, window_.right - 5); });
    Text typed;
    // A long answer runs past the frame line, onto the rows below and can
    // scroll the whole page: put back what the prompt and its echo covered.
    const ScreenImage beforePrompt = SaveScreen(services_);
    Tolerant([&] { console().SetCursor(bottom, window_.left + 2); });
    Tolerant([&] { typed = console().LineInput("Line number", false); });
    CloseWindow(services_, beforePrompt);
    const int16_t number = LineNumberFromAnswer(NumberAnswer(typed));
    const int count = window_.right - window_.left - 3;
    if (count > 0) {
      Tolerant([&] {
        console().SetCursor(bottom, window_.left + 2);
        console().WriteText(Text(static_cast<size_t>(count), static_cast<char>(frameCharacter)));
      });
    }
    SetColour(window_.fillAttr);
    topLine_ = lastLine_ >= number ? number : lastLine_;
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
      Tolerant([&] {
        console().SetCursor(w.top + row, w.left + 2);
        console().WriteText(shown);
      });
    }

    SetColour(w.frameAttr);
    Tolerant([&] {
      const char frameCharacter = static_cast<char>(console().ReadCharacter(w.bottom, w.right - 5));
      console().SetCursor(w.bottom, w.right - 3);
      console().WriteText(Text(2, frameCharacter));
    });
    if (topLine_ > 1) PrintCharacter(w.bottom, w.right - 3, kUpArrow);
    if (topLine_ + textRows_ <= lastLine_) PrintCharacter(w.bottom, w.right - 2, kDownArrow);
    if (showScrollBar_ != 0 && w.top + 1 <= w.bottom - 1) {
      Tolerant([&] {
        const int64_t length = files().Length(fileNumber_);
        if (length < 1) return;  // the bar needs a total above 0
        const ScrollBarFigures bar = ScrollBarFiguresFor(StartOf(topLine_), length);
        DrawScrollBar(services_, w.right, w.top + 1, w.bottom - 1, bar.position, bar.total,
                      w.frameAttr, w.titleAttr);
      });
    }
    SetColour(w.fillAttr);
  }

  void PrintCharacter(int row, int column, uint8_t character) {
    Tolerant([&] {
      console().SetCursor(row, column);
      console().WriteText(Text(1, static_cast<char>(character)));
    });
  }

  Services& services_;
  const WindowRecord& window_;
  const int16_t tabSize_;
  const uint8_t showScrollBar_;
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
};

}  // namespace

int16_t ViewTextFile(Services& services, std::string_view fileName, const WindowRecord& window,
                     int16_t tabSize, uint8_t showScrollBar) {
  FileServices& files = services.files;
  bool exists = false;
  Tolerant([&] { exists = files.FileExists(fileName); });
  if (!exists) return -1;

  int number = 1;
  Tolerant([&] { number = files.LowestFreeNumber(); });
  Tolerant([&] { files.OpenForReading(fileName, number); });
  // A length that cannot be had (the open failed, say) counts as empty:
  // there is nothing to show.
  int64_t length = 0;
  Tolerant([&] { length = files.Length(number); });
  const auto closeFile = [&] { Tolerant([&] { files.Close(number); }); };
  if (length < 1) {
    closeFile();
    return -2;
  }

  try {
    auto viewer = std::make_unique<Viewer>(services, window, tabSize, showScrollBar, number);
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
