/*
 * Tests the single-instance guard across real processes. A Helper starts the helper program in
 * "hold" or "check" mode and talks to it through pipes, while an ActivationProbe counts the
 * callbacks that later starts trigger in this process. The tests cover a first instance here, one
 * in the helper, one that was killed, and the names and paths derived for the guard. Each guard
 * name carries the process id, so that parallel runs do not meet.
 */
#include "util/XRInstanceManager.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Upper limit for one wait, in milliseconds. Waits return as soon as they succeed, so the full
// minute is spent only on a failure.
constexpr int kWaitMs = 60000;

// Counts activations and lets a test wait for them.
class ActivationProbe {
 public:
  CXRInstanceManager::ActivationCallback Callback() {
    // The callback keeps a plain pointer to the probe, so the probe must outlive the manager that
    // holds it. The tests ensure this by declaring the probe first.
    return [this] {
      std::lock_guard<std::mutex> guard(m_lock);
      ++m_count;
      m_changed.notify_all();
    };
  }
  // The count is a running total and is tested before sleeping, so an activation that came before
  // this call is not missed. A second activation is awaited with 2, not with 1 again.
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(kWaitMs),
                              [&] { return m_count >= count; });
  }
  int Count() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_count = 0;
};

// The helper program, with its stdin and stdout connected to this test.
class Helper {
 public:
  Helper(const char* mode, const std::string& name) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child must not keep the test's pipe ends: with its own copy of the write end open, its
    // stdin would not reach end of file when the test closes it.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {INSTANCE_HELPER_PATH, mode, name.c_str(), nullptr};
    EXPECT_EQ(posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends, so that reading m_stdout reports the end once the helper
    // has exited.
    close(in[0]);
    close(out[1]);
    m_stdin = in[1];
    m_stdout = out[0];
  }
  ~Helper() {
    // Closing stdin comes before waiting, because a holding helper ends on that signal and waitpid
    // would otherwise block.
    if (m_stdin >= 0) close(m_stdin);
    if (m_pid > 0) Wait();
    close(m_stdout);
  }

