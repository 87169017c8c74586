// Whole runs with --packs and --titles as processes, each beside its peer
// in the same run, the two run by turns:
//   --packs over a PACK file, and over a ZIP file, of 10,000 maps in
//     BASEQ2 (the maps folder empty): the whole batch run that rewrites
//     MAPS.LST and writes the report, beside
//     `find DIR -iname '*.bsp' | LC_ALL=C sort` over a folder of 10,000 files;
//   --titles over 32,767 loose maps of 6 KB, each with its entity lump at its
//     end: the whole batch run, beside `head -c 4096` over each of them in
//     one process;
//   --packs --titles over a hostile 2 MB .pk3 whose 60 entries share one
//     stream of 2 GiB: the whole batch run, beside `unzip -p ENTRY |
//     head -c 4096` for each entry, and against its goal of 2 seconds.
// The two --titles rows twice: cold, MAPS.LST removed before each run so
// that every title is read, and warm, a run after a run, when the list
// kept from the one before gives the titles of unchanged maps.
//
// packs_bench [--smoke]

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/process_util.h"
#include "support/fake_machine.h"
#include "support/pack_fixtures.h"

namespace rorodir {
namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A compiled map of `size` bytes or a little more: header, filler, then the
// entity lump, as the usual compilers leave it near the end.
std::string Map(int i, size_t size) {
  const std::string entities = testing::Worldspawn("Map number " + std::to_string(i));
  const size_t header = 8 + 19 * 8;
  const size_t filler = size > header + entities.size() ? size - header - entities.size() : 0;
  return testing::BspFile(entities, testing::BspFormat::kQuake2, filler);
}

std::string MapName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "m%05d.bsp", i);
  return name;
}

enum class Packed { kNone, kPack, kZip, kSharedStream };

// Drive C: with loose maps in quake2/baseq2/maps and, when asked, one pack
// of small maps in quake2/baseq2; an empty start folder.
struct GameTree {
  TempFolder driveC;
  TempFolder start;
  std::string maps;

  GameTree(int loose, size_t looseSize, int packed, Packed kind)
      : maps(driveC.MakeFolder("quake2/baseq2/maps")) {
    for (int i = 0; i < loose; ++i) Write(maps + "/" + MapName(i), Map(i, looseSize));
    if (kind == Packed::kNone) return;
    if (kind == Packed::kSharedStream) {
      Write(pk3(), testing::SharedStreamPk3(60));
      return;
    }
    std::vector<testing::NamedFile> files;
    for (int i = 0; i < packed; ++i) files.push_back({"maps/p" + MapName(i), Map(i, 600)});
    const std::string base = driveC.path() + "/quake2/baseq2/";
    Write(base + (kind == Packed::kZip ? "maps.pk3" : "pak0.pak"),
          kind == Packed::kZip ? testing::ZipFile(files) : testing::PackFile(files));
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

// The whole batch run, in seconds; -1 when it failed. cold: without the
// list of a run before (removed outside the time measured).
double RunProgram(const GameTree& tree, const std::vector<std::string>& options, bool cold = false) {
  if (cold) std::remove((tree.driveC.path() + "/quake2/baseq2/maps.lst").c_str());
  std::vector<std::string> command = {RORODIR_BENCH_PROGRAM, "--batch",         "--game=quake2",
                                      "--print=no",          "--maps-list=yes", "--dir=C:\\QUAKE2"};
  command.insert(command.end(), options.begin(), options.end());
  // The program's working directory is inherited: the start folder's drive
  // does not matter to a run on C:.
  return bench::RunProcess(command, {"RORODIR_DRIVE_C=" + tree.driveC.path()}).seconds;
}

struct Pairs {
  std::vector<double> ours;  // ms
  std::vector<double> peer;  // ms
  bool failed = false;
};

void PrintPairs(const std::string& name, const Pairs& p, const std::string& peerName, double goal = 1.0) {
  if (p.failed || p.ours.empty()) {
    bench::PrintSkipped(name, "a run failed");
    return;
  }
  std::vector<double> ratios;
  for (size_t i = 0; i < p.ours.size(); ++i) ratios.push_back(p.ours[i] / p.peer[i]);
  std::sort(ratios.begin(), ratios.end());
  bench::PrintRow({name, bench::Median(p.ours), bench::Median(p.peer), "ms", peerName, goal});
  std::printf("    ratio of each pair, lowest %.3f, median %.3f, highest %.3f (%zu pairs)\n",
              ratios.front(), bench::Median(ratios), ratios.back(), ratios.size());
}

}  // namespace
}  // namespace rorodir

