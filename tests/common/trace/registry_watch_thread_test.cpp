// The level watcher, the level listener and whole programs: a writer whose levels change
// while it runs, and the trace viewer.

#include "trace/RegistryWatchThread.h"

#include "trace/ProgramTraceLevels.h"
#include "TraceTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <filesystem>

extern char** environ;

using namespace tracetest;

namespace {

class RegistryWatchThreadTest : public TraceFixture {};

uint32_t ReadLevel(const std::string& path) {
  CRegistryKey key;
  uint32_t level = 0;
  if (!key.Open(RegHive::LocalMachine, path) || !key.ReadDword("DebugLevel", level)) return 0;
  return level;
}

TEST_F(RegistryWatchThreadTest, CallsBackOncePerChangeBelowTheKey) {
  const std::string mainKey = std::string(kLevelsKey) + "\\TnAdmin\\Main";
  std::mutex mutex;
  std::vector<uint32_t> seen;  // the level in the registry at each call
  CRegistryKey made;           // making the key is a change of its own: done before watching
  ASSERT_TRUE(made.Create(RegHive::LocalMachine, mainKey));
  RegistryWatchThread watcher;
  ASSERT_TRUE(watcher.Start([&] {
    std::lock_guard lock(mutex);
    seen.push_back(ReadLevel(mainKey));
  }));
  EXPECT_EQ(watcher.Key(), "SOFTWARE\\RLX\\Debug\\user");
  EXPECT_FALSE(watcher.Start([] {}));
  auto count = [&] {
    std::lock_guard lock(mutex);
    return seen.size();
  };

  // Outside the key: no call (it would be seen first, with the level still absent).
  {
    CRegistryKey other;
    ASSERT_TRUE(other.Create(RegHive::LocalMachine, "SOFTWARE\\RLX\\util\\Other"));
    ASSERT_TRUE(other.WriteDword("Value", 1));
  }
  for (uint32_t level = 3; level <= 5; ++level) {
    SetModuleLevel("TnAdmin", "Main", level);
    ASSERT_TRUE(WaitUntil([&] { return count() >= level - 2; })) << level;
  }
  EXPECT_TRUE(watcher.Stop());
  EXPECT_FALSE(watcher.IsRunning());
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen, (std::vector<uint32_t>{3, 4, 5}));
}

TEST_F(RegistryWatchThreadTest, StopsPromptlyWithoutChangesAndAfterStop) {
  for (int round = 0; round < 3; ++round) {
    RegistryWatchThread watcher;
    std::atomic<int> calls{0};
    ASSERT_TRUE(watcher.Start([&] { ++calls; }, "SOFTWARE\\RLX\\Missing\\Key"));
    if (round == 1) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(watcher.Stop());
    EXPECT_TRUE(watcher.Stop());  // a second stop does nothing
    SetModuleLevel("TnAdmin", "Main", 1 + round);
    EXPECT_EQ(calls.load(), 0);
  }
}

TEST_F(RegistryWatchThreadTest, WatchesAKeyThatIsCreatedLater) {
  std::atomic<int> calls{0};
  RegistryWatchThread watcher;
  ASSERT_TRUE(watcher.Start([&] { ++calls; }, "SOFTWARE\\RLX\\Debug\\user\\Late"));
  // Creating the key and writing its value may arrive as one change or as two.
  SetModuleLevel("Late", "Main", 2);
  EXPECT_TRUE(WaitUntil([&] { return calls.load() >= 1; }));
  EXPECT_TRUE(watcher.Stop());
}

