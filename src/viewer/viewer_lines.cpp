/*
 * Finds line starts by counting CR bytes in large pieces of a file. LineWalker fills the caller's
 * buffer through Refill, counts the line ends there in PassLineEnds and has LineIndex record the
 * starts it wants; AtOrBefore later gives a start from which a new walk can begin. Line starts are
 * file offsets, while scan_ and length_ count from the piece's first byte, so Refill has to reset
 * them whenever the piece moves. Line ends are counted before their piece is dropped.
 */
#include "viewer/viewer_lines.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "viewer/viewer_search.h"

namespace rorodir {
namespace {

constexpr char kCtrlZ = 0x1A;
constexpr size_t kPieceBytes = 256 * 1024;
// Bytes counted at a time while looking for the n-th of them.
constexpr size_t kCountBlock = 256;

}  // namespace

size_t CountByte(const char* begin, const char* end, char byte) {
  using Bytes = unsigned char __attribute__((vector_size(16)));
  const unsigned char wanted = static_cast<unsigned char>(byte);
  size_t total = 0;
  const char* p = begin;
  while (end - p >= 16) {
    // Each lane counts to 255 at most before it is added up.
    Bytes counts = {};
    const size_t rounds = std::min<size_t>(static_cast<size_t>(end - p) / 16, 255);
    for (size_t r = 0; r < rounds; ++r, p += 16) {
      Bytes v;
      std::memcpy(&v, p, sizeof v);
      // A matching lane compares as all ones, which is -1, so subtracting adds one to its count.
      // 5000 bytes take 255 rounds, then 57, and the last 8 are counted singly.
      counts -= reinterpret_cast<Bytes>(v == wanted);
    }
    for (int lane = 0; lane < 16; ++lane) total += counts[lane];
  }
  for (; p < end; ++p) total += *p == byte ? 1 : 0;
  return total;
}

std::pair<const char*, size_t> NthByte(const char* begin, const char* end, char byte, size_t n) {
  size_t seen = 0;
  const char* lastBlock = nullptr;
  const char* lastBlockEnd = nullptr;
  for (const char* p = begin; p < end;) {
    const char* blockEnd = static_cast<size_t>(end - p) > kCountBlock ? p + kCountBlock : end;
    const size_t here = CountByte(p, blockEnd, byte);
    if (seen + here < n) {
      if (here > 0) {
        lastBlock = p;
        lastBlockEnd = blockEnd;
      }
      seen += here;
      p = blockEnd;
      continue;
    }
    // This block holds the n-th: with 3 seen before and 4 here, n = 5 is the second hit. memchr
    // cannot return null, since the count has shown there are enough.
    for (const char* q = p;; ++q) {
      q = static_cast<const char*>(std::memchr(q, byte, static_cast<size_t>(blockEnd - q)));
      if (++seen == n) return {q, n};
    }
  }
  if (lastBlock == nullptr) return {nullptr, 0};
  return {static_cast<const char*>(::memrchr(lastBlock, byte, static_cast<size_t>(lastBlockEnd - lastBlock))),
          seen};
}

LineIndex::LineIndex(size_t room) : room_(std::max<size_t>(room, 2)) {
  kept_.reserve(room_);
  kept_.push_back({});
}

void LineIndex::Record(int64_t line, int64_t position) {
  if (line > highest_.line) highest_ = {line, position};
  if (line <= kept_.back().line || (line - 1) % stride_ != 0) return;
  kept_.push_back({line, position});
  if (kept_.size() < room_) return;
  stride_ *= 2;
  const auto dropped = std::remove_if(kept_.begin(), kept_.end(),
                                      [&](const LineStart& s) { return (s.line - 1) % stride_ != 0; });
  kept_.erase(dropped, kept_.end());
}

int64_t LineIndex::NextWanted() const {
  const int64_t back = kept_.back().line;
  return back + stride_ - (back - 1) % stride_;
}

LineStart LineIndex::AtOrBefore(int64_t line) const {
  const auto after = std::upper_bound(kept_.begin(), kept_.end(), line,
                                      [](int64_t l, const LineStart& s) { return l < s.line; });
  return after == kept_.begin() ? LineStart{} : *(after - 1);
}

void LineIndex::Forget() {
  stride_ = 1;
  kept_.assign(1, LineStart{});
  highest_ = {};
}

LineWalker::LineWalker(ReadBytesAt read, LineIndex& index, std::vector<char>& buffer, LineStart from)
    : read_(std::move(read)),
      index_(index),
      buffer_(buffer),
      pieceStart_(from.position),
      line_(from.line),
      lineStart_(from.position) {
  if (buffer_.empty()) buffer_.resize(kPieceBytes);
}

void LineWalker::Refill(int64_t keepFrom) {
  // Never more than the piece holds, nor so much that nothing new fits.
  keepFrom = std::min(PieceEnd(), std::max({keepFrom, pieceStart_,
                                             PieceEnd() - static_cast<int64_t>(buffer_.size() / 2)}));
  // A piece from 100 to 108 in an 8-byte buffer with keepFrom 105 keeps 3 bytes, moves them to the
  // front and reads up to 5 more from 108. The first call keeps nothing, as nothing has been read.
  const size_t keep = started_ ? static_cast<size_t>(PieceEnd() - keepFrom) : 0;
  const int64_t readFrom = started_ ? PieceEnd() : pieceStart_;
  if (keep > 0) std::memmove(buffer_.data(), buffer_.data() + (keepFrom - pieceStart_), keep);
  if (started_) pieceStart_ = keepFrom;
  started_ = true;
  scan_ = keep;  // what is kept was counted before
  length_ = keep;
  size_t got = 0;
  while (keep + got < buffer_.size()) {
    const size_t more = read_(readFrom + static_cast<int64_t>(got), buffer_.data() + keep + got,
                              buffer_.size() - keep - got);
    if (more == 0) break;
    got += more;
  }
  if (got == 0) {
    endInPiece_ = true;
    return;
  }
  const void* stop = std::memchr(buffer_.data() + keep, kCtrlZ, got);
  length_ = stop ? static_cast<size_t>(static_cast<const char*>(stop) - buffer_.data()) : keep + got;
  endInPiece_ = stop != nullptr;
}

void LineWalker::ResolveLineFeed() {
  if (!lineFeedCheck_) return;
  lineFeedCheck_ = false;
  const int64_t at = lineStart_ - pieceStart_;
  if (at >= 0 && at < static_cast<int64_t>(length_)) {
    if (buffer_[static_cast<size_t>(at)] == '\n') ++lineStart_;
  } else if (!endInPiece_) {
    // The piece ends with the CR: the next byte is read on its own.
    char next = 0;
    // Refilling here instead would move the bytes PassLineEnds still points into.
    if (read_(lineStart_, &next, 1) == 1 && next == '\n') ++lineStart_;
  }
}

bool LineWalker::AtEnd() {
  for (;;) {
    if (!started_) Refill(pieceStart_);
    ResolveLineFeed();
    if (lineStart_ < PieceEnd()) return false;
    if (endInPiece_) return true;
    Refill(PieceEnd());
    // An LF read on its own puts lineStart_ one past the old piece, so scanning starts after that
    // LF as well.
    if (lineStart_ > pieceStart_) scan_ = std::max(scan_, static_cast<size_t>(lineStart_ - pieceStart_));
  }
}

LineStart LineWalker::Here() {
  AtEnd();
  return {line_, lineStart_};
}

int64_t LineWalker::PassLineEnds(size_t to, int64_t limit) {
  int64_t passed = 0;
  while (passed < limit && scan_ < to) {
    int64_t step = limit - passed;
    const int64_t toWanted = index_.NextWanted() - line_;
    const bool wanted = toWanted >= 1 && toWanted <= step;
    if (wanted) step = toWanted;
    const char* base = buffer_.data();
    const auto [at, found] = NthByte(base + scan_, base + to, '\r', static_cast<size_t>(step));
    if (found == 0) {
      scan_ = to;
      break;
    }
    line_ += static_cast<int64_t>(found);
    passed += static_cast<int64_t>(found);
    lineStart_ = pieceStart_ + (at - base) + 1;
    lineFeedCheck_ = true;
    ResolveLineFeed();
    if (static_cast<int64_t>(found) < step) {
      scan_ = to;
      break;
    }
    scan_ = static_cast<size_t>(at - base) + 1;
    if (wanted) index_.Record(line_, lineStart_);
  }
  return passed;
}

int64_t LineWalker::Skip(int64_t count) {
  int64_t passed = 0;
  while (passed < count) {
    if (AtEnd()) break;
    passed += PassLineEnds(length_, count - passed);
    if (passed == count) break;
    if (endInPiece_) {
      // What follows the last line end is a last line without one.
      if (lineStart_ < PieceEnd()) {
        // With "a\rb", Skip(5) passes one CR and then b, so it returns 2; a text that ends in a CR
        // gets no extra line.
        ++line_;
        ++passed;
        lineStart_ = PieceEnd();
      }
      break;
    }
    Refill(PieceEnd());
  }
  return passed;
}

bool LineWalker::SeekCandidate(const CaseFreeFinder& finder, bool tabsToo, int64_t lastLine) {
  // A text that begins in one piece and ends in the next is looked for
  // again with the piece's last bytes kept.
  const int64_t overlap = finder.size() > 0 ? static_cast<int64_t>(finder.size()) - 1 : 0;
  for (;;) {
    if (AtEnd() || line_ > lastLine) return false;
    const size_t from = lineStart_ > pieceStart_ ? static_cast<size_t>(lineStart_ - pieceStart_) : 0;
    const std::string_view rest(buffer_.data() + from, length_ - from);
    size_t hit = finder.Find(rest);
    if (tabsToo) {
      // The tab is looked for only before the text's hit, so the earlier of the two decides the
      // line.
      const size_t within = hit == std::string_view::npos ? rest.size() : hit;
      if (const void* tab = std::memchr(rest.data(), '\t', within)) {
        hit = static_cast<size_t>(static_cast<const char*>(tab) - rest.data());
      }
    }
    if (hit != std::string_view::npos) {
      // Counting the line ends before the hit makes line_ the line the hit stands in, which may
      // already be past lastLine.
      PassLineEnds(from + hit, std::numeric_limits<int64_t>::max());
      return line_ <= lastLine;
    }
    PassLineEnds(length_, std::numeric_limits<int64_t>::max());
    if (line_ > lastLine) return false;
    if (endInPiece_) {
      if (lineStart_ < PieceEnd()) {
        ++line_;
        lineStart_ = PieceEnd();
      }
      return false;
    }
    // For a text of 5 characters the last 4 bytes are kept, enough for one cut by the piece's end,
    // but none from before the current line, so a line already passed is not found again.
    Refill(std::max(lineStart_, PieceEnd() - overlap));
  }
}

}  // namespace rorodir
