/*
 * Carries length-framed messages over one IPv4 socket, stream or datagram. Outgoing messages are
 * copied, with the body optionally compressed, into a queue that Send and SendTo drain in order,
 * so what could not go waits for the next call. Incoming bytes fill first a header and then a heap
 * buffer, over as many Receive or ReceiveFrom calls as it takes, and the finished buffer passes to
 * the caller. Create or Accept supplies the handle before any of this, and AsyncSelect then makes
 * it non-blocking with notifications posted to a target. When a manager is attached, it supplies
 * the bind address, registers the socket, keeps its firewall rule and can disable sending and
 * closing.
 */
#include "net/CXRSocket.h"

#include "net/CXRNotifyTarget.h"
#include "net/HostLookup.h"
#include "net/CXRSockMgr.h"
#include "trace/DebugTrace.h"
#include "data/LzoCompressor.h"
#include "link/MsgHeader.h"
#include "net/SocketErrors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

bool IsLocalAlias(const std::string& host) {
  return strcasecmp(host.c_str(), "localhost") == 0 || host == "127.0.0.1" || host == "0.0.0.0";
}

}  // namespace

CXRSocket::CXRSocket(int headerSize, int lengthOffset, bool compression) {
  // Init must come first: it zeroes the header size and the compression flag that the lines below
  // set.
  Init();
  // The length field and the word behind it must lie inside the header.
  if (headerSize < 8) headerSize = 8;
  // Two 4-byte words start at the offset, hence the 8. With a 20-byte header, offset 12 is kept
  // (12 + 8 = 20), while 16 would run to 24 and falls back to 0.
  if (lengthOffset < 0 || lengthOffset + 8 > headerSize) lengthOffset = 0;
  m_headerSize = headerSize;
  m_lenOffset = lengthOffset;
  m_header.assign(static_cast<size_t>(headerSize), 0);
  SetDataCompression(compression);
}

CXRSocket::~CXRSocket() {
  Close();
  // A manager with sends disabled leaves the handle open on Close; the object goes anyway.
  if (m_socket != INVALID_SOCKET && !SendsEnabled()) {
    if (m_manager)
      m_manager->RemoveSocket(m_socket);
    else
      ::close(m_socket);
    m_socket = INVALID_SOCKET;
  }
  // Close returns early when sends are disabled and then frees nothing, so the queue and receive
  // buffer are released here. After a full Close both calls find nothing to do.
  FreeQueue();
  ResetReceiveState();
}

// Overwrites the buffer pointer without freeing it, so it suits only a fresh object.
// ResetReceiveState is the one to use on a socket that has been receiving.
void CXRSocket::Init() {
  m_socket = INVALID_SOCKET;
  m_target = nullptr;
  m_message = 0;
  m_blocking = 1;
  m_expectHeader = 1;
  m_headerRead = 0;
  m_expectedLength = 0;
  m_bytesRead = 0;
  m_msgBuffer = nullptr;
  m_msgCapacity = 0;
  m_readFlag = 0;
  m_eventMask = 0;
  m_compression = 0;
  m_compressor.reset();
  m_uncompressedSize = 0;
  m_headerSize = 0;
  m_lenOffset = 0;
  m_dbgId = 0;
  m_lastError = 0;
  m_datagramCount = 0;
  m_listenPort = 0;
}

// Keeps the flag and the compressor in step: the compressor exists while the flag is 1. Messages
// already queued keep the form they were queued in.
void CXRSocket::SetDataCompression(bool on) {
  if (on && !m_compression) {
    m_compressor = std::make_unique<LzoCompressor>();
    m_compression = 1;
  } else if (!on && m_compression) {
    m_compressor.reset();
    m_compression = 0;
  }
}

void CXRSocket::Trace(unsigned level, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  dbg_VPrintModule(m_dbgId, level, format, args);
  va_end(args);
}

// A socket without a manager can send at any time. With one, the manager's switch governs Close as
// well as the sends.
bool CXRSocket::SendsEnabled() const { return m_manager == nullptr || m_manager->GetSendEnabled(); }

// m_lastError gets the translated code, not errno itself. Callers that still have to test for
// would-block keep their own copy of errno, since SockIsWouldBlockErrno takes the untranslated
// value.
int CXRSocket::StoreErrno(int err) {
  m_lastError = SockErrorFromErrno(err);
  return m_lastError;
}

