// The report changing under an open viewer: cut short, emptied, grown or
// removed by someone else between two keys. The viewer keeps answering
// keys, End still ends on the end marker, Esc closes it and the screen
// comes back as it was.
#include <unistd.h>

#include <string>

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
