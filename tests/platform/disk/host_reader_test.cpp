// Reading a line longer than the read buffer a second time from its start
// (the viewer's End does, on a file without line ends) gives what reading
// it afresh gives, also after the file has changed.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/disk/host_file.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

struct AgainCase {
  const char* name;
  std::string content;
  size_t firstKeep, againKeep;
  std::string changedTo;  // "" leaves the file as it is between the reads
};

class ReadLineAgain : public testing::TestWithParam<AgainCase> {};

TEST_P(ReadLineAgain, GivesWhatAFreshReadGives) {
  const AgainCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder.WriteFile("t.txt", c.content);
  HostReader reader(path);
  reader.ReadLine(c.firstKeep);
  const int64_t after = reader.Position();
  if (!c.changedTo.empty()) {
    // Another length, so the change shows even within the clock's grain.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.changedTo;
  }
  reader.SetPosition(0);
  const std::string again = reader.ReadLine(c.againKeep);
  const int64_t againAfter = reader.Position();
  const std::string rest = reader.ReadLine(SIZE_MAX);

  HostReader fresh(path);
  EXPECT_EQ(again, fresh.ReadLine(c.againKeep));
  EXPECT_EQ(againAfter, fresh.Position());
  EXPECT_EQ(rest, fresh.ReadLine(SIZE_MAX));
  if (c.changedTo.empty()) {
    EXPECT_EQ(againAfter, after);
  }
}

const std::string kLong(300000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, ReadLineAgain,
    testing::Values(AgainCase{"SameLimit", kLong + "\r\nnext", 100, 100, ""},
                    AgainCase{"SmallerLimit", kLong + "\r\nnext", 100, 7, ""},
                    AgainCase{"LargerLimit", kLong + "\r\nnext", 100, 200000, ""},
                    AgainCase{"SkippedThenRead", kLong + "\r\nnext", 0, 50, ""},
                    AgainCase{"WholeLineKept", kLong + "\r\nnext", SIZE_MAX, 1000, ""},
                    AgainCase{"NoLineEnd", kLong, 100, 100, ""},
                    AgainCase{"EndsAtCtrlZ", kLong + "\x1a" "after", 100, 100, ""},
                    AgainCase{"FileChanged", kLong + "\r\nnext", 100, 100, "short\r\nnew"},
                    AgainCase{"FileGrew", kLong, 100, 100, kLong + "yy\r\nnew"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rorodir
