// Opening the viewer on small and large files, End on a file of 32,767
// lines, and the peak resident memory for a large file with ordinary lines
// and one with no carriage return at all; each beside its baseline.
//
// viewer_bench [--smoke] [--large-mb=N]
//   The large files are 1 GB by default when the temporary folder has room
//   for both (else 64 MB, said so); --smoke makes them 1 MB.
//   RORODIR_BENCH_LARGE_MB=N does what --large-mb=N does.

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_util.h"
#include "common/app_viewer_window.h"
#include "dos/services.h"
#include "platform/fake_machine.h"
#include "viewer/text_viewer.h"
#include "windows/window_record.h"

namespace rorodir {
namespace {

constexpr int64_t kMB = int64_t{1} << 20;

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
  int64_t largeBytes;

  explicit Files(int64_t bytes) : largeBytes(bytes) {
    WriteFile(folder.path() + "/" + small, 1024, true);
    WriteFile(folder.path() + "/" + large, largeBytes, true);
    WriteFile(folder.path() + "/" + oneLine, largeBytes, false);
    std::ofstream out(folder.path() + "/" + table, std::ios::binary);
    for (int n = 1; n <= 32767; ++n) out << "Line " << n << " of the table\r\n";
  }
  std::string HostPath(const std::string& name) const { return folder.path() + "/" + name; }
};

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

// Open, first frame, Esc: the median over `runs`.
double OpenToFirstFrame(const Files& files, const std::string& name, int runs) {
  Run run(files.folder.path());
  return bench::MedianSeconds(runs, [&] {
    run.fake->keyboard.Esc();
    run.View(name);
  });
}

// The peak resident memory (MB) of a fresh child that opens the file, goes
// to its end, back home, one step right, and leaves; from wait4, so the
// figure is the child's own. Negative when the child failed.
double PeakMegabytesOfAChild(const Files& files, const std::string& name) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    Run run(files.folder.path());
    run.fake->keyboard.Extended(scan::kEnd).Extended(scan::kHome).Extended(scan::kCtrlRight).Esc();
    ::_exit(run.View(name) == 0 ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

int64_t LargeFileBytes(int argc, char** argv, bool smoke, std::string& why) {
  long long mb = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--large-mb=", 11) == 0) mb = std::atoll(argv[i] + 11);
  }
  if (mb <= 0) {
    if (const char* value = std::getenv("RORODIR_BENCH_LARGE_MB")) mb = std::atoll(value);
  }
  if (mb > 0) {
    why = "as asked";
    return mb * kMB;
  }
  if (smoke) {
    why = "smoke run";
    return kMB;
  }
  // Two files of 1 GB and some room to spare, where TempFolder makes them.
  const char* tmp = std::getenv("TMPDIR");
  struct statvfs fs {};
  const bool known = ::statvfs(tmp && *tmp ? tmp : "/tmp", &fs) == 0;
  const double free = known ? static_cast<double>(fs.f_bavail) * fs.f_frsize : 0;
  if (free >= 3.0 * 1024 * kMB) {
    why = "default";
    return 1024 * kMB;
  }
  why = "less than 3 GB free in the temporary folder";
  return 64 * kMB;
}

}  // namespace
}  // namespace rorodir

int main(int argc, char** argv) {
  using namespace rorodir;
  const bool smoke = bench::HasFlag(argc, argv, "--smoke");
  std::string why;
  const int64_t largeBytes = LargeFileBytes(argc, argv, smoke, why);
  const std::string large = std::to_string(largeBytes / kMB) + " MB";
  const Files files(largeBytes);
  const int openRuns = smoke ? 3 : 101;

  bench::PrintHeader(("viewer (large files: " + large + ", " + why + ")").c_str());
  // Warm the page cache for both, as a user's second look would find it.
  OpenToFirstFrame(files, files.small, 1);
  OpenToFirstFrame(files, files.large, 1);
  const double small = OpenToFirstFrame(files, files.small, openRuns);
  const double big = OpenToFirstFrame(files, files.large, openRuns);
  bench::PrintRow({"open to first frame, " + large + " (us)", big * 1e6, small * 1e6, "us",
                   "the same for 1 KB", 2.0});
  // No carriage return: the first line runs to the end of the file.
  const double oneLine = OpenToFirstFrame(files, files.oneLine, smoke ? 1 : 3);
  bench::PrintRow({"open to first frame, " + large + " no CR (us)", oneLine * 1e6, small * 1e6,
                   "us", "the same for 1 KB"});

  const std::string wc = "wc -l " + bench::ShellQuoted(files.HostPath(files.table)) + " >/dev/null";
  Run run(files.folder.path());
  std::vector<double> ends, counts;
  for (int i = 0; i < (smoke ? 1 : 21); ++i) {
    run.fake->keyboard.Extended(scan::kEnd).Esc();
    const double start = bench::WallSeconds();
    run.View(files.table);
    ends.push_back(bench::WallSeconds() - start);
    counts.push_back(bench::ShellSeconds(wc));
  }
  bench::PrintRow({"End on a file of 32,767 lines (ms)", bench::Median(ends) * 1e3,
                   bench::Median(counts) * 1e3, "ms", "wc -l on the file", 2.0});

  const double floor = PeakMegabytesOfAChild(files, files.small);
  const double peakLarge = PeakMegabytesOfAChild(files, files.large);
  const double peakOneLine = PeakMegabytesOfAChild(files, files.oneLine);
  if (floor < 0 || peakLarge < 0 || peakOneLine < 0) {
    std::fprintf(stderr, "viewer_bench: a child viewing a file failed\n");
    return 1;
  }
  bench::PrintRow({"peak resident memory, " + large + " (MB)", peakLarge, floor, "MB",
                   "the same for 1 KB"});
  bench::PrintLimit("  goal: at most 16 MB", peakLarge, "MB", 16);
  bench::PrintRow({"peak resident memory, " + large + " no CR (MB)", peakOneLine, floor, "MB",
                   "the same for 1 KB"});
  bench::PrintLimit("  goal: at most 16 MB", peakOneLine, "MB", 16);
  return 0;
}
