#include "app/catalogue/map_details.h"

#include <memory>

#include "app/state/tolerant_step.h"

namespace rorodir {
namespace {

constexpr const char* kNotThere = "no file that can be read";
constexpr const char* kPackNotRead = "its pack does not read";

// One map's read as a step of its own: a host failure is its reason.
template <typename Read>
void ReadOneMap(AppState& state, MapRecord& record, Read&& read, const char* absent) {
  StepFailure failure;
  std::optional<MapFacts> facts;
  RunTolerantStep([&] { facts = read(); }, &failure);
  if (failure.failed) {
    record.readFailure = failure.reason.empty() ? failure.message : failure.reason;
    state.failures.details.Note(failure);
    return;
  }
  if (facts) {
    record.ownTitle = TitleOf(*facts);
    record.facts = std::move(facts);
  } else {
    record.readFailure = absent;
  }
}

}  // namespace

GameEngine EngineOf(Game game) { return game == Game::kQuake ? GameEngine::kQuake : GameEngine::kQuake2; }

void ReadMapDetails(AppState& state, const std::optional<FolderLongNames>& longNames,
                    const std::vector<Text>& shortNames, const PackMaps& packMaps, LooseTitles* loose,
                    PackTitles* packs) {
  const GameEngine game = EngineOf(state.gameName);
  RunTolerantStep([&] {
    if (state.mapRecords.size() < state.mapCount) state.mapRecords.resize(state.mapCount);
  }, &state.failures.details);
  if (state.mapRecords.size() < state.mapCount) return;

  // Opened here only when no title read did; a folder that does not open
  // is every loose map's reason.
  std::unique_ptr<LooseTitles> ownLoose;
  StepFailure looseOpening;
  if (!loose && longNames) {
    RunTolerantStep([&] { ownLoose = std::make_unique<LooseTitles>(*longNames); }, &looseOpening);
    if (ownLoose) ownLoose->KeepFacts(game);
    loose = ownLoose.get();
  }
  std::unique_ptr<PackTitles> ownPacks;
  if (!packs) {
    ownPacks = std::make_unique<PackTitles>(packMaps);
    ownPacks->KeepFacts(game);
    packs = ownPacks.get();
  }

  for (uint32_t i = 0; i < state.mapCount && i < state.mapNames.size(); ++i) {
    MapRecord& record = state.mapRecords[i];
    record.facts.reset();
    record.readFailure.clear();
    record.ownTitle.clear();
    if (!record.packFile.empty()) {
      const PackMap* map = packMaps.Find(state.mapNames[i]);
      if (map == nullptr) {
        record.readFailure = kPackNotRead;
        continue;
      }
      ReadOneMap(state, record, [&] { return packs->FactsOf(*map); }, kPackNotRead);
      continue;
    }
    if (looseOpening.failed) {
      record.readFailure = looseOpening.reason;
      state.failures.details.Note(looseOpening);
      continue;
    }
    const bool named = i < shortNames.size() && !shortNames[i].empty() && loose != nullptr;
    if (!named) {
      record.readFailure = kNotThere;
      continue;
    }
    ReadOneMap(state, record, [&] { return loose->FactsOf(shortNames[i]); }, kNotThere);
  }
}

}  // namespace rorodir
