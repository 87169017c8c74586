#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace rorodir {

// A private CUPS scheduler for print tests: its own folder, configuration
// and socket, never the system's. Its default queue prints to a file through
// a pass-through filter (a raw queue to a file prints nothing), so the file
// holds exactly the bytes of the last job. cupsd stops with this object, or
// with the test program should that die first.
class CupsSpooler {
 public:
  static constexpr const char* kQueue = "rorodir";

  // Starts cupsd and sets up the queue; never throws. When that cannot be
  // done here, ready() is false and whyNot() says why.
  CupsSpooler();
  ~CupsSpooler();
  CupsSpooler(const CupsSpooler&) = delete;
  CupsSpooler& operator=(const CupsSpooler&) = delete;

  // One spooler for the whole test program, started on first use.
  static CupsSpooler& Shared();

  bool ready() const { return whyNot_.empty(); }
  const std::string& whyNot() const { return whyNot_; }
  // The value of CUPS_SERVER that reaches this spooler.
  const std::string& server() const { return socket_; }
  const std::string& outputPath() const { return output_; }
  // Ids of the jobs the queue has finished, oldest first.
  std::vector<int> CompletedJobs() const;
  // The title the filter was handed for a job ("" when it never ran).
  std::string JobTitle(int id) const;

  // Polls until the queue holds no job; false when the limit passes first.
  bool WaitForJobs(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // The printed bytes ("" before any job); RemoveOutput starts afresh.
  std::string Output() const;
  void RemoveOutput() const;

  struct Result {
    int exitCode = -1;  // -1: could not run, killed, or timed out
    std::string output;  // standard output and error together
  };
  // Runs a CUPS client program against this spooler, with a time limit.
  Result RunClient(const std::vector<std::string>& argv,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  void Start();
  void Stop();
  std::string LogTail() const;

  std::string folder_;
  std::string socket_;
  std::string output_;
  std::string whyNot_;
  pid_t pid_ = -1;
};

}  // namespace rorodir
