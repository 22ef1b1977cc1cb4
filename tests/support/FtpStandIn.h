#pragma once

// Starts our FTP stand-in (ftp_standin.py on Debian's pyftpdlib) on a free port of
// 127.0.0.2 for one fixture: one user with a password, a temporary root, a command log
// (the password masked) and a stall switch. The server ends with the fixture, with this
// process, or after its lifetime, whichever comes first. Header-only.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zlmtest {

class FtpStandIn {
 public:
  static constexpr const char* kAddress = "127.0.0.2";

  // folder: an empty folder of the test's own; script: path of ftp_standin.py.
  FtpStandIn(const std::string& folder, const std::string& script, const std::string& user,
             const std::string& password, int lifetimeSeconds = 300)
      : m_folder(folder), m_user(user) {
    std::filesystem::create_directories(Root());
    std::filesystem::create_directories(Control());
    {
      std::ofstream secret(m_folder + "/password");
      secret << password << "\n";
    }
    const std::string portFile = m_folder + "/port";
    const std::string lifetime = std::to_string(lifetimeSeconds);
    std::vector<std::string> args = {
        "/usr/bin/python3", script,    "--address",       kAddress,
        "--port-file",      portFile,  "--root",          Root(),
        "--control",        Control(), "--log",           LogPath(),
        "--user",           user,      "--password-file", m_folder + "/password",
        "--lifetime",       lifetime};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
      execv(argv[0], argv.data());
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(portFile);
      if (in >> m_port && m_port > 0) break;
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~FtpStandIn() { Stop(); }
  FtpStandIn(const FtpStandIn&) = delete;
  FtpStandIn& operator=(const FtpStandIn&) = delete;

  bool IsRunning() const { return m_pid > 0 && m_port > 0; }
  unsigned short Port() const { return static_cast<unsigned short>(m_port); }
  std::string Root() const { return m_folder + "/root"; }
  std::string Control() const { return m_folder + "/control"; }
  std::string LogPath() const { return m_folder + "/commands.log"; }

  // Commands received so far, one per line ("PASS ******" for the password).
  std::string CommandLog() const {
    std::ifstream in(LogPath());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void ClearLog() const { std::ofstream(LogPath(), std::ios::trunc); }

  // Downloads opened from now on send this many bytes and then go silent; -1 ends it.
  void StallAfter(long long bytes) const {
    const std::string path = Control() + "/stall";
    if (bytes < 0) {
      std::filesystem::remove(path);
      return;
    }
    std::ofstream(path, std::ios::trunc) << bytes << "\n";
  }

  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
  }

 private:
  std::string m_folder;
  std::string m_user;
  pid_t m_pid = -1;
  int m_port = 0;
};

}  // namespace zlmtest
