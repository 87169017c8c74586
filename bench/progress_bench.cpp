// The CPU time the progress display uses on the real clock and the real
// terminal classes (in a pseudo-terminal), against its wall time.
//
// progress_bench [--smoke]   (90 maps: 2 seconds; smoke: 45 maps, 1 second)

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/bench_util.h"
#include "support/fake_machine.h"
#include "support/pty_harness.h"

int main(int argc, char** argv) {
  using namespace rorodir;
  const bool smoke = bench::HasFlag(argc, argv, "--smoke");
  const std::string maps = smoke ? "45" : "90";
  TempFolder folder;
  const std::string result = folder.path() + "/progress.txt";

  e2e::PtyOptions options;
  options.program = RORODIR_BENCH_HELPER;
  options.arguments = {"progress", maps, result};
  e2e::PtySession session(options);
  const e2e::ExitStatus status = session.WaitForExit(std::chrono::milliseconds(15000));
  double wall = -1, cpu = -1;
  if (FILE* in = std::fopen(result.c_str(), "r")) {
    if (std::fscanf(in, "%lf %lf", &wall, &cpu) != 2) wall = cpu = -1;
    std::fclose(in);
  }
  if (!status.exited || status.code != 0 || wall <= 0) {
    std::fprintf(stderr, "progress_bench: the display did not run (%s)\n%s\n",
                 status.Describe().c_str(), session.ScreenDump().c_str());
    return 1;
  }
  bench::PrintHeader("progress display: CPU time against wall time");
  bench::PrintRow({"progress display, " + maps + " maps (s CPU)", cpu, wall, "s",
                   "its wall time", 0.05});
  // A missed goal is a figure to read, not a failure of the run.
  return 0;
}
