// The viewer's search as a process (the helper's `view`: the program's own
// viewer call on the real terminal classes) in a pseudo-terminal, beside
// grep -ci (and grep -c) on the same file, in the same run, on files of
// three shapes: report rows of map names, wide lines of words and tabs,
// and lines of 32 KB.
//
// search_bench [--smoke] [--large-mb=N] [--runs=N]
//   Each file is 1 GB, the text looked for at the end of its last line, so
//   the search reads all of it; --smoke makes them 1 MB.
//   RORODIR_BENCH_LARGE_MB=N does what --large-mb=N does.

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

using bench::PtyOptions;
using bench::PtySession;
using std::chrono::milliseconds;

constexpr int64_t kMB = int64_t{1} << 20;
constexpr const char* kWanted = "THE LAST LINE";

struct Shape {
  const char* fileName;
  const char* description;
  // About 1 MB of whole lines, each ending in CR LF.
  std::string (*piece)();
};

std::string ReportRows() {
  std::string piece;
  for (int n = 0; piece.size() < (1u << 20); ++n) {
    piece += "MAP" + std::to_string(10000 + n * 7 % 90000) + "        E1M" + std::to_string(n % 8 + 1) +
             "           base" + std::to_string(n % 64) + "\r\n";
  }
  return piece;
}

std::string WideLines() { return bench::WideLines(11u); }

std::string LongLines() {
  std::string body;
  for (int n = 0; body.size() < 32766; ++n) {
    body += "MAP" + std::to_string(10000 + n * 7 % 90000) + "      E1M" + std::to_string(n % 8 + 1) + "  ";
  }
  body.resize(32766);
  std::string piece;
  while (piece.size() < (1u << 20)) piece += body + "\r\n";
  return piece;
}

const Shape kShapes[] = {
    {"ROWS.TXT", "report rows", ReportRows},
    {"WIDE.TXT", "wide lines with tabs", WideLines},
    {"LONG.TXT", "32 KB lines", LongLines},
};

// About `bytes` of the shape's lines, the wanted text ending the last one.
int64_t WriteFile(const std::string& path, int64_t bytes, const Shape& shape) {
  const std::string piece = shape.piece();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // At least one piece: the last line is never the first.
  int64_t written = 0;
  do {
    out << piece;
    written += static_cast<int64_t>(piece.size());
  } while (written + static_cast<int64_t>(piece.size()) <= bytes);
  const size_t lastStart = piece.rfind("\r\n", piece.size() - 3) + 2;
  std::string last = piece.substr(lastStart, piece.size() - lastStart - 2);
  if (last.size() < std::strlen(kWanted)) last.resize(std::strlen(kWanted), ' ');
  last.replace(last.size() - std::strlen(kWanted), std::strlen(kWanted), kWanted);
  out << last << "\r\n";
  return written + static_cast<int64_t>(last.size()) + 2;
}

int64_t FileBytes(int argc, char** argv, bool smoke) {
  long long mb = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--large-mb=", 11) == 0) mb = std::atoll(argv[i] + 11);
  }
  if (mb <= 0) {
    if (const char* value = std::getenv("RORODIR_BENCH_LARGE_MB")) mb = std::atoll(value);
  }
  if (mb > 0) return mb * kMB;
  return smoke ? kMB : 1024 * kMB;
}

using Samples = std::map<std::string, std::vector<double>>;