// Opens, binds and registers a socket. The port is in host order and the address argument is
// ignored. On failure it returns INVALID_SOCKET, with the reason in m_lastError.
SOCKET CXRSocket::Create(unsigned port, unsigned long /*address*/, int type, bool reuse) {
  if (m_socket != INVALID_SOCKET) {
    Trace(DBG_TRACE6, "Warnning: trying to create socket before closing old one\n");
    Close();
  }
  m_lastError = 0;
  ResetReceiveState();
  m_datagramCount = 0;
  // Type 2 gives a datagram socket; any other value gives a stream.
  int kind = type == 2 ? SOCK_DGRAM : SOCK_STREAM;
  SOCKET handle = ::socket(AF_INET, kind | SOCK_CLOEXEC, 0);
  if (handle < 0) {
    StoreErrno(errno);
    Trace(DBG_ERROR, "Error creating socket, ERROR = %d\n", m_lastError);
    Trace(DBG_TRACE6, "Socket create error\n");
    return INVALID_SOCKET;
  }
  m_socket = handle;
  int one = 1;
  // Address reuse has to be set before bind to affect it. A failure is only traced, and bind then
  // decides.
  if (reuse && ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
    Trace(DBG_TRACE6, "Set Socket Option SO_REUSEADDR, ERROR = %d\n", SockErrorFromErrno(errno));

  // The socket's own override wins, then the manager's choice, then all interfaces.
  std::string bindText = !m_bindOverride.empty() ? m_bindOverride
                         : m_manager             ? m_manager->GetAddressToBind()
                                                 : std::string("0.0.0.0");
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<uint16_t>(port));
  // Text that is not a dotted IPv4 address binds to all interfaces instead of failing.
  if (inet_pton(AF_INET, bindText.c_str(), &local.sin_addr) != 1)
    local.sin_addr.s_addr = INADDR_ANY;
  Trace(DBG_TRACE6, "Trying to bind to address %x\n", ntohl(local.sin_addr.s_addr));
  if (::bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    StoreErrno(errno);
    Trace(DBG_TRACE6, "Socket Bind error = %d\n", m_lastError);
    int error = m_lastError;
    // Not yet in the manager's groups: close it here.
    ::close(handle);
    m_socket = INVALID_SOCKET;
    m_lastError = error;
    return INVALID_SOCKET;
  }
  if (::setsockopt(handle, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one) != 0)
    Trace(DBG_TRACE6, "Set Socket Option SO_KEEPALIVE, ERROR = %d\n", SockErrorFromErrno(errno));
  // Linger on with a zero timeout makes close reset a TCP connection at once. Data that send has
  // accepted but the system has not yet delivered is then lost, so a peer must have its last
  // message before Close is called.
  linger abortive{1, 0};
  if (::setsockopt(handle, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive) != 0)
    Trace(DBG_TRACE6, "Set Socket Option SO_LINGER, ERROR = %d\n", SockErrorFromErrno(errno));
  (void)::setsockopt(handle, SOL_SOCKET, SO_DEBUG, &one, sizeof one);

  m_listenPort = port;
  // Registration comes last, so the manager sees only bound sockets and the failure path above can
  // close the handle directly.
  if (m_socket != INVALID_SOCKET && m_manager) m_manager->AddNewSocket(this);
  return m_socket;
}

int CXRSocket::Listen(int backlog) {
  // The rule is opened before the port starts listening and is not withdrawn if listen fails;
  // Close removes it, using the same port and protocol.
  if (m_manager) m_manager->AddFWRule(m_listenPort, 6);
  int rc = ::listen(m_socket, backlog);
  if (rc != 0) StoreErrno(errno);
  return rc;
}

// Address and length may both be null when the peer's address is not wanted. On Linux the new
// handle does not inherit non-blocking mode, so the connected socket needs its own AsyncSelect.
bool CXRSocket::Accept(CXRSocket& connected, sockaddr* address, socklen_t* length) {
  m_lastError = 0;
  SOCKET handle = ::accept4(m_socket, address, length, SOCK_CLOEXEC);
  if (handle < 0) StoreErrno(errno);
  connected.SetSocket(handle < 0 ? INVALID_SOCKET : handle);
  if (IsValid() && m_manager) m_manager->AddNewSocket(&connected);
  return handle >= 0;
}

// Replaces a loopback alias with an address of this machine when a manager is there to supply one.
// A null host becomes empty text, and longer names are cut at 256 characters.
std::string CXRSocket::ResolveConnectHost(const char* host) const {
  std::string text = host ? std::string(host).substr(0, 256) : std::string();
  if (m_manager && IsLocalAlias(text)) {
    // The argument types pick different overloads: false asks for the address as plain text, while
    // 1 asks for the entry at index 1, tried when the first answer is itself an alias.
    text = m_manager->GetLocalIPAddress(false);
    if (IsLocalAlias(text)) text = m_manager->GetLocalIPAddress(1);
  }
  return text;
}

