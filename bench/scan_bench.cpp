// The whole program in a pseudo-terminal on a game tree of n maps: the time
// from the last answer's key (Enter on C:\QUAKE2) to the progress display
// appearing, which covers the scan, MAPS.LST when asked and the report,
// beside `find DIR -iname '*.bsp' | LC_ALL=C sort` on the same folder,
// with CUSTOMIZE QUAKE2 MAPS.LST answered YES and NO; and the peak memory
// of the largest run beside find | sort's.
//
// scan_bench [--smoke]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_util.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

using bench::milliseconds;
using bench::PtyOptions;
using bench::PtySession;

// Drive C: with n maps in quake2/baseq2/maps, one in ten with a long name
// that needs a ~N alias; and an empty start folder.
struct GameTree {
  TempFolder driveC;
  TempFolder start;
  std::string maps;
  int files = 0;

  explicit GameTree(int n) : maps(driveC.MakeFolder("quake2/baseq2/maps")), files(n) {
    bench::WriteMapFiles(maps, n);
  }
};

bool Choose(PtySession& s, const std::string& title, int downs) {
  if (!s.WaitFor([&] { return s.RowText(3).find(title) != std::string::npos; })) return false;
  for (int i = 0; i < downs; ++i) s.SendKey(VTERM_KEY_DOWN);
  s.SendKey(VTERM_KEY_ENTER);
  return true;
}

// The scale under the bar and the bar itself: track and one mark.
bool ProgressShown(const PtySession& s) {
  if (s.Text(24, 20, 41) != " 10% 20% 30% 40% 50% 60% 70% 80% 90% 100%") return false;
  for (int column = 20; column <= 60; ++column) {
    const std::string cell = s.Text(23, column, 1);
    if (cell != "▒" && cell != "█") return false;
  }
  return true;
}

struct RunFigures {
  double seconds = -1;
  double peakMb = -1;
  bool wholeRun = false;  // the run ended by itself: peak from wait4
};

// One run: QUAKE2, PRINT NO, CUSTOMIZE as asked, VIEW NO, C:\QUAKE2; the
// clock runs from the last Enter to the progress display. Esc then ends
// the display where the program allows it, when `finish` asks for the
// whole run's peak memory; otherwise the peak is read while the display
// stands (the work is done by then) and the run is cut short.
RunFigures RunProgram(const GameTree& tree, bool customize, bool finish) {
  PtyOptions options;
  options.program = RORODIR_BENCH_PROGRAM;
  options.workingDirectory = tree.start.path();
  options.environment["RORODIR_DRIVE_C"] = tree.driveC.path();
  options.unset = {"PRINTER", "LPDEST"};
  RunFigures out;
  PtySession s(options);
  if (!Choose(s, "GAME", 1) || !Choose(s, "PRINT", 1) ||
      !Choose(s, "CUSTOMIZE QUAKE2 MAPS.LST", customize ? 0 : 1) ||
      !Choose(s, "VIEW MAPS ON SCREEN", 1) ||
      !s.WaitFor([&] { return s.RowText(3).find("SELECT QUAKE or QUAKE2") != std::string::npos; })) {
    std::fprintf(stderr, "scan_bench: a question did not come\n%s\n", s.ScreenDump().c_str());
    return out;
  }
  s.SendKey(VTERM_KEY_DOWN);  // C:\QUAKE2
  bench::Settle(s, milliseconds(30));
  const double start = bench::WallSeconds();
  s.SendKey(VTERM_KEY_ENTER);
  if (!s.WaitFor([&] { return ProgressShown(s); }, milliseconds(60000))) {
    std::fprintf(stderr, "scan_bench: no progress display\n%s\n", s.ScreenDump().c_str());
    return out;
  }
  out.seconds = bench::WallSeconds() - start;
  out.peakMb = bench::PeakMegabytesNow(s.pid());
  if (!finish) return out;
  s.SendKey(VTERM_KEY_ESCAPE);
  const e2e::ExitStatus status = s.WaitForExit(milliseconds(1500));
  if (status.exited && status.code == 0) {
    out.peakMb = bench::Megabytes(s.usage());
    out.wholeRun = true;
  }
  return out;
}

}  // namespace
}  // namespace rorodir

