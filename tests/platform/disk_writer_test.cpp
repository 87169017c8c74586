#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/fake_machine.h"
#include "platform/host_file.h"

namespace rorodir {
namespace {

// Texts of an unfinished line may wait in memory; a finished line, a
// position or a length never shows less than was written.
TEST(ReplacingWriter, FinishedLinesReachTheHostAndPositionsCountEveryByte) {
  TempFolder temp;
  const std::string target = temp.path() + "/MAPS.LST";
  WriteFault none;
  ReplacingWriter writer(target, none);
  writer.Write("M1 M1");
  EXPECT_EQ(writer.Position(), 5);
  EXPECT_EQ(writer.Length(), 5);
  writer.Write("\r\n");
  EXPECT_EQ(temp.ReadFile(writer.temporaryPath().substr(temp.path().size() + 1)), "M1 M1\r\n");
  writer.Write("M2");
  writer.SetPosition(0);
  writer.Write("X");
  EXPECT_EQ(writer.Position(), 1);
  EXPECT_EQ(writer.Length(), 9);
  writer.SetPosition(9);
  for (int i = 0; i < 20000; ++i) writer.Write("abcd");  // past one reservation
  EXPECT_EQ(writer.Length(), 9 + 80000);
  ASSERT_TRUE(writer.Commit());
  const std::string content = temp.ReadFile("MAPS.LST");
  EXPECT_EQ(content.substr(0, 9), "X1 M1\r\nM2");
  EXPECT_EQ(content.size(), 9u + 80000u);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 9 + 80000);
}

}  // namespace
}  // namespace rorodir