// Returns 0 both for an established connection and for one still under way. In the second case
// m_lastError holds the in-progress code, and Select with writable tells when the attempt has
// ended.
int CXRSocket::Connect(const char* host, unsigned port) {
  m_lastError = 0;
  std::string text = ResolveConnectHost(host);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  uint32_t found = 0;
  if (!LookupHostIPv4(text, found)) {
    // No address to try: fail now rather than connecting to a broadcast address.
    m_lastError = sockerr::kHostNotFound;
    Trace(DBG_TRACE6, "gethostbyname failed: %ld\n", static_cast<long>(m_lastError));
    return -1;
  }
  // The lookup result is stored unconverted, so it must already be in network order.
  peer.sin_addr.s_addr = found;
  if (::connect(m_socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) return 0;
  int err = errno;
  StoreErrno(err);
  if (SockIsWouldBlockErrno(err) || err == EINPROGRESS) return 0;
  Trace(DBG_TRACE6, "Connect error ip : %s port %d error %d\n", text.c_str(),
        static_cast<int>(port), m_lastError);
  return -1;
}

// Unlike the overload by host name, this one returns -1 for a non-blocking connect in progress;
// the caller has to look at m_lastError.
int CXRSocket::Connect(const sockaddr* address, socklen_t length) {
  m_lastError = 0;
  int rc = ::connect(m_socket, address, length);
  if (rc != 0) StoreErrno(errno);
  return rc;
}

// Appends a private copy of the message, so the caller may reuse its buffer at once. It takes no
// lock itself: SendQueued calls it holding m_queueLock and with a positive length.
void CXRSocket::QueueMessage(const void* message, int length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(message);
  // Read for the trace only; a message too short to hold the length field shows 0.
  int32_t headerWord = length >= m_lenOffset + 4 ? ReadWire<int32_t>(bytes + m_lenOffset) : 0;
  Trace(DBG_TRACE6, "Send message %d and header %d\n", length, headerWord);

  SEND_BUFFER_STRUCT entry;
  // Only the body is packed. The header stays readable so that the receiver can frame the message
  // before unpacking, and a message with no body skips this step.
  if (m_compression && m_compressor && length > m_headerSize) {
    size_t bodyLength = static_cast<size_t>(length - m_headerSize);
    size_t packedLength = 0;
    const uint8_t* packed = m_compressor->Compress(bytes + m_headerSize, bodyLength, packedLength);
    if (packed && packedLength > 0 &&
        packedLength <= static_cast<size_t>(INT32_MAX - m_headerSize)) {
      entry.total = m_headerSize + static_cast<int32_t>(packedLength);
      entry.data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(entry.total)));
      if (entry.data) {
        std::memcpy(entry.data, bytes, static_cast<size_t>(m_headerSize));
        std::memcpy(entry.data + m_headerSize, packed, packedLength);
        // The length field now counts what travels, and the next word the body before packing.
        // With a 20-byte header, a 120-byte message whose body packs to 40 bytes gets 60 in the
        // first and 100 in the second.
        WriteWire<int32_t>(entry.data + m_lenOffset, entry.total);
        WriteWire<int32_t>(entry.data + m_lenOffset + 4, static_cast<int32_t>(bodyLength));
      }
    }
  }
  // Reached when compression is off, there is no body, or packing gave nothing usable. The message
  // goes exactly as the caller built it, length field included.
  if (entry.data == nullptr) {
    entry.total = length;
    entry.data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
    if (entry.data == nullptr) return;
    std::memcpy(entry.data, bytes, static_cast<size_t>(length));
  }
  entry.remaining = entry.total;
  m_sendQueue.push_back(entry);
  Trace(DBG_TRACE2, "Tx %d bytes in socket %d\n", entry.total, m_socket);
  if (entry.total >= m_headerSize) TraceMsgHeader(entry.data, "Tx");
}

int CXRSocket::Send(const void* message, int length) { return SendQueued(message, length, false); }

int CXRSocket::SendTo(const void* message, int length) { return SendQueued(message, length, true); }

