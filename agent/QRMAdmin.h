#pragma once

// The state of one agent link to the ZLM server, without the connection itself: the login
// result, the request numbering, the node type sent at login, the node's Number and the
// template numbers, the table cache, and the handling of every message the server sends.
// Every handler runs on the thread that owns the link.
//
// Received messages are outside input: a message shorter than its fields, a database
// message that does not parse or does not fit the cache is refused with a trace, nothing
// of it is used, and the link goes on.

#include "QRMChangeRecord.h"
#include "QRMTableCache.h"
#include "QRMTemplateNumbers.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Login results and the message ids of the agent's link.
enum QRMLoginResult : int32_t {
  QRM_LOGIN_ACCEPTED = 0,
  QRM_LOGIN_REJECTED = 1,
  QRM_LOGIN_NEWER_VERSION = 2,
  QRM_LOGIN_NO_ANSWER = 3,
};

namespace QRMMsg {
constexpr uint8_t kKeepAlive = 1;
constexpr uint8_t kDataRequest = 5;
constexpr uint8_t kRegisterReply = 8;
constexpr uint8_t kDatabase = 18;
constexpr uint8_t kDistributionStatus = 24;
constexpr uint8_t kConnectionState = 28;
constexpr uint8_t kTraceLogRow = 31;
constexpr uint8_t kLoginState = 66;
constexpr uint8_t kAgentRegister = 71;
constexpr uint8_t kNodeStatus = 76;
constexpr uint8_t kNoneAwaited = 255;
constexpr int32_t kDatabaseMoreInfo = 65;
constexpr int16_t kTraceLogMoreInfo = 76;
constexpr size_t kLoginStateLength = 42;
}  // namespace QRMMsg

// The agent logs in as a node of this type (bit 45).
constexpr int64_t kAgentNodeType = int64_t(0x0000200000000000LL);

class QRMAdmin {
 public:
  struct LoginResultRecord {
    int32_t result = QRM_LOGIN_NO_ANSWER;
    int32_t reason = 8;
    int32_t uid = 0;
    std::string text;  // where the same node is already logged on (at most 63 characters)
  };
  using MessageListener = std::function<void(const uint8_t* message, size_t length)>;

  QRMAdmin();
  virtual ~QRMAdmin();
  QRMAdmin(const QRMAdmin&) = delete;
  QRMAdmin& operator=(const QRMAdmin&) = delete;

  // Every message of the connection but the connection-state message.
  virtual void OnReply(const uint8_t* message, size_t length);
  // A message handed over by the connection (the connection-state message included).
  virtual void OnConnectionMessage(const uint8_t* message, size_t length);
  virtual std::string GetLocalAddressText() const = 0;
  virtual void OnLoginReply(int32_t result) { (void)result; }
  virtual void OnBeforeChange(const QRMChangeRecord& change) { (void)change; }
  virtual void OnAfterChange(const QRMChangeRecord& change) { (void)change; }
  virtual void OnDataRequestFinished(bool success) { (void)success; }
  virtual void OnTemplateNumberChanged(int32_t kindId) { (void)kindId; }
  virtual void OnNodeStatusChanged(int32_t uniqueId) { (void)uniqueId; }
  virtual void OnConnectState(bool connected) { (void)connected; }

  // Sends the login request and waits for its reply; whether a reply came.
  bool LoginAndWait(int32_t nodeId);
  // Message 5; without waiting true when sent, with waiting whether the data came. With
  // notify, the answer's merge calls the change notifications too.
  bool RequestData(bool wait, bool notify = false);
  // One TraceLog row as message 31; whether it was sent.
  bool WriteTraceLog(int16_t severity, int32_t code, const std::string& text, int32_t uniqueId);
  void ResetLinkState();

  void AddMessageListener(MessageListener listener) { m_listeners.push_back(std::move(listener)); }

  const LoginResultRecord& GetLoginResult() const { return m_login; }
  bool IsWaitingForLogin() const { return m_waitingForLogin; }
  bool IsDataRequestPending() const { return m_dataPending; }
  bool GetAutoRequest() const { return m_autoRequest; }
  void SetAutoRequest(bool on) { m_autoRequest = on; }
  int64_t GetNodeType() const { return int64_t(uint64_t(m_nodeTypeHigh) << 32 | m_nodeTypeLow); }
  const std::string& GetNodeNumber() const { return m_nodeNumber; }
  QRMTableCache& GetCache() { return m_cache; }
  const QRMTemplateNumbers& GetTemplateNumbers() const { return m_templates; }
  uint8_t GetAckNumber() const { return m_ackNumber; }
  const std::vector<uint8_t>& GetLastReply() const { return m_lastReply; }

 protected:
  // The connection: send without waiting (bytes sent or -1); send and wait up to the
  // seconds for the reply with the request's AckNumber or with the awaited id, which is
  // handed to OnReply before this returns (whether it came).
  virtual int SendNoWait(std::vector<uint8_t>& message) = 0;
  virtual bool SendAndWait(std::vector<uint8_t>& message, unsigned seconds) = 0;
  virtual unsigned GetReplyWaitSeconds() const { return 30; }
  // Traces a line of the link under its own module.
  virtual void TraceLine(unsigned level, const std::string& text) const;

  uint8_t m_awaitedId = QRMMsg::kNoneAwaited;
  uint8_t m_ackNumber = 0;
  std::vector<uint8_t> m_lastReply;

 private:
  void OnRegisterReply(const uint8_t* message, size_t length);
  void OnLoginState(const uint8_t* message, size_t length);
  void OnDatabase(const uint8_t* message, size_t length);
  void EndDataRequest(bool success);
  // The Number of this node's NodeBase row in the message; false when it has none.
  bool FindNodeNumber(CDatabaseMsg& message, std::string& number) const;

  LoginResultRecord m_login;
  bool m_waitingForLogin = false;
  bool m_dataPending = false;
  bool m_dataNotify = true;
  bool m_autoRequest = true;
  uint32_t m_nodeTypeLow = 0;
  uint32_t m_nodeTypeHigh = 0;
  std::string m_nodeNumber;
  QRMTemplateNumbers m_templates;
  std::vector<MessageListener> m_listeners;
  QRMTableCache m_cache;
};
