/*
 * Runs WriteReport on a temporary folder serving as drive C: and checks the bytes it leaves in
 * RORODIR.TXT. The fixture joins a fake machine, the services on it and an application state; a
 * test adjusts the state, writes, and reads the file back from the host side. Whole reports are
 * compared as fixed head, map rows and footer, while tests that vary the free space look at the
 * last line.
 */
#include "app/report/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/fake_machine.h"
#include "support/private_locale.h"

namespace rorodir {
namespace {

// The footer of a Quake 2 report of the fake clock's date and time
// (12-21-2026 14:05:09) with 2,000,000 free bytes on C:.
std::string Footer(const std::string& count) {
  // Fits states that keep the fixture's drive and free space; tests that change those compare
  // LastLine instead.
  return "\r\n"
         "QUAKE2 MAPS\r\n"
         "MERIDANE'S QUAKE & QUAKE 2 MAP PRINTER version 2.1\r\n"
         "THERE ARE " + count + " MAPS ON RECORD AS OF: 12-21-2026 AT 14:05:09\r\n"
         "MERIDANE ---------- meridane@example.com\r\n"
         "C:\\ HAS 2 MEGABYTES LEFT\r\n";
}

const std::string kHead = "MERIDANE'S QUAKE & QUAKE 2 MAP PRINTER\r\n\r\n";

// Drive C: on a temporary folder with C:\QUAKE2; the map folder current,
// as the drive steps leave it.
class ReportTest : public ::testing::Test {
 protected:
  ReportTest() {
    fake.driveC->MakeFolder("QUAKE2/BASEQ2/MAPS");
    services.files.ChangeDirectory("C:\\QUAKE2\\BASEQ2\\MAPS");
    state.gameName = Game::kQuake2;
    state.gameDir = "C:\\QUAKE2";
    state.gameDrive = "C:\\";
    state.freeBytes = 2'000'000;
  }
  void SetMaps(std::vector<Text> names) {
    // Taken before the move below, which leaves names without a dependable size.
    state.mapCount = static_cast<uint32_t>(names.size());
    state.mapNames = std::move(names);
  }
  std::string Write() {
    WriteReport(services, state);
    return fake.driveC->ReadFile("QUAKE2/RORODIR.TXT");
  }
  // Needs a report that ends in CR LF and has another before it. For "A\r\nBC\r\n", end is 5 and
  // start is 1, so the two characters from position 3 come back: "BC".
  std::string LastLine(const std::string& report) {
    const size_t end = report.rfind("\r\n");
    const size_t start = report.rfind("\r\n", end - 1);
    return report.substr(start + 2, end - start - 2);
  }

