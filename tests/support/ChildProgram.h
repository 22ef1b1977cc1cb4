#pragma once

// Child programs for tests that run the built programs: a bounded wait for their output and
// their end, as another user when asked; users of a test's own; what /proc shows of a
// process. Header-only.

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zlmtest {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string CurrentUserName() {
  passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : "";
}

inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Who a child program runs as, and what else it gets.
struct ChildOptions {
  std::vector<std::string> unset;  // variables removed from its environment
  std::vector<std::string> set;    // "NAME=value" added to it
  uid_t uid = 0;                   // with gid: switch to this user (root only)
  gid_t gid = 0;
  bool switchUser = false;
  bool captureErrors = false;  // standard error into the same pipe as the output
};

// A child program with its standard output in a pipe.
class ChildProgram {
 public:
  ChildProgram(std::vector<std::string> args, const std::vector<std::string>& unset = {})
      : ChildProgram(std::move(args), Unsetting(unset)) {}
  ChildProgram(std::vector<std::string> args, const ChildOptions& options) {
    int out[2];
    if (pipe(out) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(out[1], 1);
      if (options.captureErrors) dup2(out[1], 2);
      close(out[0]);
      close(out[1]);
      for (const std::string& name : options.unset) unsetenv(name.c_str());
      for (const std::string& entry : options.set) {
        const size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
      }
      if (options.switchUser &&
          (setgroups(0, nullptr) != 0 || setgid(options.gid) != 0 || setuid(options.uid) != 0))
        _exit(126);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    m_out = out[0];
  }
  ~ChildProgram() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) close(m_out);
  }
  // Reads the output until it holds the part (bounded).
  bool WaitForOutput(const std::string& part, std::chrono::milliseconds limit) {
    return WaitForCount(part, 1, limit);
  }
  // Reads the output until it holds the part `count` times (bounded).
  bool WaitForCount(const std::string& part, int count, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int found = 0;
      for (size_t at = m_output.find(part); at != std::string::npos;
           at = m_output.find(part, at + 1))
        ++found;
      if (found >= count) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{m_out, POLLIN, 0};
      if (poll(&fd, 1, int(left.count())) <= 0) return false;
      char buffer[512];
      const ssize_t n = read(m_out, buffer, sizeof buffer);
      if (n <= 0) return false;
      m_output.append(buffer, size_t(n));
    }
  }
  // Reads what is left of the output until the program closes it (bounded).
  void ReadToEnd(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      pollfd fd{m_out, POLLIN, 0};
      if (poll(&fd, 1, int(left.count())) <= 0) return;
      char buffer[512];
      const ssize_t n = read(m_out, buffer, sizeof buffer);
      if (n <= 0) return;
      m_output.append(buffer, size_t(n));
    }
  }
  // The exit status; -1 when it did not end within the bound.
  int Wait(std::chrono::milliseconds limit) {
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, limit);
    if (!ended) return -1;
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void Signal(int number) { kill(m_pid, number); }
  const std::string& Output() const { return m_output; }
  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }

 private:
  static ChildOptions Unsetting(const std::vector<std::string>& unset) {
    ChildOptions options;
    options.unset = unset;
    return options;
  }

  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_output;
};

// An account of the test's own, made with useradd and removed with userdel when the object
// goes (the test failing or not). Needs root.
class TestUser {
 public:
  TestUser() {
    static std::atomic<int> counter{0};
    name = "zlmt" + std::to_string(getpid() % 100000) + "u" + std::to_string(counter++);
    const std::string command =
        "useradd -M -N -d /nonexistent -s /usr/sbin/nologin " + name + " >/dev/null 2>&1";
    // useradd refuses while another one holds the account files' lock (tests run side by
    // side): try again a bounded number of times.
    bool added = false;
    for (int attempt = 0; attempt < 50 && !added; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      added = std::system(command.c_str()) == 0 || getpwnam(name.c_str()) != nullptr;
    }
    if (!added) return;
    if (passwd* entry = getpwnam(name.c_str())) {
      uid = entry->pw_uid;
      gid = entry->pw_gid;
      made = true;
    }
  }
  ~TestUser() {
    if (!made) return;
    const std::string command = "userdel " + name + " >/dev/null 2>&1";
    for (int attempt = 0; attempt < 50 && getpwnam(name.c_str()) != nullptr; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      (void)std::system(command.c_str());
    }
  }
  TestUser(const TestUser&) = delete;
  TestUser& operator=(const TestUser&) = delete;

  ChildOptions As(std::vector<std::string> set = {}) const {
    ChildOptions options;
    options.switchUser = true;
    options.uid = uid;
    options.gid = gid;
    options.set = std::move(set);
    return options;
  }

  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  bool made = false;
};

// Owner uid of /proc/<pid>/status: root for a process that is not dumpable.
inline uid_t ProcOwner(pid_t pid) {
  struct stat st {};
  if (stat(("/proc/" + std::to_string(pid) + "/status").c_str(), &st) != 0) return uid_t(-1);
  return st.st_uid;
}

// A process's argument list, NULs shown as "|".
inline std::string ProcCommandLine(pid_t pid) {
  std::string text = ReadText("/proc/" + std::to_string(pid) + "/cmdline");
  for (char& c : text)
    if (c == '\0') c = '|';
  return text;
}

}  // namespace zlmtest
