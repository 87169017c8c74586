// The report changing under an open viewer: cut short, emptied, grown or
// removed by someone else between two keys. The viewer keeps answering
// keys, End still ends on the end marker, Esc closes it and the screen
// comes back as it was.
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "viewer_fixture.h"

namespace rorodir {
namespace {

struct ChangeCase {
  const char* name;
  void (*change)(ViewerTest&);
};

class FileChangedUnderTheViewer : public ViewerTest,
                                  public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(FileChangedUnderTheViewer, KeepsAnsweringAndRestoresTheScreen) {
  WriteLines(400);
  const Video::Page before = fake.video.page();
  keys.Extended(scan::kPgDn, 3)
      .Then([&] { GetParam().change(*this); })
      .Extended(scan::kPgDn, 2)
      .Extended(scan::kUp)
      .Extended(scan::kPgUp, 6)
      .Extended(scan::kHome)
      .Extended(scan::kAltL)
      .Type("350")
      .Key(13)
      .Extended(scan::kCtrlRight, 2)
      .Extended(scan::kCtrlLeft, 2)
      .Extended(scan::kEnd)
      .Then([&] { EXPECT_EQ(Row(1), VisibleSlice(kMarker, 1, kWidth)); })
      .Extended(scan::kHome)
      .Extended(scan::kDown)
      .Extended(scan::kEnd)
      .Then([&] { EXPECT_EQ(Row(1), VisibleSlice(kMarker, 1, kWidth)); })
      .Key(27);
  EXPECT_EQ(View(8, 1), 0);
  EXPECT_EQ(keys.keysRead, 3 + 2 + 1 + 6 + 1 + 1 + 3 + 1 + 2 + 2 + 1 + 1 + 1 + 1 + 1);
  EXPECT_EQ(fake.video.page(), before);
  EXPECT_EQ(services.files.LowestFreeNumber(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileChangedUnderTheViewer,
    ::testing::Values(
        ChangeCase{"CutShort", [](ViewerTest& t) { t.WriteRaw("Line 1\r\nLine 2\r\n"); }},
        ChangeCase{"Emptied", [](ViewerTest& t) { t.WriteRaw(""); }},
        ChangeCase{"CutInsideALine", [](ViewerTest& t) { t.WriteRaw(std::string(20000, 'x')); }},
        ChangeCase{"Grown", [](ViewerTest& t) { t.WriteLines(3000); }},
        ChangeCase{"EndMarkOnly", [](ViewerTest& t) { t.WriteRaw("\x1a"); }},
        ChangeCase{"Removed", [](ViewerTest& t) { ::unlink(t.HostPath().c_str()); }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir

namespace rorodir {
namespace {

// The viewer follows the file it shows: once the file is written to (cut,
// emptied, appended to), End, Home and the search show its new lines.
struct FollowCase {
  const char* name;
  // Changes the file; returns its lines afterwards.
  std::vector<std::string> (*change)(ViewerTest&);
};

std::vector<std::string> NewLines(int count, const char* word) {
  std::vector<std::string> out;
  for (int n = 1; n <= count; ++n) out.push_back(std::string(word) + " " + std::to_string(n) + " new");
  return out;
}

void Append(ViewerTest& t, const std::vector<std::string>& more) {
  std::ofstream out(t.HostPath(), std::ios::binary | std::ios::app);
  out << JoinLines(more);
}

class FollowsTheFile : public ViewerTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowsTheFile, EndHomeAndTheSearchShowTheNewLines) {
  WriteLines(400);
  std::vector<std::string> after;
  keys.Extended(scan::kPgDn, 3)
      .Extended(scan::kEnd)
      .Then([&] {
        ExpectShowing(401, false);
        after = GetParam().change(*this);
        lines = after;
      })
      .Extended(scan::kEnd)
      .Then([&] { ExpectShowing(static_cast<int>(after.size()) + 1, false); })
      .Extended(scan::kHome)
      .Then([&] { ExpectShowing(1, true); })
      .Then([&] {
        // Changed again, with the viewer on line 1: the search finds a line
        // only the newest file has.
        std::vector<std::string> again = NewLines(90, "again");
        again.insert(again.begin(), after.begin(), after.begin() + 5);
        WriteRaw(JoinLines(again));
        lines = again;
      })
      .Key('/')
      .Type("again 77 ")
      .Key(13)
      .Then([&] { ExpectShowing(5 + 77, false); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

// A search back from far down a file written afresh finds the new line.
TEST_F(ViewerTest, SearchingBackInAFileWrittenAfreshFindsItsNewLines) {
  WriteLines(400);
  keys.Extended(scan::kAltL)
      .Type("300")
      .Key(13)
      .Then([&] {
        lines = NewLines(600, "fresh");
        WriteRaw(JoinLines(lines));
      })
      .Key('?')
      .Type("fresh 250 ")
      .Key(13)
      .Then([&] { ExpectShowing(250, true); })
      .Key(27);
  EXPECT_EQ(View(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FollowsTheFile,
    ::testing::Values(
        FollowCase{"EmptiedThenLonger",
                   [](ViewerTest& t) {
                     t.WriteRaw("");
                     const std::vector<std::string> now = NewLines(700, "grown");
                     Append(t, now);
                     return now;
                   }},
        FollowCase{"CutThenAppended",
                   [](ViewerTest& t) {
                     std::vector<std::string> now(t.lines.begin(), t.lines.begin() + 10);
                     t.WriteRaw(JoinLines(now));
                     const std::vector<std::string> more = NewLines(45, "appended");
                     Append(t, more);
                     now.insert(now.end(), more.begin(), more.end());
                     return now;
                   }},
        FollowCase{"AppendedOnly",
                   [](ViewerTest& t) {
                     std::vector<std::string> now = t.lines;
                     const std::vector<std::string> more = NewLines(300, "appended");
                     Append(t, more);
                     now.insert(now.end(), more.begin(), more.end());
                     return now;
                   }}),
    [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir
