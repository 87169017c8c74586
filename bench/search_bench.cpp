// The viewer's search as a process (the helper's `view`: the program's own
// viewer call on the real terminal classes) in a pseudo-terminal, beside
// grep -c on the same file, in the same run.
//
// search_bench [--smoke] [--large-mb=N]
//   The file is 1 GB of 32 KB lines (the most the viewer's 32,766 lines
//   hold), the text looked for at the end of its last line, so the search
//   reads all of it; --smoke makes it 1 MB. RORODIR_BENCH_LARGE_MB=N does
//   what --large-mb=N does.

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
constexpr int64_t kLineBytes = 32768;  // with its CR LF
constexpr int kMaxLines = 32766;       // the viewer's line table
constexpr const char* kWanted = "THE LAST LINE";
constexpr const char* kFileName = "SEARCH.TXT";

// Lines of map names, the wanted text ending the last one.
void WriteFile(const std::string& path, int lines) {
  std::string body;
  for (int n = 0; body.size() < kLineBytes - 2; ++n) {
    body += "MAP" + std::to_string(10000 + n * 7 % 90000) + "      E1M" + std::to_string(n % 8 + 1) + "  ";
  }
  body.resize(kLineBytes - 2);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int n = 1; n < lines; ++n) out << body << "\r\n";
  std::string last = body;
  last.replace(last.size() - std::strlen(kWanted), std::strlen(kWanted), kWanted);
  out << last << "\r\n";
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
bool ViewerRun(Samples& out, const TempFolder& folder) {
  PtyOptions options;
  options.program = RORODIR_BENCH_HELPER;
  options.arguments = {"view", std::string("C:\\") + kFileName};
  options.workingDirectory = folder.path();
  options.environment["RORODIR_DRIVE_C"] = folder.path();
  PtySession s(options);
  const milliseconds limit(120000);
  if (!s.WaitFor([&] { return s.RowText(3).find(kFileName) != std::string::npos; }, limit)) {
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
  out["search"].push_back(bench::SecondsBetween(pressed, bench::Settle(s)) * 1e3);
  s.SendKey(VTERM_KEY_ESCAPE);
  const e2e::ExitStatus status = s.WaitForExit(milliseconds(10000));
  if (!status.exited || status.code != 0) {
    std::fprintf(stderr, "search_bench: the viewer did not end (%s)\n", status.Describe().c_str());
    return false;
  }
  out["search peak MB"].push_back(bench::Megabytes(s.usage()));
  return true;
}

}  // namespace
}  // namespace rorodir

int main(int argc, char** argv) {
  using namespace rorodir;
  const bool smoke = bench::HasFlag(argc, argv, "--smoke");
  const int64_t bytes = FileBytes(argc, argv, smoke);
  const int lines = static_cast<int>(std::min<int64_t>(std::max<int64_t>(bytes / kLineBytes, 2), kMaxLines));
  const TempFolder folder;
  const std::string path = folder.path() + "/" + kFileName;
  WriteFile(path, lines);
  const std::string size = std::to_string(static_cast<int64_t>(lines) * kLineBytes / kMB) + " MB";
  const std::string grep = bench::FindProgram("grep");
  const int runs = smoke ? 1 : 7;

  Samples s;
  // The page cache warm, as a second look finds it.
  if (!grep.empty()) bench::RunProcess({grep, "-c", kWanted, path});
  for (int round = 0; round < runs; ++round) {
    // Peer and program in turn, so that load on the machine falls on both.
    if (!grep.empty()) {
      const bench::ProcessRun count = bench::RunProcess({grep, "-c", kWanted, path});
      if (count.seconds < 0) return 1;
      s["grep"].push_back(count.seconds * 1e3);
      s["grep peak MB"].push_back(count.peakMb);
      const bench::ProcessRun folded = bench::RunProcess({grep, "-c", "-i", kWanted, path});
      if (folded.seconds < 0) return 1;
      s["grep -i"].push_back(folded.seconds * 1e3);
    }
    if (!ViewerRun(s, folder)) return 1;
  }

  auto median = [&](const std::string& name) {
    auto it = s.find(name);
    return it == s.end() ? -1.0 : bench::Median(it->second);
  };
  bench::PrintHeader(("viewer search as a process (" + size + ", " + std::to_string(lines) +
                      " lines of 32 KB)").c_str());
  if (grep.empty()) {
    bench::PrintSkipped("search to the last line, " + size + " (ms)", "grep: not installed");
    return 0;
  }
  bench::PrintRow({"search to the last line, " + size + " (ms)", median("search"), median("grep"),
                   "ms", "grep -c on the same file", 2.0});
  bench::PrintRow({"  the same beside grep -c -i (ms)", median("search"), median("grep -i"), "ms",
                   "grep -c -i on the same file", 0});
  bench::PrintRow({"  peak memory of the viewer, " + size + " (MB)", median("search peak MB"),
                   median("grep peak MB"), "MB", "grep -c's", 0});
  // A missed goal is a figure to read, not a failure of the run.
  return 0;
}
