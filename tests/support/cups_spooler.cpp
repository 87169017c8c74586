/*
 * Runs a private cupsd in a temporary folder and drives it with the ordinary CUPS client programs.
 * Start stops at the first step that fails and leaves the reason in whyNot_, which is what ready()
 * tests; Stop undoes as much as Start got done. Requests to the scheduler go through RunClient,
 * which points the client at the private socket. Printed bytes and job titles come back through
 * files instead: the queue's file device writes the output, and the filter script writes one title
 * file for each job id.
 */
#include "support/cups_spooler.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace rorodir {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The stream is closed before good() is asked, so a write error that shows only at the final flush
// still counts. chmod sets the exact mode whatever the umask is.
bool WriteText(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return out.good() && ::chmod(path.c_str(), mode) == 0;
}

// A file that cannot be opened reads as "", which JobTitle, Output and LogTail rely on.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first executable of that name in the usual places, "" when none.
std::string FindProgram(const std::string& name) {
  std::string dirs = ::getenv("PATH") ? ::getenv("PATH") : "";
  // Daemons often live in sbin folders that an ordinary PATH lacks. They come last, so a match in
  // PATH wins.
  dirs += ":/usr/sbin:/usr/local/sbin:/sbin";
  std::istringstream in(dirs);
  for (std::string dir; std::getline(in, dir, ':');) {
    // An empty PATH entry would turn into "/name" here, so it is passed over.
    if (dir.empty()) continue;
    std::string path = dir + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// Waits for a child until the deadline; false when it still runs.
bool WaitChild(pid_t pid, int& status, Clock::time_point deadline) {
  for (;;) {
    // WNOHANG makes waitpid return 0 while the child runs. The child is checked before the clock,
    // so even a deadline already past gets one look.
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    // An error other than an interrupted call, such as ECHILD, means there is no child left to
    // wait for.
    if (r < 0 && errno != EINTR) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// FILTER and, in the script below, TITLES are placeholders that Start replaces with real paths.
// All three source types lead to the same script at cost 0.
const char* kPassThroughPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PASSTHRU.PPD"
*Manufacturer: "Test"
*Product: "(Pass-through)"
*ModelName: "Pass-through"
*ShortNickName: "Pass-through"
*NickName: "Pass-through"
*cupsFilter: "text/plain 0 FILTER"
*cupsFilter: "application/octet-stream 0 FILTER"
*cupsFilter: "application/vnd.cups-raw 0 FILTER"
)PPD";

// A CUPS filter gets job id, user, title, copies, options and the job file
// (or stdin). It notes the title, then passes the bytes on untouched.
const char* kPassThroughFilter =
    "#!/bin/sh\n"
    "printf '%s' \"$3\" > TITLES/\"$1\"\n"
    "if [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n";

}  // namespace

CupsSpooler::CupsSpooler() { Start(); }

CupsSpooler::~CupsSpooler() { Stop(); }

// The local static is built once, on the first call, and its destructor stops cupsd at a normal
// program exit.
CupsSpooler& CupsSpooler::Shared() {
  static CupsSpooler spooler;
  return spooler;
}

// folder_ and pid_ are set as soon as the folder and the process exist, so Stop can clean up after
// a start that failed halfway.
void CupsSpooler::Start() {
  const std::string cupsd = FindProgram("cupsd");
  if (cupsd.empty()) {
    whyNot_ = "cupsd is not installed (package cups-daemon)";
    return;
  }
  for (const char* client : {"lp", "lpstat", "lpadmin"}) {
    if (FindProgram(client).empty()) {
      whyNot_ = std::string(client) + " is not installed (package cups-client)";
      return;
    }
  }
  if (::geteuid() != 0) {
    whyNot_ = "a private cupsd needs root here (FileDevice, SystemGroup root)";
    return;
  }

  // mkdtemp replaces the X's in place, so pattern must be writable and holds the real path
  // afterwards.
  std::string pattern = (fs::temp_directory_path() / "rorodir-cups-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    whyNot_ = "cannot make a folder for cupsd";
    return;
  }
  folder_ = pattern;
  socket_ = folder_ + "/cups.sock";
  output_ = folder_ + "/out/printed";
  const std::string& d = folder_;
  // Errors are not looked at here; a missing etc folder shows up when WriteText fails below.
  std::error_code ec;
  for (const char* sub : {"etc", "spool/tmp", "cache", "state", "log", "out", "titles"})
    fs::create_directories(d + "/" + sub, ec);
  // The filter runs as user lp: it must reach its script and write titles.
  for (const char* sub : {"", "/etc", "/out"}) ::chmod((d + sub).c_str(), 0755);
  ::chmod((d + "/titles").c_str(), 0777);

  const std::string filter = d + "/passthru";
  // Each search begins again at the start of the text, so the replacement must not contain the
  // word it replaces, or the loop would not end.
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    return text;
  };
  const std::string ppd = replaced(kPassThroughPpd, "FILTER", filter);
  const std::string filterScript = replaced(kPassThroughFilter, "TITLES", d + "/titles");
  // FileDevice Yes permits the file: URI that lpadmin sets below. Listen names only the socket, so
  // cupsd opens no TCP port.
  bool written =
      WriteText(d + "/etc/cups-files.conf",
                "ServerRoot " + d + "/etc\nRequestRoot " + d + "/spool\nTempDir " + d +
                    "/spool/tmp\nCacheDir " + d + "/cache\nStateDir " + d +
                    "/state\nErrorLog " + d + "/log/error_log\nAccessLog " + d +
                    "/log/access_log\nPageLog " + d + "/log/page_log\nPrintcap " + d +
                    "/etc/printcap\nFileDevice Yes\nSystemGroup root\n",
                0644) &&
      WriteText(d + "/etc/cupsd.conf",
                "Listen " + socket_ +
                    "\nBrowsing No\nLogLevel warn\n<Location />\n  Order allow,deny\n"
                    "  Allow localhost\n</Location>\n",
                0644) &&
      WriteText(filter, filterScript, 0755) && WriteText(d + "/passthru.ppd", ppd, 0644);
  if (!written) {
    whyNot_ = "cannot write the cupsd configuration";
    return;
  }

  // Everything the child needs is ready before the fork.
  std::vector<std::string> args = {cupsd, "-f", "-c", d + "/etc/cupsd.conf", "-s",
                                   d + "/etc/cups-files.conf"};
  // These pointers lead into the strings of args, which must stay unchanged until execv.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Both descriptors close themselves at exec; the dup2 copies on 0, 1 and 2 do not carry the flag
  // and stay open.
  int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int log = ::open((d + "/log/cupsd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t parent = ::getpid();
  // A failed open takes the same path as a failed fork: pid is -1.
  pid_t pid = (in >= 0 && log >= 0) ? ::fork() : -1;
  if (pid == 0) {
    // Stops with the test program, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Had the parent died before prctl took effect, no signal would ever come; a changed parent id
    // reveals that.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (in >= 0) ::close(in);
  if (log >= 0) ::close(log);
  if (pid < 0) {
    whyNot_ = "cannot start cupsd";
    return;
  }
  pid_ = pid;

  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    int status;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped and its id may be reused, so Stop must not signal it.
      pid_ = -1;
      whyNot_ = "cupsd exited at start: " + LogTail();
      return;
    }
    // This answer shows that cupsd already serves requests on the socket, not merely that the
    // process exists.
    if (RunClient({"lpstat", "-r"}, std::chrono::seconds(2)).output == "scheduler is running\n")
      break;
    if (Clock::now() >= deadline) {
      whyNot_ = "cupsd did not start within 10 s: " + LogTail();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // -E must follow -p: there it enables the queue and lets it accept jobs, while ahead of it the
  // option asks for encryption.
  Result added = RunClient(
      {"lpadmin", "-p", kQueue, "-E", "-v", "file://" + output_, "-P", d + "/passthru.ppd"});
  if (added.exitCode != 0) {
    whyNot_ = "lpadmin could not add the queue: " + added.output;
    return;
  }
  // As the default, the queue also receives jobs from programs that name no printer.
  Result made = RunClient({"lpadmin", "-d", kQueue});
  if (made.exitCode != 0) whyNot_ = "lpadmin could not make the queue the default: " + made.output;
}

// SIGTERM gives cupsd five seconds to finish before SIGKILL. The folder goes last, because a
// running cupsd still uses it. Both parts are guarded, so a spooler that never started is fine.
void CupsSpooler::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status;
    if (!WaitChild(pid_, status, Clock::now() + std::chrono::seconds(5))) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (!folder_.empty()) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
}

// Keeps the last 600 bytes of both logs joined: with 100 bytes in cupsd.out and 700 in error_log,
// only the end of error_log is left.
std::string CupsSpooler::LogTail() const {
  std::string text = ReadText(folder_ + "/log/cupsd.out") + ReadText(folder_ + "/log/error_log");
  return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

CupsSpooler::Result CupsSpooler::RunClient(const std::vector<std::string>& args,
                                           std::chrono::milliseconds limit) const {
  Result result;
  std::vector<std::string> env;
  // An inherited CUPS_SERVER is dropped, so the entry added below is the only one and the client
  // cannot reach the system's scheduler through it.
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 12) != "CUPS_SERVER=") env.emplace_back(*e);
  env.push_back("CUPS_SERVER=" + socket_);
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argsCopy = args;
  for (auto& a : argsCopy) argv.push_back(a.data());
  argv.push_back(nullptr);

  int ends[2];
  // The parent must close its own write end after the spawn, or read would never report the end of
  // the output.
  if (::pipe2(ends, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  pid_t pid;
  int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  // posix_spawnp returns the error number itself; exitCode is still -1 here.
  if (spawned != 0) {
    ::close(ends[0]);
    return result;
  }

  const auto deadline = Clock::now() + limit;
  bool timedOut = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{ends[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    char buffer[4096];
    ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    if (n > 0) result.output.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN)) break;
  }
  ::close(ends[0]);
  int status = 0;
  // A client can close its output before it exits, so its end is awaited separately, against the
  // same deadline. After SIGKILL the second waitpid reaps it and leaves no zombie.
  if (timedOut || !WaitChild(pid, status, deadline)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return result;
  }
  // A client ended by a signal has no exit code and keeps -1.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

// Without -W, lpstat lists only unfinished jobs, so empty output with exit code 0 means the queue
// is idle. That also holds before a job is submitted, so submit first.
bool CupsSpooler::WaitForJobs(std::chrono::milliseconds limit) const {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    Result jobs = RunClient({"lpstat", "-o", kQueue}, limit);
    if (jobs.exitCode == 0 && jobs.output.empty()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A line starting "rorodir-12 " matches the prefix, and atoi reads 12 and stops at the blank.
// Lines without the prefix, such as error messages, are ignored.
std::vector<int> CupsSpooler::CompletedJobs() const {
  std::vector<int> ids;
  std::istringstream lines(RunClient({"lpstat", "-W", "completed", "-o", kQueue}).output);
  const std::string prefix = std::string(kQueue) + "-";
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) ids.push_back(std::atoi(line.c_str() + prefix.size()));
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string CupsSpooler::JobTitle(int id) const {
  return ReadText(folder_ + "/titles/" + std::to_string(id));
}

std::string CupsSpooler::Output() const { return ReadText(output_); }

// With the error code overload, a file that is not there is no error.
void CupsSpooler::RemoveOutput() const {
  std::error_code ec;
  fs::remove(output_, ec);
}

}  // namespace rorodir
