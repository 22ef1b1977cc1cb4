#pragma once

// Watches a key of HKEY_LOCAL_MACHINE (by default the trace levels) on a thread of its own
// and calls back once per change anywhere below it. The callback runs on the watcher thread:
// a GUI program hands it on to its own thread (the console as message 1224).

#include <functional>
#include <memory>
#include <string>
#include <thread>

class RegistryWatchThread {
 public:
  static constexpr const char* kDefaultKey = "SOFTWARE\\RLX\\Debug\\user";
  static constexpr size_t kMaxKeyLength = 255;

  using Callback = std::function<void()>;

  RegistryWatchThread() = default;
  ~RegistryWatchThread();
  RegistryWatchThread(const RegistryWatchThread&) = delete;
  RegistryWatchThread& operator=(const RegistryWatchThread&) = delete;

  // Starts watching key (null: the default key; longer keys are cut to 255 characters).
  // The watch is in place when Start returns. False when already running.
  bool Start(Callback callback, const char* key = nullptr);
  // Ends the watcher and waits for it, in steps of 100 ms, at most 30 times. True when the
  // thread has finished in that time. No callback starts after Stop returns true.
  bool Stop();
  bool IsRunning() const { return m_state != nullptr; }
  std::string Key() const;

 private:
  struct State;
  static void Run(std::shared_ptr<State> state);

  std::shared_ptr<State> m_state;
  std::thread m_thread;
};
