// What --packs and --titles add to a whole run, as processes in a
// pseudo-terminal: the program answers every question from its options and
// the clock runs from its start to the progress display (the scan,
// MAPS.LST and the report). The time a run with the option takes beyond
// the same run without it is set beside a peer in the same run:
//   --packs, a PACK file and a ZIP file of 10,000 maps each, beside
//     `find DIR -iname '*.bsp' | LC_ALL=C sort` over 10,000 files;
//   --titles, 32,767 loose maps with entity lumps, beside
//     `head -c 4096` over each of them in one process;
//   --packs --titles over a hostile 2 MB .pk3 whose 60 entries share one
//     stream of 2 GiB, beside `unzip -p ENTRY | head -c 4096` for each
//     entry, and the whole run against its goal of 2 seconds.
//
// packs_bench [--smoke]

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_util.h"
#include "common/pack_fixtures.h"
#include "platform/fake_machine.h"

namespace rorodir {
namespace {

using bench::milliseconds;
using bench::PtyOptions;
using bench::PtySession;

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A compiled map as a small file: header, filler, entity lump.
std::string SmallMap(int i) {
  return testing::BspFile(testing::Worldspawn("Map number " + std::to_string(i)),
                          testing::BspFormat::kQuake2, 512);
}

std::string MapName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "m%05d.bsp", i);
  return name;
}

// Drive C: with loose maps in quake2/baseq2/maps and, when asked, one pack
// of packed maps in quake2/baseq2; an empty start folder.
struct GameTree {
  TempFolder driveC;
  TempFolder start;
  std::string maps;

  GameTree(int loose, int packed, bool zip, bool sharedStream = false)
      : maps(driveC.MakeFolder("quake2/baseq2/maps")) {
    for (int i = 0; i < loose; ++i) Write(maps + "/" + MapName(i), SmallMap(i));
    if (sharedStream) Write(pk3(), testing::SharedStreamPk3(60));
    if (packed == 0) return;
    std::vector<testing::NamedFile> files;
    for (int i = 0; i < packed; ++i) files.push_back({"maps/p" + MapName(i), SmallMap(i)});
    const std::string base = driveC.path() + "/quake2/baseq2/";
    if (zip) {
      Write(base + "maps.pk3", testing::ZipFile(files));
    } else {
      Write(base + "pak0.pak", testing::PackFile(files));
    }
  }
  std::string pk3() const { return driveC.path() + "/quake2/baseq2/shared.pk3"; }
};

// A folder of n empty files for find | sort.
struct PlainFolder {
  TempFolder folder;
  explicit PlainFolder(int n) {
    for (int i = 0; i < n; ++i) Write(folder.path() + "/" + MapName(i), "");
  }
};

bool ProgressShown(const PtySession& s) {
  return s.Text(24, 20, 41) == " 10% 20% 30% 40% 50% 60% 70% 80% 90% 100%";
}

// Start to the progress display, in seconds; -1 when it did not come.
double RunProgram(const GameTree& tree, const std::vector<std::string>& extra) {
  PtyOptions options;
  options.program = RORODIR_BENCH_PROGRAM;
  options.workingDirectory = tree.start.path();
  options.environment["RORODIR_DRIVE_C"] = tree.driveC.path();
  options.unset = {"PRINTER", "LPDEST"};
  options.arguments = {"--game=quake2", "--print=no", "--maps-list=yes", "--view=no",
                       "--dir=C:\\QUAKE2"};
  options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
  const double start = bench::WallSeconds();
  PtySession s(options);
  if (!s.WaitFor([&] { return ProgressShown(s); }, milliseconds(60000))) {
    std::fprintf(stderr, "packs_bench: no progress display\n%s\n", s.ScreenDump().c_str());
    return -1;
  }
  return bench::WallSeconds() - start;
}

struct Added {
  double ours = -1;  // with the option minus without, ms
  double peer = -1;  // ms
  double whole = -1;  // the whole run with the option, ms
};

// Rounds alternate: without, with, the peer; one unmeasured first.
Added Measure(const GameTree& tree, const std::vector<std::string>& option,
              const std::string& peer, int runs) {
  std::vector<double> without, with, base;
  for (int round = runs > 1 ? -1 : 0; round < runs; ++round) {
    const double a = RunProgram(tree, {});
    const double b = RunProgram(tree, option);
    const bench::ProcessRun p = bench::RunShell(peer);
    if (a < 0 || b < 0 || p.seconds < 0) return {};
    if (round < 0) continue;
    without.push_back(a * 1e3);
    with.push_back(b * 1e3);
    base.push_back(p.seconds * 1e3);
  }
  // A run with the option as fast as one without adds nothing; noise can make
  // the difference negative.
  return {std::max(0.0, bench::Median(with) - bench::Median(without)), bench::Median(base),
          bench::Median(with)};
}

}  // namespace
}  // namespace rorodir

int main(int argc, char** argv) {
  using namespace rorodir;
  const bool smoke = bench::HasFlag(argc, argv, "--smoke");
  const int packed = smoke ? 200 : 10000;
  const int loose = smoke ? 300 : 32767;
  const int runs = smoke ? 1 : 7;

  const GameTree pak(100, packed, false);
  const GameTree pk3(100, packed, true);
  const PlainFolder plain(packed);
  const GameTree titles(loose, 0, false);
  const GameTree shared(100, 0, false, true);
  // A real installation's folders are older than a clock tick or so.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const std::string find =
      "find " + bench::ShellQuoted(plain.folder.path()) + " -iname '*.bsp' | LC_ALL=C sort";
  const std::string head =
      "cd " + bench::ShellQuoted(titles.maps) + " && head -c 4096 -- *.bsp >/dev/null";

  bench::PrintHeader("time a run adds with the option, start to the progress display, as a process");
  bool failed = false;
  const std::string n = std::to_string(packed);
  for (const auto& [tree, what] : {std::pair{&pak, "PACK"}, std::pair{&pk3, "ZIP"}}) {
    const Added added = Measure(*tree, {"--packs"}, find, runs);
    failed |= added.peer < 0;
    bench::PrintRow({std::string("--packs, a ") + what + " of " + n + " maps (ms)", added.ours,
                     added.peer, "ms", "find | sort over " + n + " files", 1.0});
  }
  const Added added = Measure(titles, {"--titles"}, head, runs);
  failed |= added.peer < 0;
  bench::PrintRow({"--titles, " + std::to_string(loose) + " loose maps (ms)", added.ours,
                   added.peer, "ms", "head -c 4096 over each, one process", 1.0});
  std::string unzip;
  for (int i = 0; i < 60; ++i) {
    unzip += "unzip -p " + bench::ShellQuoted(shared.pk3()) + " maps/m" + std::to_string(i) +
             ".bsp | head -c 4096 >/dev/null; ";
  }
  const Added hostile = Measure(shared, {"--packs", "--titles"}, unzip, runs);
  failed |= hostile.peer < 0;
  bench::PrintRow({"--packs --titles, the shared-stream 2 MB pk3 (ms)", hostile.ours,
                   hostile.peer, "ms", "unzip -p | head -c 4096 for each entry", 0});
  bench::PrintRow({"that whole run, to the progress display (ms)", hostile.whole, 2000, "ms",
                   "the goal: 2 seconds", 1.0});
  if (failed) {
    std::fprintf(stderr, "packs_bench: a run failed\n");
    return 1;
  }
  return 0;
}