  // The next line the helper prints, "" when none comes in time or it ended.
  std::string ReadLine() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{m_stdout, POLLIN, 0};
      // Waiting in steps of 200 ms lets the loop look at the deadline again even when the helper
      // prints nothing.
      if (poll(&p, 1, 200) <= 0) continue;
      char c;
      // Reading single bytes leaves whatever follows the newline in the pipe for the next call. At
      // the end of the output an unfinished line is dropped.
      if (read(m_stdout, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return {};
  }
  // Exit code, -1 when killed.
  int Wait() {
    int status = 0;
    waitpid(m_pid, &status, 0);
    // Marks the child as collected, so the destructor does not wait for it a second time.
    m_pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Sends the signal only; Wait must still follow to collect the process.
  void Kill() { kill(m_pid, SIGKILL); }
  void CloseStdin() {
    close(m_stdin);
    // Keeps the destructor from closing the same descriptor number again, which might by then
    // belong to something else.
    m_stdin = -1;
  }

 private:
  pid_t m_pid = 0;
  int m_stdin = -1;
  int m_stdout = -1;
};

std::string UniqueName(const char* base) {
  return std::string(base) + "-" + std::to_string(getpid());
}

TEST(CXRInstanceManager, SecondStartActivatesTheFirstAndEnds) {
  const std::string name = UniqueName("TnAdminMainWnd");
  ActivationProbe probe;
  CXRInstanceManager first("TnAdmin");
  first.SetActivationCallback(probe.Callback());
  ASSERT_TRUE(first.IsFirstInstance(name.c_str(), false));
  EXPECT_GE(first.LockHandle(), 0);

  Helper second("check", name);
  // The "check" helper exits with 1 when another instance holds the name and with 0 when it is
  // first itself.
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_TRUE(probe.WaitFor(1));

  // A second guard in this very process is a later start as well.
  CXRInstanceManager again("TnAdmin");
  EXPECT_FALSE(again.IsFirstInstance(name.c_str(), false));
  EXPECT_TRUE(probe.WaitFor(2));
}

TEST(CXRInstanceManager, FirstInOtherProcessIsActivated) {
  const std::string name = UniqueName("Held");
  Helper first("hold", name);
  ASSERT_EQ(first.ReadLine(), "READY");

  CXRInstanceManager second("TnAdmin");
  EXPECT_FALSE(second.IsFirstInstance(name.c_str(), false));
  EXPECT_EQ(second.LockHandle(), -1);
  EXPECT_EQ(first.ReadLine(), "ACTIVATED");

  // End of file on stdin is what tells the holding helper to finish normally.
  first.CloseStdin();
  EXPECT_EQ(first.Wait(), 0);
  // The first one ended: the next start is first again.
  CXRInstanceManager next("TnAdmin");
  EXPECT_TRUE(next.IsFirstInstance(name.c_str(), false));
}

TEST(CXRInstanceManager, CrashedInstanceLeavesNoBlock) {
  const std::string name = UniqueName("Crashing");
  {
    Helper crashed("hold", name);
    ASSERT_EQ(crashed.ReadLine(), "READY");
    crashed.Kill();
    EXPECT_EQ(crashed.Wait(), -1);
  }
  // A killed process runs no destructor, so its socket file must still be there. Without this
  // check the rest could pass without having met a stale socket.
  struct stat st {};
  ASSERT_EQ(stat(CXRInstanceManager::SocketPath(name).c_str(), &st), 0) << "stale socket kept";

  ActivationProbe probe;
  {
    CXRInstanceManager fresh("TnAdmin");
    fresh.SetActivationCallback(probe.Callback());
    ASSERT_TRUE(fresh.IsFirstInstance(name.c_str(), false));
    Helper second("check", name);
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_TRUE(probe.WaitFor(1));
  }
  // The destructor released the lock and removed its socket.
  EXPECT_NE(stat(CXRInstanceManager::SocketPath(name).c_str(), &st), 0);
  Helper after("check", name);
  EXPECT_EQ(after.Wait(), 0);
}

TEST(CXRInstanceManager, DefaultNameAndNoCheck) {
  CXRInstanceManager manager("TnAdmin");
  // With true as second argument the check is skipped: the call reports a first instance but takes
  // no lock, hence the handle of -1 below.
  EXPECT_TRUE(manager.IsFirstInstance(nullptr, true));
  EXPECT_EQ(manager.InstanceName(), "Global\\CXRInstanceManager-TnAdmin");
  EXPECT_EQ(manager.LockHandle(), -1);

  const std::string lock = CXRInstanceManager::LockPath(manager.InstanceName());
  const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_EQ(lock.rfind(runtime + "/", 0), 0u) << lock;
  const std::string file = lock.substr(runtime.size() + 1);
  // The default name contains a backslash, so this shows that separators are replaced or removed
  // before the name becomes a file name.
  EXPECT_EQ(file.find_first_of("/\\"), std::string::npos) << file;
  struct stat st {};
  EXPECT_NE(stat(lock.c_str(), &st), 0) << "no-check must not create the guard";

  // Names that differ only in a path-like part stay inside the runtime directory.
  const std::string odd = CXRInstanceManager::SocketPath("../..\\x/y");
  EXPECT_EQ(odd.rfind(runtime + "/", 0), 0u);
  EXPECT_EQ(odd.substr(runtime.size() + 1).find('/'), std::string::npos) << odd;
  // A Unix socket address on Linux has 108 bytes for the path, including the terminating zero, so
  // even a name of 500 characters must yield at most 107.
  EXPECT_LT(CXRInstanceManager::SocketPath(std::string(500, 'n')).size(), 108u);
}

TEST(CXRInstanceManager, ProgramNameIsTheDefaultApplicationName) {
  CXRInstanceManager manager;
  EXPECT_TRUE(manager.IsFirstInstance(nullptr, true));
  // The default comes from the running executable, so renaming the test program changes this
  // expectation.
  EXPECT_EQ(manager.InstanceName(), "Global\\CXRInstanceManager-common_tests");
}

}  // namespace