// One viewer run: the text typed after /, then Enter to the settled screen
// with the last line on the first text row.
bool ViewerRun(Samples& out, const TempFolder& folder, const std::string& fileName, const std::string& who) {
  PtyOptions options;
  options.program = RORODIR_BENCH_HELPER;
  options.arguments = {"view", "C:\\" + fileName};
  options.workingDirectory = folder.path();
  options.environment["RORODIR_DRIVE_C"] = folder.path();
  PtySession s(options);
  const milliseconds limit(120000);
  if (!s.WaitFor([&] { return s.RowText(3).find(fileName) != std::string::npos; }, limit)) {
    std::fprintf(stderr, "search_bench: no viewer\n%s\n", s.ScreenDump().c_str());
    return false;
  }
  bench::Settle(s);
  s.SendBytes(std::string("/") + kWanted);
  if (!s.WaitFor([&] { return s.RowText(23).find(std::string("/") + kWanted) != std::string::npos; })) {
    std::fprintf(stderr, "search_bench: no prompt\n%s\n", s.ScreenDump().c_str());
    return false;
  }
  bench::Settle(s);
  const auto pressed = bench::SteadyClock::now();
  s.SendKey(VTERM_KEY_ENTER);
  if (!s.WaitFor([&] { return s.RowText(4).find(kWanted) != std::string::npos; }, limit)) {
    std::fprintf(stderr, "search_bench: the search did not find the last line\n%s\n",
                 s.ScreenDump().c_str());
    return false;
  }
  out[who + " search"].push_back(bench::SecondsBetween(pressed, bench::Settle(s)) * 1e3);
  s.SendKey(VTERM_KEY_ESCAPE);
  const e2e::ExitStatus status = s.WaitForExit(milliseconds(10000));
  if (!status.exited || status.code != 0) {
    std::fprintf(stderr, "search_bench: the viewer did not end (%s)\n", status.Describe().c_str());
    return false;
  }
  out[who + " search peak MB"].push_back(bench::Megabytes(s.usage()));
  return true;
}

}  // namespace
}  // namespace rorodir

int main(int argc, char** argv) {
  using namespace rorodir;
  const bool smoke = bench::HasFlag(argc, argv, "--smoke");
  const int64_t bytes = FileBytes(argc, argv, smoke);
  int runs = smoke ? 1 : 7;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  }
  const TempFolder folder;
  const std::string grep = bench::FindProgram("grep");
  std::map<std::string, int64_t> sizes;
  for (const Shape& shape : kShapes) {
    sizes[shape.fileName] = WriteFile(folder.path() + "/" + shape.fileName, bytes, shape);
  }

  Samples s;
  for (const Shape& shape : kShapes) {
    const std::string path = folder.path() + "/" + shape.fileName;
    // The page cache warm, as a second look finds it.
    if (!grep.empty()) bench::RunProcess({grep, "-c", kWanted, path});
    for (int round = 0; round < runs; ++round) {
      // Peer and program in turn, so that load on the machine falls on both.
      if (!grep.empty()) {
        const bench::ProcessRun folded = bench::RunProcess({grep, "-c", "-i", kWanted, path});
        if (folded.seconds < 0) return 1;
        s[std::string(shape.fileName) + " grep -ci"].push_back(folded.seconds * 1e3);
        s[std::string(shape.fileName) + " grep peak MB"].push_back(folded.peakMb);
        const bench::ProcessRun count = bench::RunProcess({grep, "-c", kWanted, path});
        if (count.seconds < 0) return 1;
        s[std::string(shape.fileName) + " grep -c"].push_back(count.seconds * 1e3);
      }
      if (!ViewerRun(s, folder, shape.fileName, shape.fileName)) return 1;
    }
  }

  auto median = [&](const std::string& name) {
    auto it = s.find(name);
    return it == s.end() ? -1.0 : bench::Median(it->second);
  };
  bench::PrintHeader("viewer search to the end of the file, as a process");
  for (const Shape& shape : kShapes) {
    const std::string name = shape.fileName;
    const std::string size = std::to_string(sizes[name] / kMB) + " MB of " + shape.description;
    if (grep.empty()) {
      bench::PrintSkipped("search to the last line, " + size + " (ms)", "grep: not installed");
      continue;
    }
    bench::PrintRow({"search to the last line, " + size + " (ms)", median(name + " search"),
                     median(name + " grep -ci"), "ms", "grep -ci on the same file", 1.0});
    bench::PrintRow({"  the same beside grep -c (ms)", median(name + " search"), median(name + " grep -c"),
                     "ms", "grep -c on the same file", 0});
    bench::PrintRow({"  peak memory of the viewer (MB)", median(name + " search peak MB"),
                     median(name + " grep peak MB"), "MB", "grep -ci's", 0});
  }
  // A missed goal is a figure to read, not a failure of the run.
  return 0;
}