// Queues the message, if there is one, then sends as much of the queue as will go. A null message
// or zero length just continues earlier work. The result is the byte count of the last system
// call, not a total: entries of 100 and 50 bytes that both go return 50.
int CXRSocket::SendQueued(const void* message, int length, bool datagram) {
  std::lock_guard<std::recursive_mutex> guard(m_queueLock);
  m_lastError = 0;
  // The message is not queued here, so it will not go out later when sends are enabled again.
  if (!SendsEnabled()) {
    Trace(DBG_TRACE1, "Send Disabled. Sending to socket %d was blocked.\n", m_socket);
    return 0;
  }
  if (message != nullptr && length > 0) QueueMessage(message, length);
  if (m_sendQueue.empty()) return datagram ? 0 : -1;
  // Port 0 means no destination has been set by SaveDestAddr or learned by ReceiveFrom. The
  // message is already queued and goes with a later call.
  if (datagram && m_destAddr.sin_port == 0) {
    m_lastError = sockerr::kDestAddrRequired;
    return -1;
  }

  // Entries go in order; the loop stops at the first that does not go whole, and the next
  // call sends the rest of it first.
  int result = -1;
  while (!m_sendQueue.empty()) {
    SEND_BUFFER_STRUCT& entry = m_sendQueue.front();
    // Skips what has gone already: with a total of 100 and 30 remaining, sending resumes at byte
    // 70.
    const uint8_t* from = entry.data + (entry.total - entry.remaining);
    const size_t size = static_cast<size_t>(entry.remaining);
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would by default end the process.
    const ssize_t sent =
        datagram ? ::sendto(m_socket, from, size, MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&m_destAddr), sizeof m_destAddr)
                 : ::send(m_socket, from, size, MSG_NOSIGNAL);
    // Saved at once, because the trace call below may change errno.
    const int err = errno;
    if (!datagram && m_dbgId != 0)
      Trace(DBG_TRACE6, "Sending to socket %d retval is %ld\n", m_socket, static_cast<long>(sent));
    if (sent < 0) {
      StoreErrno(err);
      // Return straight away: both handlers can free the front entry, which leaves the reference
      // above dangling.
      return datagram ? DatagramSendFailed(err) : StreamSendFailed(err);
    }
    result = static_cast<int>(sent);
    if (sent < entry.remaining) {
      entry.remaining -= static_cast<int32_t>(sent);
      Trace(DBG_TRACE6, "More to come");
      return result;
    }
    std::free(entry.data);
    m_sendQueue.erase(m_sendQueue.begin());
  }
  return result;
}

// Decides whether a failed stream send ends the connection. On a blocking socket any error closes
// it; on a non-blocking one would-block, and codes up to kLastNonSocketError, leave it open.
int CXRSocket::StreamSendFailed(int err) {
  const int error = m_lastError;
  if (m_blocking) {
    if (m_dbgId != 0)
      Trace(DBG_ERROR, "Error in send net %ld (blocking)\n", static_cast<long>(error));
    // Close takes m_queueLock again, which works because the lock is recursive. It also zeroes
    // m_lastError, hence the saved copy restored below.
    Close();
    m_lastError = error;
    return -1;
  }
  // The entry stays queued for the next call.
  if (SockIsWouldBlockErrno(err) || error <= sockerr::kLastNonSocketError) return -1;
  Trace(DBG_ERROR, "Error in send net %ld (non blocking)\n", static_cast<long>(error));
  AsyncClose(error);
  m_lastError = error;
  return -1;
}

int CXRSocket::DatagramSendFailed(int err) {
  // A datagram that cannot go now is kept; one the system refuses is dropped, so a single
  // bad datagram does not hold up the rest for ever.
  if (!SockIsWouldBlockErrno(err)) {
    std::free(m_sendQueue.front().data);
    m_sendQueue.erase(m_sendQueue.begin());
  }
  return -1;
}

// Discards a half-read message and goes back to expecting a header. Buffered datagram bytes are
// not touched, so callers that want them gone clear m_datagramCount themselves.
void CXRSocket::ResetReceiveState() {
  std::free(m_msgBuffer);
  m_msgBuffer = nullptr;
  m_msgCapacity = 0;
  m_expectHeader = 1;
  m_headerRead = 0;
  m_expectedLength = 0;
  m_bytesRead = 0;
  m_uncompressedSize = 0;
}

// Reads the two words that QueueMessage writes, once the header is complete. With a 20-byte
// header, a length of 20 is a valid message without body, while 12 or a negative value gives -1,
// which the receive methods treat as fatal.
void CXRSocket::DetermineRecvMsgLength() {
  long length = ReadWire<int32_t>(m_header.data() + m_lenOffset);
  m_uncompressedSize = ReadWire<int32_t>(m_header.data() + m_lenOffset + 4);
  // A length that cannot frame a message (shorter than its header, or absurdly long)
  // means the stream is lost: report it before anything is allocated.
  if (length < m_headerSize || length > kMaxMessageLength) {
    Trace(DBG_ERROR, "Invalid message length %ld in socket %d\n", length, m_socket);
    m_expectedLength = -1;
    return;
  }
  m_expectedLength = length;
}

