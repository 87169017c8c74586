// The viewer as a process (the helper's `view`: the program's own viewer
// call on the real terminal classes) in a pseudo-terminal, beside less and
// wc on the same files: peak memory on a large file with lines, first frame
// and End on a large file without line ends, End to the real end of large
// files of two shapes of lines (report rows; wide lines of words and tabs).
//
// viewer_bench [--smoke] [--large-mb=N] [--runs=N]
//   The large files are 1 GB by default when the temporary folder has room
//   for them (else 64 MB, said so); --smoke makes them 1 MB.
//   RORODIR_BENCH_LARGE_MB=N does what --large-mb=N does.

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/process_util.h"
#include "support/fake_machine.h"

namespace rorodir {
namespace {

using bench::milliseconds;
using bench::PtyOptions;
using bench::PtySession;

constexpr int64_t kMB = int64_t{1} << 20;
constexpr const char* kLastLine = "THE LAST LINE OF THE FILE";

// A file of as many lines as a 16-bit line number reaches, beside the
// large ones.
constexpr int kSixteenBitLines = 32766;

std::string LineNumber(int n) { return "MAP" + std::to_string(n % 100000) + "           E1M1           E2M3\r\n"; }

// A file of `count` lines, the last one kLastLine: one the viewer's End
// reads to its real end, as less's G does.
void WriteLines(const std::string& path, int count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int n = 1; n < count; ++n) out << LineNumber(n);
  out << kLastLine << "\r\n";
}

// The lines of a file.
int64_t CountLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  int64_t lines = 0;
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    lines += std::count(buffer.begin(), buffer.begin() + in.gcount(), '\n');
  }
  return lines;
}

enum class Shape { kReportRows, kWideLines, kNoLineEnds };

// Writes in 1 MB pieces so the benchmark itself never holds the file. A
// file with lines ends in a line of its own, to be seen at its end.
void WriteFile(const std::string& path, int64_t bytes, Shape shape) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string piece;
  const bool lines = shape != Shape::kNoLineEnds;
  if (shape == Shape::kReportRows) {
    int n = 0;
    while (piece.size() < (1u << 20)) {
      piece += LineNumber(++n);
    }
  } else if (shape == Shape::kWideLines) {
    piece = bench::WideLines(7u);
  } else {
    piece.assign(1u << 20, 'x');
  }
  // The last piece may end inside a line: the last line starts a row of
  // its own.
  const std::string last = lines ? "\r\n" + std::string(kLastLine) + "\r\n" : "";
  for (int64_t left = bytes - static_cast<int64_t>(last.size()); left > 0;) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(piece.size()));
    out.write(piece.data(), n);
    left -= n;
  }
  out << last;
}

struct Files {
  TempFolder folder;
  std::string lines = "LARGE.TXT";
  std::string wide = "WIDE.TXT";
  std::string oneLine = "ONELINE.TXT";
  std::string fits = "FITS.TXT";
  int64_t largeLines = 0;
  int64_t wideLines = 0;
  explicit Files(int64_t bytes) {
    WriteFile(HostPath(lines), bytes, Shape::kReportRows);
    WriteFile(HostPath(wide), bytes, Shape::kWideLines);
    WriteFile(HostPath(oneLine), bytes, Shape::kNoLineEnds);
    WriteLines(HostPath(fits), kSixteenBitLines);
    largeLines = CountLines(HostPath(lines));
    wideLines = CountLines(HostPath(wide));
  }
  std::string HostPath(const std::string& name) const { return folder.path() + "/" + name; }
};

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
  // Three files of 1 GB and some room to spare, where TempFolder makes them.
  const char* tmp = std::getenv("TMPDIR");
  struct statvfs fs {};
  const bool known = ::statvfs(tmp && *tmp ? tmp : "/tmp", &fs) == 0;
  const double free = known ? static_cast<double>(fs.f_bavail) * fs.f_frsize : 0;
  if (free >= 4.0 * 1024 * kMB) {
    why = "the temporary folder has room";
    return 1024 * kMB;
  }
  why = "less than 4 GB free in the temporary folder";
  return 64 * kMB;
}

using Samples = std::map<std::string, std::vector<double>>;

bool ViewerShown(const PtySession& s, const std::string& name) {
  return s.RowText(3).find(name) != std::string::npos && s.Text(23, 78, 1) == "┘";
}
// End brings the end marker to the first text row.
bool ViewerAtEnd(const PtySession& s) { return s.RowText(4).find("<End of File>") != std::string::npos; }
bool LessShown(const PtySession& s) {
  return s.RowText(s.rows()).find_first_not_of(' ') != std::string::npos;
}
bool LessAtEnd(const PtySession& s) {
  return s.ScreenContains(kLastLine) && s.ScreenContains("(END)");
}

