/*
 * Tells maps from other files in two ways: by the end of the long host name, and by the format in
 * a map's first bytes. Dropping a file closes the gap in mapNames, shortNames and mapRecords
 * together, since one index must mean the same map in all three.
 */
#include "app/catalogue/map_files.h"

#include "app/state/tolerant_step.h"
#include "gamefiles/map_facts.h"

namespace rorodir {
namespace {

// Ignores ASCII case: "BASE1.Bsp" passes, "foo.bspx" does not, as its last four characters are
// "bspx".
bool EndsInBsp(std::string_view name) {
  if (name.size() < 4) return false;
  std::string end(name.substr(name.size() - 4));
  for (char& c : end) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return end == ".bsp";
}

}  // namespace

bool IsQuake2HeaderOfAnotherGame(const std::optional<std::string>& first) {
  if (!first || first->size() < 4) return false;
  // Reads four bytes lowest first, whatever the host's byte order: 1D 00 00 00 gives 29. The
  // caller must make sure that at + 4 bytes are there.
  const auto le32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>((*first)[at + i])) << (8 * i);
    return v;
  };
  MapFormat format = MapFormat::kUnknown;
  // An IBSP header with another version, or cut off before the version, stays unknown and so gives
  // false.
  if (first->starts_with("IBSP") && first->size() >= 8 && le32(4) == 38) format = MapFormat::kIbsp38;
  if (le32(0) == 29) format = MapFormat::kBsp29;
  if (first->starts_with("BSP2")) format = MapFormat::kBsp2;
  if (first->starts_with("2PSB")) format = MapFormat::k2psb;
  return format != MapFormat::kUnknown && !GameLoadsFormat(GameEngine::kQuake2, format);
}

// Call it before pack maps are appended: once a file is dropped, mapCount and mapRecords are cut
// to the kept loose maps, and anything behind them would be lost.
void DropFilesThatAreNoMaps(AppState& state, std::vector<Text>& shortNames,
                            const std::optional<FolderLongNames>& longNames) {
  if (!longNames || !longNames->listing() || state.failures.scan.failed) return;
  RunTolerantStep([&] {
    const FolderListing& listing = *longNames->listing();
    const size_t count = std::min<size_t>({state.mapCount, state.mapNames.size(), shortNames.size()});
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
      const DosEntry* file = shortNames[i].empty() ? nullptr : listing.ByShortName(shortNames[i]);
      // Only a file found in the listing can be dropped; an empty or unmatched short name stays in
      // the list.
      if (file != nullptr && !EndsInBsp(file->hostName())) continue;
      // Of three files with the second dropped, the third moves from index 2 to 1 and kept ends at
      // 2. Entries before the first gap are not moved onto themselves.
      if (kept != i) {
        state.mapNames[kept] = std::move(state.mapNames[i]);
        shortNames[kept] = std::move(shortNames[i]);
        if (i < state.mapRecords.size()) state.mapRecords[kept] = std::move(state.mapRecords[i]);
      }
      ++kept;
    }
    if (kept == count) return;
    state.mapNames.erase(state.mapNames.begin() + static_cast<std::ptrdiff_t>(kept),
                         state.mapNames.begin() + static_cast<std::ptrdiff_t>(count));
    shortNames.resize(kept);
    if (state.mapRecords.size() > kept) state.mapRecords.resize(kept);
    state.mapCount = static_cast<uint32_t>(kept);
  }, &state.failures.scan);
}

}  // namespace rorodir
