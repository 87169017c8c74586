// Opening the viewer on small and large files, End on a file of 32,767
// lines, and the peak resident memory for a large file with ordinary lines
// and one with no carriage return at all.
//
// RORODIR_BENCH_LARGE_MB sets the large file's size (default 64);
// RORODIR_BENCH_GB=1 makes it 1 GB.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "dos/services.h"
#include "platform/fake_machine.h"
#include "viewer/text_viewer.h"
#include "windows/window_record.h"

namespace rorodir {
namespace {

int64_t LargeFileBytes() {
  if (const char* gb = std::getenv("RORODIR_BENCH_GB"); gb && std::string(gb) == "1") {
    return int64_t{1} << 30;
  }
  if (const char* mb = std::getenv("RORODIR_BENCH_LARGE_MB")) {
    const long long value = std::atoll(mb);
    if (value > 0) return value << 20;
  }
  return int64_t{64} << 20;
}

WindowRecord AppViewerWindow() {
  WindowRecord w;
  w.top = 3;
  w.left = 2;
  w.bottom = 23;
  w.right = 78;
  w.frameStyle = 1;
  w.titlePos = 2;
  w.shadowType = 2;
  w.frameAttr = 15;
  w.titleAttr = 3;
  return w;
}

// Writes in 1 MB pieces so the benchmark itself never holds the file.
void WriteFile(const std::string& path, int64_t bytes, bool carriageReturns) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string piece;
  if (carriageReturns) {
    int n = 0;
    while (piece.size() < (1u << 20)) {
      piece += "MAP" + std::to_string(++n % 100000) + "           E1M1           E2M3\r\n";
    }
  } else {
    piece.assign(1u << 20, 'x');
  }
  for (int64_t left = bytes; left > 0;) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(piece.size()));
    out.write(piece.data(), n);
    left -= n;
  }
}

// One folder mapped as C: for every run; the files are made once.
struct Files {
  TempFolder folder;
  std::string small = "SMALL.TXT";
  std::string large = "LARGE.TXT";
  std::string oneLine = "ONELINE.TXT";
  std::string table = "TABLE.TXT";
  int64_t largeBytes = LargeFileBytes();

  Files() {
    WriteFile(folder.path() + "/" + small, 1024, true);
    WriteFile(folder.path() + "/" + large, largeBytes, true);
    WriteFile(folder.path() + "/" + oneLine, largeBytes, false);
    std::ofstream out(folder.path() + "/" + table, std::ios::binary);
    for (int n = 1; n <= 32767; ++n) out << "Line " << n << " of the table\r\n";
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

struct Run {
  std::unique_ptr<FakeMachine> fake;
  std::unique_ptr<Services> services;
  explicit Run(const std::string& folder) {
    DriveTable drives{};
    drives['C' - 'A'] = folder;
    fake = std::make_unique<FakeMachine>(drives, folder);
    services = std::make_unique<Services>(fake->machine);
    services->console.SetTextMode();
  }
  int16_t View(const std::string& name) {
    return ViewTextFile(*services, name, AppViewerWindow(), 8, 0);
  }
};

void OpenToFirstFrame(benchmark::State& state, const std::string& name) {
  Run run(TheFiles().folder.path());
  for (auto _ : state) {
    run.fake->keyboard.Esc();
    benchmark::DoNotOptimize(run.View(name));
  }
}

void BM_OpenOneKilobyte(benchmark::State& state) { OpenToFirstFrame(state, TheFiles().small); }
void BM_OpenLargeFile(benchmark::State& state) {
  state.counters["MB"] = static_cast<double>(TheFiles().largeBytes >> 20);
  OpenToFirstFrame(state, TheFiles().large);
}

// No carriage return: the first line runs to the end, so the first load
// reads the whole file (keeping only what can be shown).
void BM_OpenNoCarriageReturn(benchmark::State& state) {
  state.counters["MB"] = static_cast<double>(TheFiles().largeBytes >> 20);
  OpenToFirstFrame(state, TheFiles().oneLine);
}

void BM_EndOnTableSizedFile(benchmark::State& state) {
  Run run(TheFiles().folder.path());
  for (auto _ : state) {
    run.fake->keyboard.Extended(scan::kEnd).Esc();
    benchmark::DoNotOptimize(run.View(TheFiles().table));
  }
}

// Peak resident memory of a fresh child that opens the file, goes to its
// end and leaves; the child's peak before the call is subtracted.
struct Peak {
  double growthMB = -1;
  double peakMB = -1;
};

Peak PeakOfAChild(const std::string& name) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    Run run(TheFiles().folder.path());
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    run.fake->keyboard.Extended(scan::kEnd).Extended(scan::kHome).Extended(scan::kCtrlRight).Esc();
    run.View(name);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const double figures[2] = {static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024.0,
                               static_cast<double>(after.ru_maxrss) / 1024.0};
    const ssize_t written = ::write(pipeEnds[1], figures, sizeof figures);
    ::_exit(written == sizeof figures ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  double figures[2] = {-1, -1};
  if (::read(pipeEnds[0], figures, sizeof figures) != sizeof figures) figures[0] = figures[1] = -1;
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {figures[0], figures[1]};
}

void MemoryFor(benchmark::State& state, const std::string& name) {
  Peak peak;
  for (auto _ : state) peak = PeakOfAChild(name);
  state.counters["MB"] = static_cast<double>(TheFiles().largeBytes >> 20);
  state.counters["peakGrowthMB"] = peak.growthMB;
  state.counters["peakMB"] = peak.peakMB;
}

void BM_PeakMemoryOrdinaryLines(benchmark::State& state) { MemoryFor(state, TheFiles().large); }
void BM_PeakMemoryNoCarriageReturn(benchmark::State& state) {
  MemoryFor(state, TheFiles().oneLine);
}

BENCHMARK(BM_OpenOneKilobyte)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenLargeFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenNoCarriageReturn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EndOnTableSizedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryOrdinaryLines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryNoCarriageReturn)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace rorodir

BENCHMARK_MAIN();