int main(int argc, char** argv) {
  using namespace rorodir;
  const bool smoke = bench::HasFlag(argc, argv, "--smoke");
  bench::SmokeRun() = smoke;
  const int packed = smoke ? 200 : 10000;
  const int loose = smoke ? 300 : 32767;
  const int runs = smoke ? 1 : 11;

  const GameTree pak(0, 0, packed, Packed::kPack);
  const GameTree pk3(0, 0, packed, Packed::kZip);
  const PlainFolder plain(packed);
  const GameTree titles(loose, 6144, 0, Packed::kNone);
  const GameTree shared(0, 0, 0, Packed::kSharedStream);
  // A real installation's folders are older than a clock tick or so.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const std::string find =
      "find " + bench::ShellQuoted(plain.folder.path()) + " -iname '*.bsp' | LC_ALL=C sort >/dev/null";
  const std::string head =
      "cd " + bench::ShellQuoted(titles.maps) + " && head -c 4096 -- *.bsp >/dev/null";

  std::string unzipAll;
  for (int i = 0; i < 60; ++i) {
    unzipAll += "unzip -p " + bench::ShellQuoted(shared.pk3()) + " maps/m" + std::to_string(i) +
             ".bsp | head -c 4096 >/dev/null; ";
  }
  const std::string unzip = unzipAll;
  const std::vector<std::string> packs = {"--packs"};
  const std::vector<std::string> titled = {"--titles"};
  const std::vector<std::string> both = {"--packs", "--titles"};

  Pairs packPairs, zipPairs, titlePairs, sharedPairs, coldTitlePairs, coldSharedPairs;
  const auto measure = [](Pairs& pairs, bool keep, double ours, double peer) {
    if (ours < 0 || peer < 0) pairs.failed = true;
    if (!keep || pairs.failed) return;
    pairs.ours.push_back(ours * 1e3);
    pairs.peer.push_back(peer * 1e3);
  };
  // Rounds alternate the program and its peer, one unmeasured round first;
  // within a round the order of the two changes, so that neither always
  // runs on a cache the other warmed.
  for (int round = runs > 1 ? -1 : 0; round < runs; ++round) {
    const bool keep = round >= 0;
    const bool oursFirst = round % 2 == 0;
    for (auto [pairs, tree, options, peer, cold] :
         {std::tuple{&packPairs, &pak, &packs, &find, false}, std::tuple{&zipPairs, &pk3, &packs, &find, false},
          std::tuple{&coldTitlePairs, &titles, &titled, &head, true},
          std::tuple{&titlePairs, &titles, &titled, &head, false},
          std::tuple{&coldSharedPairs, &shared, &both, &unzip, true},
          std::tuple{&sharedPairs, &shared, &both, &unzip, false}}) {
      double ours = -1, theirs = -1;
      if (oursFirst) ours = RunProgram(*tree, *options, cold);
      theirs = bench::RunShell(*peer).seconds;
      if (!oursFirst) ours = RunProgram(*tree, *options, cold);
      measure(*pairs, keep, ours, theirs);
    }
  }

  // The runs did the work measured: every pack map listed, every title read.
  const auto listOf = [](const GameTree& tree) {
    std::ifstream in(tree.driveC.path() + "/quake2/baseq2/maps.lst", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto lines = [](const std::string& list) { return std::count(list.begin(), list.end(), '\n'); };
  const std::string zipList = listOf(pk3);
  const std::string titleList = listOf(titles);
  if (lines(listOf(pak)) != packed || lines(zipList) != packed || lines(titleList) != loose ||
      titleList.find("M00000 \"Map number 0\"\r\n") != 0) {
    std::fprintf(stderr, "packs_bench: the runs did not list every map with its title\n");
    return 1;
  }

  bench::PrintHeader("whole batch runs with the option, as processes, beside the peer by turns");
  const std::string n = std::to_string(packed);
  PrintPairs("--packs, a PACK of " + n + " maps (ms)", packPairs, "find | sort over " + n + " files");
  PrintPairs("--packs, a ZIP of " + n + " maps (ms)", zipPairs, "find | sort over " + n + " files");
  const std::string looseMaps = std::to_string(loose) + " loose maps of 6 KB";
  PrintPairs("--titles, " + looseMaps + ", cold (ms)", coldTitlePairs, "head -c 4096 over each, one process");
  PrintPairs("--titles, " + looseMaps + ", warm (ms)", titlePairs, "head -c 4096 over each, one process", 0);
  PrintPairs("--packs --titles, the shared-stream 2 MB pk3, cold (ms)", coldSharedPairs,
             "unzip -p | head -c 4096 for each entry", 0);
  PrintPairs("--packs --titles, the shared-stream 2 MB pk3, warm (ms)", sharedPairs,
             "unzip -p | head -c 4096 for each entry", 0);
  if (!coldSharedPairs.failed && !coldSharedPairs.ours.empty()) {
    bench::PrintRow({"that whole run, cold (ms)", bench::Median(coldSharedPairs.ours), 2000, "ms",
                     "the goal: 2 seconds", 1.0});
  }
  if (packPairs.failed || zipPairs.failed || titlePairs.failed || sharedPairs.failed || coldTitlePairs.failed ||
      coldSharedPairs.failed) {
    std::fprintf(stderr, "packs_bench: a run failed\n");
    return 1;
  }
  return 0;
}