// Takes header bytes off the stream, despite its name, so a partial header is kept in m_header
// between calls. It leaves m_expectedLength positive when a message has been framed, 0 when more
// header bytes are needed and -1 when the connection or the framing is lost.
void CXRSocket::PeekOnMsgHdr() {
  // Asks only for the missing header bytes, so no body byte can end up in the header buffer.
  ssize_t got = ::recv(m_socket, m_header.data() + m_headerRead,
                       static_cast<size_t>(m_headerSize - m_headerRead), 0);
  int err = errno;
  bool wouldBlock = false;
  if (got < 0) {
    StoreErrno(err);
    wouldBlock = SockIsWouldBlockErrno(err);
    if (!wouldBlock)
      Trace(DBG_ERROR, "###PeekOnMsgHdr(): Error %d in Socket %d\n\n", m_lastError, m_socket);
  }
  Trace(DBG_TRACE6, "PeekOnMsgHdr(): Received %d in Socket %d\n", static_cast<int>(got), m_socket);
  if (got > 0) m_headerRead += static_cast<int>(got);

  if (m_headerRead == m_headerSize) {
    m_expectHeader = 0;
    DetermineRecvMsgLength();
    m_headerRead = 0;
  } else {
    m_expectedLength = 0;
    if (got < 0 && !wouldBlock) {
      m_headerRead = 0;
      m_expectedLength = -1;
    } else if (got == 0) {
      // The peer closed the connection, in either mode.
      m_headerRead = 0;
      m_expectedLength = -1;
    }
  }
  if (m_expectedLength > 0) {
    // Only what may come soon: a peer that announces a large message and sends little costs
    // little. The buffer grows as the bytes arrive.
    m_msgCapacity = std::min(m_expectedLength, std::max(kFirstReceiveBuffer, long(m_headerSize)));
    m_msgBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(m_msgCapacity)));
    if (m_msgBuffer == nullptr) {
      m_expectedLength = -1;
      return;
    }
    // The header is part of the delivered message, so the count of bytes read starts after it.
    std::memcpy(m_msgBuffer, m_header.data(), static_cast<size_t>(m_headerSize));
    m_bytesRead = m_headerSize;
  }
}

// Doubles a full buffer, up to the message length: for a 10000-byte message, a capacity of 4096
// becomes 8192 and then 10000. If realloc fails the old block is still valid, and Receive frees it
// through ResetReceiveState.
bool CXRSocket::GrowReceiveBuffer() {
  if (m_bytesRead < m_msgCapacity) return true;
  const long capacity = std::min(m_expectedLength, m_msgCapacity * 2);
  auto* grown = static_cast<uint8_t*>(std::realloc(m_msgBuffer, static_cast<size_t>(capacity)));
  if (grown == nullptr) return false;
  m_msgBuffer = grown;
  m_msgCapacity = capacity;
  return true;
}

// Hands the buffer over and prepares for the next header. The caller owns it and must release it
// with std::free. The body is passed on as received, still packed if it was sent packed.
uint8_t* CXRSocket::CompleteMessage(long& outLength) {
  uint8_t* message = m_msgBuffer;
  outLength = m_expectedLength;
  m_msgBuffer = nullptr;
  m_msgCapacity = 0;
  m_expectHeader = 1;
  m_expectedLength = 0;
  m_bytesRead = 0;
  Trace(DBG_TRACE2, "Rx %d bytes in socket %d\n", static_cast<int>(outLength), m_socket);
  if (outLength >= m_headerSize) TraceMsgHeader(message, "Rx");
  return message;
}

