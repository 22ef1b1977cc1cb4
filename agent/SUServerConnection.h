#pragma once

// The agent's connection: besides the reply with the request's AckNumber, a message with
// the awaited id answers the waiting request too.

#include "link/CServerConnection.h"

#include <atomic>

class SUServerConnection : public CServerConnection {
 public:
  static constexpr uint8_t kNoneAwaited = 255;

  SUServerConnection(const std::string& serverAddress, CXRSockMgr* manager)
      : CServerConnection(serverAddress, manager) {}
  ~SUServerConnection() override { Stop(0); }

  void SetAwaitedId(uint8_t id) { m_awaitedId = id; }

 protected:
  bool IsAwaitedReply(const uint8_t* message) const override {
    if (CServerConnection::IsAwaitedReply(message)) return true;
    const uint8_t awaited = m_awaitedId.load();
    return awaited != kNoneAwaited && message[0] == awaited;
  }

 private:
  std::atomic<uint8_t> m_awaitedId{kNoneAwaited};
};
