#include "app/report/report.h"

#include <array>
#include <cstring>

#include "app/state/game_folders.h"
#include "app/state/named_file.h"
#include "app/report/number_text.h"
#include "app/state/replacement.h"
#include "app/state/tolerant_step.h"

namespace rorodir {
namespace {

constexpr int kReportFile = 1;
constexpr uint32_t kNamesPerRow = 5;
constexpr int kCountDigits = 7;
constexpr int kMegabyteDigits = 15;

void WriteLine(FileServices& files, std::string_view text) { files.WriteLine(kReportFile, text); }

// Positions past the list (the last row, or a list that was never made)
// hold the empty text.
std::string_view NameAt(const AppState& state, uint32_t index) {
  if (index >= state.mapCount || index >= state.mapNames.size()) return {};
  return state.mapNames[index];
}

}  // namespace

void WriteReport(Services& services, AppState& state) {
  FileServices& files = services.files;

  // Any of these failing, or a failure in what the report is made from,
  // leaves the old report in place, or none.
  auto reportStep = [&](auto&& body) { RunTolerantStep(body, &state.failures.report); };
  reportStep([&] {
    if (state.reportToOutput) {
      files.CreateInMemory(kReportFile);
    } else if (state.reportFile) {
      const FileTarget target = NamedFileTarget(services.machine.disk, *state.reportFile);
      files.CreateForWriting(target.path, kReportFile, target.within);
    } else {
      // Through a link the report goes nowhere outside the game folder.
      files.CreateForWriting(ReportFolderOf(state) + "\\" + Text(kReportName), kReportFile,
                             state.gameDir + "\\");
    }
  });
  reportStep([&] {
    WriteLine(files, kReportTitle);
    WriteLine(files, "");
  });
  reportStep([&] {
    // A row is made in memory, blanks with each name at its zone, and
    // written at once; every row starts a line.
    Text row;
    std::array<size_t, kNamesPerRow> starts{};
    for (uint32_t first = 0; first < state.mapCount; first += kNamesPerRow) {
      size_t width = 0;
      for (uint32_t position = 0; position < kNamesPerRow; ++position) {
        starts[position] = width;
        width += NameAt(state, first + position).size();
        if (position + 1 < kNamesPerRow) width = NextZone(width);
      }
      row.assign(width, ' ');
      for (uint32_t position = 0; position < kNamesPerRow; ++position) {
        const std::string_view name = NameAt(state, first + position);
        if (!name.empty()) std::memcpy(row.data() + starts[position], name.data(), name.size());
      }
      files.WriteLine(kReportFile, row);
    }
  });
  reportStep([&] { WriteLine(files, ""); });
  reportStep([&] { WriteLine(files, GameLineOf(state) + " MAPS"); });
  reportStep([&] { WriteLine(files, kReportVersion); });
  reportStep([&] {
    const DosDate date = services.machine.clock.Date();
    const DosTime time = services.machine.clock.Time();
    WriteLine(files, "THERE ARE" + NumberText(state.mapCount, kCountDigits) +
                         "MAPS ON RECORD AS OF: " + DateText(date) + " AT " + TimeText(time));
  });
  reportStep([&] {
    WriteLine(files, Text(kAuthorLine) + " ---------- " + kContactLine);
  });
  // A figure the host could not give is left out, line and all, rather
  // than written as a full disk.
  if (!state.freeSpaceFailure.failed) reportStep([&] {
    WriteLine(files, state.gameDrive + " HAS" +
                         NumberText(FreeMegabytes(state.freeBytes), kMegabyteDigits) +
                         "MEGABYTES LEFT");
  });
  reportStep([&] {
    if (!state.reportToOutput) {
      state.writtenReport = FinishReplacement(files, kReportFile, state.failures.scan, state.failures.report);
      return;
    }
    // Standard output takes the report whole or not at all, as a file's
    // replacement does.
    std::string bytes = files.CloseInMemory(kReportFile);
    state.failures.report.Note(state.failures.scan);
    if (!state.failures.report.failed) state.reportBytes = std::move(bytes);
  });
  RunTolerantStep([&] { files.ChangeDirectory(ReportFolderOf(state)); });
}

}  // namespace rorodir
