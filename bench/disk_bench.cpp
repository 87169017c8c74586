// The map scan on a crowded folder: one directory search, then one long
// name lookup per file found. Also line reading of a large text file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "dos/files.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

constexpr int kFiles = 32767;

// A folder of 32,767 long-named maps (every one needs a ~N alias), made
// once. Listings are trusted three seconds after a folder's last change.
const TempFolder& CrowdedFolder() {
  static const std::unique_ptr<TempFolder> folder = [] {
    auto f = std::make_unique<TempFolder>();
    const std::string maps = f->MakeFolder("quake2/baseq2/maps");
    char name[64];
    for (int i = 0; i < kFiles; ++i) {
      std::snprintf(name, sizeof name, "/longmapname%05d.bsp", i);
      const int fd = ::open((maps + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    return f;
  }();
  return *folder;
}

void BM_SearchAndLookUpEveryName(benchmark::State& state) {
  const TempFolder& folder = CrowdedFolder();
  DriveTable table;
  table[2] = folder.path();
  FakeMachine fake(table, folder.path());
  FileServices files(fake.machine);
  files.ChangeDirectory("C:\\QUAKE2\\BASEQ2\\MAPS");
  for (auto _ : state) {
    int found = 0;
    for (Text name = files.FirstMatch("*.BSP"); !name.empty(); name = files.NextMatch()) {
      Text longName = LongFileName(fake.machine, "C:\\QUAKE2\\BASEQ2\\MAPS\\" + name, 2);
      benchmark::DoNotOptimize(longName);
      ++found;
    }
    if (found != kFiles) state.SkipWithError("not every file was found");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_SearchAndLookUpEveryName)->Unit(benchmark::kMillisecond);

void BM_ReadLinesOfALargeFile(benchmark::State& state) {
  FakeMachine fake;
  std::string content;
  for (int i = 0; i < 200000; ++i) content += "MAPNAME1      MAPNAME2      MAPNAME3\r\n";
  fake.driveC->WriteFile("RORODIR.TXT", content);
  FileServices files(fake.machine);
  for (auto _ : state) {
    files.OpenForReading("RORODIR.TXT", 1);
    int64_t lines = 0;
    while (!files.EndOfFile(1)) {
      benchmark::DoNotOptimize(files.ReadLine(1, 255));
      ++lines;
    }
    files.Close(1);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_ReadLinesOfALargeFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rorodir

BENCHMARK_MAIN();
