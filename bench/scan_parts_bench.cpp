// Where the scan's time goes, inside the process: the work from the game
// folder to the report (drive, free space, map directory, both search
// passes, sort, the long-name lookups, MAPS.LST, the report) through the real code on the
// real disk with a fake screen and keyboard, in three reaches, beside
// `find | sort` on the same folder. The goal is measured on the whole
// program by scan_bench; these rows only say which part costs what.
//
// scan_parts_bench [--smoke]

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/state/app_state.h"
#include "app/run/drive_steps.h"
#include "app/run/map_scan_steps.h"
#include "app/report/report.h"
#include "bench/bench_util.h"
#include "dos/services.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

using bench::Row;

// A game tree with n maps in quake2/baseq2/maps, one in ten with a long
// name that needs a ~N alias.
struct GameTree {
  TempFolder folder;
  std::string maps;
  int files = 0;

  explicit GameTree(int n) : maps(folder.MakeFolder("quake2/baseq2/maps")), files(n) {
    bench::WriteMapFiles(maps, n);
  }
};

// How much of the work phase one run covers.
enum class Reach {
  kSearch,   // the drive steps and the two search passes with the sort
  kLookups,  // the whole scan without MAPS.LST
  kAll,      // the scan with MAPS.LST, and the report: the measured figure
};

// One run on a fresh machine, as the program does once. Returns the wall
// time; mapCount tells whether every map was found.
double ScanOnce(const GameTree& tree, Reach reach, uint32_t& mapCount) {
  DriveTable drives{};
  drives['C' - 'A'] = tree.folder.path();
  FakeMachine fake(drives, tree.folder.path());
  Services services(fake.machine);
  AppState state;
  state.gameName = Game::kQuake2;
  state.printAnswer = Answer::kNo;
  state.mapsListAnswer = reach == Reach::kAll ? Answer::kYes : Answer::kNo;
  state.viewAnswer = Answer::kNo;
  state.gameDir = "C:\\QUAKE2";
  const double start = bench::WallSeconds();
  RunDriveSteps(services, state);
  if (reach == Reach::kSearch) {
    ListMapFiles(state, [&](bool restart, Text* name) {
      if (!restart) return services.files.NextMatch(name);
      Text first = services.files.FirstMatch("*.BSP");
      const bool found = !first.empty();
      if (name) *name = std::move(first);
      return found;
    });
  } else {
    RunMapScan(services, state);
  }
  if (reach == Reach::kAll) WriteReport(services, state);
  FinishMapsList(services, state);
  const double elapsed = bench::WallSeconds() - start;
  mapCount = state.mapCount;
  return elapsed;
}

}  // namespace
}  // namespace rorodir

int main(int argc, char** argv) {
  using namespace rorodir;
  const bool smoke = bench::HasFlag(argc, argv, "--smoke");
  const std::vector<int> sizes = smoke ? std::vector<int>{200} : std::vector<int>{1000, 10000, 32767};
  const int runs = smoke ? 1 : 5;

  std::vector<std::unique_ptr<GameTree>> trees;
  for (int n : sizes) trees.push_back(std::make_unique<GameTree>(n));
  // A listing read within a clock tick or so of its folder's last change is
  // not trusted; a real installation's folders are older than that.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  struct Times {
    std::vector<double> search, lookups, all, baseline;
  };
  std::vector<Times> times(trees.size());
  bool allFound = true;
  for (int round = 0; round < runs; ++round) {
    for (size_t k = 0; k < trees.size(); ++k) {
      const GameTree& tree = *trees[k];
      uint32_t found = 0;
      // The baseline alternates with ours, so that a noisy moment hits both.
      times[k].baseline.push_back(bench::ShellSeconds(
          "find " + bench::ShellQuoted(tree.maps) +
          " -maxdepth 1 -iname '*.bsp' | LC_ALL=C sort >/dev/null"));
      times[k].search.push_back(ScanOnce(tree, Reach::kSearch, found));
      times[k].lookups.push_back(ScanOnce(tree, Reach::kLookups, found));
      times[k].all.push_back(ScanOnce(tree, Reach::kAll, found));
      if (found != static_cast<uint32_t>(tree.files)) allFound = false;
    }
  }

  bench::PrintHeader("scan parts, in process: the scan, MAPS.LST and report beside find | sort (medians)");
  std::vector<double> perMap;
  for (size_t k = 0; k < trees.size(); ++k) {
    const std::string n = std::to_string(trees[k]->files);
    const double b = bench::Median(times[k].baseline) * 1e3;
    bench::PrintRow({"  part: search passes and sort, " + n, bench::Median(times[k].search) * 1e3,
                     b, "ms", "find | sort"});
    bench::PrintRow({"  part: + long-name lookups, " + n, bench::Median(times[k].lookups) * 1e3, b,
                     "ms", "find | sort"});
    const double all = bench::Median(times[k].all);
    perMap.push_back(all / trees[k]->files);
    bench::PrintRow({"scan, MAPS.LST and report, " + n + " maps", all * 1e3, b, "ms", "find | sort"});
  }
  if (!allFound) {
    std::fprintf(stderr, "scan_parts_bench: not every map was found\n");
    return 1;
  }
  // Time per map over n log n, largest folder against the smallest.
  if (sizes.size() > 1) {
    const double nSmall = sizes.front(), nLarge = sizes.back();
    const double small = perMap.front() / std::log2(nSmall);
    const double large = perMap.back() / std::log2(nLarge);
    bench::PrintRow({"per map / log n, " + std::to_string(sizes.back()) + " vs " +
                         std::to_string(sizes.front()) + " (us)",
                     large * 1e6, small * 1e6, "us", "same at the smallest size"});
  }
  // A missed goal is a figure to read, not a failure of the run.
  return 0;
}
