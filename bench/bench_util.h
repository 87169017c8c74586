#pragma once

// A small harness shared by the benchmark programs: wall and CPU times,
// medians, a fixed command line run through /bin/sh, and one printed row
// per figure with its baseline from the same run and the ratio.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace rorodir::bench {

// n empty maps in the folder `maps`, one in ten with a long name that
// needs a ~N alias.
inline void WriteMapFiles(const std::string& maps, int n) {
  char name[64];
  for (int i = 0; i < n; ++i) {
    if (i % 10 == 9) {
      std::snprintf(name, sizeof name, "/Long Map Name %05d.bsp", i);
    } else {
      std::snprintf(name, sizeof name, "/m%05d.bsp", i);
    }
    const int fd = ::open((maps + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
}

// n empty maps named as in a real maps folder: a third long (blanks, mixed
// case, past 8.3: "Map 00012 of the Pack.bsp", "The Halls of Doom 12.bsp",
// many of one beginning), case twins ("dm12.bsp" beside "DM12.BSP"), and
// valid short names in mixed case ("Bs12.bsp", "qD12.bsp").
inline void WriteRealLookingMapFiles(const std::string& maps, int n) {
  static const char* const kWords[] = {"Keep",  "Fortress", "Halls of Doom", "Gate",  "Arena",
                                       "Depths", "Outpost", "Tower",         "Pit",   "Crypt"};
  char name[96];
  for (int i = 0; i < n; ++i) {
    const int j = i / 6;
    switch (i % 6) {
      case 0: std::snprintf(name, sizeof name, "/Map %05d of the Pack.bsp", j); break;
      case 1: std::snprintf(name, sizeof name, "/The %s %d.bsp", kWords[j % 10], j); break;
      case 2: std::snprintf(name, sizeof name, "/dm%d.bsp", j); break;
      case 3: std::snprintf(name, sizeof name, "/DM%d.BSP", j); break;
      case 4: std::snprintf(name, sizeof name, "/Bs%d.bsp", j); break;
      default: std::snprintf(name, sizeof name, "/qD%d.bsp", j); break;
    }
    const int fd = ::open((maps + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
}

inline double WallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

inline double CpuSeconds(const rusage& u) {
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
         u.ru_stime.tv_usec / 1e6;
}

inline double SelfCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return CpuSeconds(u);
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The median wall time of `runs` calls.
inline double MedianSeconds(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double start = WallSeconds();
    work();
    times.push_back(WallSeconds() - start);
  }
  return Median(times);
}

// Runs a fixed command line of our own through /bin/sh -c and waits for it;
// returns the wall time, or a negative value when it could not run or failed.
inline double ShellSeconds(const std::string& commandLine) {
  const double start = WallSeconds();
  pid_t pid = 0;
  std::string shell = "/bin/sh", dashC = "-c", line = commandLine;
  char* argv[] = {shell.data(), dashC.data(), line.data(), nullptr};
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const double elapsed = WallSeconds() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

// Single quotes for a path in a command line of our own.
inline std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// One figure beside its baseline. goalRatio > 0: met when figure /
// baseline <= goalRatio. Returns whether the goal was met.
struct Row {
  std::string name;
  double figure = 0;
  double baseline = 0;
  std::string unit;          // of figure and baseline
  std::string baselineName;
  double goalRatio = 0;      // 0: no ratio goal
};

inline bool& AnyMissed() {
  static bool missed = false;
  return missed;
}

// A smoke run (--smoke) only shows that each benchmark runs: its tiny sizes
// judge no goal.
inline bool& SmokeRun() {
  static bool smoke = false;
  return smoke;
}

inline const char* Verdict(bool met) { return SmokeRun() ? "smoke" : met ? "met" : "MISSED"; }

inline void PrintHeader(const char* title) {
  if (SmokeRun()) std::printf("\n(smoke run: tiny sizes, no figure is a measurement)");
  std::printf("\n== %s\n%-50s %12s %12s %8s %7s %-7s %s\n", title, "measurement", "figure",
              "baseline", "ratio", "goal", "result", "baseline is");
}

inline bool PrintRow(const Row& r) {
  const bool valid = r.figure >= 0 && r.baseline > 0;
  const double ratio = valid ? r.figure / r.baseline : -1;
  const bool met = r.goalRatio <= 0 || (valid && ratio <= r.goalRatio);
  char goal[32] = "-";
  if (r.goalRatio > 0) std::snprintf(goal, sizeof goal, "<=%.2f", r.goalRatio);
  std::printf("%-50s %9.3f %-2s %9.3f %-2s %8.3f %7s %-7s %s\n", r.name.c_str(), r.figure,
              r.unit.c_str(), r.baseline, r.unit.c_str(), ratio, goal,
              r.goalRatio <= 0 ? "" : Verdict(met), r.baselineName.c_str());
  if (!met && !SmokeRun()) AnyMissed() = true;
  std::fflush(stdout);
  return met;
}

// A plain figure against an absolute limit (bytes, milliseconds, MB).
inline bool PrintLimit(const std::string& name, double figure, const std::string& unit,
                       double limit) {
  const bool met = figure >= 0 && figure <= limit;
  char goal[32];
  std::snprintf(goal, sizeof goal, "<=%g", limit);
  std::printf("%-50s %9.3f %-2s %12s %8s %7s %-7s limit %g %s\n", name.c_str(), figure,
              unit.c_str(), "", "", goal, Verdict(met), limit, unit.c_str());
  if (!met && !SmokeRun()) AnyMissed() = true;
  std::fflush(stdout);
  return met;
}

// A row that could not be measured here, and why (a peer not installed).
inline void PrintSkipped(const std::string& name, const std::string& why) {
  std::printf("%-50s %12s %12s %8s %7s %-7s %s\n", name.c_str(), "-", "-", "-", "-", "SKIPPED",
              why.c_str());
  std::fflush(stdout);
}

inline bool HasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0) {
      if (std::strcmp(flag, "--smoke") == 0) SmokeRun() = true;
      return true;
    }
  }
  return false;
}

// A megabyte of lines of prose: words and tabs, 1,500 to 2,500 characters
// a line, CR LF ended; the seed picks the words.
inline std::string WideLines(unsigned seed) {
  static const char* const kWords[] = {"the", "Quake", "map", "of", "a", "base", "unit", "strogg",
                                       "and", "level", "deathmatch", "in", "\t", "secret", "E1M1"};
  std::string piece;
  while (piece.size() < (1u << 20)) {
    std::string line;
    const size_t length = 1500 + seed % 1000;
    while (line.size() < length) {
      seed = seed * 1103515245u + 12345u;
      line += kWords[(seed >> 16) % 15];
      line += ' ';
    }
    piece += line + "\r\n";
  }
  return piece;
}

}  // namespace rorodir::bench
