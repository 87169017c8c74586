#include "viewer/viewer_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "viewer/viewer_search.h"

namespace rorodir {
namespace {

// The file services' line model, as starts: CR ends a line and eats a
// following LF, a lone LF stays, Ctrl-Z or the physical end ends the
// text. The last entry is the end, where the end marker's line begins.
std::vector<int64_t> StartsOf(const std::string& bytes) {
  std::vector<int64_t> starts;
  size_t i = 0;
  while (i < bytes.size() && bytes[i] != '\x1A') {
    starts.push_back(static_cast<int64_t>(i));
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\x1A') ++i;
    if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    }
  }
  starts.push_back(static_cast<int64_t>(i));
  return starts;
}

std::string RandomText(unsigned seed, size_t size, std::string_view alphabet) {
  std::mt19937 random(seed);
  std::string out(size, ' ');
  for (char& c : out) c = alphabet[random() % alphabet.size()];
  return out;
}

struct TextCase {
  const char* name;
  std::string bytes;
};

std::vector<TextCase> TextCases() {
  return {
      {"Empty", ""},
      {"CtrlZFirst", "\x1A" "after"},
      {"OneLineNoEnd", "abc"},
      {"OneLineCr", "abc\r"},
      {"OneLineCrLf", "abc\r\n"},
      {"LoneLfStays", "a\nb\rc\n\nd"},
      {"EmptyLines", "\r\r\n\n\r\r"},
      {"CtrlZEndsIt", "ab\r\ncd\x1A" "ef\r\ngh\r\n"},
      {"CrBeforeCtrlZ", "ab\r\x1A\r\n"},
      {"RandomCrLf", RandomText(1, 6000, "ab\r\n\n\t")},
      {"RandomLongLines", RandomText(2, 9000, "abcdefghijklmnopqrstuvwxyz\r")},
      {"RandomWithCtrlZ", RandomText(3, 4000, std::string("abc\r\n\x1A", 7) + std::string(60, 'x'))},
  };
}

// Reads at most `most` bytes a call.
ReadBytesAt ReaderOf(const std::string& bytes, size_t most) {
  return [&bytes, most](int64_t offset, char* out, size_t max) -> size_t {
    if (offset >= static_cast<int64_t>(bytes.size())) return 0;
    const size_t n = std::min({max, most, bytes.size() - static_cast<size_t>(offset)});
    std::memcpy(out, bytes.data() + offset, n);
    return n;
  };
}

// pieceSize: the walker's room for the bytes (0: its own), so that every
// place can fall on the edge of a piece.
struct WalkCase {
  TextCase text;
  size_t readSize;
  size_t pieceSize;
  size_t indexRoom;
};

std::vector<WalkCase> WalkCases() {
  std::vector<WalkCase> out;
  for (const TextCase& text : TextCases()) {
    out.push_back({text, 1, 50, LineIndex::kDefaultRoom});
    out.push_back({text, 5, 64, 3});
    out.push_back({text, size_t{1} << 20, 0, LineIndex::kDefaultRoom});
  }
  return out;
}

class LineWalkerTest : public ::testing::TestWithParam<WalkCase> {};

// Line by line and in one stride to the end, the walk lands where the
// line model says; every kept start is a true one and finds each line
// again.
TEST_P(LineWalkerTest, LandsOnEveryLineStartAndKeepsTrueOnes) {
  const WalkCase& c = GetParam();
  const std::string& bytes = c.text.bytes;
  const std::vector<int64_t> starts = StartsOf(bytes);
  const int64_t endLine = static_cast<int64_t>(starts.size());  // the marker's line
  LineIndex index(c.indexRoom);
  std::vector<char> buffer(c.pieceSize);

  LineWalker stepper(ReaderOf(bytes, c.readSize), index, buffer, {});
  for (int64_t line = 1; line < endLine; ++line) {
    ASSERT_FALSE(stepper.AtEnd()) << line;
    ASSERT_EQ(stepper.Here().position, starts[static_cast<size_t>(line - 1)]) << line;
    ASSERT_EQ(stepper.Skip(1), 1) << line;
  }
  EXPECT_TRUE(stepper.AtEnd());
  EXPECT_EQ(stepper.Here().line, endLine);
  EXPECT_EQ(stepper.Here().position, starts.back());
  EXPECT_EQ(stepper.Skip(5), 0);

  std::vector<char> other(c.pieceSize);
  LineWalker whole(ReaderOf(bytes, c.readSize), index, other, {});
  EXPECT_EQ(whole.Skip(int64_t{1} << 40), endLine - 1);
  EXPECT_EQ(whole.Here().position, starts.back());

  EXPECT_LE(index.kept(), std::max<size_t>(c.indexRoom, 2));
  for (int64_t line = 1; line <= endLine; ++line) {
    const LineStart kept = index.AtOrBefore(line);
    ASSERT_LE(kept.line, line);
    ASSERT_EQ(kept.position, starts[static_cast<size_t>(kept.line - 1)]) << line;
    LineWalker again(ReaderOf(bytes, c.readSize), index, other, kept);
    again.Skip(line - kept.line);
    ASSERT_EQ(again.Here().position, starts[static_cast<size_t>(line - 1)]) << line;
  }
}

// The lines a search stops on are exactly those whose bytes hold the
// text in any letter case, or a tab when asked.
TEST_P(LineWalkerTest, StopsOnEveryLineThatMayHoldTheText) {
  const WalkCase& c = GetParam();
  const std::string& bytes = c.text.bytes;
  const std::vector<int64_t> starts = StartsOf(bytes);
  for (const bool tabs : {false, true}) {
    for (const std::string text : {"A", "ab", "BA\nB", "zzzzzzzzzzzzzzzzzzzzzzzz"}) {
      std::vector<int64_t> expected;
      for (size_t line = 0; line + 1 < starts.size(); ++line) {
        std::string raw = bytes.substr(static_cast<size_t>(starts[line]),
                                       static_cast<size_t>(starts[line + 1] - starts[line]));
        for (char& ch : raw) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        std::string upper = text;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (raw.find(upper) != std::string::npos || (tabs && raw.find('\t') != std::string::npos)) {
          expected.push_back(static_cast<int64_t>(line) + 1);
        }
      }
      const CaseFreeFinder finder(text);
      LineIndex index;
      std::vector<char> buffer(c.pieceSize);
      LineWalker walker(ReaderOf(bytes, c.readSize), index, buffer, {});
      std::vector<int64_t> found;
      while (walker.SeekCandidate(finder, tabs, int64_t{1} << 40)) {
        found.push_back(walker.Here().line);
        EXPECT_EQ(walker.Here().position, starts[static_cast<size_t>(walker.Here().line - 1)]);
        walker.Skip(1);
      }
      EXPECT_EQ(found, expected) << "text " << text << (tabs ? " with tabs" : "");
      EXPECT_TRUE(walker.AtEnd());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, LineWalkerTest, ::testing::ValuesIn(WalkCases()),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                           return std::string(info.param.text.name) + "Reads" +
                                  std::to_string(info.param.readSize) + "Pieces" +
                                  std::to_string(info.param.pieceSize);
                         });

// However many lines come, the room stays the same: the stride doubles,
// and what is kept is a true start at or before each line.
TEST(LineIndexTest, KeepsItsRoomWhateverTheLineCount) {
  const int64_t big = int64_t{5} << 30;  // past 32 bits
  for (const size_t room : {size_t{2}, size_t{16}, size_t{1000}}) {
    LineIndex index(room);
    const int64_t lines = 200000;
    for (int64_t line = 1; line <= lines; ++line) index.Record(line, big + line * 11);
    EXPECT_LT(index.kept(), room + 1);
    EXPECT_EQ(index.Highest().line, lines);
    EXPECT_EQ(index.Highest().position, big + lines * 11);
    for (const int64_t line : {int64_t{1}, int64_t{2}, int64_t{777}, lines - 1, lines, lines + 9}) {
      const LineStart kept = index.AtOrBefore(line);
      EXPECT_LE(kept.line, line);
      EXPECT_GT(kept.line, line - 2 * index.stride()) << "room " << room << " line " << line;
      EXPECT_EQ(kept.position, kept.line == 1 ? 0 : big + kept.line * 11);
    }
    index.Forget();
    EXPECT_EQ(index.Highest().line, 1);
    EXPECT_EQ(index.AtOrBefore(50).line, 1);
  }
}

TEST(CountByteTest, CountsAndFindsTheNthAtEveryAlignment) {
  const std::string bytes = RandomText(9, 3000, "\rab");
  for (size_t from = 0; from < 40; ++from) {
    for (size_t to = from; to <= bytes.size(); to += 97) {
      const char* begin = bytes.data() + from;
      const char* end = bytes.data() + to;
      const size_t count = static_cast<size_t>(std::count(begin, end, '\r'));
      ASSERT_EQ(CountByte(begin, end, '\r'), count);
      for (const size_t n : {size_t{1}, count / 2 + 1, count, count + 1}) {
        const auto [at, found] = NthByte(begin, end, '\r', n);
        ASSERT_EQ(found, std::min(n, count));
        if (found == 0) {
          ASSERT_EQ(at, nullptr);
          continue;
        }
        ASSERT_EQ(*at, '\r');
        ASSERT_EQ(static_cast<size_t>(std::count(begin, at + 1, '\r')), found);
      }
    }
  }
}

}  // namespace
}  // namespace rorodir
