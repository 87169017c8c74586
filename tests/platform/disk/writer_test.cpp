#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/disk/host_file.h"
#include "platform/signal_guard.h"
#include "support/fake_machine.h"
#include "support/resource_limits.h"

namespace rorodir {
namespace {

// Written bytes may wait in memory; a position or a length never shows
// less than was written, and the committed file holds every byte.
TEST(ReplacingWriter, PositionsCountEveryByteAndTheCommittedFileHoldsThem) {
  TempFolder temp;
  const std::string target = temp.path() + "/MAPS.LST";
  WriteFault none;
  ReplacingWriter writer(target, none);
  writer.Write("M1 M1");
  EXPECT_EQ(writer.Position(), 5);
  EXPECT_EQ(writer.Length(), 5);
  writer.Write("\r\n");
  writer.Write("M2");
  writer.SetPosition(0);
  writer.Write("X");
  EXPECT_EQ(writer.Position(), 1);
  EXPECT_EQ(writer.Length(), 9);
  writer.SetPosition(9);
  for (int i = 0; i < 20000; ++i) writer.Write("abcd");  // past what waits in memory
  EXPECT_EQ(writer.Length(), 9 + 80000);
  ASSERT_TRUE(writer.Commit());
  const std::string content = temp.ReadFile("MAPS.LST");
  EXPECT_EQ(content.substr(0, 9), "X1 M1\r\nM2");
  EXPECT_EQ(content.size(), 9u + 80000u);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 9 + 80000);
}

// Writes of every size about where the bytes waiting in memory (64 KiB)
// fill up, and an empty one among them: the file holds them all in order.
TEST(ReplacingWriter, WritesAboutAFullBufferKeepTheirOrder) {
  constexpr size_t kFull = 64 * 1024;
  const std::vector<std::vector<size_t>> cases = {
      {kFull - 1, 1},    {kFull},           {1, kFull - 1},       {kFull - 1, 2},
      {0, kFull, 0, 3},  {kFull + 1},       {kFull, kFull, 5},    {3, kFull, 4},
      {kFull / 2, kFull / 2, kFull / 2}};
  for (const std::vector<size_t>& sizes : cases) {
    TempFolder temp;
    WriteFault none;
    ReplacingWriter writer(temp.path() + "/RORODIR.TXT", none);
    std::string expected;
    char fill = 'a';
    for (size_t size : sizes) {
      const std::string piece(size, fill++);
      writer.Write(piece);
      expected += piece;
      EXPECT_EQ(writer.Position(), static_cast<int64_t>(expected.size()));
    }
    ASSERT_TRUE(writer.Commit());
    EXPECT_TRUE(temp.ReadFile("RORODIR.TXT") == expected) << "sizes from " << sizes.front();
  }
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A signal that ends the program while a replacement is being written
// takes the temporary file with it; the old file stays.
class SignalWhileWriting : public ::testing::TestWithParam<int> {};

TEST_P(SignalWhileWriting, RemovesTheTemporaryAndKeepsTheOldFile) {
  TempFolder temp;
  temp.WriteFile("MAPS.LST", "old\r\n");
  const std::string target = temp.path() + "/MAPS.LST";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ForbidCoreFiles();
    InstallSignalGuard(nullptr);
    WriteFault none;
    ReplacingWriter first(target, none);
    ReplacingWriter second(temp.path() + "/RORODIR.TXT", none);
    for (int i = 0; i < 1000; ++i) first.Write("MAP MAP\r\n");
    second.Write("half a line");
    ::raise(GetParam());
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
  EXPECT_EQ(FolderEntries(temp.path()), std::vector<std::string>{"MAPS.LST"});
  EXPECT_EQ(temp.ReadFile("MAPS.LST"), "old\r\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileWriting,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                           SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                           SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
                                           SIGSYS),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Finished writers leave nothing armed: a later signal removes nothing of
// theirs, whatever name a file now has.
TEST(SignalWhileWriting, ACommittedOrAbandonedWriterLeavesNothingArmed) {
  TempFolder temp;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallSignalGuard(nullptr);
    WriteFault none;
    {
      ReplacingWriter kept(temp.path() + "/KEPT.TXT", none);
      kept.Write("kept");
      kept.Commit();
      ReplacingWriter dropped(temp.path() + "/DROPPED.TXT", none);
      dropped.Write("dropped");
      // The temporary's name, taken again by some other file.
      const std::string name = dropped.temporaryPath();
      dropped.Abandon();
      std::ofstream(name) << "another program's";
    }
    ::raise(SIGTERM);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status)) << status;
  const std::vector<std::string> left = FolderEntries(temp.path());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(temp.ReadFile("KEPT.TXT"), "kept");
  EXPECT_EQ(temp.ReadFile(left[0]), "another program's");
}

}  // namespace
}  // namespace rorodir
