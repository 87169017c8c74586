#pragma once

// Lines of a file found without reading them one at a time: where a line
// begins, kept in bounded room, and a walk over the raw bytes that counts
// line ends by the file services' rule (CR ends a line and eats a
// following LF, Ctrl-Z or the physical end ends the file).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace rorodir {

class CaseFreeFinder;

// How often byte stands in [begin, end).
size_t CountByte(const char* begin, const char* end, char byte);

// The n-th (n >= 1) byte in [begin, end) and n; with fewer there, the last
// one and how many there were (null and 0 for none).
std::pair<const char*, size_t> NthByte(const char* begin, const char* end, char byte, size_t n);

struct LineStart {
  int64_t line = 1;
  int64_t position = 0;
};

// The starts of a file's lines, for every line up to the highest one met:
// kept at every stride-th line (1, 1 + stride, ...), the stride doubling
// whenever the room is full, so the room stays the same whatever the
// file's length; a line between two kept ones is found again by walking
// from the one before it.
class LineIndex {
 public:
  static constexpr size_t kDefaultRoom = 8192;
  explicit LineIndex(size_t room = kDefaultRoom);
  // line begins at position. Lines come in the order of the file: a
  // line below the highest kept one is known already and changes nothing.
  void Record(int64_t line, int64_t position);
  // The first line above the highest kept one that would be kept.
  int64_t NextWanted() const;
  // The kept start at or before line (line 1 at 0 at least).
  LineStart AtOrBefore(int64_t line) const;
  // The highest line recorded, kept or not.
  LineStart Highest() const { return highest_; }
  // Only line 1, at 0.
  void Forget();
  size_t kept() const { return kept_.size(); }
  int64_t stride() const { return stride_; }

 private:
  size_t room_;
  int64_t stride_ = 1;
  std::vector<LineStart> kept_;
  LineStart highest_;
};

// Reads a file's bytes: up to max at offset into out, 0 at the end.
using ReadBytesAt = std::function<size_t(int64_t offset, char* out, size_t max)>;

// A walk forward from a line's start over the bytes in large pieces,
// telling the index of the lines it wants on the way.
class LineWalker {
 public:
  // buffer: the room the pieces are read into, kept by the caller so that
  // walks one after another take no new memory (an empty one is given
  // room of its own; one of the caller's size must be more than twice
  // the longest text looked for).
  LineWalker(ReadBytesAt read, LineIndex& index, std::vector<char>& buffer, LineStart from);
  // Passes up to count lines, fewer when the text ends first; how many.
  int64_t Skip(int64_t count);
  // On to the first line, from the current one up to lastLine, whose
  // bytes hold finder's text (any letter case), or a tab when tabsToo;
  // false at the end of the text or past lastLine.
  bool SeekCandidate(const CaseFreeFinder& finder, bool tabsToo, int64_t lastLine);
  // Whether the current line is the end of the text (no line left).
  bool AtEnd();
  // The current line and its start.
  LineStart Here();

 private:
  // Reads on from keepFrom (an offset within the current piece or its
  // end), keeping the bytes from there.
  void Refill(int64_t keepFrom);
  // Passes the line ends in the piece from scan_ up to to, at most limit.
  int64_t PassLineEnds(size_t to, int64_t limit);
  // A line start just after a CR moves past the LF that follows it.
  void ResolveLineFeed();
  int64_t PieceEnd() const { return pieceStart_ + static_cast<int64_t>(length_); }

  ReadBytesAt read_;
  LineIndex& index_;
  std::vector<char>& buffer_;
  int64_t pieceStart_ = 0;  // the file offset of buffer_[0]
  size_t length_ = 0;       // bytes of the piece, up to any Ctrl-Z
  size_t scan_ = 0;         // every line end before it is counted
  bool endInPiece_ = false; // the text ends at the piece's end
  bool started_ = false;
  int64_t line_ = 1;
  int64_t lineStart_ = 0;
  bool lineFeedCheck_ = false;  // lineStart_ follows a CR not yet looked past
};

}  // namespace rorodir