// One viewer run: start to the settled first frame, End to the settled
// end, Esc; and the peak memory from wait4. `who` prefixes the rows.
bool ViewerRun(Samples& out, const Files& files, const std::string& name, const std::string& who) {
  PtyOptions options;
  options.program = RORODIR_BENCH_HELPER;
  options.arguments = {"view", "C:\\" + name};
  options.workingDirectory = files.folder.path();
  options.environment["RORODIR_DRIVE_C"] = files.folder.path();
  const auto begin = bench::SteadyClock::now();
  PtySession s(options);
  const milliseconds limit(120000);
  if (!s.WaitFor([&] { return ViewerShown(s, name); }, limit)) {
    std::fprintf(stderr, "viewer_bench: no viewer on %s\n%s\n", name.c_str(),
                 s.ScreenDump().c_str());
    return false;
  }
  out[who + " first frame"].push_back(bench::SecondsBetween(begin, bench::Settle(s)) * 1e3);
  const auto pressed = bench::SteadyClock::now();
  s.SendKey(VTERM_KEY_END);
  if (!s.WaitFor([&] { return ViewerAtEnd(s); }, limit)) {
    std::fprintf(stderr, "viewer_bench: End did not reach the end of %s\n%s\n", name.c_str(),
                 s.ScreenDump().c_str());
    return false;
  }
  out[who + " End"].push_back(bench::SecondsBetween(pressed, bench::Settle(s)) * 1e3);
  s.SendKey(VTERM_KEY_ESCAPE);
  const e2e::ExitStatus status = s.WaitForExit(milliseconds(10000));
  if (!status.exited || status.code != 0) {
    std::fprintf(stderr, "viewer_bench: the viewer did not end (%s)\n", status.Describe().c_str());
    return false;
  }
  out[who + " peak MB"].push_back(bench::Megabytes(s.usage()));
  return true;
}

// less on the same file: first frame, G (its own key for the end), q.
bool LessRun(Samples& out, const std::string& less, const std::string& file, const std::string& who = "less") {
  PtyOptions options;
  options.program = less;
  options.arguments = {file};
  const auto begin = bench::SteadyClock::now();
  PtySession s(options);
  const milliseconds limit(120000);
  if (!s.WaitFor([&] { return LessShown(s); }, limit)) {
    std::fprintf(stderr, "viewer_bench: less showed nothing\n%s\n", s.ScreenDump().c_str());
    return false;
  }
  out[who + " first frame"].push_back(bench::SecondsBetween(begin, bench::Settle(s)) * 1e3);
  const auto pressed = bench::SteadyClock::now();
  s.SendBytes("G");
  if (!s.WaitFor([&] { return LessAtEnd(s); }, limit)) {
    std::fprintf(stderr, "viewer_bench: less did not reach the end\n%s\n", s.ScreenDump().c_str());
    return false;
  }
  out[who + " End"].push_back(bench::SecondsBetween(pressed, bench::Settle(s)) * 1e3);
  s.SendBytes("q");
  const e2e::ExitStatus status = s.WaitForExit(milliseconds(10000));
  if (!status.finished) return false;
  out[who + " peak MB"].push_back(bench::Megabytes(s.usage()));
  return true;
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
  int runs = smoke ? 1 : 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  }
  const std::string less = bench::FindProgram("less");
  const std::string wc = bench::FindProgram("wc");

  Samples s;
  // The page cache warmed for both files, as a second look finds them.
  for (const std::string& name : {files.lines, files.wide, files.oneLine}) {
    if (!wc.empty()) bench::RunProcess({wc, "-l", files.HostPath(name)});
  }
  for (int round = 0; round < runs; ++round) {
    if (!ViewerRun(s, files, files.lines, "lines") ||
        !ViewerRun(s, files, files.oneLine, "one line"))
      return 1;
    if (!less.empty() && !LessRun(s, less, files.HostPath(files.lines))) return 1;
    if (!ViewerRun(s, files, files.wide, "wide")) return 1;
    if (!less.empty() && !LessRun(s, less, files.HostPath(files.wide), "less wide")) return 1;
    if (!ViewerRun(s, files, files.fits, "fits")) return 1;
    if (!less.empty() && !LessRun(s, less, files.HostPath(files.fits), "less fits")) return 1;
    if (!wc.empty()) {
      const bench::ProcessRun count = bench::RunProcess({wc, "-l", files.HostPath(files.oneLine)});
      if (count.seconds < 0) return 1;
      s["wc"].push_back(count.seconds * 1e3);
    }
  }

  auto median = [&](const std::string& name) {
    auto it = s.find(name);
    return it == s.end() ? -1.0 : bench::Median(it->second);
  };
  auto row = [&](const std::string& name, const std::string& ours, const std::string& peer,
                 const std::string& unit, const std::string& peerName, double goal) {
    if (median(peer) < 0) return bench::PrintSkipped(name, peerName + ": not installed");
    bench::PrintRow({name, median(ours), median(peer), unit, peerName, goal});
  };
  bench::PrintHeader(("viewer as a process (large files " + large + ": " + why + ")").c_str());
  row("peak memory, " + large + " with lines (MB)", "lines peak MB", "less peak MB", "MB",
      "less on the same file", 1.0);
  row("  peak memory, " + large + " without line ends (MB)", "one line peak MB", "less peak MB",
      "MB", "less on the file with lines", 0);
  row("first frame, " + large + " without line ends (ms)", "one line first frame", "wc", "ms",
      "wc -l on the same file", 2.0);
  row("End, " + large + " without line ends (ms)", "one line End", "wc", "ms",
      "wc -l on the same file", 2.0);
  row("End, 32766 lines (ms)", "fits End", "less fits End", "ms", "less's G on the same file", 2.0);
  row("End, " + large + " of report rows, " + std::to_string(files.largeLines) + " lines (ms)",
      "lines End", "less End", "ms", "less's G to the same end", 1.0);
  row("End, " + large + " of wide lines with tabs, " + std::to_string(files.wideLines) + " lines (ms)",
      "wide End", "less wide End", "ms", "less's G to the same end", 1.0);
  row("  peak memory, " + large + " of wide lines (MB)", "wide peak MB", "less wide peak MB", "MB",
      "less on the same file", 1.0);
  row("  first frame, " + large + " with lines (ms)", "lines first frame", "less first frame",
      "ms", "less on the same file", 0);
  // A missed goal is a figure to read, not a failure of the run.
  return 0;
}
