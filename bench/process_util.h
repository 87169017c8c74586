#pragma once

// Programs as processes in the pseudo-terminal harness, for the benchmarks
// that set the built program beside its peers: where a peer is installed,
// waiting for a screen to settle, peak memory, counting write calls under
// strace, and one command run as a process with its time and peak memory.

#include <fcntl.h>
#include <spawn.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "support/pty_harness.h"

namespace rorodir::bench {

using e2e::PtyOptions;
using e2e::PtySession;
using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

inline double SecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The peer's path on PATH, or "" when it is not installed.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path && *path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Reads output until none came for `quiet` (at most `limit`); returns when
// the last output arrived.
inline SteadyClock::time_point Settle(PtySession& s, milliseconds quiet = milliseconds(60),
                                      milliseconds limit = milliseconds(5000)) {
  const auto deadline = SteadyClock::now() + limit;
  while (SteadyClock::now() < deadline && s.running()) {
    const auto since = SteadyClock::now() - s.lastOutputAt();
    if (since >= quiet) break;
    s.Drain(std::chrono::duration_cast<milliseconds>(quiet - since) + milliseconds(1));
  }
  if (!s.running()) s.Drain(milliseconds(0));
  return s.lastOutputAt();
}

// The whole screen, characters and colours, to see that a key changed it.
inline std::string ScreenState(const PtySession& s) {
  std::string out;
  for (int row = 1; row <= s.rows(); ++row) {
    for (int column = 1; column <= s.columns(); ++column) {
      const e2e::Cell c = s.CellAt(row, column);
      out += std::to_string(static_cast<uint32_t>(c.character)) + ',' +
             std::to_string(c.foreground) + ',' + std::to_string(c.background) +
             (c.reverse ? "r" : "") + (c.bold ? "b" : "") + ';';
    }
  }
  const auto cursor = s.Cursor();
  return out + std::to_string(cursor.row) + ':' + std::to_string(cursor.column);
}

// A key, then the output until the screen changed and settled. Returns the
// bytes it caused, or -1 when the screen did not change.
inline double BytesForKey(PtySession& s, const std::function<void()>& sendKey,
                          milliseconds quiet = milliseconds(60)) {
  Settle(s, quiet);
  const std::string before = ScreenState(s);
  const size_t mark = s.Mark();
  sendKey();
  if (!s.WaitFor([&] { return ScreenState(s) != before; })) return -1;
  Settle(s, quiet);
  if (std::getenv("RORODIR_BENCH_DUMP")) std::fprintf(stderr, "[%s]\n", s.BytesSince(mark).c_str());
  return static_cast<double>(s.BytesSince(mark).size());
}

inline double Megabytes(const rusage& usage) {
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The running process's peak resident memory so far (VmHWM), in MB; -1
// when it cannot be read.
inline double PeakMegabytesNow(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return -1;
}

// One command (argv[0] a path) run to its end with its output and error
// output to /dev/null (a failure shows in its exit status):
// wall seconds and the peak memory of it and every process it waited for.
struct ProcessRun {
  double seconds = -1;
  double cpuSeconds = -1;
  double peakMb = -1;
};

inline ProcessRun RunProcess(const std::vector<std::string>& command,
                             const std::vector<std::string>& extraEnvironment = {}) {
  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> added = extraEnvironment;
  std::vector<char*> envp;
  for (auto& e : added) envp.push_back(e.data());
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ProcessRun out;
  const double start = WallSeconds();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return out;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return out;
  const double elapsed = WallSeconds() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return out;
  out.seconds = elapsed;
  out.cpuSeconds = CpuSeconds(usage);
  out.peakMb = Megabytes(usage);
  return out;
}

// A command line of our own through /bin/sh -c (a pipeline).
inline ProcessRun RunShell(const std::string& commandLine) {
  return RunProcess({"/bin/sh", "-c", commandLine});
}

// A command line that runs `command` under strace with its own options
// (which calls, -f, -T), logging to log and nothing of signals.
inline std::vector<std::string> UnderStraceCommand(const std::string& strace,
                                                   const std::vector<std::string>& options,
                                                   const std::string& log,
                                                   const std::vector<std::string>& command) {
  std::vector<std::string> args{strace, "-qq"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-e", "signal=none", "-o", log});
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

// The options that run `program` under strace, logging every write call
// with the file it went to; TerminalWrites counts those to the terminal.
inline PtyOptions UnderStrace(PtyOptions options, const std::string& strace,
                              const std::string& log) {
  std::vector<std::string> command{options.program};
  command.insert(command.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> args =
      UnderStraceCommand(strace, {"-f", "-y", "-e", "trace=write,writev,pwrite64"}, log, command);
  options.program = args.front();
  options.arguments.assign(args.begin() + 1, args.end());
  return options;
}

// Every write call in the log, to any file.
inline int AllWrites(const std::string& log) {
  std::ifstream in(log);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) count += line.find("write") != std::string::npos;
  return count;
}

// The seconds an `strace -T` log gives its calls (the figure in angle
// brackets that ends each line), added up.
inline double TracedSeconds(const std::string& log) {
  std::ifstream in(log);
  std::string line;
  double total = 0;
  while (std::getline(in, line)) {
    const size_t open = line.rfind('<');
    if (open == std::string::npos || line.back() != '>') continue;
    total += std::strtod(line.c_str() + open + 1, nullptr);
  }
  return total;
}

inline int TerminalWrites(const std::string& log) {
  std::ifstream in(log);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.find("</dev/pts/") != std::string::npos || line.find("</dev/tty") != std::string::npos)
      ++count;
  }
  return count;
}

// The folder temporary files go to: $TMPDIR, else /tmp.
inline std::string TemporaryBase() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// True when path is on a tmpfs (memory only, no disk below it).
inline bool IsTmpfs(const char* path) {
  struct statfs fs {};
  return ::statfs(path, &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

// A drive folder of its own below base with n maps in quake2/baseq2/maps,
// removed with everything in it at the end.
struct PassTree {
  struct Drive {
    std::string path;
    explicit Drive(const std::string& base) {
      std::string pattern = base + "/rorodir-bench-XXXXXX";
      if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~Drive() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  } drive;
  std::string maps;
  PassTree(const std::string& base, int n, bool realLooking)
      : drive(base), maps(drive.path + "/quake2/baseq2/maps") {
    std::error_code ignored;
    std::filesystem::create_directories(maps, ignored);
    if (realLooking) {
      WriteRealLookingMapFiles(maps, n);
    } else {
      WriteMapFiles(maps, n);
    }
  }
};

// Listings in a trace of getdents64 with file names (strace -y): a folder's
// reading ends with a call that returns 0.
struct FolderListings {
  int all = 0;
  int game = 0;   // of the game folder itself
  int maps = 0;   // of its baseq2/maps
  int above = 0;  // of any folder above the game folder
};
inline FolderListings ListingsByFolder(const std::string& log, const std::string& gameFolder) {
  std::ifstream in(log);
  std::string line;
  FolderListings out;
  while (std::getline(in, line)) {
    const size_t open = line.find('<'), close = line.find(">,");
    if (line.rfind("getdents64(", 0) != 0 || open == std::string::npos || close == std::string::npos ||
        !line.ends_with("= 0")) {
      continue;
    }
    const std::string folder = line.substr(open + 1, close - open - 1);
    ++out.all;
    if (folder == gameFolder) ++out.game;
    if (folder == gameFolder + "/baseq2/maps") ++out.maps;
    if (folder.size() < gameFolder.size() && gameFolder.starts_with(folder)) ++out.above;
  }
  return out;
}

// The calls of all kinds in an strace -c summary (its "total" line).
inline long CountedCalls(const std::string& log) {
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.ends_with(" total")) continue;
    std::istringstream fields(line);
    std::string percent, seconds, perCall;
    long calls = -1;
    fields >> percent >> seconds >> perCall >> calls;
    return calls;
  }
  return -1;
}

}  // namespace rorodir::bench
