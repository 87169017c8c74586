#pragma once

// Locales built by the test program itself with localedef into a private
// folder that LOCPATH names, so that no locale of the machine's is needed:
// one that writes numbers with a decimal comma (de_DE.UTF-8) and one whose
// upper case of i is not I (tr_TR.UTF-8). localedef needs the locale
// sources of the Debian package `locales`.

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/ci_rule.h"
#include "support/scoped_env.h"

extern char** environ;

namespace rorodir {

class PrivateLocale {
 public:
  // Each built on first use, once per test program; removed at its end.
  static const PrivateLocale& Comma() {
    static PrivateLocale locale("de_DE", ",");
    return locale;
  }
  static const PrivateLocale& Turkish() {
    static PrivateLocale locale("tr_TR", ",");
    return locale;
  }

  bool ready() const { return whyNot_.empty(); }
  const std::string& whyNot() const { return whyNot_; }
  // The locale's name, and the value of LOCPATH under which it exists.
  const std::string& name() const { return name_; }
  const std::string& folder() const { return folder_; }

  PrivateLocale(const PrivateLocale&) = delete;
  PrivateLocale& operator=(const PrivateLocale&) = delete;

 private:
  PrivateLocale(const char* source, const char* decimalPoint)
      : source_(source), name_(std::string(source) + ".UTF-8"), point_(decimalPoint) {
    char pattern[] = "/tmp/rorodir-locale-XXXXXX";
    if (!::mkdtemp(pattern)) {
      whyNot_ = "no temporary folder for the locale";
      return;
    }
    folder_ = pattern;
    Build();
  }
  ~PrivateLocale() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  void Build() {
    const std::string log = folder_ + "/localedef.log";
    const std::string output = folder_ + "/" + name_;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const char* argv[] = {"localedef", "-i", source_.c_str(), "-f", "UTF-8", output.c_str(),
                          nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "localedef", &actions, nullptr,
                                     const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      whyNot_ = "localedef cannot be run";
      return;
    }
    // localedef takes about a second; a minute is a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        whyNot_ = "localedef did not finish within a minute";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Exit status 1 means warnings; whether the locale works decides.
    // (setlocale, not newlocale: glibc's newlocale leaks its path list.)
    ScopedEnv path("LOCPATH", folder_);
    const std::string before = ::setlocale(LC_ALL, nullptr);
    if (!::setlocale(LC_ALL, name_.c_str())) {
      std::ifstream in(log);
      std::ostringstream said;
      said << in.rdbuf();
      whyNot_ = "localedef -i " + source_ + " -f UTF-8 gave no usable locale (is the package "
                "`locales` installed?): " + said.str();
      return;
    }
    const std::string point = ::localeconv()->decimal_point;
    const std::string codeset = ::nl_langinfo(CODESET);
    ::setlocale(LC_ALL, before.c_str());
    if (point != point_ || codeset != "UTF-8") {
      whyNot_ = name_ + " has decimal point \"" + point + "\" and code set " + codeset;
    }
  }

  std::string source_;
  std::string name_;
  std::string point_;
  std::string folder_;
  std::string whyNot_;
};

// The whole process in the locale (every category, as a program that calls
// setlocale(LC_ALL, "") gets it from LC_ALL) for one scope, then back to "C".
class ScopedLocale {
 public:
  explicit ScopedLocale(const PrivateLocale& locale) : path_("LOCPATH", locale.folder()) {
    active_ = locale.ready() && ::setlocale(LC_ALL, locale.name().c_str()) != nullptr;
  }
  ~ScopedLocale() { ::setlocale(LC_ALL, "C"); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  bool active() const { return active_; }

 private:
  ScopedEnv path_;
  bool active_ = false;
};

}  // namespace rorodir

// Ends the test unless the locale could be built: a failure under CI=true,
// a skip otherwise.
#define RORODIR_REQUIRE_LOCALE(locale)                                                  \
  do {                                                                                  \
    if (!(locale).ready()) {                                                            \
      RORODIR_SKIP_OR_FAIL_UNDER_CI("no private locale: " << (locale).whyNot());        \
    }                                                                                   \
  } while (false)