int main(int argc, char** argv) {
  using namespace rorodir;
  const bool smoke = bench::HasFlag(argc, argv, "--smoke");
  const std::vector<int> sizes = smoke ? std::vector<int>{200} : std::vector<int>{10000, 32767};
  const int runs = smoke ? 1 : 7;

  std::vector<std::unique_ptr<GameTree>> trees;
  for (int n : sizes) trees.push_back(std::make_unique<GameTree>(n));
  // A real installation's folders are older than a clock tick or so.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  bench::PrintHeader("scan, MAPS.LST and report: last answer to the progress display, as a process");
  bool failed = false;
  double largestPeak = -1, peerPeak = -1;
  bool largestWhole = false;
  for (size_t k = 0; k < trees.size() && !failed; ++k) {
    const GameTree& tree = *trees[k];
    const std::string find =
        "find " + bench::ShellQuoted(tree.maps) + " -iname '*.bsp' | LC_ALL=C sort";
    for (bool customize : {true, false}) {
      std::vector<double> ours, peer;
      // One round unmeasured: the page cache and MAPS.LST as a second run finds them.
      for (int round = smoke ? 0 : -1; round < runs; ++round) {
        // The baseline alternates with ours, so that a noisy moment hits both.
        const bench::ProcessRun base = bench::RunShell(find);
        const bool largest = customize && k + 1 == trees.size();
        const RunFigures run = RunProgram(tree, customize, largest);
        if (run.seconds < 0 || base.seconds < 0) {
          failed = true;
          break;
        }
        if (round < 0) continue;
        ours.push_back(run.seconds * 1e3);
        peer.push_back(base.seconds * 1e3);
        if (largest) {
          largestPeak = std::max(largestPeak, run.peakMb);
          largestWhole = run.wholeRun;
          peerPeak = std::max(peerPeak, base.peakMb);
        }
      }
      if (failed) break;
      bench::PrintRow({std::to_string(tree.files) + " maps, CUSTOMIZE " +
                           (customize ? "YES" : "NO") + " (ms)",
                       bench::Median(ours), bench::Median(peer), "ms", "find | sort", 1.0});
    }
  }
  if (failed) {
    std::fprintf(stderr, "scan_bench: a run failed\n");
    return 1;
  }
  bench::PrintHeader("peak memory of the run (largest folder, CUSTOMIZE YES)");
  const std::string what = std::to_string(sizes.back()) + " maps, " +
                           (largestWhole ? "whole run" : "at the progress display") + " (MB)";
  bench::PrintLimit("peak memory, " + what, largestPeak, "MB", 8);
  bench::PrintRow({"  the same beside find | sort (MB)", largestPeak, peerPeak, "MB",
                   "find | sort on the same folder"});

  // The same work without a terminal, where the program has --batch: what
  // the scan and the two files cost on their own, a whole run's peak
  // memory, and the write calls (under strace).
  bench::PrintHeader("the same work in a batch run (--batch), for comparison");
  for (size_t k = 0; k < trees.size(); ++k) {
    const GameTree& tree = *trees[k];
    const std::string find =
        "find " + bench::ShellQuoted(tree.maps) + " -iname '*.bsp' | LC_ALL=C sort";
    for (bool customize : {true, false}) {
      const std::vector<std::string> batch{
          RORODIR_BENCH_PROGRAM, "--batch", "--game=quake2", "--print=no",
          std::string("--maps-list=") + (customize ? "yes" : "no"), "--dir=C:\\QUAKE2"};
      const std::vector<std::string> drive{"RORODIR_DRIVE_C=" + tree.driveC.path()};
      std::vector<double> ours, cpu, peer, peak, peerPeak;
      for (int round = smoke ? 0 : -1; round < runs; ++round) {
        const bench::ProcessRun base = bench::RunShell(find);
        const bench::ProcessRun run = bench::RunProcess(batch, drive);
        if (run.seconds < 0 || base.seconds < 0) break;
        if (round < 0) continue;
        ours.push_back(run.seconds * 1e3);
        cpu.push_back(run.cpuSeconds * 1e3);
        peer.push_back(base.seconds * 1e3);
        peak.push_back(run.peakMb);
        peerPeak.push_back(base.peakMb);
      }
      const std::string name =
          std::to_string(tree.files) + " maps, CUSTOMIZE " + (customize ? "YES" : "NO");
      if (ours.empty()) {
        std::printf("(no batch rows: the program has no --batch, or it failed)\n");
        break;
      }
      bench::PrintRow({"batch run, " + name + " (ms)", bench::Median(ours), bench::Median(peer),
                       "ms", "find | sort"});
      bench::PrintRow({"  CPU time of the batch run (ms)", bench::Median(cpu), bench::Median(peer),
                       "ms", "find | sort's wall time"});
      bench::PrintRow({"  peak memory, whole batch run (MB)", bench::Median(peak),
                       bench::Median(peerPeak), "MB", "find | sort"});
      const std::string strace = bench::FindProgram("strace");
      if (!strace.empty() && customize && k + 1 == trees.size()) {
        TempFolder logs;
        const std::string log = logs.path() + "/trace";
        const std::vector<std::string> traced =
            bench::UnderStraceCommand(strace, {"-f", "-e", "trace=write,writev,pwrite64"}, log, batch);
        if (bench::RunProcess(traced, drive).seconds >= 0) {
          std::printf("  %-48s %9d\n", "write calls of the batch run", bench::AllWrites(log));
        }
      }
    }
  }
  // The whole batch run, MAPS.LST and the report written, beside one pass
  // over the same folder (ls -f: no sort, no stat), up to past the list's
  // old limit of 32,767: the bench's plain names and names as a real
  // folder has them, on the disk of the temporary folder and on a tmpfs
  // (no disk wait at all). Both sides are whole processes.
  bench::PrintHeader("the batch run (--batch, MAPS.LST and report) beside ls -f on the maps folder");
  const std::vector<int> passSizes =
      smoke ? std::vector<int>{200} : std::vector<int>{10000, 32767, 100000, 300000};
  std::vector<std::pair<std::string, std::string>> places{{"disk", bench::TemporaryBase()}};
  if (bench::IsTmpfs("/dev/shm")) places.emplace_back("tmpfs", "/dev/shm");
  const std::string strace = bench::FindProgram("strace");
  for (const auto& [place, base] : places) {
    for (bool realLooking : {false, true}) {
      const std::string names = realLooking ? "real-looking names" : "plain names";
      // Per map at the two largest sizes: the fixed cost of a run (start,
      // the files' way to the disk) would flatter any smaller one.
      double beforePerMap = -1, lastPerMap = -1;
      for (int n : passSizes) {
        const bench::PassTree tree(base, n, realLooking);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::vector<std::string> batch{RORODIR_BENCH_PROGRAM, "--batch", "--game=quake2", "--print=no",
                                             "--maps-list=yes", "--dir=C:\\QUAKE2"};
        const std::vector<std::string> drive{"RORODIR_DRIVE_C=" + tree.drive.path};
        const std::vector<std::string> pass{bench::FindProgram("ls"), "-f", tree.maps};
        std::vector<double> ours, cpu, peer, peerCpu, peak;
        // Runs of a few milliseconds on a shared machine: more pairs than
        // the other rows, for a median that holds still.
        const int pairs = smoke ? 1 : 15;
        for (int round = smoke ? 0 : -1; round < pairs; ++round) {
          // Pairs alternate which goes first, so that neither always meets
          // the other's after-effects.
          bench::ProcessRun first, second;
          if (round % 2 == 0) {
            first = bench::RunProcess(pass, {});
            second = bench::RunProcess(batch, drive);
          } else {
            second = bench::RunProcess(batch, drive);
            first = bench::RunProcess(pass, {});
          }
          if (second.seconds < 0 || first.seconds < 0) break;
          if (round < 0) continue;
          ours.push_back(second.seconds * 1e3);
          cpu.push_back(second.cpuSeconds * 1e3);
          peak.push_back(second.peakMb);
          peer.push_back(first.seconds * 1e3);
          peerCpu.push_back(first.cpuSeconds * 1e3);
        }
        if (ours.empty()) {
          std::printf("(no rows: the batch run or ls failed)\n");
          break;
        }
        const std::string size = std::to_string(n) + " maps";
        bench::PrintRow({"batch run beside ls -f, " + size + ", " + names + ", " + place + " (ms)",
                         bench::Median(ours), bench::Median(peer), "ms", "ls -f on the maps folder", 1.5});
        bench::PrintRow({"  CPU time of both (ms)", bench::Median(cpu), bench::Median(peerCpu), "ms",
                         "ls -f's CPU time"});
        const double perMap = bench::Median(ours) * 1e3 / n;
        bench::PrintRow({"  per map, the batch run (us)", perMap, bench::Median(peer) * 1e3 / n, "us",
                         "ls -f per entry"});
        beforePerMap = lastPerMap;
        lastPerMap = perMap;
        if (realLooking && n == 32767) {
          const std::string find = "find " + bench::ShellQuoted(tree.maps) + " -iname '*.bsp' | LC_ALL=C sort";
          std::vector<double> findPeak;
          for (int round = 0; round < (smoke ? 1 : 5); ++round) findPeak.push_back(bench::RunShell(find).peakMb);
          bench::PrintLimit("  peak memory, whole batch run (MB)", bench::Median(peak), "MB", 8);
          bench::PrintRow({"  the same beside find | sort (MB)", bench::Median(peak), bench::Median(findPeak), "MB",
                           "find | sort on the same folder", 1.0});
        }
        // The folders a run lists, and the system calls it makes: from a
        // trace's counts, never its timings.
        if (!strace.empty() && realLooking && place == "disk") {
          TempFolder logs;
          const std::string log = logs.path() + "/trace";
          const std::vector<std::string> traced =
              bench::UnderStraceCommand(strace, {"-y", "-e", "trace=getdents64"}, log, batch);
          if (bench::RunProcess(traced, drive).seconds >= 0) {
            const bench::FolderListings listed = bench::ListingsByFolder(log, tree.drive.path + "/quake2");
            std::printf("  %-48s %9d (the game folder's %d, its map folder's %d, above it %d)\n",
                        "folders listed, whole batch run", listed.all, listed.game, listed.maps, listed.above);
          }
          const std::vector<std::string> counted = bench::UnderStraceCommand(strace, {"-c", "-f"}, log, batch);
          if (bench::RunProcess(counted, drive).seconds >= 0) {
            std::printf("  %-48s %9ld (strace -c)\n", "system calls, whole batch run", bench::CountedCalls(log));
          }
        }
      }
      if (passSizes.size() > 1 && beforePerMap > 0) {
        bench::PrintRow({"  per map, " + std::to_string(passSizes.back()) + " beside " +
                             std::to_string(passSizes[passSizes.size() - 2]) + " maps, " + names + ", " + place +
                             " (us)",
                         lastPerMap, beforePerMap, "us", "the same at the size before", 1.15});
      }
    }
  }
  // A missed goal is a figure to read, not a failure of the run.
  return 0;
}
