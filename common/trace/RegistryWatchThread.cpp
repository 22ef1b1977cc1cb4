#include "trace/RegistryWatchThread.h"

#include "trace/DebugTrace.h"
#include "RegistryStore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
constexpr const char* kErrorNotify = "Error in RegNotifyChangeKeyValue.\n";
constexpr int kStopSteps = 30;
constexpr auto kStopStep = std::chrono::milliseconds(100);
}  // namespace

// Shared with the thread, so that a thread that does not finish in time can be let go
// without pointing into a destroyed object.
struct RegistryWatchThread::State {
  State(std::string k, Callback cb)
      : key(std::move(k)), callback(std::move(cb)), watcher(RegHive::LocalMachine, key) {}
  std::string key;
  Callback callback;
  CRegistryWatcher watcher;
  std::atomic<bool> run{true};
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
};

RegistryWatchThread::~RegistryWatchThread() { Stop(); }

bool RegistryWatchThread::Start(Callback callback, const char* key) {
  if (m_state) return false;
  std::string path = key ? key : kDefaultKey;
  if (path.size() > kMaxKeyLength) path.resize(kMaxKeyLength);
  m_state = std::make_shared<State>(std::move(path), std::move(callback));
  m_thread = std::thread(Run, m_state);
  return true;
}

void RegistryWatchThread::Run(std::shared_ptr<State> state) {
  while (state->run.load()) {
    const int result = state->watcher.Wait(-1);
    if (!state->run.load()) break;
    if (result > 0) {
      state->callback();
    } else if (result < 0) {
      // The watch could not be set up (a missing key is watched all the same): say so once
      // and idle until stopped.
      dbg_OutputDebugString(kErrorNotify);
      std::unique_lock lock(state->mutex);
      state->changed.wait(lock, [&] { return !state->run.load(); });
      break;
    }
  }
  std::lock_guard lock(state->mutex);
  state->done = true;
  state->changed.notify_all();
}

bool RegistryWatchThread::Stop() {
  if (!m_state) return true;
  std::shared_ptr<State> state = std::move(m_state);
  state->run.store(false);
  if (m_thread.get_id() == std::this_thread::get_id()) {
    // Stopped from its own callback: the loop ends when the callback returns.
    m_thread.detach();
    return true;
  }
  bool finished = false;
  for (int step = 0; step < kStopSteps && !finished; ++step) {
    // Cancel again on every step: a cancel that came before the thread entered its wait
    // would otherwise be missed.
    state->watcher.Cancel();
    {
      std::lock_guard lock(state->mutex);
      state->changed.notify_all();
    }
    std::unique_lock lock(state->mutex);
    finished = state->changed.wait_for(lock, kStopStep, [&] { return state->done; });
  }
  if (finished) {
    m_thread.join();
  } else {
    m_thread.detach();
  }
  return finished;
}

std::string RegistryWatchThread::Key() const { return m_state ? m_state->key : std::string(); }
