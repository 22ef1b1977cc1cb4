#pragma once

// An event that wakes one waiter and then resets itself, as the copy engines' completion
// event: a run resets it when it starts and sets it when it ends, whatever the result.

#include <chrono>
#include <condition_variable>
#include <mutex>

class CAutoResetEvent {
 public:
  explicit CAutoResetEvent(bool signalled = false) : m_signalled(signalled) {}
  CAutoResetEvent(const CAutoResetEvent&) = delete;
  CAutoResetEvent& operator=(const CAutoResetEvent&) = delete;

  void Set();
  void Reset();

  // Waits until the event is set and resets it. A negative time-out waits without bound.
  // False when the time-out passed first.
  bool Wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1));

  // The state without consuming it.
  bool IsSet() const;

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_signalled;
};
