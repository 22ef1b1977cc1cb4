#include "RegistryStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the change in a child process that starts when Go() is called.
class OtherProcess {
 public:
  explicit OtherProcess(const std::function<bool()>& change) {
    if (pipe(m_pipe) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(m_pipe[1]);
      char c;
      if (read(m_pipe[0], &c, 1) != 1) _exit(3);
      _exit(change() ? 0 : 1);
    }
    close(m_pipe[0]);
  }
  void Go() {
    char c = 'g';
    EXPECT_EQ(write(m_pipe[1], &c, 1), 1);
    close(m_pipe[1]);
  }
  // True when the child made its change.
  bool Finish() {
    int status = 0;
    if (m_pid <= 0 || waitpid(m_pid, &status, 0) != m_pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  int m_pipe[2] = {-1, -1};
  pid_t m_pid = -1;
};

bool SetDword(const std::string& path, const std::string& name, uint32_t value) {
  CRegistryKey key;
  return key.Create(RegHive::LocalMachine, path) && key.WriteDword(name, value);
}

TEST(RegistryWatcher, ChangeByAnotherProcessBelowTheKeyWakesIt) {
  ASSERT_TRUE(SetDword("SOFTWARE\\RLX\\Debug\\user\\TnAdmin\\Network", "DebugLevel", 1));
  CRegistryWatcher watcher(RegHive::LocalMachine, "software\\rlx\\DEBUG");
  OtherProcess writer(
      [] { return SetDword("SOFTWARE\\RLX\\Debug\\user\\TnAdmin\\Network", "DebugLevel", 8); });
  writer.Go();
  EXPECT_EQ(watcher.Wait(20000), 1);
  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(watcher.Wait(200), 0);  // each change is reported once

  // Removing a subkey is a change too.
  OtherProcess remover([] {
    return RegDeleteKeyTree(RegHive::LocalMachine, "SOFTWARE\\RLX\\Debug\\user\\TnAdmin");
  });
  remover.Go();
  EXPECT_EQ(watcher.Wait(20000), 1);
  EXPECT_TRUE(remover.Finish());
}

TEST(RegistryWatcher, ChangeOutsideTheSubtreeDoesNotWakeIt) {
  ASSERT_TRUE(SetDword("SOFTWARE\\Watched\\Key", "v", 1));
  CRegistryWatcher watcher(RegHive::LocalMachine, "SOFTWARE\\Watched");
  // A sibling whose name starts like the watched key, a parent value and another hive.
  OtherProcess elsewhere([] {
    CRegistryKey user;
    return SetDword("SOFTWARE\\WatchedTwin", "v", 2) && SetDword("SOFTWARE", "top", 3) &&
           user.Create(RegHive::CurrentUser, "SOFTWARE\\Watched") && user.WriteDword("v", 4);
  });
  elsewhere.Go();
  ASSERT_TRUE(elsewhere.Finish());  // its events are queued before the wait starts
  EXPECT_EQ(watcher.Wait(300), 0);

  // Rewriting an equal value changes nothing either.
  ASSERT_TRUE(SetDword("SOFTWARE\\Watched\\Key", "v", 1));
  EXPECT_EQ(watcher.Wait(300), 0);

  OtherProcess inside([] { return SetDword("SOFTWARE\\Watched\\Key", "v", 5); });
  inside.Go();
  EXPECT_EQ(watcher.Wait(20000), 1);
  EXPECT_TRUE(inside.Finish());
}

TEST(RegistryWatcher, CreatingTheWatchedKeyWakesIt) {
  CRegistryWatcher watcher(RegHive::CurrentUser, "SOFTWARE\\NotYet");
  EXPECT_EQ(watcher.Wait(0), 0);
  OtherProcess creator([] {
    CRegistryKey key;
    return key.Create(RegHive::CurrentUser, "Software\\notyet");
  });
  creator.Go();
  EXPECT_EQ(watcher.Wait(20000), 1);
  EXPECT_TRUE(creator.Finish());
}

TEST(RegistryWatcher, CancelWakesAWaitingThread) {
  CRegistryWatcher watcher(RegHive::LocalMachine, "SOFTWARE\\Cancel");
  int result = 2;
  std::thread waiter([&] { result = watcher.Wait(-1); });
  watcher.Cancel();
  waiter.join();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(watcher.Wait(-1), -1);  // stays cancelled
}

}  // namespace