// Makes at most one read for the header and one for the body, so a message may need several calls.
// Null with length 0 means call again when more data is there; null with -1 means the connection
// or the framing is lost.
uint8_t* CXRSocket::Receive(long& outLength) {
  m_lastError = 0;
  m_readFlag = 1;
  outLength = 0;
  if (m_expectHeader) {
    PeekOnMsgHdr();
    if (m_expectedLength == -1) {
      ResetReceiveState();
      outLength = -1;
      return nullptr;
    }
    // The header is still incomplete; the part read so far is kept.
    if (m_expectHeader || m_expectedLength <= 0) return nullptr;
  }
  if (m_msgBuffer == nullptr || m_expectedLength <= 0) {
    // Nothing sensible to continue with: start over at the next header.
    ResetReceiveState();
    outLength = -1;
    return nullptr;
  }
  // A message that is only a header is complete already. Reading with no room left could return 0
  // and be taken for a closed connection.
  if (m_bytesRead < m_expectedLength) {
    if (!GrowReceiveBuffer()) {
      Trace(DBG_ERROR, "No memory for a message of %ld bytes in socket %d\n", m_expectedLength,
            m_socket);
      ResetReceiveState();
      outLength = -1;
      return nullptr;
    }
    // The capacity never exceeds the expected length, so this cannot take bytes of the next
    // message.
    ssize_t got = ::recv(m_socket, m_msgBuffer + m_bytesRead,
                         static_cast<size_t>(m_msgCapacity - m_bytesRead), 0);
    int err = errno;
    if (got < 0) {
      StoreErrno(err);
      Trace(DBG_TRACE3, "Error %d in Socket %d\n\n", m_lastError, m_socket);
      // The partial message stays in place and the next call goes on from m_bytesRead.
      if (SockIsWouldBlockErrno(err)) return nullptr;
    }
    if (got <= 0) {
      ResetReceiveState();
      outLength = -1;
      return nullptr;
    }
    m_bytesRead += got;
  }
  if (m_bytesRead == m_expectedLength) return CompleteMessage(outLength);
  return nullptr;
}

// ReceiveFrom has already filled the header from the datagram buffer, so nothing is read from the
// socket here.
void CXRSocket::PeekOnUDPMsgHdr() { DetermineRecvMsgLength(); }

// Treats datagrams as a run of bytes: one may hold several messages, and one message may span
// several. Results follow the same convention as Receive, except that an empty datagram gives null
// with length 0 and does not count as a closed connection.
uint8_t* CXRSocket::ReceiveFrom(long& outLength) {
  m_lastError = 0;
  m_readFlag = 1;
  outLength = 0;
  if (m_datagramCount == 0) {
    // The sender's address replaces the stored destination, so a following SendTo answers whoever
    // sent last.
    socklen_t addressLength = sizeof m_destAddr;
    ssize_t got = ::recvfrom(m_socket, m_datagram, sizeof m_datagram, 0,
                             reinterpret_cast<sockaddr*>(&m_destAddr), &addressLength);
    if (got < 0) {
      int err = errno;
      StoreErrno(err);
      if (SockIsWouldBlockErrno(err)) return nullptr;
      Trace(DBG_TRACE3, "Error %d in Socket %d\n\n", m_lastError, m_socket);
      ResetReceiveState();
      outLength = -1;
      return nullptr;
    }
    m_datagramCount = static_cast<int>(got);
  }
  int used = 0;
  auto consume = [&](uint8_t* to, long want) {
    long take = std::min<long>(want, m_datagramCount - used);
    std::memcpy(to, m_datagram + used, static_cast<size_t>(take));
    used += static_cast<int>(take);
    return take;
  };
  // Moves unread bytes to the front for the next call. A 150-byte datagram holding messages of 100
  // and 50 bytes yields the first now and leaves 50, which the next call uses without touching the
  // socket.
  auto keepSurplus = [&]() {
    m_datagramCount -= used;
    if (m_datagramCount > 0)
      std::memmove(m_datagram, m_datagram + used, static_cast<size_t>(m_datagramCount));
  };

  if (m_expectHeader) {
    m_headerRead +=
        static_cast<int>(consume(m_header.data() + m_headerRead, m_headerSize - m_headerRead));
    if (m_headerRead < m_headerSize) {
      keepSurplus();
      return nullptr;
    }
    m_expectHeader = 0;
    m_headerRead = 0;
    PeekOnUDPMsgHdr();
    // The -1 set for an invalid length is below the header size, so this test catches it as well.
    if (m_expectedLength < m_headerSize || m_expectedLength > kMaxDatagramMessageLength) {
      // Drop what is buffered and the datagram behind it, if one is already there.
      uint8_t discard[kDatagramBufferSize];
      (void)::recv(m_socket, discard, sizeof discard, MSG_DONTWAIT);
      m_datagramCount = 0;
      Trace(DBG_ERROR,
            "Can't read message header. Invalid message on socket %d is not dispatched\n",
            m_socket);
      ResetReceiveState();
      outLength = -1;
      return nullptr;
    }
    // The whole message is allocated at once, unlike in Receive; the datagram limit checked above
    // keeps the size bounded.
    m_msgCapacity = m_expectedLength;
    m_msgBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(m_expectedLength)));
    if (m_msgBuffer == nullptr) {
      m_datagramCount = 0;
      ResetReceiveState();
      outLength = -1;
      return nullptr;
    }
    std::memcpy(m_msgBuffer, m_header.data(), static_cast<size_t>(m_headerSize));
    m_bytesRead = m_headerSize;
  }
  m_bytesRead += consume(m_msgBuffer + m_bytesRead, m_expectedLength - m_bytesRead);
  keepSurplus();
  if (m_bytesRead == m_expectedLength) return CompleteMessage(outLength);
  return nullptr;
}

