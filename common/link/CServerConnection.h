#pragma once

// The link to one ZLM server: a framed socket and a connection thread that connects,
// reconnects every second after a loss, sends the keep-alive after KeepAliveInterval
// seconds of silence and reads whole messages. Requests go out from the GUI thread, either
// without waiting or waiting for the reply that carries the same AckNumber. Every other
// received message is handed over (ServerHandOver.h) and given to every registered
// CServerDispInterface listener, after which the connection frees it.
//
// The connection makes message 28 itself (MoreInfo 1 on connect, 0 on loss); it is never
// sent on the wire.

#include "link/ServerHandOver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CArchiveStream;
class CXRSocket;
class CXRSockMgr;

// Position of a message in a connection's received list; 0 = none. Positions are never
// reused, so a stale one simply finds nothing.
using MsgPosition = uint64_t;

class CServerConnection {
 public:
  static constexpr uint16_t kDefaultPort = 0xFFFF;
  static constexpr uint16_t kUseAckTimeout = 0xFFFF;
  static constexpr uint8_t kConnectionStateMsgId = 28;
  static constexpr uint8_t kKeepAliveMsgId = 1;
  static constexpr unsigned kReconnectDelayMs = 1000;
  // A connect attempt that has not finished by then counts as timed out.
  static constexpr unsigned kConnectTimeoutMs = 20000;

  CServerConnection(const std::string& serverAddress, CXRSockMgr* manager);
  virtual ~CServerConnection();
  CServerConnection(const CServerConnection&) = delete;
  CServerConnection& operator=(const CServerConnection&) = delete;

  // Starts the connection thread on a stopped connection; a non-null address or manager
  // replaces the stored one. False when the connection is running, the hand-over cannot
  // be set up or the socket cannot be created.
  bool Connect(const char* serverAddress = nullptr, CXRSockMgr* manager = nullptr,
               EServerHandOver handOver = EServerHandOver::kQueued);
  // Ends the thread (it returns within about a second in every state), closes the socket
  // abortively (with the given linger seconds) and frees every message not yet handled.
  // Runs on the thread that called Connect, never from a listener on the connection thread.
  void Stop(int lingerSeconds = 0);

  // AckNumber := 0, then sent; the bytes sent or -1 (also when not connected).
  int SendNoWait(uint8_t* message);
  // Numbers the request (AckNumber 1..255, wrapping to 1), sends it and waits for the reply
  // with that number for waitSeconds (kUseAckTimeout: AckTimeout). On a reply the result is
  // the bytes sent and replyPosition its position (read it with GetReceivedMessage, free it
  // with RemoveReceivedMessage); otherwise -1 and 0. A loss of the connection ends the wait.
  // A reply that arrives after the wait has ended is freed unseen.
  int SendAndWait(uint8_t* message, MsgPosition& replyPosition,
                  unsigned waitSeconds = kUseAckTimeout);

  const uint8_t* GetReceivedMessage(MsgPosition position) const;
  void RemoveReceivedMessage(MsgPosition position);
  size_t GetReceivedCount() const;

  // Dispatches every handed-over message that waits for the GUI thread, now.
  void PumpPendingMessages();
  // Dispatches the oldest handed-over message (what the waker's wake-up asks for); false
  // when none waits.
  bool DispatchNextHandedOver();
  size_t GetHandedOverCount() const;

  virtual void Serialize(CArchiveStream& archive);

  const std::string& GetServerAddress() const { return m_serverAddress; }
  // On a stopped connection only (the connection thread reads them).
  void SetServerAddress(const std::string& address) {
    if (!IsRunning()) m_serverAddress = address;
  }
  void SetSocketManager(CXRSockMgr* manager) {
    if (!IsRunning()) m_manager = manager;
  }
  CXRSockMgr* GetSocketManager() const { return m_manager; }
  bool IsConnected() const { return m_connected.load(); }
  bool IsDisconnected() const { return m_disconnected.load(); }
  bool IsRunning() const { return m_thread.joinable(); }
  EServerHandOver GetHandOver() const { return m_handOver; }

  bool GetSendKeepAlive() const { return m_sendKeepAlive.load(); }
  void SetSendKeepAlive(bool on) { m_sendKeepAlive = on; }
  uint16_t GetKeepAliveInterval() const { return m_keepAliveInterval.load(); }
  void SetKeepAliveInterval(uint16_t seconds) { m_keepAliveInterval = seconds; }
  uint16_t GetAckTimeout() const { return m_ackTimeout.load(); }
  void SetAckTimeout(uint16_t seconds) { m_ackTimeout = seconds; }
  uint16_t GetPort() const { return m_port.load(); }
  void SetPort(uint16_t port) { m_port = port; }
  uint32_t GetLocalAddress() const { return m_localAddress.load(); }
  // Binds the next socket to this address (host order; 0 any) instead of the manager's
  // choice.
  void SetLocalAddress(uint32_t address);
  // The address the socket is bound to, dotted; empty when it has none.
  std::string GetBoundAddressText();

