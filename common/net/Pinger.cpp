/*
 * Answers whether one address replies to an echo, with two ways to find out. CSystemPinger first
 * tries PingHost inside the process and starts the ping program only when no ICMP socket could be
 * opened, or straight away when set to program only. Callers reach it through Pinger(), which
 * prefers an installed pinger over the built-in one.
 */
#include "net/Pinger.h"

#include "net/HostLookup.h"
#include "net/PingHost.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace {

std::atomic<IPinger*> g_pinger{nullptr};

}  // namespace

std::vector<std::string> CSystemPinger::ProgramArguments(const std::string& address, int ttl,
                                                         unsigned timeoutMs, int dataSize) const {
  // Whole seconds, at least one; "--" ends the options before the address.
  const unsigned seconds = timeoutMs < 1000 ? 1 : (timeoutMs + 999) / 1000;
  // A time-out of 1500 ms rounds up to (1500 + 999) / 1000 = 2 seconds.
  return {m_program,
          "-n",
          "-q",
          "-c",
          "1",
          "-t",
          std::to_string(ttl),
          "-W",
          std::to_string(seconds),
          "-s",
          std::to_string(dataSize),
          "--",
          address};
}

bool CSystemPinger::RunProgram(const std::vector<std::string>& argv, unsigned timeoutMs) const {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  // The pointers borrow from argv, which must stay unchanged until the spawn; the closing null
  // marks the end of the list.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Its report is of no use here: only the exit status counts.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // The program keeps its own time-out; a program that hangs is ended a while after it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs) +
                        std::chrono::seconds(5);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // The killed child still has to be reaped, or it would stay behind as a zombie; the loop
      // repeats a wait cut short by a signal.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool CSystemPinger::Ping(const std::string& address, int ttl, unsigned timeoutMs, int dataSize) {
  // Dotted IPv4 addresses only: nothing here resolves names.
  if (!IsIPv4Address(address)) return false;
  if (!m_programOnly) {
    PingReply reply;
    if (PingHost(address.c_str(), &reply, uint8_t(ttl), timeoutMs, dataSize, 0, false)) return true;
    // Any other failure, a time-out included, is the final answer and does not start the program.
    if (PingGetLastError() != kPingErrorNoIcmp) return false;
  }
  return RunProgram(ProgramArguments(address, ttl, timeoutMs, dataSize), timeoutMs);
}

IPinger& Pinger() {
  static CSystemPinger system;
  IPinger* installed = g_pinger.load();
  return installed ? *installed : system;
}

// Only the pointer is stored, so an installed pinger stays the caller's and has to outlive its use
// through Pinger().
IPinger* SetPinger(IPinger* pinger) { return g_pinger.exchange(pinger); }