// Reads outside the message framing. Bytes taken here are missing from what Receive sees, so the
// two should not share a stream in mid-message. A negative size is treated as 0.
int CXRSocket::Recv(void* buffer, int size, int flags) {
  m_lastError = 0;
  m_readFlag = 1;
  ssize_t got = ::recv(m_socket, buffer, static_cast<size_t>(size < 0 ? 0 : size), flags);
  if (got < 0) StoreErrno(errno);
  return static_cast<int>(got);
}

// Waits for the conditions whose pointers are not null. A negative time waits without limit and 5
// becomes 5000 ms. The result is 0 on timeout, with all flags false.
int CXRSocket::Select(bool* readable, bool* exception, bool* writable, long seconds) {
  m_lastError = 0;
  pollfd entry{m_socket, 0, 0};
  if (readable) entry.events |= POLLIN;
  if (exception) entry.events |= POLLPRI;
  if (writable) entry.events |= POLLOUT;
  long timeout = seconds < 0 ? -1 : seconds * 1000;
  int rc;
  // A signal restarts the wait with the full timeout, so the total can exceed the time asked for.
  do {
    rc = ::poll(&entry, 1, static_cast<int>(timeout));
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) StoreErrno(errno);
  // A hang-up or error counts as readable: the next receive reports it.
  if (readable) *readable = rc > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  if (exception) *exception = rc > 0 && (entry.revents & POLLPRI) != 0;
  if (writable) *writable = rc > 0 && (entry.revents & (POLLOUT | POLLERR)) != 0;
  return rc;
}

// Makes the handle non-blocking and records where notifications go. A null target is allowed: read
// events then have nowhere to go, and AsyncClose closes directly.
int CXRSocket::AsyncSelect(CXRNotifyTarget* target, unsigned message, long eventMask) {
  m_lastError = 0;
  int flags = ::fcntl(m_socket, F_GETFL);
  if (flags < 0 || ::fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) != 0) {
    StoreErrno(errno);
    Trace(DBG_TRACE6, "Error adding socket %d to async select %ld\n", m_socket,
          static_cast<long>(m_lastError));
    return -1;
  }
  // Set only once the handle really is non-blocking, because StreamSendFailed and
  // GenerateReadEvent act on this flag.
  m_blocking = 0;
  m_target = target;
  m_message = message;
  m_eventMask = eventMask;
  // The first target registered while the manager has no address-change socket also receives the
  // address-change notifications.
  if (m_manager && m_manager->GetChangesSocket() == nullptr && target != nullptr)
    m_manager->SetChangesSocket(target, message);
  return 0;
}

// Lets the target close the socket when it handles the notification. If there is no target or the
// post fails, the socket is closed here instead.
void CXRSocket::AsyncClose(int error) {
  Trace(DBG_TRACE6, "Async Close %d\n", error);
  if (m_target == nullptr ||
      !m_target->PostSocketNotify(m_message, m_socket, XRMakeEventWord(XR_FD_CLOSE, error)))
    Close();
}

// Posts a read event only if nothing has been read since the last call. After a Receive, the first
// call just clears the flag and the second one posts. Blocking sockets get no such events.
void CXRSocket::GenerateReadEvent(int error) {
  if (m_readFlag || m_blocking) {
    m_readFlag = 0;
    return;
  }
  if ((m_eventMask & XR_FD_READ) == 0) return;
  if (m_target == nullptr ||
      !m_target->PostSocketNotify(m_message, m_socket, XRMakeEventWord(XR_FD_READ, error)))
    Trace(DBG_ERROR, "Error Generating FD_READ.\n");
}

void CXRSocket::FreeQueue() {
  std::lock_guard<std::recursive_mutex> guard(m_queueLock);
  for (auto& entry : m_sendQueue) std::free(entry.data);
  m_sendQueue.clear();
}

size_t CXRSocket::GetQueuedCount() const {
  std::lock_guard<std::recursive_mutex> guard(m_queueLock);
  return m_sendQueue.size();
}

