/*
 * Pairs a mutex-guarded flag with a condition variable, so a Set made before anyone waits is kept
 * for the next Wait, and several Sets in a row count as one.
 */
#include "CAutoResetEvent.h"

void CAutoResetEvent::Set() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_signalled = true;
  }
  m_changed.notify_one();
}

void CAutoResetEvent::Reset() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_signalled = false;
}

bool CAutoResetEvent::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> guard(m_lock);
  if (timeout.count() < 0) {
    m_changed.wait(guard, [this] { return m_signalled; });
  } else if (!m_changed.wait_for(guard, timeout, [this] { return m_signalled; })) {
    return false;
  }
  // Cleared under the lock that the predicate was checked with, so one Set releases one waiter.
  m_signalled = false;
  return true;
}

bool CAutoResetEvent::IsSet() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_signalled;
}
