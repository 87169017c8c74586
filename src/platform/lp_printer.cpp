#include "platform/lp_printer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/dos_error.h"
#include "platform/signal_guard.h"

namespace rorodir {

namespace {

using Clock = std::chrono::steady_clock;

// Closes a file descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Keeps fds 0-2 free for the child's redirections: a pipe end that landed
// there (the parent's own stdin closed, say) moves up.
int AboveStandardFds(int fd) {
  if (fd > 2) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// While alive, a write to a pipe whose reader is gone fails with EPIPE
// instead of killing the program; the SIGPIPE such a write raises is
// consumed before the old mask comes back.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeBlock() {
    if (!wasPending_) {
      timespec zero{};
      while (sigtimedwait(&pipe_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool wasPending_ = false;
};

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<int64_t>(left.count(), 0, 1000000));
}

enum class Feed { kDone, kReaderGone, kTimedOut, kFailed };

// Writes the whole job into the non-blocking pipe, waiting for room until
// the deadline.
Feed FeedJob(int fd, const std::string& job, Clock::time_point deadline) {
  SigpipeBlock block;
  size_t done = 0;
  while (done < job.size()) {
    ssize_t n = ::write(fd, job.data() + done, job.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) return Feed::kReaderGone;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Feed::kFailed;
    int left = MillisecondsLeft(deadline);
    if (left == 0) return Feed::kTimedOut;
    pollfd p{fd, POLLOUT, 0};
    int r = ::poll(&p, 1, left);
    if (r < 0 && errno != EINTR) return Feed::kFailed;
  }
  return Feed::kDone;
}

// Waits for the child until the deadline; false when it is still running.
bool WaitUntil(pid_t pid, int& status, Clock::time_point deadline) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) {
      status = -1;  // already reaped elsewhere: its outcome is unknown
      return true;
    }
    auto now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(10));
  }
}

std::string Duration(std::chrono::milliseconds time) {
  if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " seconds";
  return std::to_string(time.count()) + " ms";
}

// The first line the child wrote to the file, without its line end; ""
// when it wrote none.
std::string FirstLine(int fd) {
  if (fd < 0) return {};
  char buffer[512];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return {};
  std::string line(buffer, static_cast<size_t>(n));
  line.resize(std::min(line.find('\n'), line.size()));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// lp leads a session of its own, so the whole group goes.
void KillAndReap(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

LpPrinter::LpPrinter() : LpPrinter({"lp"}, kDefaultTimeLimit) {}

LpPrinter::LpPrinter(std::vector<std::string> command, std::chrono::milliseconds timeLimit)
    : command_(std::move(command)), timeLimit_(timeLimit) {}

void LpPrinter::PrintBytes(std::string_view bytes) { job_ += bytes; }

void LpPrinter::EndJob() {
  std::string job = std::move(job_);
  job_.clear();
  if (job.empty()) return;
  Submit(job);
}

void LpPrinter::Submit(const std::string& job) const {
  const auto unavailable = [this](int hostErrno) {
    std::string reason = command_.empty() || command_[0].empty() ? "no print command" : command_[0];
    if (hostErrno != 0) reason += std::string(": ") + std::strerror(hostErrno);
    return DosError(error::kDeviceUnavailable, "Device unavailable", reason);
  };
  if (command_.empty() || command_[0].empty()) throw unavailable(0);

  std::vector<std::string> args = command_;
  args.push_back("-t");
  args.push_back(kJobTitle);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw unavailable(errno);
  Fd readEnd(AboveStandardFds(ends[0]));
  Fd writeEnd(AboveStandardFds(ends[1]));
  if (readEnd.get() < 0 || writeEnd.get() < 0) throw unavailable(errno);
  // What lp says on its standard error is kept (in memory, never on the
  // screen): its first line tells the user why a job failed.
  Fd errors(AboveStandardFds(::memfd_create("lp-errors", MFD_CLOEXEC)));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, readEnd.get(), 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors.get() >= 0 ? errors.get() : 1, 2);

  // The child starts clean whatever the program did with its signals, and
  // without the terminal: a password prompt or a message cannot land on
  // the screen.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  pid_t pid = -1;
  int spawned = 0;
  // lp leaves with the program, whatever ends it (Ctrl+C during the wait).
  std::optional<ChildEnding> ending;
  {
    BlockEndingSignals block;
    spawned = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    if (spawned == 0) ending.emplace(pid);
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw unavailable(spawned);
  readEnd.Close();

  const auto deadline = Clock::now() + timeLimit_;
  ::fcntl(writeEnd.get(), F_SETFL, ::fcntl(writeEnd.get(), F_GETFL) | O_NONBLOCK);
  Feed fed = FeedJob(writeEnd.get(), job, deadline);
  writeEnd.Close();  // end of input: lp submits what it has read

  int status = 0;
  const bool ended = fed != Feed::kTimedOut && WaitUntil(pid, status, deadline);
  if (!ended) KillAndReap(pid);
  ending.reset();  // reaped: its number may soon be another's
  if (!ended) {
    throw DosError(error::kDeviceTimeout, "Device timeout",
                   command_[0] + " did not finish within " + Duration(timeLimit_));
  }
  // A reader that left early lost part of the job, whatever it answers.
  if (fed != Feed::kDone || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string reason = FirstLine(errors.get());
    if (reason.empty()) {
      reason = command_[0] + (WIFSIGNALED(status) ? " was killed by signal " + std::to_string(WTERMSIG(status))
                              : WIFEXITED(status) && WEXITSTATUS(status) != 0
                                  ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                  : " did not read the whole job");
    }
    throw DosError(error::kDeviceFault, "Device fault", reason);
  }
}

}  // namespace rorodir