  FakeMachine fake;
  Services services{fake.machine};
  AppState state;
};

TEST_F(ReportTest, SevenMapsFillTheSecondRowWithBlanksUpToColumn56) {
  SetMaps({"BASE1", "BASE2", "BASE3", "BASE4", "BASE5", "BASE6", "BASE7"});
  // Five positions make a row, and the first four take 14 columns each. BASE6 and BASE7 fill 28,
  // the two empty positions after them 28 more, and the fifth adds nothing, so the row ends at 56.
  EXPECT_EQ(Write(), kHead +
                         "BASE1         BASE2         BASE3         BASE4         BASE5\r\n"
                         "BASE6         BASE7                                     \r\n" +
                         Footer("7"));
}

TEST_F(ReportTest, TwelveMapsWithTheDateAndTime) {
  SetMaps({"A1", "A2", "A3", "A4", "A5", "B1", "B2", "B3", "B4", "B5", "C1", "C2"});
  EXPECT_EQ(Write(), kHead +
                         "A1            A2            A3            A4            A5\r\n"
                         "B1            B2            B3            B4            B5\r\n"
                         "C1            C2                                        \r\n" +
                         Footer("12"));
}

TEST_F(ReportTest, NoMapsGoStraightToTheFooter) {
  state.mapCount = 0;
  EXPECT_EQ(Write(), kHead + Footer("0"));
}

TEST_F(ReportTest, LongAndEmptyNamesKeepTheirZones) {
  // 14 characters take 14 blanks after them; 15 reach into the next zone;
  // an empty name still takes its 14 blanks.
  SetMaps({"ABCDEFGHIJKLMN", "SECOND", "", "ABCDEFGHIJKLMNO", "FIFTH"});
  // Counting columns from 0, SECOND starts at 28, the empty name at 42 and the 15-character name
  // at 56; that one ends at 71, so FIFTH waits for the zone at 84.
  EXPECT_EQ(Write(), kHead +
                         "ABCDEFGHIJKLMN              SECOND                      "
                         "ABCDEFGHIJKLMNO             FIFTH\r\n" +
                         Footer("5"));
}

TEST_F(ReportTest, AfterwardsTheGameFolderIsCurrent) {
  Write();
  EXPECT_EQ(services.files.CurrentDriveAndDirectory(), "C:\\QUAKE2");
}

TEST_F(ReportTest, ReplacesAnOldReport) {
  // Longer than the new report, so old bytes left behind it would show in the comparison.
  fake.driveC->WriteFile("QUAKE2/RORODIR.TXT", std::string(5000, 'x'));
  EXPECT_EQ(Write(), kHead + Footer("0"));
}

TEST_F(ReportTest, ReadsTheDateBeforeTheTime) {
  class RecordingClock : public FakeClock {
   public:
    std::string calls;
    DosDate Date() override {
      calls += "D";
      return FakeClock::Date();
    }
    DosTime Time() override {
      calls += "T";
      return FakeClock::Time();
    }
  } clock;
  // Shares the fixture's devices except the clock. The exact "DT" expected below also rules out a
  // second read of either.
  Machine machine{fake.video, fake.keyboard, clock, *fake.disk, fake.printer};
  Services recorded(machine);
  WriteReport(recorded, state);
  EXPECT_EQ(clock.calls, "DT");
}

struct FreeCase {
  int64_t freeBytes;
  const char* gameDrive;
  const char* line;
};

// ReportTest already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FreeSpaceLineTest : public ReportTest, public ::testing::WithParamInterface<FreeCase> {};

TEST_P(FreeSpaceLineTest, InDecimalMegabytesRoundedToTwoDecimals) {
  state.freeBytes = GetParam().freeBytes;
  state.gameDrive = GetParam().gameDrive;
  EXPECT_EQ(LastLine(Write()), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeSpaceLineTest,
    ::testing::Values(FreeCase{123'456'789, "C:\\", "C:\\ HAS 123.46 MEGABYTES LEFT"},
                      FreeCase{500'000, "C:\\", "C:\\ HAS .5 MEGABYTES LEFT"},
                      FreeCase{2'000'000, "C:\\", "C:\\ HAS 2 MEGABYTES LEFT"},
                      FreeCase{0, "C:\\", "C:\\ HAS 0 MEGABYTES LEFT"},
                      FreeCase{5'000, "C:\\", "C:\\ HAS 0 MEGABYTES LEFT"},      // half to even
                      FreeCase{15'000, "C:\\", "C:\\ HAS .02 MEGABYTES LEFT"},   // half to even
                      FreeCase{4'000'000'000'000, "C:\\", "C:\\ HAS 4000000 MEGABYTES LEFT"},
                      FreeCase{2'000'000, "", " HAS 2 MEGABYTES LEFT"},
                      FreeCase{2'000'000, "c:\\", "c:\\ HAS 2 MEGABYTES LEFT"}),
    CaseName{});

// The numbers keep their point under a locale whose decimal separator is
// a comma (the count once read "9.," and the space "8,443.836").
TEST_F(ReportTest, NumbersInACommaLocaleAsInAnyOther) {
  RORODIR_REQUIRE_LOCALE(PrivateLocale::Comma());
  ScopedLocale comma(PrivateLocale::Comma());
  ASSERT_TRUE(comma.active());
  SetMaps({"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"});
  // 8443.836 megabytes has enough digits for a thousands separator as well as a decimal comma to
  // show.
  state.freeBytes = 8'443'836'000;
  const std::string report = Write();
  EXPECT_NE(report.find("\r\nTHERE ARE 9 MAPS ON RECORD AS OF: 12-21-2026 AT 14:05:09\r\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(LastLine(report), "C:\\ HAS 8443.84 MEGABYTES LEFT");
}

TEST_F(ReportTest, AReportThatCannotBeCreatedLeavesNothingAndTheFolderAsItWas) {
  // This folder does not exist on C:, so the file cannot be created; WriteReport must return
  // without throwing.
  state.gameDir = "C:\\MISSING";
  SetMaps({"BASE1"});
  WriteReport(services, state);
  EXPECT_FALSE(std::filesystem::exists(fake.driveC->path() + "/MISSING"));
  EXPECT_EQ(services.files.CurrentDriveAndDirectory(), "C:\\QUAKE2\\BASEQ2\\MAPS");
  // File 1 is free again for the steps that follow.
  EXPECT_EQ(services.files.LowestFreeNumber(), 1);
}

TEST_F(ReportTest, AnEmptyGameFolderPutsTheReportInTheRootOfTheCurrentDrive) {
  state.gameDir = "";
  state.gameDrive = "";
  WriteReport(services, state);
  // The map folder was current at the call, so a name taken relative to it would not be found
  // here.
  const std::string report = fake.driveC->ReadFile("RORODIR.TXT");
  EXPECT_EQ(report.substr(0, kHead.size()), kHead);
  EXPECT_EQ(LastLine(report), " HAS 2 MEGABYTES LEFT");
  EXPECT_EQ(services.files.LowestFreeNumber(), 1);
}

TEST_F(ReportTest, AListThatWasNeverMadeGivesEmptyPositions) {
  state.mapCount = 2;  // counted, but the list could not be made
  state.mapNames.clear();
  // Row and footer follow mapCount, not the list. The first four positions give 14 blanks each,
  // whether past the list or past the count: 4 x 14 = 56.
  EXPECT_EQ(Write(), kHead + std::string(56, ' ') + "\r\n" + Footer("2"));
}

}  // namespace
}  // namespace rorodir
