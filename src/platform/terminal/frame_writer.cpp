#include "platform/terminal/frame_writer.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace rorodir {
namespace {

// An ECMA-48 SGR sequence ("\033[...m") holding only digits and ';'.
bool IsPlainSgr(const std::string& s) {
  if (s.size() < 3 || s[0] != '\033' || s[1] != '[' || s.back() != 'm') return false;
  return std::all_of(s.begin() + 2, s.end() - 1, [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// Several SGR pieces as one sequence where they allow it.
std::string JoinSgr(const std::vector<std::string>& pieces) {
  std::string out, params;
  auto flush = [&] {
    if (!params.empty()) out += "\033[" + params + "m";
    params.clear();
  };
  for (const std::string& piece : pieces) {
    if (IsPlainSgr(piece) && piece.size() > 3) {
      if (!params.empty()) params += ';';
      params += piece.substr(2, piece.size() - 3);
    } else if (piece == "\033[m" && params.empty()) {
      params.push_back('0');  // the reset, joined with what follows it
    } else {
      flush();
      out += piece;
    }
  }
  flush();
  return out;
}

}  // namespace

FrameWriter::FrameWriter(TerminalStrings strings, ColourLevel level,
                         const std::array<GlyphBytes, 256>& glyphs)
    : s_(std::move(strings)), level_(level), glyphs_(glyphs) {
  // sgr0 that also leaves the line-drawing set (xterm's "\E(B\E[m",
  // screen's "\E[m^O"): outside that set its rmacs part is a no-op.
  plainSgr0_ = s_.sgr0;
  const std::string& rmacs = s_.rmacs;
  if (!rmacs.empty() && plainSgr0_.size() > rmacs.size()) {
    if (plainSgr0_.starts_with(rmacs)) {
      plainSgr0_.erase(0, rmacs.size());
    } else if (plainSgr0_.ends_with(rmacs)) {
      plainSgr0_.erase(plainSgr0_.size() - rmacs.size());
    }
  }
  const int pairs = std::min(PairsWanted(level_), std::max(s_.pairs, 1));
  const int foregrounds = level_ == ColourLevel::kSixteen ? 16 : 8;
  for (int attribute = 0; attribute < 256; ++attribute) {
    const CellStyle style = StyleFor(static_cast<uint8_t>(attribute), level_);
    Pen pen;
    pen.bold = style.bold;
    pen.blink = style.blink;
    pen.underline = style.underline;
    pen.reverse = style.reverse;
    if (level_ != ColourLevel::kMonochrome) {
      // The colours of the pair the style gets, so that a terminal with few
      // pairs shows what it always did.
      const int pair = PairFor(style, level_, pairs);
      pen.foreground = static_cast<int8_t>((pair - 1) % foregrounds);
      pen.background = static_cast<int8_t>((pair - 1) / foregrounds);
    }
    // An invisible cell is a blank that keeps its attributes.
    invisible_[attribute] = style.invisible;
    pens_[attribute] = pen;
  }
  for (int colour = 0; colour < 16; ++colour) {
    if (!s_.setaf.empty()) setForeground_[colour] = Parameterised(s_.setaf, colour);
    if (!s_.setab.empty()) setBackground_[colour] = Parameterised(s_.setab, colour);
  }
  shown_.fill(kUnknown);
  alternateScreen_ = !s_.rmcup.empty();
}

void FrameWriter::SetTerminalSize(int terminalRows, int terminalColumns) {
  if (terminalRows != rows_) regionStale_ = true;
  rows_ = terminalRows;
  columns_ = terminalColumns;
  lastKnown_ = false;
  shown_.fill(kUnknown);
  cursorKnown_ = false;
}

uint16_t FrameWriter::PackPen(const Pen& pen) const {
  return static_cast<uint16_t>((pen.foreground + 1) | (pen.background + 1) << 5 | pen.bold << 9 |
                               pen.blink << 10 | pen.underline << 11 | pen.reverse << 12);
}

bool FrameWriter::Blank(uint8_t character, uint8_t attribute) const {
  return invisible_[attribute] || (glyphs_[character].size == 1 && glyphs_[character].bytes[0] == ' ');
}

uint32_t FrameWriter::KeyOf(uint8_t character, uint8_t attribute) const {
  // Blanks alike whatever their code; the terminal keeps a blank's pen
  // too, so the pen stays part of the look.
  if (Blank(character, attribute)) return 0x1000000u | PackPen(pens_[attribute]);
  return static_cast<uint32_t>(character) << 8 | attribute;
}

std::string FrameWriter::Start() {
  std::string out = s_.smcup + s_.smkx + s_.enacs;
  if (!s_.csr.empty()) out += Parameterised(s_.csr, 0, rows_ - 1);
  regionStale_ = false;
  shown_.fill(kUnknown);
  lastKnown_ = false;
  penKnown_ = cursorKnown_ = false;
  inLineDrawing_ = false;
  cursorHidden_ = false;
  return out;
}

void FrameWriter::SetPen(const Pen& want, bool lineDrawing) {
  std::vector<std::string> pieces;
  const bool dropsSomething = (pen_.bold && !want.bold) || (pen_.blink && !want.blink) ||
                              (pen_.underline && !want.underline) || (pen_.reverse && !want.reverse) ||
                              (pen_.foreground >= 0 && want.foreground < 0) ||
                              (pen_.background >= 0 && want.background < 0);
  if (!penKnown_ || dropsSomething) {
    pieces.push_back(penKnown_ && !inLineDrawing_ ? plainSgr0_ : s_.sgr0);
    pen_ = Pen{};
    penKnown_ = true;
    // sgr0 leaves the line-drawing set as well.
    inLineDrawing_ = false;
  }
  if (want.bold && !pen_.bold) pieces.push_back(s_.bold);
  if (want.blink && !pen_.blink) pieces.push_back(s_.blink);
  if (want.underline && !pen_.underline) pieces.push_back(s_.smul);
  if (want.reverse && !pen_.reverse) pieces.push_back(s_.rev);
  if (want.foreground >= 0 && want.foreground != pen_.foreground)
    pieces.push_back(setForeground_[want.foreground]);
  if (want.background >= 0 && want.background != pen_.background)
    pieces.push_back(setBackground_[want.background]);
  out_ += JoinSgr(pieces);
  pen_ = want;
  if (lineDrawing != inLineDrawing_) {
    out_ += lineDrawing ? s_.smacs : s_.rmacs;
    inLineDrawing_ = lineDrawing;
  }
}

bool FrameWriter::PenFits(uint8_t character, uint8_t attribute) const {
  if (!penKnown_) return false;
  if (pens_[attribute] != pen_) return false;
  // The line-drawing set has a blank at the space too.
  return Blank(character, attribute) || glyphs_[character].lineDrawing == inLineDrawing_;
}

void FrameWriter::PenForCell(uint8_t character, uint8_t attribute) {
  if (PenFits(character, attribute)) return;
  SetPen(pens_[attribute], !Blank(character, attribute) && glyphs_[character].lineDrawing);
}

uint32_t FrameWriter::ErasedKey() const {
  // Erased cells take the current colours and no other attribute. A
  // terminal without bce may give its own colours instead: then only the
  // terminal's own colours erase alike everywhere.
  if (!penKnown_) return kUnknown;
  if (!s_.backColourErase && (pen_.foreground >= 0 || pen_.background >= 0)) return kUnknown;
  Pen erased;
  erased.foreground = pen_.foreground;
  erased.background = pen_.background;
  return 0x1000000u | PackPen(erased);
}

std::optional<std::string> FrameWriter::Across(int row, int from, int to) const {
  std::optional<std::string> best;
  auto consider = [&](std::string candidate) {
    if (!best || candidate.size() < best->size()) best = std::move(candidate);
  };
  if (!s_.hpa.empty()) consider(Parameterised(s_.hpa, to));
  if (to > from) {
    const int n = to - from;
    if (n == 1 && !s_.cuf1.empty()) consider(s_.cuf1);
    if (!s_.cuf.empty()) consider(Parameterised(s_.cuf, n));
    // Writing the cells again is shortest for a small gap, when they show
    // already what the current pen would give them.
    std::string again;
    bool same = n <= 8;
    for (int c = from; same && c < to; ++c) {
      const int at = row * Video::kColumns + c;
      const uint8_t character = (*page_)[at * 2], attribute = (*page_)[at * 2 + 1];
      same = shown_[at] == KeyOf(character, attribute) && PenFits(character, attribute);
      const GlyphBytes& g = Blank(character, attribute) ? glyphs_[' '] : glyphs_[character];
      again.append(g.bytes, g.size);
    }
    if (same) consider(again);
  } else if (to < from) {
    const int n = from - to;
    if (to == 0 && !s_.cr.empty()) consider(s_.cr);
    if (n <= 4 && !s_.cub1.empty()) {
      std::string back;
      for (int i = 0; i < n; ++i) back += s_.cub1;
      consider(back);
    }
    if (!s_.cub.empty()) consider(Parameterised(s_.cub, n));
  } else {
    consider("");
  }
  return best;
}

void FrameWriter::MoveTo(int row, int column) {
  if (cursorKnown_ && row == cursorRow_ && column == cursorColumn_) return;
  std::string best = Parameterised(s_.cup, row, column);
  auto consider = [&](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (cursorKnown_) {
    if (row == cursorRow_) {
      if (auto across = Across(row, cursorColumn_, column)) consider(*across);
    } else {
      // Down or to the row first, keeping the column, then across.
      std::vector<std::string> downs;
      if (!s_.vpa.empty()) downs.push_back(Parameterised(s_.vpa, row));
      // A line feed on the last row would scroll.
      if (row == cursorRow_ + 1 && row < rows_ && !s_.cud1.empty()) downs.push_back(s_.cud1);
      for (const std::string& down : downs) {
        if (auto across = Across(row, cursorColumn_, column)) consider(down + *across);
      }
    }
  }
  out_ += best;
  cursorKnown_ = true;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void FrameWriter::PutGlyph(uint8_t character, uint8_t attribute) {
  PenForCell(character, attribute);
  const GlyphBytes& g = Blank(character, attribute) ? glyphs_[' '] : glyphs_[character];
  out_.append(g.bytes, g.size);
}

bool FrameWriter::PutLastCell(int row, int column, uint8_t character, uint8_t attribute) {
  if (!s_.rmam.empty() && !s_.smam.empty()) {
    out_ += s_.rmam;
    MoveTo(row, column);
    PutGlyph(character, attribute);
    out_ += s_.smam;
    cursorKnown_ = false;
    return true;
  }
  // Else the cell goes in one column early and is pushed into place by
  // inserting the one before it.
  const bool inserts = !s_.ich1.empty() || !s_.ich.empty() || (!s_.smir.empty() && !s_.rmir.empty());
  if (!inserts || column == 0 || page_ == nullptr) return false;
  const int before = (row * Video::kColumns + column - 1) * 2;
  const uint8_t beforeCharacter = (*page_)[before], beforeAttribute = (*page_)[before + 1];
  MoveTo(row, column - 1);
  PutGlyph(character, attribute);
  cursorColumn_ = column;
  MoveTo(row, column - 1);
  const bool insertMode = s_.ich1.empty() && s_.ich.empty();
  if (insertMode) {
    out_ += s_.smir;
  } else {
    out_ += !s_.ich1.empty() ? s_.ich1 : Parameterised(s_.ich, 1);
  }
  PutGlyph(beforeCharacter, beforeAttribute);
  if (insertMode) out_ += s_.rmir;
  shown_[row * Video::kColumns + column - 1] = KeyOf(beforeCharacter, beforeAttribute);
  cursorKnown_ = false;
  return true;
}

void FrameWriter::Put(int row, int column, uint8_t character, uint8_t attribute) {
  // A terminal that wraps at once would scroll on its last cell.
  if (s_.autoMargin && !s_.lateWrap && row == rows_ - 1 && column == columns_ - 1) {
    PutLastCell(row, column, character, attribute);
    shown_[row * Video::kColumns + column] = KeyOf(character, attribute);
    return;
  }
  MoveTo(row, column);
  PutGlyph(character, attribute);
  shown_[row * Video::kColumns + column] = KeyOf(character, attribute);
  ++cursorColumn_;
  // At the right edge the cursor waits for a wrap that terminals handle
  // differently: place it afresh.
  if (cursorColumn_ >= columns_) cursorKnown_ = false;
}

void FrameWriter::ClearAll() {
  // Cleared to black where the terminal erases with the current colours,
  // so that the page's blank cells need nothing more; beyond a smaller page
  // the terminal keeps its own colours.
  SetPen(s_.backColourErase && PageFillsTerminal() ? pens_[0x07] : Pen{}, false);
  out_ += s_.clear;
  cursorKnown_ = true;
  cursorRow_ = cursorColumn_ = 0;
  shown_.fill(ErasedKey());
}

// Rows top..bottom (0-based) move by shift (up when positive); the rows
// that come free are blank in the current pen's background.
void FrameWriter::ScrollRows(int top, int bottom, int shift) {
  const int n = std::abs(shift);
  auto lines = [&](const std::string& many, const std::string& one) {
    if (!many.empty() && (n > 1 || one.empty())) return Parameterised(many, n);
    std::string out;
    for (int i = 0; i < n; ++i) out += one;
    return out;
  };
  const bool insertDelete = (!s_.dl.empty() || !s_.dl1.empty()) && (!s_.il.empty() || !s_.il1.empty());
  if (insertDelete) {
    // Delete at one end, insert at the other: the rows below come back to
    // where they were.
    MoveTo(shift > 0 ? top : bottom - n + 1, 0);
    out_ += lines(s_.dl, s_.dl1);
    MoveTo(shift > 0 ? bottom - n + 1 : top, 0);
    out_ += lines(s_.il, s_.il1);
  } else {
    out_ += Parameterised(s_.csr, top, bottom);
    // Where the cursor goes on a new region differs between terminals.
    cursorKnown_ = false;
    MoveTo(bottom, 0);
    for (int i = 0; i < n; ++i) out_ += s_.ind;
    out_ += Parameterised(s_.csr, 0, rows_ - 1);
    cursorKnown_ = false;
  }
  const uint32_t blank = ErasedKey();
  std::array<uint32_t, kCells> moved = shown_;
  for (int row = top; row <= bottom; ++row) {
    const int from = row + shift;
    for (int c = 0; c < Video::kColumns; ++c) {
      moved[row * Video::kColumns + c] =
          from >= top && from <= bottom ? shown_[from * Video::kColumns + c] : blank;
    }
  }
  shown_ = moved;
}

void FrameWriter::TryScroll(const std::array<uint32_t, kCells>& want) {
  const bool canDelete = (!s_.dl.empty() || !s_.dl1.empty()) && (!s_.il.empty() || !s_.il1.empty());
  const bool canRegion = !s_.csr.empty() && !s_.ind.empty();
  if (!canDelete && !canRegion) return;
  const int rows = std::min(rows_, static_cast<int>(Video::kRows));
  // Row hashes make the many row comparisons cheap; changed cells per row
  // (as prefix sums) price each candidate region at once.
  std::array<uint64_t, Video::kRows> wantHash{}, shownHash{};
  std::array<int, Video::kRows + 1> changedBefore{};
  bool anyChange = false;
  for (int row = 0; row < rows; ++row) {
    uint64_t a = 1469598103934665603ull, b = a;
    int changed = 0;
    for (int c = 0; c < Video::kColumns; ++c) {
      const int at = row * Video::kColumns + c;
      a = (a ^ want[at]) * 1099511628211ull;
      b = (b ^ shown_[at]) * 1099511628211ull;
      changed += want[at] != shown_[at];
    }
    wantHash[row] = a;
    shownHash[row] = b;
    changedBefore[row + 1] = changedBefore[row] + changed;
    anyChange = anyChange || changed > 0;
  }
  if (!anyChange) return;
  auto rowEqual = [&](int wantRow, int shownRow) {
    return wantHash[wantRow] == shownHash[shownRow] &&
           std::equal(want.begin() + wantRow * Video::kColumns,
                      want.begin() + (wantRow + 1) * Video::kColumns,
                      shown_.begin() + shownRow * Video::kColumns);
  };
  int bestSaving = 0, bestTop = 0, bestBottom = 0, bestShift = 0;
  for (int shift = -(rows / 2); shift <= rows / 2; ++shift) {
    if (shift == 0 || (shift < 0 && !canDelete)) continue;
    const int n = std::abs(shift);
    // Runs of rows whose wanted content stands `shift` rows further on.
    for (int row = 0; row < rows;) {
      const int from = row + shift;
      if (from < 0 || from >= rows || shown_[from * Video::kColumns] == kUnknown || !rowEqual(row, from)) {
        ++row;
        continue;
      }
      int end = row;
      while (end + 1 < rows && end + 1 + shift >= 0 && end + 1 + shift < rows && rowEqual(end + 1, end + 1 + shift))
        ++end;
      // The region holds the run and the rows it comes from.
      const int top = shift > 0 ? row : row + shift;
      const int bottom = shift > 0 ? end + shift : end;
      const int before = changedBefore[bottom + 1] - changedBefore[top];
      // After the move only the freed rows differ, at most.
      const int freed = n * Video::kColumns;
      const int saving = before - freed - 24;
      if (saving > bestSaving && (end - row + 1) >= 1) {
        bestSaving = saving;
        bestTop = top;
        bestBottom = bottom;
        bestShift = shift;
      }
      row = end + 1;
    }
  }
  if (bestShift == 0) return;
  // The freed rows are blank in the current background: take the one most
  // of their wanted cells have.
  const int firstFree = bestShift > 0 ? bestBottom - bestShift + 1 : bestTop;
  std::array<int, 256> counts{};
  for (int row = firstFree; row < firstFree + std::abs(bestShift); ++row) {
    for (int c = 0; c < Video::kColumns; ++c) {
      const int at = row * Video::kColumns + c;
      const uint8_t character = (*page_)[at * 2], attribute = (*page_)[at * 2 + 1];
      if (Blank(character, attribute)) ++counts[attribute];
    }
  }
  const int attribute = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  // Freed rows run the terminal's whole width: beyond a narrower page they
  // must keep the terminal's own colours.
  if (counts[attribute] > 0 && s_.backColourErase && columns_ == Video::kColumns)
    PenForCell(' ', static_cast<uint8_t>(attribute));
  else
    SetPen(Pen{}, inLineDrawing_);
  ScrollRows(bestTop, bestBottom, bestShift);
}

std::string FrameWriter::Frame(const Video::Page& page, int cursorRow, int cursorColumn, bool cursorShown) {
  // Most frames come from waiting for a key: nothing changed.
  if (lastKnown_ && page == lastPage_ && cursorRow == lastCursorRow_ && cursorColumn == lastCursorColumn_ &&
      cursorShown == lastCursorShown_)
    return {};
  out_.clear();
  page_ = &page;
  // Hidden before anything is drawn, shown (below) only once all is.
  if (!cursorShown && !cursorHidden_ && !s_.civis.empty()) {
    out_ += s_.civis;
    cursorHidden_ = true;
  }
  if (regionStale_) {
    if (!s_.csr.empty()) out_ += Parameterised(s_.csr, 0, rows_ - 1);
    // Where the cursor goes on a new region differs between terminals.
    cursorKnown_ = false;
    regionStale_ = false;
  }
  if (shown_[0] == kUnknown && std::all_of(shown_.begin(), shown_.end(), [](uint32_t k) { return k == kUnknown; }))
    ClearAll();
  std::array<uint32_t, kCells> want;
  for (int at = 0; at < kCells; ++at) want[at] = KeyOf(page[at * 2], page[at * 2 + 1]);
  TryScroll(want);
  const bool erase = !s_.ech.empty();
  for (int row = 0; row < std::min(rows_, static_cast<int>(Video::kRows)); ++row) {
    for (int column = 0; column < Video::kColumns; ++column) {
      const int at = row * Video::kColumns + column;
      if (shown_[at] == want[at]) continue;
      const uint8_t character = page[at * 2], attribute = page[at * 2 + 1];
      if (erase && Blank(character, attribute)) {
        // A stretch of blanks alike, as far as its last changed cell.
        int last = column;
        for (int c = column; c < Video::kColumns && want[row * Video::kColumns + c] == want[at]; ++c)
          if (shown_[row * Video::kColumns + c] != want[at]) last = c;
        const int n = last - column + 1;
        const std::string erasing = Parameterised(s_.ech, n);
        if (n > static_cast<int>(erasing.size()) + 4) {
          MoveTo(row, column);
          PenForCell(character, attribute);
          if (ErasedKey() != want[at]) {
            Put(row, column, character, attribute);
            continue;
          }
          out_ += erasing;
          for (int c = column; c <= last; ++c) shown_[row * Video::kColumns + c] = want[at];
          column = last;
          continue;
        }
      }
      Put(row, column, character, attribute);
    }
  }
  MoveTo(std::clamp(cursorRow, 1, static_cast<int>(Video::kRows)) - 1,
         std::clamp(cursorColumn, 1, static_cast<int>(Video::kColumns)) - 1);
  // Between frames the terminal has the plain pen and character set, so
  // that nothing written outside a frame (a message, a shell after a stop)
  // and no line feed takes a colour from the page.
  if (pen_ != Pen{} || inLineDrawing_ || !penKnown_) SetPen(Pen{}, false);
  if (cursorShown && cursorHidden_) {
    out_ += s_.cnorm;
    cursorHidden_ = false;
  }
  page_ = nullptr;
  lastPage_ = page;
  lastCursorRow_ = cursorRow;
  lastCursorColumn_ = cursorColumn;
  lastCursorShown_ = cursorShown;
  lastKnown_ = true;
  return std::move(out_);
}

std::string FrameWriter::Notice(const std::vector<NoticeLine>& notice) {
  out_.clear();
  SetPen(Pen{}, false);
  out_ += s_.clear;
  if (!cursorHidden_) out_ += s_.civis;
  cursorHidden_ = true;
  for (const NoticeLine& line : notice) {
    out_ += Parameterised(s_.cup, line.row, line.column);
    out_ += line.text;
  }
  shown_.fill(kUnknown);
  lastKnown_ = false;
  cursorKnown_ = false;
  return std::move(out_);
}

std::string FrameWriter::LastRow() const {
  return Parameterised(s_.cup, rows_ - 1, 0) + s_.el;
}

std::string FrameWriter::Finish() const {
  std::string out = s_.sgr0;
  if (inLineDrawing_) out += s_.rmacs;
  if (!alternateScreen_) {
    bool blank = lastKnown_;
    for (int at = 0; blank && at < kCells; ++at) blank = Blank(lastPage_[at * 2], lastPage_[at * 2 + 1]);
    out += blank ? Parameterised(s_.cup, 0, 0) : LastRow();
  }
  return out + s_.cnorm + s_.rmkx + s_.rmcup;
}

std::string FrameWriter::EmergencyFinish() const {
  // CAN first: a signal may cut an escape sequence short.
  return "\030" + s_.sgr0 + s_.rmacs + (alternateScreen_ ? "" : LastRow()) + s_.cnorm + s_.rmkx + s_.rmcup;
}

}  // namespace rorodir
