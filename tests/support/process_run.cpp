/*
 * Runs one program to its end or to a time limit, its standard streams on pipes or /dev/null, and
 * hands back its status and captured output. The strings, pointer arrays and pipes are all made
 * before the fork, so the child only has to rearrange descriptors and signals and start the
 * program. One poll loop in the parent then writes the input and collects both outputs side by
 * side, so that a full pipe in one direction does not hold up the others. A single deadline covers
 * this loop and the wait for the exit that follows it.
 */
#include "support/process_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace rorodir::e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> Environment(const ProcessOptions& options) {
  // No home nor data folders of the machine's: the program looks there
  // for the games.
  std::map<std::string, std::string> env{{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"},
                                         {"HOME", "/nonexistent"}, {"XDG_DATA_DIRS", "/nonexistent"}};
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) env[name] = v;
  }
  if (!env.count("PATH")) env["PATH"] = "/usr/bin:/bin";
  // Comes last so that the caller's values replace the fixed and inherited ones; the map keeps one
  // entry per name.
  for (const auto& [name, value] : options.environment) env[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

// An end of -1 was never opened or is already closed, so this also cleans up when only some of the
// pipes could be made.
void CloseBoth(int ends[2]) {
  for (int i = 0; i < 2; ++i) {
    if (ends[i] >= 0) close(ends[i]);
    ends[i] = -1;
  }
}

}  // namespace

std::string ProcessResult::Describe() const {
  std::string status = !finished ? "still running after the time limit"
                       : exited  ? "exit status " + std::to_string(code)
                                 : "killed by signal " + std::to_string(signal);
  return status + "\n--- stdout:\n" + out + "\n--- stderr:\n" + err;
}

ProcessResult RunProcess(const ProcessOptions& options) {
  std::vector<std::string> args = options.argv;
  if (args.empty()) args.push_back("");
  if (args[0].empty()) {
    const char* binary = std::getenv("RORODIR_BINARY");
    if (!binary) throw std::runtime_error("RORODIR_BINARY is not set");
    args[0] = binary;
  }
  std::vector<std::string> env = Environment(options);
  std::vector<char*> argv, envp;
  // These arrays point into args and env, which must not change or go away before execve.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  // Close-on-exec removes the child's spare pipe ends at execve, while the dup2 copies on 0, 1 and
  // 2 stay open. A child that kept the write end of its own input would never see that input end.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 ||
      (options.input && pipe2(in, O_CLOEXEC) != 0)) {
    CloseBoth(in), CloseBoth(out), CloseBoth(err);
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  const char* dir = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // Only async-signal-safe calls from here on. A session of its own: no
    // controlling terminal, so nothing can reach the test's.
    setsid();
    int stdinFd = options.input ? in[0] : open("/dev/null", O_RDONLY);
    if (stdinFd < 0 || dup2(stdinFd, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(126);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dir && chdir(dir) != 0) _exit(126);
    // execve does not search PATH, so argv[0] must be a path, and a relative one is resolved after
    // the chdir. A failure reaches the caller as an ordinary exit with status 127, one in the
    // setup before it as 126.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent has to give up its write ends, or the reads below would never report the end of
  // output.
  close(out[1]);
  close(err[1]);
  if (options.input) close(in[0]);
  int inFd = options.input ? in[1] : -1;
  size_t written = 0;
  // Without this, a write larger than the free space in the pipe would block, and the outputs and
  // the deadline would go unattended.
  if (inFd >= 0) fcntl(inFd, F_SETFL, O_NONBLOCK);

  ProcessResult result;
  const auto deadline = Clock::now() + options.limit;
  int fds[2] = {out[0], err[0]};
  std::string* sinks[2] = {&result.out, &result.err};
  while (fds[0] >= 0 || fds[1] >= 0 || inFd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p[3];
    int n = 0;
    // A closed stream stays in its slot as -1, which poll skips, so the indexes of p keep matching
    // fds and sinks.
    for (int i = 0; i < 2; ++i) p[n++] = {fds[i] >= 0 ? fds[i] : -1, POLLIN, 0};
    p[n++] = {inFd, POLLOUT, 0};
    if (poll(p, n, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[8192];
      const ssize_t got = read(fds[i], buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i]);
        fds[i] = -1;
      }
    }
    if (inFd >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const std::string& data = *options.input;
      // Input that is present but empty takes the 0 branch, and the pipe is closed at once: the
      // child reads end of file.
      const ssize_t put = written < data.size()
                              ? write(inFd, data.data() + written, data.size() - written)
                              : 0;
      if (put > 0) written += static_cast<size_t>(put);
      if (written >= data.size() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
  if (inFd >= 0) close(inFd);
  int status = 0;
  pid_t r = 0;
  // Closed outputs do not prove that the program has ended, so the exit is polled for in the time
  // that remains. If the loop above used up the limit, r stays 0 and the child is killed below.
  while (Clock::now() < deadline) {
    r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) break;
    usleep(2000);
  }
  if (r != pid) {
    // setsid made the child the leader of a group with its own pid, so this also reaches the
    // processes it started in that group. The second kill covers a child that has not got as far
    // as setsid.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Still unfinished, but with the output read up to the limit.
    return result;
  }
  result.finished = true;
  result.exited = WIFEXITED(status);
  result.code = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

}  // namespace rorodir::e2e
