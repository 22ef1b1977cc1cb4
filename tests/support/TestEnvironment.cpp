/*
 * Gives the test process a private root folder, holds its path in one global and points
 * environment variables at subfolders. A listener empties the registry folder between tests, and
 * an exit handler deletes the root.
 */
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zlmtest {
namespace {
std::string g_root;

void RemoveRoot() {
  // Setting the variable to any value, even an empty one, keeps the folder for inspection.
  if (!g_root.empty() && !std::getenv("ZLM_KEEP_TEST_ROOT")) {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
  }
}
// Empties the registry folder before each test: values another test left behind must not
// decide this one's outcome.
class RegistryReset : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    if (g_root.empty()) return;
    std::error_code ec;
    // Only the contents go; the folder itself stays, since ZLM_REGISTRY_ROOT points at it.
    for (const auto& entry : std::filesystem::directory_iterator(g_root + "/registry", ec))
      std::filesystem::remove_all(entry.path(), ec);
  }
};

}  // namespace

void SetUpIsolatedEnvironment() {
  // A repeated call keeps the first root.
  if (!g_root.empty()) return;
  std::string tmpl = (std::filesystem::temp_directory_path() / "zlmtest-XXXXXX").string();
  // mkdtemp overwrites the X's in place, hence the writable buffer.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  g_root = tmpl;
  const std::string registry = g_root + "/registry";
  const std::string runtime = g_root + "/run";
  std::filesystem::create_directories(registry);
  std::filesystem::create_directories(runtime);
  chmod(runtime.c_str(), 0700);
  setenv("ZLM_REGISTRY_ROOT", registry.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::atexit(RemoveRoot);
  ::testing::UnitTest::GetInstance()->listeners().Append(new RegistryReset);
}

const std::string& TestRoot() { return g_root; }

std::string MakeTempDir(const std::string& prefix) {
  // Shared by all prefixes: "fw" then "db" give fw-0 and db-1.
  static std::atomic<int> counter{0};
  std::string dir = g_root + "/" + prefix + "-" + std::to_string(counter++);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace zlmtest
