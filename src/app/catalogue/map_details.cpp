/*
 * Fills map records with facts and a title, or with the reason there are none. Loose maps go
 * through three stages: the calling thread collects the host names to read, a few threads read
 * them into separate outcomes, and the calling thread then moves the outcomes into the records and
 * hands the titles to the LooseTitles object. Pack maps are read one after the other through
 * PackTitles. Ordinary host failures are caught per map, so one bad file does not stop the others.
 */
#include "app/catalogue/map_details.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/state/tolerant_step.h"

namespace rorodir {
namespace {

constexpr const char* kNotThere = "no file that can be read";
constexpr const char* kPackNotRead = "its pack does not read";
// Threads that read loose maps at once, and the maps that make one worth it.
constexpr size_t kReadThreads = 4;
// The count is 1 + maps / 256, capped at kReadThreads: 255 maps use one thread, 256 use two, and
// 768 or more use four.
constexpr size_t kMapsPerThread = 256;

// One map's read as a step of its own: a host failure is its reason.
template <typename Read>
void ReadOneMap(AppState& state, MapRecord& record, Read&& read, const char* absent) {
  StepFailure failure;
  std::optional<MapFacts> facts;
  RunTolerantStep([&] { facts = read(); }, &failure);
  if (failure.failed) {
    // The specific reason is preferred; the general message fills in when there is none.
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

struct LooseRead {
  uint32_t index = 0;
  std::string hostName;
};

// A cold folder's maps come from the disk one after the other when one
// thread reads them: a few at once keep its queue full. Each map is read
// as ReadOneMap would; what a read throws besides DosError is thrown here
// once the threads are done.
void ReadLooseMaps(AppState& state, const HostFolderFiles& folder, const std::vector<LooseRead>& reads,
                   GameEngine game) {
  struct Outcome {
    std::optional<MapFacts> facts;
    StepFailure failure;
  };
  std::vector<Outcome> outcomes(reads.size());
  // Each next++ hands out an index once, so no two threads write the same outcome and the outcomes
  // need no lock.
  std::atomic<size_t> next{0};
  std::exception_ptr thrown;
  std::mutex thrownLock;
  const auto work = [&] {
    try {
      for (size_t k = next++; k < reads.size(); k = next++) {
        Outcome& outcome = outcomes[k];
        RunTolerantStep([&] { outcome.facts = ReadLooseMapFacts(folder, reads[k].hostName, game); },
                        &outcome.failure);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(thrownLock);
      if (!thrown) thrown = std::current_exception();
      // Moves the counter past the end, so the other threads finish the map they are on and take
      // no more.
      next = reads.size();
    }
  };
  const size_t threads = std::min<size_t>(kReadThreads, 1 + reads.size() / kMapsPerThread);
  std::vector<std::thread> helpers;
  // Counts from 1 because the calling thread does a share of the work itself; with no helper at
  // all the reads still get done.
  for (size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no thread to be had: fewer do the work
    }
  }
  work();
  // All helpers must be joined before the rethrow: they use this function's locals, and destroying
  // a joinable std::thread terminates the program.
  for (std::thread& helper : helpers) helper.join();
  if (thrown) std::rethrow_exception(thrown);
  // Records and state.failures are touched only here, after the joins, so they need no lock and
  // failures are noted in list order.
  for (size_t k = 0; k < reads.size(); ++k) {
    MapRecord& record = state.mapRecords[reads[k].index];
    Outcome& outcome = outcomes[k];
    if (outcome.failure.failed) {
      record.readFailure = outcome.failure.reason.empty() ? outcome.failure.message : outcome.failure.reason;
      state.failures.details.Note(outcome.failure);
    } else if (outcome.facts) {
      record.ownTitle = TitleOf(*outcome.facts);
      record.facts = std::move(outcome.facts);
    } else {
      record.readFailure = kNotThere;
    }
  }
}

}  // namespace

GameEngine EngineOf(Game game) { return game == Game::kQuake ? GameEngine::kQuake : GameEngine::kQuake2; }

void ReadLooseMapDetails(AppState& state, const std::optional<FolderLongNames>& longNames,
                         const std::vector<Text>& shortNames, LooseTitles* loose) {
  const GameEngine game = EngineOf(state.gameName);
  // The smallest of the three sizes, so that an index below count is valid in each.
  const size_t count = std::min<size_t>({shortNames.size(), state.mapCount, state.mapNames.size()});
  RunTolerantStep([&] {
    // Only ever grows the records, so any already standing behind the loose ones are kept.
    if (state.mapRecords.size() < count) state.mapRecords.resize(count);
  }, &state.failures.details);
  if (state.mapRecords.size() < count) return;

  // A folder that does not open is every loose map's reason.
  std::unique_ptr<LooseTitles> ownLoose;
  StepFailure looseOpening;
  if (!loose && longNames) {
    RunTolerantStep([&] { ownLoose = std::make_unique<LooseTitles>(*longNames); }, &looseOpening);
    // Still null when the opening failed; the loop below then gives every map that failure and
    // collects no reads.
    loose = ownLoose.get();
  }
  std::vector<LooseRead> reads;
  for (uint32_t i = 0; i < count; ++i) {
    MapRecord& record = state.mapRecords[i];
    // Results of an earlier read are cleared first, so a map that fails now cannot keep old facts
    // or an old title.
    record.facts.reset();
    record.readFailure.clear();
    record.ownTitle.clear();
    if (looseOpening.failed) {
      record.readFailure = looseOpening.reason;
      state.failures.details.Note(looseOpening);
      continue;
    }
    std::optional<std::string> hostName;
    if (loose != nullptr && !shortNames[i].empty()) hostName = loose->HostNameOf(shortNames[i]);
    if (!hostName || loose->folder() == nullptr) {
      record.readFailure = kNotThere;
      continue;
    }
    reads.push_back({i, std::move(*hostName)});
  }
  if (reads.empty()) return;
  ReadLooseMaps(state, *loose->folder(), reads, game);
  // Only maps whose facts were read pass on a title; the others leave nothing behind in loose.
  for (const LooseRead& read : reads) {
    const MapRecord& record = state.mapRecords[read.index];
    if (record.facts) loose->KnowTitle(shortNames[read.index], record.ownTitle);
  }
}

void ReadPackMapDetails(AppState& state, const PackMaps& packMaps, PackTitles* packs) {
  std::unique_ptr<PackTitles> ownPacks;
  if (!packs) {
    ownPacks = std::make_unique<PackTitles>(packMaps);
    // Must be set before the first FactsOf below.
    ownPacks->KeepFacts(EngineOf(state.gameName));
    packs = ownPacks.get();
  }
  for (uint32_t i = 0; i < state.mapCount && i < state.mapNames.size() && i < state.mapRecords.size(); ++i) {
    MapRecord& record = state.mapRecords[i];
    // Records without a pack file belong to loose maps and keep what they hold.
    if (record.packFile.empty()) continue;
    record.facts.reset();
    record.readFailure.clear();
    record.ownTitle.clear();
    const PackMap* map = packMaps.Find(state.mapNames[i]);
    if (map == nullptr) {
      record.readFailure = kPackNotRead;
      continue;
    }
    ReadOneMap(state, record, [&] { return packs->FactsOf(*map); }, kPackNotRead);
  }
}

}  // namespace rorodir
