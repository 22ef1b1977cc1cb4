/*
 * Moves server messages from the connection threads to the thread that owns the links. Each Wake
 * adds an entry under m_lock, and Pump takes entries off one by one, asking the connection to
 * dispatch one message for each. A waker removes its own entries when it is destroyed, so Pump
 * cannot pick up a connection whose waker is gone.
 */
#include "SUMessageQueue.h"

#include "link/CServerConnection.h"

#include <algorithm>

class SUMessageQueue::Waker : public IServerMessageWaker {
 public:
  Waker(SUMessageQueue& queue, CServerConnection& connection)
      : m_queue(queue), m_connection(connection) {}
  // The connection is stopping: none of its wake-ups may be taken any more.
  ~Waker() override { m_queue.Remove(this); }
  bool Wake() override {
    {
      std::lock_guard<std::mutex> guard(m_queue.m_lock);
      m_queue.m_entries.push_back({this, &m_connection});
    }
    m_queue.m_signal.notify_all();
    return true;
  }

 private:
  SUMessageQueue& m_queue;
  CServerConnection& m_connection;
};

SUMessageQueue& SUMessageQueue::Instance() {
  static SUMessageQueue queue;
  return queue;
}

void SUMessageQueue::InstallIfNone() {
  if (ServerHandOverFactory() == nullptr) SetServerHandOverFactory(&Instance());
}

std::unique_ptr<IServerMessageWaker> SUMessageQueue::CreateWaker(CServerConnection& connection) {
  return std::make_unique<Waker>(*this, connection);
}

void SUMessageQueue::Remove(const Waker* waker) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::erase_if(m_entries, [waker](const Entry& e) { return e.waker == waker; });
}

int SUMessageQueue::Pump() {
  int count = 0;
  for (;;) {
    CServerConnection* connection = nullptr;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_entries.empty()) break;
      connection = m_entries.front().connection;
      m_entries.pop_front();
    }
    // Runs on the owning thread, which is also the only one that stops connections.
    if (connection->DispatchNextHandedOver()) ++count;
  }
  return count;
}

int SUMessageQueue::WaitAndPump(std::chrono::milliseconds limit) {
  {
    std::unique_lock<std::mutex> guard(m_lock);
    // Returns at once if entries are already waiting.
    m_signal.wait_for(guard, limit, [this] { return !m_entries.empty(); });
  }
  return Pump();
}

size_t SUMessageQueue::Pending() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_entries.size();
}
