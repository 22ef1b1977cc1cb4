#pragma once

// A socket that carries framed messages: every message starts with a fixed header whose
// length field (header included) frames the byte stream. Sends are queued as whole
// messages (optionally with an LZO-compressed body) and drained in order; receives are
// reassembled into whole messages by the length field. Sockets are made and owned by a
// CXRSockMgr, which supplies the bind address, the send-enabled switch, the socket groups
// and the firewall rules; a socket without a manager works on its own (no groups, sends
// always enabled), which tests and tools use.

#include "link/MessageLimits.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CXRSockMgr;
class CXRNotifyTarget;
class LzoCompressor;

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;

// One entry of the send queue: the bytes already sent are total - remaining.
struct SEND_BUFFER_STRUCT {
  int32_t total = 0;
  int32_t remaining = 0;
  uint8_t* data = nullptr;  // owned copy of the message
};

class CXRSocket {
 public:
  // Largest message a stream socket accepts; a longer Length is treated as a lost
  // connection. The buffer grows as bytes arrive, so an announced length costs nothing.
  static constexpr long kMaxMessageLength = long(kMaxFramedMessageSize);
  // What a message's buffer starts with; it doubles as bytes arrive, up to the length.
  static constexpr long kFirstReceiveBuffer = 64 * 1024;
  // Datagram messages are smaller still.
  static constexpr long kMaxDatagramMessageLength = 128000;
  static constexpr int kDatagramBufferSize = 8192;

  CXRSocket(int headerSize, int lengthOffset, bool compression);
  virtual ~CXRSocket();
  CXRSocket(const CXRSocket&) = delete;
  CXRSocket& operator=(const CXRSocket&) = delete;

  void SetDataCompression(bool on);
  bool GetDataCompression() const { return m_compression != 0; }

  // type 1 stream, 2 datagram; returns the handle or -1. The address is not used: the
  // socket binds to the manager's bind address.
  virtual SOCKET Create(unsigned port, unsigned long address = 0, int type = 1, bool reuse = true);
  virtual int Listen(int backlog);
  virtual bool Accept(CXRSocket& connected, sockaddr* address, socklen_t* length);
  // 0 on success or while the connect is under way, -1 on failure (GetLastError).
  virtual int Connect(const char* host, unsigned port);
  virtual int Connect(const sockaddr* address, socklen_t length);
  // The host text Connect would use for the given one: "localhost", "127.0.0.1" and
  // "0.0.0.0" stand for this machine and are replaced by a local address.
  std::string ResolveConnectHost(const char* host) const;

  // Bytes sent by the last send call; 0 when sends are disabled; -1 on error or when the
  // queue is empty. A null message (or length 0) only drains the queue.
  virtual int Send(const void* message, int length);
  // The same as datagrams to the saved destination (-1 while it has no port); an empty
  // queue gives 0. A datagram the system refuses is dropped, one that would block is kept.
  virtual int SendTo(const void* message, int length);
  // A whole message (caller frees it with std::free) or null; outLength is 0 while the
  // message is incomplete and -1 when the connection is lost or the stream cannot be framed.
  virtual uint8_t* Receive(long& outLength);
  virtual uint8_t* ReceiveFrom(long& outLength);
  virtual int Recv(void* buffer, int size, int flags);

  // Second set is the exception set, third the write set; seconds -1 waits for ever.
  virtual int Select(bool* readable, bool* exception, bool* writable, long seconds);
  virtual int AsyncSelect(CXRNotifyTarget* target, unsigned message, long eventMask);
  void AsyncClose(int error);
  void GenerateReadEvent(int error);
  virtual int Close();

  void SetNonBlocking() { m_blocking = 0; }
  void SetBlocking() { m_blocking = 1; }
  uint8_t GetNonBlockingState() const { return m_blocking; }

  virtual void GetSockName(std::string& address, unsigned& port);
  virtual int GetPeerName(std::string& address, unsigned& port);
  virtual int SetSockOption(int option, const void* value, socklen_t length, int level);
  virtual bool IOCtl(unsigned long command, unsigned long* argument);
  virtual void TraceMsgHeader(const uint8_t* header, const char* tag);