  // The 30-byte keep-alive message.
  static void BuildKeepAlive(uint8_t* header30);

  // Messages at least this long report their arrival and handling to the waker.
  static constexpr int64_t kDefaultProgressThreshold = 256 * 1024;
  static constexpr int kProgressIntervalMs = 150;
  // On a stopped connection only.
  void SetProgressThreshold(int64_t bytes) {
    if (!IsRunning()) m_progressThreshold = bytes;
  }
  int64_t GetProgressThreshold() const { return m_progressThreshold; }
  // The threshold of connections made from now on (tests lower it).
  static void SetDefaultProgressThreshold(int64_t bytes) { s_defaultProgressThreshold = bytes; }

 protected:
  // Connection thread.
  virtual void OnConnect();
  virtual void OnDisconnect();
  virtual void OnReceive(uint8_t* message);
  virtual bool IsAwaitedReply(const uint8_t* message) const;
  virtual void SendKeepAlive();
  virtual void PostToGuiThread(MsgPosition position);

  // Shows "Invalid file version (Bad object version)" and throws CUserException for a
  // version byte newer than this program writes.
  static void CheckArchiveVersion(uint8_t version);

  // The base hand-over, whatever a subclass does in PostToGuiThread.
  void HandOver(MsgPosition position);
  // Gives the message at the position to every listener, then frees it.
  void Dispatch(MsgPosition position);

 private:
  void ThreadMain();
  bool CreateSocket();
  void RecreateSocket();
  void CloseSocketLocked();
  // Waits until the socket or the stop signal is ready; 1 socket ready, 0 time-out,
  // -1 stop or failure.
  int WaitSocket(short events, int timeoutMs, short* revents);
  bool ConnectOnce(int& error);
  void SleepUnlessStopped(unsigned milliseconds);
  void QueueConnectionState(int moreInfo);
  void ConnectionLost();
  // Writes the whole message under the send lock; bytes sent or -1.
  int RawSend(const uint8_t* message, int length, bool fromConnectionThread);
  void FreeAllReceived();
  // Connection thread: reports the long message now arriving (throttled unless final).
  void ReportPendingMessage();
  void ReportCompleteMessage(const uint8_t* message, long length);
  void ReportAbandonedMessage();

  std::string m_serverAddress;
  std::atomic<bool> m_connected{false};
  std::atomic<bool> m_disconnected{false};
  CXRSockMgr* m_manager;
  CXRSocket* m_socket = nullptr;
  std::atomic<bool> m_sendKeepAlive{true};
  std::atomic<uint16_t> m_keepAliveInterval{150};
  std::atomic<uint16_t> m_ackTimeout{15};
  static inline std::atomic<int64_t> s_defaultProgressThreshold{kDefaultProgressThreshold};
  int64_t m_progressThreshold = s_defaultProgressThreshold.load();
  // Connection thread: the message whose arrival was reported, and when.
  bool m_progressOpen = false;
  uint8_t m_progressMsgId = 0;
  std::chrono::steady_clock::time_point m_progressAt{};

 protected:
  std::atomic<uint16_t> m_port{kDefaultPort};

 private:
  std::atomic<uint32_t> m_localAddress{0xFFFFFFFFu};
  std::atomic<bool> m_bindExplicit{false};
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  int m_stopFd = -1;  // eventfd: readable once Stop wants the thread to end

  // Received messages in arrival order, and the state of the request now waiting.
  mutable std::mutex m_listLock;
  std::map<MsgPosition, uint8_t*> m_received;
  MsgPosition m_nextPosition = 1;
  uint8_t m_lastAckNumber = 0;  // numbers start again at 1 after a reconnect or Stop
  uint8_t m_awaited = 0;        // AckNumber of the waiting request, 0 = none
  MsgPosition m_replyPosition = 0;
  bool m_replySignal = false;
  bool m_abandoned[256] = {};  // numbers whose request gave up waiting
  std::condition_variable m_replyEvent;

  EServerHandOver m_handOver = EServerHandOver::kNone;
  std::unique_ptr<IServerMessageWaker> m_waker;
  mutable std::mutex m_postedLock;
  std::deque<MsgPosition> m_posted;

  // Serialises writes to the socket and keeps its handle valid while a write runs; the
  // connection thread takes it to close or re-create the socket.
  std::mutex m_sendLock;
};
