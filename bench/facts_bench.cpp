// The map facts' cost: a whole `--titles --json` batch run over 32,767
// loose maps of 6 KB (each entity lump at its end, holding a worldspawn
// with its message, player starts and monsters), which reads every map's
// first 4 KB and its lump, counts its entities and prints each map's
// fields, beside `head -c 4096` over every map in one process. MAPS.LST is
// rewritten from none each time, so that every title is read. Cold: before
// each run of either side the maps' data leaves the page cache
// (posix_fadvise DONTNEED on every file; the folder's own entries stay
// cached). 11 pairs after one unmeasured round, which goes first
// alternating; the run's JSON is checked to hold every map's facts.
//
// facts_bench [--smoke]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_util.h"
#include "support/fake_machine.h"
#include "support/pack_fixtures.h"

namespace rorodir {
namespace {

namespace fs = std::filesystem;

std::string Entity(const std::string& classname) {
  return "{\n\"classname\" \"" + classname + "\"\n\"origin\" \"128 -64 24\"\n\"angle\" \"90\"\n}\n";
}

// A map of `size` bytes or a little more, its lump at the end: a
// deathmatch map, or one for a single player.
std::string Map(int i, size_t size) {
  std::string entities = testing::Worldspawn("Map number " + std::to_string(i));
  for (int k = 0; k < 4; ++k) entities += Entity(i % 2 ? "info_player_deathmatch" : "monster_soldier");
  entities += Entity("light") + Entity("item_health");
  const size_t header = 8 + 19 * 8;
  const size_t filler = size > header + entities.size() ? size - header - entities.size() : 0;
  return testing::BspFile(entities, testing::BspFormat::kQuake2, filler);
}

// Drops the folder's files from the page cache; they were written back first.
void Evict(const std::string& folder) {
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace
}  // namespace rorodir

int main(int argc, char** argv) {
  using namespace rorodir;
  const bool smoke = bench::HasFlag(argc, argv, "--smoke");
  bench::SmokeRun() = smoke;
  const int count = smoke ? 300 : 32767;
  const int runs = smoke ? 1 : 11;

  TempFolder driveC, out;
  const std::string maps = driveC.MakeFolder("quake2/baseq2/maps");
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/m%05d.bsp", i);
    std::ofstream(maps + name, std::ios::binary) << Map(i, 6144);
  }
  ::sync();
  // A real installation's folders are older than a clock tick or so.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const std::vector<std::string> program = {RORODIR_BENCH_PROGRAM, "--batch", "--game=quake2", "--print=no",
                                            "--maps-list=yes", "--dir=C:\\QUAKE2", "--titles", "--json"};
  const std::vector<std::string> environment = {"RORODIR_DRIVE_C=" + driveC.path()};
  const std::string head = "cd " + bench::ShellQuoted(maps) + " && head -c 4096 -- *.bsp >/dev/null";

  std::vector<double> ours, peer, ratios;
  bool failed = false;
  for (int round = runs > 1 ? -1 : 0; round < runs && !failed; ++round) {
    const bool oursFirst = round % 2 == 0;
    double a = -1, b = -1;
    for (int side = 0; side < 2; ++side) {
      // No MAPS.LST whose titles the run would keep: every title is read.
      fs::remove(driveC.path() + "/quake2/baseq2/maps.lst");
      Evict(maps);
      if ((side == 0) == oursFirst) {
        a = bench::RunProcess(program, environment).seconds;
      } else {
        b = bench::RunShell(head).seconds;
      }
    }
    if (a < 0 || b < 0) failed = true;
    if (round < 0 || failed) continue;
    ours.push_back(a * 1e3);
    peer.push_back(b * 1e3);
    ratios.push_back(a / b);
  }

  // The run did the work measured: every map with its facts.
  std::string command = "RORODIR_DRIVE_C=" + bench::ShellQuoted(driveC.path());
  for (const std::string& word : program) command += " " + bench::ShellQuoted(word);
  const std::string json = out.path() + "/run.json";
  failed |= bench::RunShell(command + " >" + bench::ShellQuoted(json)).seconds < 0;
  const std::string document = failed ? std::string() : ReadAll(json);
  if (failed || Count(document, "\"kind\": \"deathmatch\"") != static_cast<size_t>(count / 2) ||
      Count(document, "\"monsters\": 4") != static_cast<size_t>(count - count / 2) ||
      Count(document, "\"loads\": true") != static_cast<size_t>(count)) {
    std::fprintf(stderr, "facts_bench: the run did not give every map its facts\n");
    return 1;
  }

  bench::PrintHeader("the map facts: a whole --titles --json run, cold, beside the peer by turns");
  std::sort(ratios.begin(), ratios.end());
  bench::PrintRow({"--titles --json, " + std::to_string(count) + " maps of 6 KB, cold (ms)", bench::Median(ours),
                   bench::Median(peer), "ms", "head -c 4096 over each, one process, cold", 1.0});
  std::printf("    ratio of each pair, lowest %.3f, median %.3f, highest %.3f (%zu pairs)\n", ratios.front(),
              bench::Median(ratios), ratios.back(), ratios.size());
  return 0;
}
