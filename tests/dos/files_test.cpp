/*
 * Exercises FileServices on temporary host folders that a FakeMachine presents as DOS drives,
 * comparing DOS results and error numbers with what lies on the host. Searching and reading come
 * first, then writing, where the rule tested throughout is that new bytes collect in a hidden
 * temporary and replace the old file only on a successful close. Links, permissions, ownership,
 * full disks and killed writers are all tried against that rule. Tests that must lose root rights,
 * hit a size limit or be killed do so in a forked child, which reports through its exit status.
 * Printing and free space close the set.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/files.h"
#include "platform/disk/host_file.h"
#include "platform/dos_error.h"
#include "support/ci_rule.h"
#include "support/error_of.h"
#include "support/fake_machine.h"
#include "support/resource_limits.h"

namespace rorodir {
namespace {

// Temporaries of files being written have names with a leading dot, so this list shows whether one
// is present or was left behind. The order is whatever the host gives.
std::vector<std::string> HiddenEntries(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.front() == '.') out.push_back(name);
  }
  return out;
}

// Permission bits together with the set-ID and sticky bits. stat follows links, and a failed stat
// leaves the zeroed struct, so the result is then 0.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Gives each test an empty drive C: in a host folder and a FileServices on it. Tests set up and
// inspect files by host path and act on them by DOS path.
class FilesTest : public testing::Test {
 protected:
  std::string Folder(const std::string& rel = "") const {
    return rel.empty() ? fake.driveC->path() : fake.driveC->path() + "/" + rel;
  }
  const TempFolder& temp() const { return *fake.driveC; }
  // Follows the calling order of a search: FirstMatch starts it and NextMatch continues it until
  // the empty text marks the end.
  std::vector<Text> AllMatches(std::string_view pattern) {
    std::vector<Text> out;
    for (Text t = files.FirstMatch(pattern); !t.empty(); t = files.NextMatch()) out.push_back(t);
    return out;
  }
  FakeMachine fake;
  // Takes fake.machine, so it must be declared after fake; it is then also destroyed first, while
  // the drive still exists.
  FileServices files{fake.machine};
};

// --- directory search ------------------------------------------------------

TEST_F(FilesTest, SearchGivesOrdinaryFilesByShortName) {
  temp().WriteFile("maps/E1M1.BSP", "");
  temp().WriteFile("maps/E1M10.BSP", "");
  temp().WriteFile("maps/E1M2.BSP", "");
  temp().WriteFile("maps/my map.bsp", "");
  temp().WriteFile("maps/.hidden.bsp", "");
  temp().WriteFile("maps/readme.txt", "");
  temp().MakeFolder("maps/folder.bsp");
  files.ChangeDirectory("MAPS");
  // The hidden file and the folder named like a map are left out, and the name with a blank
  // appears under its short alias.
  EXPECT_EQ(AllMatches("*.BSP"),
            (std::vector<Text>{"E1M1.BSP", "E1M10.BSP", "E1M2.BSP", "MYMAP~1.BSP"}));
  EXPECT_EQ(files.NextMatch(), "");
  files.ChangeDirectory("\\");
  EXPECT_EQ(AllMatches("C:\\MAPS\\*.bsp").size(), 4u);
  // The four maps and readme.txt.
  EXPECT_EQ(AllMatches("C:\\MAPS\\").size(), 5u);  // *.* appended
  // The question mark stands for one character, so E1M10 does not match.
  EXPECT_EQ(AllMatches("MAPS\\E1M?.BSP"), (std::vector<Text>{"E1M1.BSP", "E1M2.BSP"}));
  files.ChangeDirectory("MAPS");
  // A bare drive letter means everything in that drive's current folder, here MAPS.
  EXPECT_EQ(AllMatches("C:").size(), 5u);
}

// A missing folder, a missing drive and an empty pattern end the search like an empty folder does,
// without raising an error.
TEST_F(FilesTest, SearchOfNothingGivesTheEmptyTextAtOnce) {
  temp().MakeFolder("empty");
  EXPECT_EQ(files.FirstMatch("EMPTY\\*.BSP"), "");
  EXPECT_EQ(files.FirstMatch("C:\\NOPE\\*.BSP"), "");
  EXPECT_EQ(files.FirstMatch("Q:\\*.BSP"), "");
  EXPECT_EQ(files.FirstMatch(""), "");
  EXPECT_EQ(files.NextMatch(), "");
}

TEST_F(FilesTest, SearchNamesFollowTheAliasRules) {
  temp().WriteFile("m/e1m1.bsp", "");
  temp().WriteFile("m/E1M1.BSP", "");
  temp().WriteFile("m/caf\xc3\xa9.bsp", "");
  temp().WriteFile("m/new\nline.bsp", "");
  temp().WriteFile("m/bad\xff.bsp", "");
  temp().WriteFile("m/st*r.bsp", "");
  // The name that already is a valid short name keeps it, and the lower-case twin gets ~1. The
  // UTF-8 e with acute becomes byte 0x90, its capital in code page 437, while a newline, a star
  // and an invalid byte become underscores. The order is that of the host names by bytes, so the
  // capital E comes before the small letters.
  EXPECT_EQ(AllMatches("M\\*.BSP"), (std::vector<Text>{"E1M1.BSP", "BAD_~1.BSP", "CAF\x90.BSP",
                                                        "E1M1~1.BSP", "NEW_LI~1.BSP", "ST_R~1.BSP"}));
}

// The answer agrees with the search: hidden files and folders do not count, and an empty name or a
// missing folder is a plain no, not an error.
TEST_F(FilesTest, FileExistsMeansASearchFindsAnOrdinaryFile) {
  temp().WriteFile("report.txt", "x");
  temp().WriteFile(".secret", "x");
  temp().MakeFolder("sub");
  EXPECT_TRUE(files.FileExists("REPORT.TXT"));
  EXPECT_TRUE(files.FileExists("C:\\report.txt"));
  EXPECT_FALSE(files.FileExists(".secret"));
  EXPECT_FALSE(files.FileExists("SUB"));
  EXPECT_FALSE(files.FileExists("NOPE.TXT"));
  EXPECT_FALSE(files.FileExists(""));
  EXPECT_FALSE(files.FileExists("C:\\NOPE\\REPORT.TXT"));
}

// The running search is state inside files, so the lookup in the middle must not use up or restart
// it: NextMatch still goes on to B.BSP.
TEST_F(FilesTest, FileExistsLeavesARunningSearchAlone) {
  temp().WriteFile("a.bsp", "");
  temp().WriteFile("b.bsp", "");
  EXPECT_EQ(files.FirstMatch("*.BSP"), "A.BSP");
  EXPECT_TRUE(files.FileExists("A.BSP"));
  EXPECT_EQ(files.NextMatch(), "B.BSP");
}

// --- reading ---------------------------------------------------------------

struct ReadCase {
  const char* title;
  std::string content;
  std::vector<std::string> lines;
};

class ReadLines : public FilesTest, public testing::WithParamInterface<ReadCase> {};

// Reads until EndOfFile as a caller would, so a file without lines must report its end before the
// first read. One read more must raise an error, not return an empty line.
TEST_P(ReadLines, EndAtCrCtrlZOrTheEnd) {
  temp().WriteFile("t.txt", GetParam().content);
  files.OpenForReading("T.TXT", 1);
  std::vector<std::string> lines;
  while (!files.EndOfFile(1)) lines.push_back(files.ReadLine(1));
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_EQ(ErrorOf([&] { files.ReadLine(1); }), error::kInputPastEnd);
  files.Close(1);
}

// CR ends a line and an LF right after it is swallowed; an LF on its own is ordinary text. Thus A
// CR CR LF B gives A, an empty line and B. Ctrl-Z ends both the line and the file, so a B after it
// is never seen. With 65535 letters the CR is the last byte of the first 64 KB and its LF the
// first of the next, so the pair must be recognised across two buffer fills.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadLines,
    testing::Values(ReadCase{"cr_lf", "A\r\nB\r\n", {"A", "B"}},
                    ReadCase{"last_line_without_cr", "A\r\nB", {"A", "B"}},
                    ReadCase{"lone_lf_stays", "A\nB\n", {"A\nB\n"}},
                    ReadCase{"lone_cr", "A\rB", {"A", "B"}},
                    ReadCase{"cr_cr_lf", "A\r\r\nB", {"A", "", "B"}},
                    ReadCase{"ctrl_z_ends_line_and_file", "A\x1a" "B\r\n", {"A"}},
                    ReadCase{"ctrl_z_after_line", "A\r\n\x1a", {"A"}},
                    ReadCase{"empty_file", "", {}},
                    ReadCase{"one_empty_line", "\r\n", {""}},
                    ReadCase{"cr_lf_across_the_buffer_edge",
                             std::string(65535, 'a') + "\r\nb", {std::string(65535, 'a'), "b"}},
                    ReadCase{"long_line", std::string(200000, 'x') + "\r\ny",
                             {std::string(200000, 'x'), "y"}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(FilesTest, ReadLineDropsBytesPastKeepAtMost) {
  temp().WriteFile("t.txt", std::string(200000, 'x') + "\r\nshort\r\n");
  files.OpenForReading("T.TXT", 1);
  EXPECT_EQ(files.ReadLine(1, 10), std::string(10, 'x'));
  // The bytes beyond the limit are dropped from the result but still read: 200000 letters and CR
  // LF leave the position at 200002, so the next call starts at the next line.
  EXPECT_EQ(files.Position(1), 200002);
  EXPECT_EQ(files.ReadLine(1, 10), "short");
}

TEST_F(FilesTest, PositionsAreByteOffsets) {
  temp().WriteFile("t.txt", "AB\r\nCD");
  files.OpenForReading("T.TXT", 3);
  EXPECT_EQ(files.Length(3), 6);
  EXPECT_EQ(files.Position(3), 0);
  EXPECT_EQ(files.ReadLine(3), "AB");
  // Past the two letters and their CR LF.
  EXPECT_EQ(files.Position(3), 4);
  files.SetPosition(3, 0);
  EXPECT_EQ(files.ReadLine(3), "AB");
  // A position inside a line is allowed; reading gives the rest of that line.
  files.SetPosition(3, 1);
  EXPECT_EQ(files.ReadLine(3), "B");
  files.SetPosition(3, 4);
  EXPECT_EQ(files.ReadLine(3), "CD");
  EXPECT_TRUE(files.EndOfFile(3));
  // Moving past the end is no error and simply leaves the file at its end, while a negative
  // position is refused.
  files.SetPosition(3, 100);
  EXPECT_TRUE(files.EndOfFile(3));
  EXPECT_EQ(ErrorOf([&] { files.SetPosition(3, -1); }), error::kIllegalFunctionCall);
}

// --- writing ---------------------------------------------------------------

// A name padded to NextZone reaches the next print zone, 1 to 14 blanks on,
// never 0; the padded line is the line WriteLine writes.
TEST_F(FilesTest, ALinePaddedToEachNextZoneIsWrittenAsIs) {
  const std::vector<std::vector<size_t>> rows = {
      {0, 0, 0}, {1, 13}, {13, 14, 15}, {27, 28}, {40}, {14, 0, 100, 2}};
  files.CreateForWriting("LINES.TXT", 2);
  std::string expected;
  for (const std::vector<size_t>& row : rows) {
    Text line;
    char fill = 'a';
    // Names are joined on one line, with padding after all but the last. Lengths 1 and 13 give the
    // letter a, 13 blanks up to column 14, then 13 letters b.
    for (size_t i = 0; i < row.size(); ++i) {
      const std::string name(row[i], fill++);
      line += name;
      if (i + 1 < row.size()) {
        const size_t before = line.size();
        // Zones are 14 wide and a full one moves on to the next: 13 goes to 14, 14 to 28, and an
        // empty line to 14.
        line.resize(NextZone(line.size()), ' ');
        EXPECT_GE(line.size() - before, 1u);
        EXPECT_LE(line.size() - before, 14u);
        EXPECT_EQ(line.size() % 14, 0u);
      }
    }
    files.WriteLine(2, line);
    expected += line + "\r\n";
  }
  files.Close(2);
  const std::string lines = temp().ReadFile("LINES.TXT");
  EXPECT_EQ(lines, expected);
  // Two empty names padded to 28 blanks and CR LF make 30 bytes, the second row 27 and CR LF makes
  // 29: 59 together.
  EXPECT_EQ(lines.substr(0, 59), std::string(14, ' ') + std::string(14, ' ') + "\r\n" +
                                     "a" + std::string(13, ' ') + std::string(13, 'b') + "\r\n");
}

TEST_F(FilesTest, NumbersAreCheckedAndLowestFreeIsFound) {
  temp().WriteFile("a.txt", "x");
  EXPECT_EQ(files.LowestFreeNumber(), 1);
  files.OpenForReading("A.TXT", 1);
  files.CreateForWriting("B.TXT", 2);
  EXPECT_EQ(files.LowestFreeNumber(), 3);
  // A number in use is refused for a second file even if the first was opened for writing.
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading("A.TXT", 2); }), error::kFileAlreadyOpen);
  // File numbers run from 1 to 255, so both neighbours of that range fail.
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading("A.TXT", 0); }), error::kBadFileNumber);
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading("A.TXT", 256); }), error::kBadFileNumber);
  // Writing to a file opened for reading, reading from one being written and using a number that
  // was never opened all give the same error.
  EXPECT_EQ(ErrorOf([&] { files.WriteText(1, "x"); }), error::kBadFileNumber);
  EXPECT_EQ(ErrorOf([&] { files.ReadLine(2); }), error::kBadFileNumber);
  EXPECT_EQ(ErrorOf([&] { files.WriteText(7, "x"); }), error::kBadFileNumber);
  files.Close(1);
  EXPECT_EQ(files.LowestFreeNumber(), 1);
  // Closing frees the number at once, so a second close finds nothing.
  EXPECT_EQ(ErrorOf([&] { files.Close(1); }), error::kBadFileNumber);
  files.CloseAll();
  EXPECT_EQ(files.LowestFreeNumber(), 1);
  EXPECT_EQ(temp().ReadFile("B.TXT"), "");
}

// A file kept in memory takes lines as a written file does, holds a
// number until its bytes are taken, and touches no disk.
TEST_F(FilesTest, AFileInMemoryGivesItsBytesOnce) {
  // Counted again at the end: neither the files in memory nor the discarded one on disk may leave
  // an entry behind.
  const auto entriesBefore =
      std::distance(std::filesystem::directory_iterator(Folder()), std::filesystem::directory_iterator());
  files.CreateInMemory(1);
  EXPECT_EQ(ErrorOf([&] { files.CreateInMemory(1); }), error::kFileAlreadyOpen);
  files.WriteLine(1, "TITLE");
  files.WriteText(1, "A");
  files.EndLine(1);
  // TITLE and A with a CR LF each are 7 + 3 bytes.
  EXPECT_EQ(files.Length(1), 10);
  EXPECT_EQ(files.Position(1), 10);
  EXPECT_EQ(ErrorOf([&] { files.SetPosition(1, 0); }), error::kBadFileNumber);
  EXPECT_EQ(ErrorOf([&] { files.ReadLine(1); }), error::kBadFileNumber);
  EXPECT_EQ(files.LowestFreeNumber(), 2);
  EXPECT_EQ(files.CloseInMemory(1), "TITLE\r\nA\r\n");
  EXPECT_EQ(files.LowestFreeNumber(), 1);
  EXPECT_EQ(ErrorOf([&] { files.CloseInMemory(1); }), error::kBadFileNumber);
  // Dropped unread with the others.
  files.CreateInMemory(2);
  files.WriteLine(2, "LOST");
  files.CloseAll();
  EXPECT_EQ(files.LowestFreeNumber(), 1);
  // A file on disk is not one in memory.
  files.CreateForWriting("B.TXT", 1);
  // The number is in use, but by a file on disk, so it is refused just like an unused one.
  EXPECT_EQ(ErrorOf([&] { files.CloseInMemory(1); }), error::kBadFileNumber);
  files.Discard(1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), std::filesystem::directory_iterator()),
            entriesBefore);
}

// A missing file, a missing folder and a missing drive have separate error numbers. A folder
// counts as not found when read but as an access error when written. None of the failures may keep
// number 1 occupied.
TEST_F(FilesTest, OpeningAndCreatingFailWithTheirErrorNumbers) {
  temp().MakeFolder("sub");
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading("NOPE.TXT", 1); }), error::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading("SUB", 1); }), error::kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading("NOPE\\A.TXT", 1); }), error::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files.OpenForReading("Q:\\A.TXT", 1); }), error::kDeviceUnavailable);
  EXPECT_EQ(ErrorOf([&] { files.CreateForWriting("NOPE\\A.TXT", 1); }), error::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { files.CreateForWriting("A*B.TXT", 1); }), error::kBadFileName);
  EXPECT_EQ(ErrorOf([&] { files.CreateForWriting("SUB", 1); }), error::kPathFileAccessError);
  EXPECT_EQ(files.LowestFreeNumber(), 1);
}

// The first folder refuses new entries. The second accepts them but holds a read-only file: the
// host would let a rename replace it there, so the refusal has to come from the file's own mode.
TEST_F(FilesTest, ReadOnlyPlacesRefuseTheFile) {
  temp().WriteFile("locked/old.txt", "x");
  temp().WriteFile("open/old.txt", "x");
  ::chmod(Folder("locked/old.txt").c_str(), 0444);
  ::chmod(Folder("open/old.txt").c_str(), 0444);
  ::chmod(Folder("locked").c_str(), 0555);
  ::chmod(Folder("open").c_str(), 0777);
  ::chmod(Folder().c_str(), 0755);
  const std::string folder = Folder();
  // Root may write anywhere: the checks run in a child that is nobody.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, since after setuid the process may no longer change it. _exit ends the
    // child without running the destructors of its copies of the fixture or the rest of the test
    // program; 99 tells the parent that rights could not be dropped.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    DriveTable t;
    // Drive letters are indices from A at 0, so 2 is C:.
    t[2] = folder;
    FakeMachine machine(t, folder);
    FileServices childFiles(machine.machine);
    const int intoLockedFolder = ErrorOf([&] { childFiles.CreateForWriting("LOCKED\\NEW.TXT", 1); });
    const int overReadOnlyFile = ErrorOf([&] { childFiles.CreateForWriting("OPEN\\OLD.TXT", 2); });
    ::_exit(intoLockedFolder == error::kPermissionDenied && overReadOnlyFile == error::kPermissionDenied
                ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // A child that could not become nobody has tested nothing, so this must not count as a pass.
  if (WEXITSTATUS(status) == 99) RORODIR_SKIP_OR_FAIL_UNDER_CI("cannot drop privileges");
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(temp().ReadFile("open/old.txt"), "x");
}

// The DOS name is looked up without regard to case, so the new bytes go under the existing
// lower-case name and no second file in capitals appears.
TEST_F(FilesTest, ReplacesTheFileUnderItsStoredNameKeepingItsMode) {
  temp().WriteFile("baseq2/maps.lst", "old\r\n");
  ::chmod(Folder("baseq2/maps.lst").c_str(), 0640);
  files.CreateForWriting("BASEQ2\\MAPS.LST", 1);
  files.WriteText(1, "new");
  EXPECT_EQ(temp().ReadFile("baseq2/maps.lst"), "old\r\n");  // until it is closed
  // The one hidden entry is the temporary that holds the new bytes. It lies in the target's own
  // folder.
  EXPECT_EQ(HiddenEntries(Folder("baseq2")).size(), 1u);
  files.EndLine(1);
  files.Close(1);
  EXPECT_EQ(temp().ReadFile("baseq2/maps.lst"), "new\r\n");
  EXPECT_EQ(ModeOf(Folder("baseq2/maps.lst")), 0640u);
  EXPECT_TRUE(HiddenEntries(Folder("baseq2")).empty());
  EXPECT_FALSE(std::filesystem::exists(Folder("baseq2/MAPS.LST")));
}

// MAPS.LST as a link: replaced behind the link when its final target is a
// file of the same drive, else refused as a denied access with nothing
// written anywhere. "@" stands for a folder outside the drive, "%" for the
// same reached by a relative path, "^" for the drive's own folder.
struct LinkedCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> links;  // at, target
  const char* written;  // the file that gets the new bytes; "" when refused
  int error;
};

class LinkedTarget : public FilesTest, public testing::WithParamInterface<LinkedCase> {
 protected:
  // A second temporary folder that is not part of drive C:.
  TempFolder outside;
};

// Puts up the links, writes through MAPS.LST and then looks at all possible targets: the link must
// still be a link, the file outside must be untouched, and the bytes must be in the expected file
// or nowhere.
TEST_P(LinkedTarget, IsReplacedOnlyInsideTheDrive) {
  const LinkedCase& c = GetParam();
  temp().WriteFile("real.lst", "old");
  temp().WriteFile("sub/deep.lst", "old");
  outside.WriteFile("victim", "precious");
  const auto expand = [&](std::string path) {
    if (path.starts_with("@")) return outside.path() + path.substr(1);
    if (path.starts_with("^")) return Folder() + path.substr(1);
    if (path.starts_with("%")) {
      // Goes up from the drive's folder and down into the other one, which works because both
      // temporary folders share a parent.
      return "../" + std::filesystem::path(outside.path()).filename().string() + path.substr(1);
    }
    return path;
  };
  for (const auto& [at, target] : c.links) {
    ASSERT_EQ(::symlink(expand(target).c_str(), Folder(at).c_str()), 0) << at;
  }
  // Creating, writing and closing run as one step, so the case fixes which error comes out but not
  // which of the three raises it.
  const int error = ErrorOf([&] {
    files.CreateForWriting("MAPS.LST", 1);
    files.WriteText(1, "new");
    files.Close(1);
  });
  EXPECT_EQ(error, c.error);
  EXPECT_TRUE(std::filesystem::is_symlink(Folder("MAPS.LST")));
  EXPECT_EQ(outside.ReadFile("victim"), "precious");
  EXPECT_EQ(std::filesystem::exists(outside.path() + "/new"), false);
  // Tests the first character: an empty name means the case expects a refusal.
  if (*c.written) {
    EXPECT_EQ(temp().ReadFile(c.written), "new");
  } else {
    EXPECT_EQ(temp().ReadFile("real.lst"), "old");
    EXPECT_EQ(temp().ReadFile("sub/deep.lst"), "old");
  }
  // A refused or finished write must leave no temporary in the drive, the subfolder or the folder
  // outside.
  for (const std::string& folder : {Folder(), Folder("sub"), outside.path()}) {
    for (const std::string& name : HiddenEntries(folder)) ADD_FAILURE() << folder << "/" << name;
  }
}

// Chains are followed to their final target. A dangling link creates its target if the folder for
// it exists within the drive; a loop or a missing folder is refused. A link to a folder gives the
// same access error as naming the folder itself.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkedTarget,
    testing::Values(
        LinkedCase{"Relative", {{"MAPS.LST", "real.lst"}}, "real.lst", 0},
        LinkedCase{"Absolute", {{"MAPS.LST", "^/sub/deep.lst"}}, "sub/deep.lst", 0},
        LinkedCase{"Chain", {{"MAPS.LST", "one"}, {"one", "sub/deep.lst"}}, "sub/deep.lst", 0},
        LinkedCase{"DanglingInside", {{"MAPS.LST", "sub/fresh.lst"}}, "sub/fresh.lst", 0},
        LinkedCase{"OutOfTheDrive", {{"MAPS.LST", "@/victim"}}, "", error::kPermissionDenied},
        LinkedCase{"UpAndOut", {{"MAPS.LST", "%/victim"}}, "", error::kPermissionDenied},
        LinkedCase{"ChainOut", {{"MAPS.LST", "one"}, {"one", "@/victim"}}, "",
                   error::kPermissionDenied},
        LinkedCase{"DanglingOutside", {{"MAPS.LST", "@/new"}}, "", error::kPermissionDenied},
        LinkedCase{"Loop", {{"MAPS.LST", "one"}, {"one", "MAPS.LST"}}, "", error::kPermissionDenied},
        LinkedCase{"IntoNoFolder", {{"MAPS.LST", "nowhere/x.lst"}}, "", error::kPermissionDenied},
        LinkedCase{"ToAFolder", {{"MAPS.LST", "sub"}}, "", error::kPathFileAccessError}),
    [](const auto& info) { return std::string(info.param.name); });

// With the default drive table Z: is "/", which holds every file: a link
// planted in the game folder is followed only to a file inside the game
// folder itself, whatever the drive holds.
struct BoundCase {
  const char* name;
  const char* link;     // at the game folder's RORODIR.TXT; "@" the test's root
  const char* written;  // below the root; "" when refused
};

class GameFolderBound : public testing::TestWithParam<BoundCase> {};

// Everything here is on one drive, so the drive's edge refuses nothing and the narrower limit
// handed to CreateForWriting has to do it.
TEST_P(GameFolderBound, LinksLeadOnlyIntoTheGameFolder) {
  TempFolder root;
  root.WriteFile("game/maps/real.txt", "old");
  root.WriteFile("elsewhere/victim", "precious");
  // Its name starts with the game folder's: inside by the letters, not by
  // the folders.
  root.WriteFile("game-old/victim", "precious");
  DriveTable drives;
  drives[25] = "/";
  FakeMachine fake(drives, root.path());
  FileServices files(fake.machine);
  std::string target = GetParam().link;
  if (target.starts_with("@")) target = root.path() + target.substr(1);
  ASSERT_EQ(::symlink(target.c_str(), (root.path() + "/game/RORODIR.TXT").c_str()), 0);
  // The DOS path is asked from the disk because the root folder's host path, and so its short
  // names, differ from run to run.
  const Text game = *fake.disk->DosPathOfHostPath(root.path() + "/game");
  const int error = ErrorOf([&] {
    // The third argument names the folder that a followed link must stay in.
    files.CreateForWriting(game + "\\RORODIR.TXT", 1, game + "\\");
    files.WriteText(1, "new");
    files.Close(1);
  });
  EXPECT_EQ(root.ReadFile("elsewhere/victim"), "precious");
  EXPECT_EQ(root.ReadFile("game-old/victim"), "precious");
  // A refused dangling link must not create its target either.
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/game-old/new"));
  EXPECT_TRUE(std::filesystem::is_symlink(root.path() + "/game/RORODIR.TXT"));
  if (*GetParam().written) {
    EXPECT_EQ(error, 0);
    EXPECT_EQ(root.ReadFile(GetParam().written), "new");
  } else {
    EXPECT_EQ(error, error::kPermissionDenied);
    EXPECT_EQ(root.ReadFile("game/maps/real.txt"), "old");
  }
}

// Relative targets count from the folder of the link, so maps/real.txt is game/maps/real.txt,
// while ../game-old/victim ends in a neighbour whose path merely begins with the same letters.
INSTANTIATE_TEST_SUITE_P(
    Links, GameFolderBound,
    testing::Values(BoundCase{"IntoTheGameFolder", "maps/real.txt", "game/maps/real.txt"},
                    BoundCase{"OutOfItOnTheSameDrive", "../elsewhere/victim", ""},
                    BoundCase{"AbsoluteOutOfIt", "@/elsewhere/victim", ""},
                    BoundCase{"DanglingOutOfIt", "@/elsewhere/new", ""},
                    BoundCase{"IntoASiblingNamedLikeIt", "../game-old/victim", ""},
                    BoundCase{"DanglingIntoASiblingNamedLikeIt", "@/game-old/new", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A drive's folder bounds by whole folders: /d/c2 is no part of a drive at
// /d/c, for a link followed when writing nor for a path given whole.
TEST(DriveBound, ASiblingFolderNamedLikeTheDriveIsOutsideIt) {
  TempFolder root;
  root.MakeFolder("d/c/sub");
  root.WriteFile("d/c2/victim", "precious");
  DriveTable drives;
  drives[2] = root.path() + "/d/c";
  FakeMachine fake(drives, root.path() + "/d/c");
  FileServices files(fake.machine);
  const std::string links[] = {"../c2/victim", root.path() + "/d/c2/victim", root.path() + "/d/c2/new"};
  for (const std::string& target : links) {
    // Clears the link of the round before, since symlink fails on an existing name; in the first
    // round there is nothing to remove.
    std::filesystem::remove(root.path() + "/d/c/MAPS.LST");
    ASSERT_EQ(::symlink(target.c_str(), (root.path() + "/d/c/MAPS.LST").c_str()), 0);
    EXPECT_EQ(ErrorOf([&] {
                files.CreateForWriting("C:\\MAPS.LST", 1);
                files.WriteText(1, "new");
                files.Close(1);
              }),
              error::kPermissionDenied)
        << target;
  }
  EXPECT_EQ(root.ReadFile("d/c2/victim"), "precious");
  EXPECT_FALSE(std::filesystem::exists(root.path() + "/d/c2/new"));
  // A host path outside all drives has no DOS path, and comparing only the letters of /d/c would
  // wrongly give it one.
  EXPECT_EQ(fake.disk->DosPathOfHostPath(root.path() + "/d/c2/victim"), std::nullopt);
  EXPECT_EQ(fake.disk->DosPathOfHostPath(root.path() + "/d/c/sub"), std::optional<std::string>("C:\\sub"));
}

// A linked folder is a folder for reading; a file written in it must still
// lie inside the drive.
TEST_F(FilesTest, AFolderLinkedOutOfTheDriveTakesNoNewFile) {
  TempFolder outside;
  outside.WriteFile("MAPS.LST", "precious");
  ASSERT_EQ(::symlink(outside.path().c_str(), Folder("LINKED").c_str()), 0);
  temp().WriteFile("inside/MAPS.LST", "old");
  ASSERT_EQ(::symlink("inside", Folder("NEAR").c_str()), 0);
  EXPECT_EQ(ErrorOf([&] { files.CreateForWriting("LINKED\\MAPS.LST", 1); }), error::kPermissionDenied);
  EXPECT_EQ(ErrorOf([&] { files.CreateForWriting("LINKED\\NEW.TXT", 1); }), error::kPermissionDenied);
  EXPECT_EQ(outside.ReadFile("MAPS.LST"), "precious");
  // Still one entry: neither NEW.TXT nor a temporary was made outside.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()),
                          std::filesystem::directory_iterator()), 1);
  files.CreateForWriting("NEAR\\MAPS.LST", 1);
  files.WriteText(1, "new");
  files.Close(1);
  EXPECT_EQ(temp().ReadFile("inside/MAPS.LST"), "new");
}

// As root the replacement keeps the old file's owner and group; it never
// keeps set-user-ID or set-group-ID bits.
TEST_F(FilesTest, ReplacingKeepsOwnerAndGroupButNoSetIdBits) {
  if (::geteuid() != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("only root may give a file away");
  temp().WriteFile("MAPS.LST", "old");
  ASSERT_EQ(::chown(Folder("MAPS.LST").c_str(), 65534, 65534), 0);
  // Set after the owner, because a change of owner can clear the set-ID bits that this test needs
  // on the old file.
  ASSERT_EQ(::chmod(Folder("MAPS.LST").c_str(), 06755), 0);
  files.CreateForWriting("MAPS.LST", 1);
  files.WriteText(1, "new");
  files.Close(1);
  struct stat st {};
  ASSERT_EQ(::stat(Folder("MAPS.LST").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  // Of 06755 the permission part 0755 stays.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(temp().ReadFile("MAPS.LST"), "new");
}

TEST_F(FilesTest, ANewFileGetsTheUsualMode) {
  // A fixed mask makes the result predictable: 0666 without 022 is 0644. The mask belongs to the
  // whole process, so it is put back for the tests that follow.
  const mode_t mask = ::umask(022);
  files.CreateForWriting("NEW.TXT", 1);
  files.Close(1);
  ::umask(mask);
  EXPECT_EQ(ModeOf(Folder("NEW.TXT")), 0644u);
}

// The host meets a full disk at byte faultAt of lines lineBytes long. The
// first call to meet it says so, either a write (once tens of kilobytes
// wait) or the close; every later write fails too.
struct FailedWriteCase {
  const char* name;
  int64_t faultAt;
  size_t lineBytes;
  int lines;
  bool aWriteFails;  // else the close
};

class FailedWrites : public FilesTest, public testing::WithParamInterface<FailedWriteCase> {};

// Writes c.lines lines, notes the first line that reports the full disk, and then compares the
// outcome of Close with it. In all cases the old bytes and mode must remain, the temporary must be
// gone and the number must be free.
TEST_P(FailedWrites, LeaveTheOldFileByteIdentical) {
  const FailedWriteCase& c = GetParam();
  // Ends in Ctrl-Z, which a copy made through text reading would lose.
  const std::string old = "base1\r\nbase2\r\n\x1a";
  temp().WriteFile("baseq2/MAPS.LST", old);
  ::chmod(Folder("baseq2/MAPS.LST").c_str(), 0600);
  fake.disk->writeFault.failAtByte = c.faultAt;
  files.CreateForWriting("BASEQ2\\MAPS.LST", 1);
  int firstFailure = -1;
  for (int i = 0; i < c.lines; ++i) {
    // CR LF from EndLine makes up the missing two bytes, so the line is exactly lineBytes long and
    // faultAt can be aimed at a chosen byte.
    const int e1 = ErrorOf([&] { files.WriteText(1, std::string(c.lineBytes - 2, 'm')); });
    const int e2 = ErrorOf([&] { files.EndLine(1); });
    for (int e : {e1, e2}) {
      // Once a write has failed the error sticks: no later write may seem to succeed.
      if (firstFailure >= 0) {
        EXPECT_EQ(e, error::kDiskFull) << "line " << i << ": every later write fails";
      } else if (e) {
        EXPECT_EQ(e, error::kDiskFull) << "line " << i;
        firstFailure = i;
      }
    }
  }
  const int closed = ErrorOf([&] { files.Close(1); });
  if (c.aWriteFails) {
    EXPECT_GE(firstFailure, 0);
    // The caller has already had the error from a write, so closing drops the file quietly instead
    // of raising it again.
    EXPECT_EQ(closed, 0) << "the failure was already reported";
  } else {
    EXPECT_EQ(firstFailure, -1);
    EXPECT_EQ(closed, error::kDiskFull);
  }
  EXPECT_EQ(temp().ReadFile("baseq2/MAPS.LST"), old);
  EXPECT_EQ(ModeOf(Folder("baseq2/MAPS.LST")), 0600u);
  EXPECT_TRUE(HiddenEntries(Folder("baseq2")).empty());
  EXPECT_EQ(files.LowestFreeNumber(), 1);
}

// Ten lines of 12 are 120 bytes, so byte 119 is the last and byte 11 is the LF of the first line.
// So little waits in memory until the close, which then reports the fault. Of 300000 bytes most
// are written out on the way, so faults at 100 and 250000 hit a write, while 299999 lies in the
// remainder that goes out at the close.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWrites,
    testing::Values(FailedWriteCase{"AtTheFirstByte", 0, 12, 10, false},
                    FailedWriteCase{"InTheFirstLine", 8, 12, 10, false},
                    FailedWriteCase{"AtTheFirstLineEnd", 11, 12, 10, false},
                    FailedWriteCase{"AtTheLastByte", 119, 12, 10, false},
                    FailedWriteCase{"EarlyInALongFile", 100, 1000, 300, true},
                    FailedWriteCase{"LateInALongFile", 250000, 1000, 300, true},
                    FailedWriteCase{"InTheLastBytesOfALongFile", 299999, 1000, 300, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, AFileSizeLimitLeavesTheOldFile) {
  const std::string old(300, 'o');
  temp().WriteFile("MAPS.LST", old);
  const std::string folder = Folder();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Applies to the child alone. With SIGXFSZ ignored, a write beyond 100 bytes returns an error
    // instead of killing the process, and the 1000 bytes written below must run into it.
    LimitFileSize(100);
    DriveTable t;
    t[2] = folder;
    FakeMachine machine(t, folder);
    FileServices childFiles(machine.machine);
    int result = 0;
    try {
      childFiles.CreateForWriting("MAPS.LST", 1);
      for (int i = 0; i < 100; ++i) childFiles.WriteText(1, "0123456789");
      childFiles.Close(1);
    } catch (const DosError& e) {
      result = e.number();
    }
    // _exit runs no destructors, so the temporary has to be dropped here for the last expectation
    // to hold.
    childFiles.CloseAll();
    ::_exit(result);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The child's exit status is the DOS error number, with 0 for no error.
  EXPECT_EQ(WEXITSTATUS(status), error::kDiskFull);
  EXPECT_EQ(temp().ReadFile("MAPS.LST"), old);
  EXPECT_TRUE(HiddenEntries(folder).empty());
}

// SIGKILL leaves the writer no chance to clean up. The old list must be whole, one temporary stays
// behind, and the next writer in the folder has to recognise and remove it.
TEST_F(FilesTest, AKilledWriterLeavesTheOldFileAndOneTemporaryForTheNextRun) {
  const std::string old = "old list\r\n";
  temp().WriteFile("MAPS.LST", old);
  const std::string folder = Folder();
  // The child sends one byte through this pipe once it has written 100000 bytes, so the kill is
  // sure to come in the middle of a write.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    DriveTable t;
    t[2] = folder;
    FakeMachine machine(t, folder);
    FileServices childFiles(machine.machine);
    childFiles.CreateForWriting("MAPS.LST", 1);
    childFiles.WriteText(1, std::string(100000, 'n'));
    (void)!::write(ready[1], "w", 1);
    // Goes on writing until killed, never reaching a close.
    for (;;) {
      childFiles.WriteText(1, "more");
      ::usleep(1000);
    }
  }
  ::close(ready[1]);
  char c = 0;
  // The parent has closed its own writing end, so if the child dies early this returns 0 and the
  // test fails instead of hanging.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(temp().ReadFile("MAPS.LST"), old);
  const std::vector<std::string> left = HiddenEntries(folder);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(IsOwnTemporaryName(left[0])) << left[0];
  // A stamp ahead of the clock, as a fine file stamp can be ahead of a
  // coarse clock: still no younger than now.
  const timespec ahead[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "/" + left[0]).c_str(), ahead, 0), 0);

  // The dead writer's leftover goes with the next writer in the folder, at
  // once; a live writer's temporary is locked and stays.
  files.CreateForWriting("OTHER.TXT", 1);
  // Creating OTHER.TXT has already removed the dead writer's file, and the one still open is in
  // use, so there is nothing to remove.
  EXPECT_EQ(RemoveStaleTemporaries(folder), 0);
  const std::vector<std::string> live = HiddenEntries(folder);
  ASSERT_EQ(live.size(), 1u);
  // The remaining entry is the new writer's, not the old leftover.
  EXPECT_NE(live[0], left[0]);
  files.Close(1);
  EXPECT_TRUE(HiddenEntries(folder).empty());
}

// Of three hidden files only the one with the full form of a temporary's name goes. The one that
// merely shares the prefix and the unrelated one stay, which makes two.
TEST_F(FilesTest, CreatingClearsOldLeftoversOfItsOwnKindOnly) {
  temp().WriteFile(".rorodir-MAPS.LST-a1B2c3", "leftover");
  temp().WriteFile(".rorodir-notmine", "keep");
  temp().WriteFile(".profile", "keep");
  const std::string leftover = Folder(".rorodir-MAPS.LST-a1B2c3");
  // The first entry leaves the access time alone; the second puts the modification time an hour
  // back.
  const timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  ::utimensat(AT_FDCWD, leftover.c_str(), old, 0);
  files.CreateForWriting("MAPS.LST", 1);
  files.Close(1);
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_EQ(HiddenEntries(Folder()).size(), 2u);
}

// Which leftovers go: by their age against the file clock (a stamp ahead of
// it is age 0) and by their owner (another user's stays, even for root).
struct LeftoverCase {
  const char* name;
  int stampFromNow;  // seconds
  bool othersFile;
  int minAge;        // seconds
  bool removed;
};

class Leftover : public testing::TestWithParam<LeftoverCase> {};

// Makes one leftover with the given stamp and owner and compares both the returned count and the
// folder itself.
TEST_P(Leftover, GoesByItsAgeAndOwner) {
  const LeftoverCase& c = GetParam();
  if (c.othersFile && ::geteuid() != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("only root may give a file away");
  if (IsSkipped() || HasFatalFailure()) return;
  TempFolder folder;
  const std::string path = folder.WriteFile(".rorodir-MAPS.LST-a1B2c3", "leftover");
  if (c.othersFile) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  const timespec stamp[2] = {{0, UTIME_OMIT}, {::time(nullptr) + c.stampFromNow, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), stamp, 0), 0);
  EXPECT_EQ(RemoveStaleTemporaries(folder.path(), std::chrono::seconds(c.minAge)), c.removed ? 1 : 0);
  EXPECT_EQ(std::filesystem::exists(path), !c.removed);
}

// With a least age of 60 seconds, a stamp 10 seconds back stays and one 3600 back goes. A stamp in
// the future counts as age 0: removed when 0 is asked, kept when 60 is. Another user's file stays
// at any of these ages.
INSTANTIATE_TEST_SUITE_P(
    Ages, Leftover,
    testing::Values(LeftoverCase{"FreshAtAgeZero", 0, false, 0, true},
                    LeftoverCase{"AheadOfTheClockAtAgeZero", 2, false, 0, true},
                    LeftoverCase{"FarAheadAtAgeZero", 3600, false, 0, true},
                    LeftoverCase{"AheadOfTheClockIsNotOld", 3600, false, 60, false},
                    LeftoverCase{"YoungerThanAsked", -10, false, 60, false},
                    LeftoverCase{"OlderThanAsked", -3600, false, 60, true},
                    LeftoverCase{"AnotherUsersOld", -3600, true, 0, false},
                    LeftoverCase{"AnotherUsersFresh", 0, true, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// As root, a new file takes its folder's owner and group; an old file
// owned by another user that this user may not write is named with its
// owner and the way out.
TEST(NewFileOwner, IsTheFoldersAsRoot) {
  if (::geteuid() != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("only root may give a file away");
  if (IsSkipped() || HasFatalFailure()) return;
  TempFolder root;
  root.MakeFolder("game");
  // User and group differ so that swapping them, or using one for both, would show.
  ASSERT_EQ(::chown((root.path() + "/game").c_str(), 65534, 65533), 0);
  DriveTable drives;
  drives[2] = root.path();
  FakeMachine fake(drives, root.path());
  FileServices files(fake.machine);
  files.CreateForWriting("C:\\GAME\\NEW.TXT", 1);
  files.WriteText(1, "new");
  files.Close(1);
  struct stat st {};
  ASSERT_EQ(::stat((root.path() + "/game/NEW.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65533u);
  // Root's folder: root's file, as before.
  files.CreateForWriting("C:\\ROOTS.TXT", 1);
  files.Close(1);
  ASSERT_EQ(::stat((root.path() + "/ROOTS.TXT").c_str(), &st), 0);
  // The drive's own folder was made by root, so the new file stays root's.
  EXPECT_EQ(st.st_uid, 0u);
}

// Nobody may replace entries in this folder, but the file itself is writable by root alone, so the
// write must be refused and the message must name the owner.
TEST_F(FilesTest, AFileOfAnotherUserIsNamedWithItsOwner) {
  if (::geteuid() != 0) RORODIR_SKIP_OR_FAIL_UNDER_CI("only root may give a file away");
  if (IsSkipped() || HasFatalFailure()) return;
  temp().WriteFile("MAPS.LST", "root's");
  ::chmod(Folder().c_str(), 0777);
  ::chmod(Folder("MAPS.LST").c_str(), 0644);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    DriveTable t;
    t[2] = Folder();
    FakeMachine machine(t, Folder());
    FileServices childFiles(machine.machine);
    // Exit 0 means the right error with the right text, 2 another error or text, 3 no error at
    // all, and 99 that the rights could not be dropped.
    try {
      childFiles.CreateForWriting("MAPS.LST", 1);
    } catch (const DosError& e) {
      const std::string text = ErrorReason(e);
      ::_exit(e.number() == error::kPermissionDenied &&
                      text.find("owned by root: remove it, or run as that user") != std::string::npos
                  ? 0 : 2);
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) RORODIR_SKIP_OR_FAIL_UNDER_CI("cannot drop privileges");
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(temp().ReadFile("MAPS.LST"), "root's");
}

// Two files in one wait: the first, sealed, frees its number for the
// second and takes the old one's place only when closed as sealed.
TEST_F(FilesTest, ASealedFileFreesItsNumberAndReplacesTheOldWhenClosed) {
  temp().WriteFile("baseq2/maps.lst", "old list\r\n");
  temp().WriteFile("RORODIR.TXT", "old report\r\n");
  files.CreateForWriting("BASEQ2\\MAPS.LST", 1);
  files.WriteText(1, "new list");
  files.EndLine(1);
  files.Seal(1);
  // The sealed file is still known by its old number, although that number is free for opening
  // again. The two kinds are kept apart: Close(1) below ends the report, CloseSealed(1) the list.
  EXPECT_TRUE(files.IsSealed(1));
  EXPECT_EQ(files.LowestFreeNumber(), 1);
  EXPECT_EQ(temp().ReadFile("baseq2/maps.lst"), "old list\r\n");
  files.CreateForWriting("RORODIR.TXT", 1);
  files.WriteText(1, "new report");
  files.EndLine(1);
  // The report replaces its old file at once, while the list sealed earlier still waits.
  EXPECT_TRUE(files.Close(1).has_value());
  EXPECT_EQ(temp().ReadFile("RORODIR.TXT"), "new report\r\n");
  EXPECT_EQ(temp().ReadFile("baseq2/maps.lst"), "old list\r\n");
  EXPECT_TRUE(files.CloseSealed(1).has_value());
  EXPECT_FALSE(files.IsSealed(1));
  EXPECT_EQ(temp().ReadFile("baseq2/maps.lst"), "new list\r\n");
  EXPECT_TRUE(HiddenEntries(Folder("baseq2")).empty());
  EXPECT_FALSE(files.CloseSealed(1).has_value());  // nothing sealed any more
}

// The bytes that fail only when written out fail the seal; the old file
// stays, and there is nothing left to close.
TEST_F(FilesTest, ASealThatFailsLeavesTheOldFile) {
  const std::string old = "base1\r\n";
  temp().WriteFile("baseq2/MAPS.LST", old);
  // Eight bytes are too few to be written out by WriteText, so the fault at byte 3 first shows
  // when Seal writes them.
  fake.disk->writeFault.failAtByte = 3;
  files.CreateForWriting("BASEQ2\\MAPS.LST", 1);
  files.WriteText(1, "new list");
  EXPECT_EQ(ErrorOf([&] { files.Seal(1); }), error::kDiskFull);
  EXPECT_FALSE(files.IsSealed(1));
  // Two things at once: CloseSealed raises no error and returns nothing.
  EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(files.CloseSealed(1).has_value()); }), 0);
  EXPECT_EQ(temp().ReadFile("baseq2/MAPS.LST"), old);
  EXPECT_TRUE(HiddenEntries(Folder("baseq2")).empty());
  EXPECT_EQ(files.LowestFreeNumber(), 1);
}

// Both files are sealed under number 1, one after the other. CloseAll must give up both: sealing
// alone never replaces an old file.
TEST_F(FilesTest, SealedFilesNeverClosedAreDroppedAtTheEnd) {
  temp().WriteFile("MAPS.LST", "old");
  temp().WriteFile("RORODIR.TXT", "old");
  {
    FileServices other(fake.machine);
    other.CreateForWriting("MAPS.LST", 1);
    other.WriteText(1, "new");
    other.Seal(1);
    other.CreateForWriting("RORODIR.TXT", 1);
    other.WriteText(1, "new");
    other.Seal(1);
    other.CloseAll();
    EXPECT_FALSE(other.IsSealed(1));
  }
  EXPECT_EQ(temp().ReadFile("MAPS.LST"), "old");
  EXPECT_EQ(temp().ReadFile("RORODIR.TXT"), "old");
  EXPECT_TRUE(HiddenEntries(Folder()).empty());
}

// Here the FileServices is simply destroyed with the file open. Only an explicit Close counts as
// finished, so the half-written text must vanish with its temporary.
TEST_F(FilesTest, UnclosedWrittenFilesAreDroppedAtTheEnd) {
  temp().WriteFile("MAPS.LST", "old");
  {
    FileServices other(fake.machine);
    other.CreateForWriting("MAPS.LST", 1);
    other.WriteText(1, "half");
  }
  EXPECT_EQ(temp().ReadFile("MAPS.LST"), "old");
  EXPECT_TRUE(HiddenEntries(Folder()).empty());
}

// --- printing and free space ----------------------------------------------

TEST_F(FilesTest, TypeToPrinterSendsTheBytesUnchanged) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string big;
  for (int i = 0; i < 1000; ++i) big += all;
  temp().WriteFile("RORODIR.TXT", big);
  files.TypeToPrinter("RORODIR.TXT");
  EXPECT_EQ(fake.printer.pending, big);
  EXPECT_EQ(ErrorOf([&] { files.TypeToPrinter("NOPE.TXT"); }), error::kFileNotFound);
  fake.printer.failing = true;
  EXPECT_EQ(ErrorOf([&] { files.TypeToPrinter("RORODIR.TXT"); }), error::kDeviceFault);
}

TEST_F(FilesTest, FreeSpaceComesFromTheHost) {
  // Drives count from A as 1, so 3 is C:, and 0 means the current drive, which is C: here as well.
  const FreeSpace c = DriveFreeSpace(fake.machine, 3);
  EXPECT_GT(c.clusterBytes, 0u);
  EXPECT_GT(c.totalBytes, 0);
  EXPECT_LE(c.freeBytes, c.totalBytes);
  // The total is given in whole clusters.
  EXPECT_EQ(c.totalBytes % c.clusterBytes, 0);
  const FreeSpace current = DriveFreeSpace(fake.machine, 0);
  EXPECT_EQ(current.totalBytes, c.totalBytes);
  // Drives 1 and 17 are not set up, 27 is past Z and -1 is no drive. All of them give zeros
  // instead of an error, so a caller must test clusterBytes before dividing by it.
  for (int missing : {1, 17, 27, -1}) {
    const FreeSpace none = DriveFreeSpace(fake.machine, missing);
    EXPECT_EQ(none.clusterBytes, 0u);
    EXPECT_EQ(none.totalBytes, 0);
    EXPECT_EQ(none.freeBytes, 0);
  }
}

}  // namespace
}  // namespace rorodir