// Drops unsent messages and any half-received one, and returns 0 in each case. A second call finds
// no handle and has only empty buffers to clear. The queue lock is held throughout, so no send can
// be using the handle meanwhile.
int CXRSocket::Close() {
  std::lock_guard<std::recursive_mutex> guard(m_queueLock);
  m_lastError = 0;
  // Comes before the check of the switch, so the rule is withdrawn even when the handle has to
  // stay open.
  if (m_manager) m_manager->RemoveFWRule(m_listenPort, 6);
  if (!SendsEnabled()) {
    Trace(DBG_TRACE1, "Close Disabled. Socket %d.\n", m_socket);
    return 0;
  }
  if (m_socket != INVALID_SOCKET) {
    if (m_manager) {
      // The manager looks sockets up by handle, so its entry has to go before the system can give
      // the same number to a new socket.
      m_manager->RemoveSocket(m_socket);
    } else {
      ::close(m_socket);
    }
    m_socket = INVALID_SOCKET;
  }
  FreeQueue();
  ResetReceiveState();
  m_datagramCount = 0;
  return 0;
}

// Gives the bound address and the port in host order, including one the system chose when Create
// was given port 0. On failure the outputs are empty and 0, and m_lastError has the reason.
void CXRSocket::GetSockName(std::string& address, unsigned& port) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  address.clear();
  port = 0;
  if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    StoreErrno(errno);
    return;
  }
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
  address = text;
  port = ntohs(local.sin_port);
}

// Returns 1 on success and 0 on failure, the reverse of methods such as Connect and SetSockOption,
// where 0 is success.
int CXRSocket::GetPeerName(std::string& address, unsigned& port) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  address.clear();
  port = 0;
  if (::getpeername(m_socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    StoreErrno(errno);
    return 0;
  }
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  address = text;
  port = ntohs(peer.sin_port);
  return 1;
}

// The level comes last here, not first as in setsockopt.
int CXRSocket::SetSockOption(int option, const void* value, socklen_t length, int level) {
  int rc = ::setsockopt(m_socket, level, option, value, length);
  if (rc != 0) StoreErrno(errno);
  return rc;
}

bool CXRSocket::IOCtl(unsigned long command, unsigned long* argument) {
  // Requests such as FIONREAD work on an int, while unsigned long is wider on 64-bit Linux, so the
  // value passes through an int copy. Switching blocking mode this way does not update m_blocking;
  // AsyncSelect does.
  int value = argument ? static_cast<int>(*argument) : 0;
  int rc = ::ioctl(m_socket, command, &value);
  if (rc != 0) {
    StoreErrno(errno);
    return false;
  }
  if (argument) *argument = static_cast<unsigned long>(value);
  return true;
}

void CXRSocket::SaveDestAddr(const char* address, unsigned short port) {
  m_destAddr = sockaddr_in{};
  m_destAddr.sin_family = AF_INET;
  // Stored as given, so the port must already be in network order, unlike the ports passed to
  // Create and Connect.
  m_destAddr.sin_port = port;
  if (address == nullptr || inet_pton(AF_INET, address, &m_destAddr.sin_addr) != 1)
    m_destAddr.sin_addr.s_addr = INADDR_NONE;
}

// Prints the header fields when tracing is on at this level. Sockets whose header is smaller than
// MSG_HEADER are skipped, since the copy below would read past it.
void CXRSocket::TraceMsgHeader(const uint8_t* header, const char* tag) {
  if (header == nullptr || m_headerSize < static_cast<int>(kMsgHeaderSize)) return;
  if (!dbg_IsEnabled(m_dbgId, DBG_TRACE6)) return;
  MSG_HEADER h;
  // Copied rather than cast, because the byte buffer need not be aligned for the structure.
  std::memcpy(&h, header, sizeof h);
  Trace(DBG_TRACE6, "%s MSG_HEADER in socket %d:\n", tag, m_socket);
  Trace(DBG_TRACE6, "    msg_id\t= %d\n", h.msg_id);
  Trace(DBG_TRACE6, "    code\t= %ld\n", static_cast<long>(h.code));
  Trace(DBG_TRACE6, "    MoreInfo\t= %ld\n", static_cast<long>(h.MoreInfo));
  Trace(DBG_TRACE6, "    AckNumber = %d\n", h.AckNumber);
  Trace(DBG_TRACE6, "    Length = %ld\n", static_cast<long>(h.Length));
  Trace(DBG_TRACE6, "    lOriginUnCompressedSize = %ld\n",
        static_cast<long>(h.lOriginUnCompressedSize));
  Trace(DBG_TRACE6, "    lRemoteUniqueID = %ld\n", static_cast<long>(h.lRemoteUniqueID));
  Trace(DBG_TRACE6, "    lOldCallID\t= %ld\n", static_cast<long>(h.lOldCallID));
  Trace(DBG_TRACE6, "    lCallID = %ld\n", static_cast<long>(h.lCallID));
}