  virtual void SetSocket(SOCKET handle) { m_socket = handle; }
  virtual SOCKET GetSocket() const { return m_socket; }
  operator SOCKET() const { return m_socket; }
  bool IsValid() const { return m_socket != INVALID_SOCKET; }

  void SetDbgId(int id) { m_dbgId = id; }
  int GetDbgId() const { return m_dbgId; }
  void SetSocketsMgr(CXRSockMgr* manager) { m_manager = manager; }
  CXRSockMgr* GetSocketsMgr() const { return m_manager; }
  // A dotted address this socket binds to instead of the manager's choice (empty: none).
  void SetBindOverride(const std::string& address) { m_bindOverride = address; }
  void SetLastError(int error) { m_lastError = error; }
  int GetLastError() const { return m_lastError; }
  unsigned GetPortToListen() const { return m_listenPort; }
  int GetMsgHeaderSize() const { return m_headerSize; }
  int GetLenOffsetInMsgHeader() const { return m_lenOffset; }
  const sockaddr_in& GetDestAddr() const { return m_destAddr; }
  // Port in network order, as the callers pass it.
  void SaveDestAddr(const char* address, unsigned short port);
  size_t GetQueuedCount() const;
  long GetEventMask() const { return m_eventMask; }
  // The framed message being received: its first bytes (header included), or null when
  // none is under way; length from its header and the bytes read so far.
  const uint8_t* GetPendingMessage(long& length, long& read) const {
    const bool pending = !m_expectHeader && m_msgBuffer != nullptr && m_expectedLength > 0;
    length = pending ? m_expectedLength : 0;
    read = pending ? m_bytesRead : 0;
    return pending ? m_msgBuffer : nullptr;
  }
  // Bytes held for the message being received (grows with what arrived, not what was announced).
  long GetReceiveCapacity() const { return m_msgCapacity; }

 protected:
  void Init();
  virtual void PeekOnMsgHdr();
  virtual void PeekOnUDPMsgHdr();
  virtual void DetermineRecvMsgLength();

 private:
  bool SendsEnabled() const;
  void Trace(unsigned level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  void QueueMessage(const void* message, int length);
  // Send and SendTo: queue the message, then send the queue in order.
  int SendQueued(const void* message, int length, bool datagram);
  // After a failed send: a blocking stream closes, a non-blocking one closes unless the send
  // would only block; each returns -1.
  int StreamSendFailed(int err);
  int DatagramSendFailed(int err);
  void ResetReceiveState();
  // Makes room for more of the message being received; false when memory runs out.
  bool GrowReceiveBuffer();
  void FreeQueue();
  int StoreErrno(int err);
  uint8_t* CompleteMessage(long& outLength);

  std::vector<SEND_BUFFER_STRUCT> m_sendQueue;
  // The GUI thread and the connection thread both send; Close may run inside Send.
  mutable std::recursive_mutex m_queueLock;
  SOCKET m_socket = INVALID_SOCKET;
  CXRNotifyTarget* m_target = nullptr;
  unsigned m_message = 0;
  long m_eventMask = 0;
  uint8_t m_blocking = 1;
  int m_headerSize = 0;
  int m_lenOffset = 0;
  uint8_t m_expectHeader = 1;
  int m_headerRead = 0;
  long m_expectedLength = 0;
  long m_bytesRead = 0;
  uint8_t* m_msgBuffer = nullptr;
  long m_msgCapacity = 0;  // bytes allocated for m_msgBuffer
  std::vector<uint8_t> m_header;
  CXRSockMgr* m_manager = nullptr;
  std::string m_bindOverride;
  uint8_t m_readFlag = 0;
  uint8_t m_compression = 0;
  std::unique_ptr<LzoCompressor> m_compressor;
  int32_t m_uncompressedSize = 0;
  int m_dbgId = 0;
  int m_lastError = 0;
  sockaddr_in m_destAddr{};
  uint8_t m_datagram[kDatagramBufferSize];
  int m_datagramCount = 0;
  unsigned m_listenPort = 0;
};