TEST_F(RegistryWatchThreadTest, LevelListenerRereadsTheLevels) {
  ASSERT_TRUE(dbg_LevelWindow("Test"));
  EXPECT_TRUE(dbg_LevelWindow("Test"));  // already listening
  EXPECT_FALSE(dbg_IsEnabled(TRC_NETWORK, 5));
  SetModuleLevel("TnAdmin", "Network", 5);
  EXPECT_TRUE(WaitUntil([] { return dbg_IsEnabled(TRC_NETWORK, 5); }));
  dbg_CloseLevelWindow();
  const std::vector<std::string> out = Output();
  EXPECT_NE(std::find(out.begin(), out.end(),
                      "*** WinProc received: TN_DBG_MSG_GET_REGISTRY_LEVEL ***\n"),
            out.end());
  // Stopped: later changes are not read any more.
  SetModuleLevel("TnAdmin", "Network", 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(dbg_IsEnabled(TRC_NETWORK, 5));
}

// Starts a program with our environment, its standard output to outFd (or discarded) and
// its standard error discarded.
pid_t Spawn(const std::string& path, const std::vector<std::string>& args, int outFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Ends a child we started and returns its exit status (-1 when it did not end in time).
int StopChild(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(RegistryWatchThreadTest, ProgramLevelsAreReadAtStartAndFollowed) {
  static DBG_MODULE_ENTRY modules[] = {{"TNMONLEVELS", 0}, {"Main", 0}, {"LAST", 0}};
  SetModuleLevel("TNMONLEVELS", "Main", 3);
  SetModuleLevel("TnAdmin", "Main", 8);  // another program's level changes nothing here
  {
    CProgramTraceLevels levels(modules, "TNMONLEVELS");
    EXPECT_TRUE(levels.IsFollowing());
    EXPECT_TRUE(dbg_IsEnabled(1, 3));
    EXPECT_FALSE(dbg_IsEnabled(1, 4));
    SetModuleLevel("TNMONLEVELS", "TNMONLEVELS", 2);
    SetModuleLevel("TNMONLEVELS", "Main", 6);
    EXPECT_TRUE(WaitUntil([] { return dbg_IsEnabled(1, 6) && dbg_IsEnabled(0, 2); }));
  }
  // Gone: later changes are not read any more.
  SetModuleLevel("TNMONLEVELS", "Main", 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(dbg_IsEnabled(1, 6));
  dbg_SetModuleTable(nullptr);
}

TEST_F(RegistryWatchThreadTest, RunningWriterPicksUpANewlyEnabledLevel) {
  CTraceSharedBuffer viewer;
  ASSERT_TRUE(viewer.Create());
  SetModuleLevel("TnAdmin", "Main", DBG_ERROR);
  const pid_t writer = Spawn(TRACE_WRITER_PATH, {"60"});
  ASSERT_GT(writer, 0);

  std::vector<std::string> lines;
  auto collect = [&] {
    viewer.WaitEvent(100);
    viewer.TakeLines(lines, 1000);
  };
  const bool started = WaitUntil([&] {
    collect();
    return Contains(lines, "ready\n") && Contains(lines, "error line");
  });
  EXPECT_TRUE(started);
  EXPECT_FALSE(Contains(lines, "trace3 line"));

  SetModuleLevel("TnAdmin", "Main", DBG_TRACE3);
  const bool enabled = WaitUntil([&] {
    collect();
    return Contains(lines, "trace3 line");
  });
  EXPECT_TRUE(enabled);
  EXPECT_EQ(StopChild(writer), 0);
}

TEST_F(RegistryWatchThreadTest, ViewerPrintsLinesAndRemovesItsObjects) {
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  const pid_t viewer = Spawn(TRACE_VIEWER_PATH, {}, pipeFds[1]);
  close(pipeFds[1]);
  ASSERT_GT(viewer, 0);
  fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);

  const std::string shmPath =
      "/dev/shm" + CTraceSharedBuffer::ObjectName(CTraceSharedBuffer::kBufferBaseName);
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(shmPath); }));
  std::string printed;
  const bool seen = WaitUntil([&] {
    dbg_CloseTraceBuffer();  // the viewer may have made its objects after our last line
    dbg_Print(0, "to the viewer\n");
    char chunk[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], chunk, sizeof chunk)) > 0) printed.append(chunk, n);
    return printed.find("TnAdmin-Main         to the viewer\n") != std::string::npos;
  });
  EXPECT_TRUE(seen) << printed;
  EXPECT_EQ(StopChild(viewer), 0);
  close(pipeFds[0]);
  EXPECT_FALSE(std::filesystem::exists(shmPath));
  CTraceSharedBuffer writer;
  EXPECT_FALSE(writer.Open());
}

}  // namespace
