#pragma once

// Helpers of the install service's tests: a scripted logon, child programs with a bounded
// wait, and the service's event file.

#include "ISULogon.h"
#include "SUWardenSettings.h"

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// Accepts the account the test runs as with one password.
class FakeLogon : public ISULogon {
 public:
  struct Record {
    int opened = 0;
    int closed = 0;
    std::string requestingUser;
  };
  FakeLogon(std::string password, Record* record)
      : m_password(std::move(password)), m_record(record) {}
  bool Open(const std::string& user, std::string& password, const std::string& requestingUser,
            std::string& step) override {
    ++m_record->opened;
    m_record->requestingUser = requestingUser;
    const bool ok = user == CurrentUserName() && password == m_password;
    password.assign(password.size(), '\0');
    if (!ok) step = "In LogonUser";
    return ok;
  }
  std::string UserName() const override { return CurrentUserName(); }
  std::vector<std::string> Environment() const override { return {"FAKE_SESSION=1"}; }
  void Close() override { ++m_record->closed; }

 private:
  std::string m_password;
  Record* m_record;
};

// A child program with its standard output in a pipe.
class ChildProgram {
 public:
  ChildProgram(std::vector<std::string> args, const std::vector<std::string>& unset = {}) {
    int out[2];
    if (pipe(out) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      for (const std::string& name : unset) unsetenv(name.c_str());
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
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_output.find(part) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{m_out, POLLIN, 0};
      if (poll(&fd, 1, int(left.count())) <= 0) return false;
      char buffer[512];
      const ssize_t n = read(m_out, buffer, sizeof buffer);
      if (n <= 0) return m_output.find(part) != std::string::npos;
      m_output.append(buffer, size_t(n));
    }
    return true;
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

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_output;
};

}  // namespace zlmtest
