#include "app/report/details_list.h"

#include <algorithm>
#include <string>

#include "app/state/game_folders.h"
#include "app/state/replacement.h"
#include "app/state/tolerant_step.h"

namespace rorodir {
namespace {

// A file number of its own: the report and MAPS.LST use 1, and a sealed
// list keeps its number until it is put in place.
constexpr int kDetailsFile = 2;

// text in a column of width, cut with the mark when longer, padded.
void AppendColumn(Text& line, std::string_view text, size_t width) {
  if (text.size() > width) {
    line.append(text.substr(0, width - 1));
    line += kCutMark;
    return;
  }
  line.append(text);
  line.append(width - text.size(), ' ');
}

void AppendCount(Text& line, uint32_t count, size_t width) {
  std::string digits = std::to_string(count);
  if (digits.size() > width) digits = kCutMark + std::string(width - 1, '9');
  line.append(width - digits.size(), ' ');
  line += digits;
}

}  // namespace

Text DetailsHeader() {
  Text line;
  AppendColumn(line, "NAME", kDetailsNameWidth);
  line += ' ';
  AppendColumn(line, "KIND", kDetailsKindWidth);
  line += ' ';
  AppendColumn(line, std::string(kDetailsStartsWidth - 2, ' ') + "DM", kDetailsStartsWidth);
  line += ' ';
  AppendColumn(line, "MONS", kDetailsMonstersWidth);
  line += ' ';
  AppendColumn(line, "FORMAT", kDetailsFormatWidth);
  line += " TITLE";
  return line;
}

Text DetailsLine(const AppState& state, size_t i) {
  const MapRecord record = i < state.mapRecords.size() ? state.mapRecords[i] : MapRecord();
  const MapFacts facts = record.facts.value_or(MapFacts());
  Text line;
  AppendColumn(line, i < state.mapNames.size() ? std::string_view(state.mapNames[i]) : "", kDetailsNameWidth);
  line += ' ';
  AppendColumn(line, MapKindName(facts.kind), kDetailsKindWidth);
  line += ' ';
  AppendCount(line, facts.counts.deathmatchStarts, kDetailsStartsWidth);
  line += ' ';
  AppendCount(line, facts.counts.monsters, kDetailsMonstersWidth);
  line += ' ';
  AppendColumn(line, MapFormatName(facts.format), kDetailsFormatWidth);
  line += ' ';
  // The user's own title from MAPS.LST first, as the game shows it.
  Text title = !record.title.empty() ? record.title : record.ownTitle;
  if (!record.facts) {
    title = "(" + record.readFailure + ")";
  } else if (facts.fault != MapFault::kNone) {
    title = "(" + Text(MapFaultText(facts.fault)) + ")";
  }
  AppendColumn(line, title, kDetailsTitleWidth);
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

Text DetailsPathOf(const AppState& state) { return ReportFolderOf(state) + "\\" + Text(kDetailsName); }

void WriteDetailsList(Services& services, AppState& state) {
  if (!state.listDetails) return;
  FileServices& files = services.files;
  // A scan, or a map's read, that failed leaves the old list in place.
  state.failures.details.Note(state.failures.scan);
  if (state.failures.details.failed) return;
  auto step = [&](auto&& body) { return RunNotingFailure(body, &state.failures.details); };
  // Through a link the list goes nowhere outside the game folder.
  if (!step([&] { files.CreateForWriting(DetailsPathOf(state), kDetailsFile, state.gameDir + "\\"); })) return;
  step([&] { files.WriteLine(kDetailsFile, DetailsHeader()); });
  step([&] {
    Text line;
    for (size_t i = 0; i < state.mapCount && !state.failures.details.failed; ++i) {
      line = DetailsLine(state, i);
      files.WriteLine(kDetailsFile, line);
    }
  });
  RunTolerantStep([&] { SealReplacement(files, kDetailsFile, state.failures.scan, state.failures.details); },
                  &state.failures.details);
}

void FinishDetailsList(Services& services, AppState& state) {
  if (!services.files.IsSealed(kDetailsFile)) return;
  RunTolerantStep([&] { services.files.CloseSealed(kDetailsFile); }, &state.failures.details);
}

}  // namespace rorodir
