#include "app/map_scan.h"

#include <algorithm>

#include "app/tolerant_step.h"
#include "platform/dos_error.h"

namespace rorodir {
namespace {

constexpr int kListFile = 1;
constexpr std::string_view kPattern = "*.BSP";
constexpr std::string_view kSuffix = ".BSP";

[[noreturn]] void PastTheList() {
  throw DosError(error::kSubscriptOutOfRange, "Subscript out of range");
}

Text MapFolderOf(const AppState& state) {
  if (state.gameName == "QUAKE2") return state.gameDir + "\\BASEQ2\\MAPS\\";
  if (state.gameName == "QUAKE") return state.gameDir + "\\ID1\\MAPS\\";
  return {};
}

}  // namespace

Text DisplayName(std::string_view longName) {
  Text name = UpperCase(longName);
  while (name.ends_with(kSuffix)) name.resize(name.size() - kSuffix.size());
  return name;
}

void ListMapFiles(AppState& state, const MatchSource& match) {
  RunTolerantStep([&] { state.mapCount = 0; });

  RunTolerantStep([&] {
    Text entry;
    do {
      entry = match(state.mapCount == 0);
      if (!entry.empty()) ++state.mapCount;
    } while (!entry.empty());
  });

  RunTolerantStep([&] {
    state.mapNames.clear();
    state.mapNamesMade = false;
    if (state.mapCount == 0) PastTheList();
    state.mapNames.assign(state.mapCount, Text());
    state.mapNamesMade = true;
  });

  // The folder may have changed since the count: entries never filled stay
  // empty, and files beyond the count are not listed.
  RunTolerantStep([&] {
    for (uint32_t i = 0; i < state.mapCount; ++i) {
      if (i >= state.mapNames.size()) PastTheList();
      Text entry = match(i == 0);
      if (entry.empty()) PastTheList();
      state.mapNames[i] = std::move(entry);
    }
  });

  RunTolerantStep([&] {
    std::sort(state.mapNames.begin(), state.mapNames.end(),
              [](const Text& a, const Text& b) { return CompareText(a, b) < 0; });
  });
}

void RunMapScan(Services& services, AppState& state) {
  FileServices& files = services.files;
  const bool writeList = state.mapsListAnswer == "YES";

  ListMapFiles(state, [&](bool restart) {
    return restart ? files.FirstMatch(kPattern) : files.NextMatch();
  });

  if (writeList) {
    RunTolerantStep(
        [&] { files.CreateForWriting(state.gameDir + "\\BASEQ2\\MAPS.LST", kListFile); });
  }

  const Text mapFolder = MapFolderOf(state);
  for (uint32_t i = 0; i < state.mapCount; ++i) {
    RunTolerantStep([&] {
      if (i >= state.mapNames.size()) PastTheList();
      Text& entry = state.mapNames[i];
      // An entry the filling pass never reached names no file; looking up
      // the bare folder path would give the folder's own name.
      if (!entry.empty()) entry = DisplayName(LongFileName(services.machine, mapFolder + entry, 2));
      if (writeList) {
        files.WriteText(kListFile, entry + " " + entry);
        files.EndLine(kListFile);
      }
    });
  }

  if (writeList) RunTolerantStep([&] { files.Close(kListFile); });
}

}  // namespace rorodir
