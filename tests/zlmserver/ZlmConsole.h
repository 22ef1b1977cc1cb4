#pragma once

// The console side of the stand-in server's end-to-end tests, built on common/ alone: a
// CKernelConnection to 127.0.0.2 whose messages reach this listener on the connection
// thread. Requests go out as the console sends them (login and reload without waiting,
// change sets waiting for their acknowledgement); everything handed over is kept here in
// arrival order until a test takes it. Every wait is bounded.

#include "data/CDatabaseMsg.h"
#include "link/CKernelConnection.h"
#include "messages/CRegisterReplyMsg.h"
#include "link/CServerDispInterface.h"
#include "link/MsgHeader.h"
#include "ConsoleLoginRequest.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ZlmConsole : public CServerDispInterface {
  DECLARE_SERVER_MESSAGE_MAP()

 public:
  using Message = std::vector<uint8_t>;
  using Match = std::function<bool(const Message&)>;
  static constexpr int kWaitMs = 60000;

  ZlmConsole(CXRSockMgr* manager, uint16_t port)
      : CServerDispInterface(false),
        m_connection(std::make_unique<CKernelConnection>("127.0.0.2", manager)) {
    m_connection->SetPort(port);
    m_connection->SetAckTimeout(30);
    RegisterListener();
  }
  ~ZlmConsole() override {
    UnregisterListener();
    m_connection->Stop(0);
  }

  CKernelConnection& Connection() { return *m_connection; }

  // Starts the connection and waits until it reports itself up (message 28, MoreInfo 1).
  bool Connect() {
    if (!m_connection->Connect(nullptr, nullptr, EServerHandOver::kCallingThread)) return false;
    return Take(ConnectionState(1)).has_value();
  }

  // Sends the login request as the console does (message 8, no wait) and returns the
  // result code of the reply (0 without a reply).
  int32_t Login(const std::string& name, const std::string& password, bool force = false) {
    Message bytes = zlmtest::ConsoleLoginRequest(name, password, force);
    if (bytes.empty()) return 0;
    if (m_connection->SendNoWait(bytes.data()) <= 0) return 0;
    std::optional<Message> reply = Take(Id(8));
    if (!reply) return 0;
    CRegisterReplyMsg parsed;
    if (!parsed.ParseMessage(reply->data(), reply->size())) return 0;
    parsed.GetCurrentlyLoggedIP(loggedIp);
    if (parsed.GetResult() == 1) session = parsed.GetSessionCode();
    return parsed.GetResult();
  }

  // Sends the whole-database request (message 5 with the session code, no wait) and returns
  // the add message addressed to this session as it arrived.
  std::optional<Message> ReloadMessage(int timeoutMs = kWaitMs) {
    Message request(kMsgHeaderSize, 0);
    request[0] = 5;
    WriteWire<int32_t>(request.data() + offsetof(MSG_HEADER, code), session);
    WriteWire<int32_t>(request.data() + kMsgLengthOffset, int32_t(kMsgHeaderSize));
    if (m_connection->SendNoWait(request.data()) <= 0) return std::nullopt;
    const int32_t code = session;
    return Take(
        [code](const Message& m) {
          return IsDatabase(m, DB_ADDNEW) &&
                 ReadWire<int32_t>(m.data() + offsetof(MSG_HEADER, lRemoteUniqueID)) == code;
        },
        timeoutMs);
  }

  // The same, parsed into `tables`.
  bool Reload(CDatabaseMsg& tables) {
    std::optional<Message> answer = ReloadMessage();
    if (!answer) return false;
    tables.RemoveAll();
    return tables.ParseWireMessage(answer->data(), answer->size());
  }

  // Sends a change set the way the console does (compressed, descriptors, session code)
  // and waits for the reply with its AckNumber: 16 or 43. Empty without a reply.
  Message SendChanges(CDatabaseMsg& changes, int16_t action) {
    const uint8_t* built = changes.BuildWireMessage(action, 1, true);
    if (built == nullptr) return {};
    Message bytes(built, built + changes.GetWireLength());
    WriteWire<int32_t>(bytes.data() + offsetof(MSG_HEADER, code), session);
    MsgPosition position = 0;
    if (m_connection->SendAndWait(bytes.data(), position) <= 0 || position == 0) return {};
    const uint8_t* reply = m_connection->GetReceivedMessage(position);
    Message copy;
    if (reply) copy.assign(reply, reply + ReadWire<int32_t>(reply + kMsgLengthOffset));
    m_connection->RemoveReceivedMessage(position);
    return copy;
  }

  bool SendNoWait(Message bytes) { return m_connection->SendNoWait(bytes.data()) > 0; }

  // Removes and returns the oldest kept message that matches, waiting for one to arrive.
  std::optional<Message> Take(const Match& match, int timeoutMs = kWaitMs) {
    std::unique_lock<std::mutex> guard(m_lock);
    std::optional<Message> found;
    m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
      for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (!match(*it)) continue;
        found = std::move(*it);
        m_kept.erase(it);
        return true;
      }
      return false;
    });
    return found;
  }
  size_t Count(const Match& match) {
    std::lock_guard<std::mutex> guard(m_lock);
    size_t n = 0;
    for (const Message& m : m_kept) n += match(m) ? 1 : 0;
    return n;
  }

  static Match Id(uint8_t id) {
    return [id](const Message& m) { return m[0] == id; };
  }
  static Match ConnectionState(int32_t moreInfo) {
    return [moreInfo](const Message& m) {
      return m[0] == CServerConnection::kConnectionStateMsgId &&
             ReadWire<int32_t>(m.data() + offsetof(MSG_HEADER, MoreInfo)) == moreInfo;
    };
  }
  static bool IsDatabase(const Message& m, int16_t action) {
    return m[0] == kDatabaseMsgId && m.size() >= kDatabaseHeaderSize &&
           ReadWire<int16_t>(m.data() + 40) == action;
  }

  void OnMessage(CServerConnection* connection, const uint8_t* message) {
    if (connection != m_connection.get()) return;
    const int32_t length = ReadWire<int32_t>(message + kMsgLengthOffset);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_kept.emplace_back(message, message + std::max<int32_t>(length, int32_t(kMsgHeaderSize)));
    }
    m_changed.notify_all();
  }

  int32_t session = 0;
  std::string loggedIp;

 private:
  std::unique_ptr<CKernelConnection> m_connection;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<Message> m_kept;
};
