// The scan, MAPS.LST and the report over a game folder built from the
// input, while the program's memory runs out at one allocation or its
// descriptors at one open: each file is then the old one, its failure
// noted, or the whole new one a run without the fault writes; never a
// file that lost a line, a name or a title, and no temporary stays.
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "app/run/drive_steps.h"
#include "app/run/map_scan_steps.h"
#include "app/report/report.h"
#include "app/state/tolerant_step.h"
#include "fuzz_support.h"
#include "platform/dos_error.h"

namespace {

namespace fs = std::filesystem;

// Counts down the allocations of a run; at 0 the next one fails and so
// does every one after it until the run is over, as when memory is gone.
// Negative: nothing is counted (libFuzzer's own allocations, the checks).
long gAllocationsLeft = -1;
bool gOutOfMemory = false;
bool gAllocationFailed = false;

void* Allocate(size_t size) {
  if (gOutOfMemory || gAllocationsLeft == 0) {
    gOutOfMemory = true;
    gAllocationFailed = true;
    throw std::bad_alloc();
  }
  if (gAllocationsLeft > 0) --gAllocationsLeft;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

constexpr const char* kOldList = "old1 old1\r\n";
constexpr const char* kOldReport = "AN OLD REPORT\r\n";
constexpr const char* kNames[] = {"base1.bsp", "my map.bsp", "x.bsp.bsp", "E1M1.BSP", "q2dm1.bsp",
                                  "Long Name Here.bsp", "z.bsp", "readme.txt"};

struct Outcome {
  std::string list;
  std::string report;
  bool listFailed = false;
  bool reportFailed = false;
  bool escaped = false;
};

// The report without its last line: the free space moves with other
// writers between two runs.
std::string Steady(const std::string& report) {
  const size_t cut = report.rfind("\r\n", report.size() >= 3 ? report.size() - 3 : 0);
  return cut == std::string::npos ? report : report.substr(0, cut);
}

// The fault comes between arm() and disarm(): the run alone meets it.
template <typename Arm, typename Disarm>
Outcome Run(rorodir::fuzz::Bench& bench, bool titles, Arm&& arm, Disarm&& disarm) {
  using namespace rorodir;
  Outcome out;
  {
    Services& services = bench.Fresh();
    AppState state;
    state.gameName = Game::kQuake2;
    state.mapsListAnswer = Answer::kYes;
    state.gameDir = "C:\\G";
    state.listTitles = titles;
    arm();
    try {
      RunDriveSteps(services, state);
      RunMapScan(services, state);
      FinishMapsList(services, state);
      WriteReport(services, state);
    } catch (const std::bad_alloc&) {
      // Outside every step: the run ends there, as the program's guard
      // ends it with a message.
      out.escaped = true;
    } catch (const DosError&) {
      out.escaped = true;
    }
    disarm();
    out.listFailed = state.failures.mapsList.failed;
    out.reportFailed = state.failures.report.failed;
  }
  // The services go with the run: a file still open is discarded.
  bench.Fresh();
  const std::string folder = bench.folder();
  out.list = bench.fake().driveC->ReadFile("G/BASEQ2/maps.lst");
  out.report = bench.fake().driveC->ReadFile("G/RORODIR.TXT");
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    FUZZ_CHECK(!e.path().filename().string().starts_with(".rorodir-"));
  }
  return out;
}

}  // namespace

// The nothrow forms are not counted: a caller of one copes with nullptr.
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rorodir;
  FuzzedDataProvider in(data, size);
  fuzz::Bench& bench = fuzz::Bench::Get();
  const std::string folder = bench.folder();
  fs::remove_all(folder + "/G");
  const int maps = in.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < maps; ++i) {
    const std::string message = in.ConsumeRandomLengthString(40);
    std::string bsp = "IBSP";
    bsp += std::string("\x26\0\0\0", 4);  // version 38
    const std::string entities = "{\n\"message\" \"" + message + "\"\n}\n";
    const uint32_t offset = 8 + 19 * 8;
    for (int lump = 0; lump < 19; ++lump) {
      const uint32_t at = lump == 0 ? offset : 0;
      const uint32_t length = lump == 0 ? static_cast<uint32_t>(entities.size()) : 0;
      for (int b = 0; b < 4; ++b) bsp += static_cast<char>((at >> (8 * b)) & 0xFF);
      for (int b = 0; b < 4; ++b) bsp += static_cast<char>((length >> (8 * b)) & 0xFF);
    }
    bench.WriteHostFile("G/BASEQ2/MAPS/" + std::string(kNames[i % 8]), bsp + entities);
  }
  if (maps == 0) fs::create_directories(folder + "/G/BASEQ2/MAPS");
  const bool titles = in.ConsumeBool();
  const bool memory = in.ConsumeBool();
  const int when = in.ConsumeIntegralInRange(0, memory ? 4000 : 12);

  bench.WriteHostFile("G/BASEQ2/maps.lst", kOldList);
  bench.WriteHostFile("G/RORODIR.TXT", kOldReport);
  // The sanitizer's type checks read the process's maps on a first look
  // at a type; without a descriptor left they could not: look first.
  {
    StepFailure failure;
    StepFailure spoiled;
    RunNotingFailure([] { throw DosError(error::kTooManyFiles, "Too many files", "x", "y"); }, &failure,
                     &spoiled);
    RunNotingFailure([] { throw std::bad_alloc(); }, &failure, &spoiled);
    try {
      throw DosError(error::kPathNotFound, "Path not found");
    } catch (const std::exception& e) {
      FUZZ_CHECK(e.what() != nullptr);
    }
    FUZZ_CHECK(failure.failed && spoiled.failed);
  }
  const Outcome whole = Run(bench, titles, [] {}, [] {});
  FUZZ_CHECK(!whole.escaped && !whole.reportFailed);

  bench.WriteHostFile("G/BASEQ2/maps.lst", kOldList);
  bench.WriteHostFile("G/RORODIR.TXT", kOldReport);
  rlimit before{};
  FUZZ_CHECK(::getrlimit(RLIMIT_NOFILE, &before) == 0);
  // `when` descriptors above those open now.
  const int lowest = ::dup(0);
  FUZZ_CHECK(lowest >= 0);
  ::close(lowest);
  const rlimit fewer{static_cast<rlim_t>(lowest + when), before.rlim_max};
  gAllocationFailed = false;
  const Outcome faulty = Run(
      bench, titles,
      [&] {
        if (memory) {
          gOutOfMemory = false;
          gAllocationsLeft = when;
        } else {
          FUZZ_CHECK(::setrlimit(RLIMIT_NOFILE, &fewer) == 0);
        }
      },
      [&] {
        gAllocationsLeft = -1;
        gOutOfMemory = false;
        FUZZ_CHECK(::setrlimit(RLIMIT_NOFILE, &before) == 0);
      });

  // Each file: the whole new one, or the old one with its failure said.
  FUZZ_CHECK(faulty.list == whole.list ||
             (faulty.list == kOldList && (faulty.listFailed || faulty.escaped)));
  FUZZ_CHECK(Steady(faulty.report) == Steady(whole.report) ||
             (faulty.report == kOldReport && (faulty.reportFailed || faulty.escaped)));
  // Nothing fails of itself.
  if (memory && !gAllocationFailed) FUZZ_CHECK(!faulty.escaped && !faulty.reportFailed);
  return 0;
}
