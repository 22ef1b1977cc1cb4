// Time from process start to the login dialog shown (offscreen), next to an empty
// QMainWindow started and shown the same way in the same run. Each run is a fresh process
// on a fresh registry root, so it is the first start a user waits for.

#include "BenchSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string g_root;

bool RunProbe(const char* mode) {
  static int counter = 0;
  const std::string root = g_root + "/run" + std::to_string(++counter);
  std::filesystem::create_directories(root + "/runtime");
  std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "ZLM_REGISTRY_ROOT=" + root,
                                  "XDG_RUNTIME_DIR=" + root + "/runtime", "HOME=" + root};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = STARTUP_PROBE;
  std::string arg = mode;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double g_reference = 0;

void BM_EmptyMainWindowShown(benchmark::State& state) {
  for (auto _ : state)
    if (!RunProbe("empty")) state.SkipWithError("the empty window probe failed");
}

void BM_ConsoleToLoginDialog(benchmark::State& state) {
  if (g_reference == 0) g_reference = bench::SecondsPerRun([] { RunProbe("empty"); });
  const auto start = bench::Clock::now();
  for (auto _ : state)
    if (!RunProbe("console")) state.SkipWithError("the console probe failed");
  const double timed = std::chrono::duration<double>(bench::Clock::now() - start).count();
  bench::ReportRatio(state, timed, g_reference, "x_empty_mainwindow");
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
