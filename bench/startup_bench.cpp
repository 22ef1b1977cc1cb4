// Time from process start to the login dialog shown (offscreen), next to an empty
// QMainWindow started and shown the same way in the same run. Each run is a fresh process
// on a fresh registry root, so it is the first start a user waits for: the console takes
// every step its main takes (keychain, clipboard, help check, tip of the day; see
// startup_probe.cpp). The tip of the day comes first on a fresh registry and is closed at its
// first paint: tip_ms is when it was painted. The keychain asks the session's Secret Service
// only when the benchmark runs with a session bus (counter session_bus); no step before the
// login dialog reads it. Both sides' times include their exit.

#include "BenchSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string g_root;

// Runs the probe in `mode`; false when it failed. `tipMs` gets the probe's tip time.
bool RunProbe(const char* mode, double* tipMs = nullptr) {
  static int counter = 0;
  const std::string root = g_root + "/run" + std::to_string(++counter);
  std::filesystem::create_directories(root + "/runtime");
  std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "ZLM_REGISTRY_ROOT=" + root,
                                  "XDG_RUNTIME_DIR=" + root + "/runtime", "HOME=" + root};
  if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    env.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + bus);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = STARTUP_PROBE;
  std::string arg = mode;
  char* argv[] = {program.data(), arg.data(), nullptr};
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const bool started =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(n));
  close(out[0]);
  if (!started) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  if (tipMs && std::sscanf(text.c_str(), "tip_ms %lf", tipMs) != 1) *tipMs = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_EmptyMainWindowShown(benchmark::State& state) {
  for (auto _ : state)
    if (!RunProbe("empty")) state.SkipWithError("the empty window probe failed");
}

void BM_ConsoleToLoginDialog(benchmark::State& state) {
  double tip = 0, tipTotal = 0, timed = 0, reference = 0;
  int tips = 0;
  for (auto _ : state) {
    // A run of the reference before each of ours, timed the same way.
    state.PauseTiming();
    auto start = bench::Clock::now();
    RunProbe("empty");
    reference += std::chrono::duration<double>(bench::Clock::now() - start).count();
    state.ResumeTiming();
    start = bench::Clock::now();
    if (!RunProbe("console", &tip)) state.SkipWithError("the console probe failed");
    timed += std::chrono::duration<double>(bench::Clock::now() - start).count();
    if (tip >= 0) {
      tipTotal += tip;
      ++tips;
    }
  }
  if (state.iterations() > 0 && reference > 0)
    state.counters["x_empty_mainwindow"] = timed / reference;
  state.counters["tip_ms"] = tips > 0 ? tipTotal / tips : -1;
  state.counters["session_bus"] = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/zlm-startup-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_root = pattern;
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("EmptyMainWindowShown", BM_EmptyMainWindowShown)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  benchmark::RegisterBenchmark("ConsoleToLoginDialog", BM_ConsoleToLoginDialog)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(g_root);
  return 0;
}
