#pragma once

// The agent's hand-over of server messages: the connection thread queues a wake-up here,
// and the thread that owns the links takes them with Pump, running every handler there.
// A plain queue, so that the program's message loop and the tests pump it alike.

#include "link/ServerHandOver.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

class SUMessageQueue : public IServerHandOverFactory {
 public:
  // The process's queue; installed as the hand-over factory when none is installed.
  static SUMessageQueue& Instance();
  static void InstallIfNone();

  std::unique_ptr<IServerMessageWaker> CreateWaker(CServerConnection& connection) override;

  // Dispatches every queued message; the number dispatched.
  int Pump();
  // Waits up to the time for a message and pumps; the number dispatched.
  int WaitAndPump(std::chrono::milliseconds limit);
  size_t Pending() const;

 private:
  class Waker;
  struct Entry {
    const Waker* waker;
    CServerConnection* connection;
  };
  void Remove(const Waker* waker);

  mutable std::mutex m_lock;
  std::condition_variable m_signal;
  std::deque<Entry> m_entries;
};
