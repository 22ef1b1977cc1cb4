/*
 * Keeps one link to a server alive on a background thread and passes what arrives to the program's
 * listeners. The thread connects, waits in poll on the socket and a stop signal, drains whole
 * messages and starts again after a loss. An arriving message enters a list under a position; it
 * then either wakes the request waiting for its number or is handed over by position, dispatched
 * and freed. Sends run on the caller's thread and share the socket with the connection thread
 * under the send lock. Connect sets up the hand-over, socket and stop signal before the thread
 * starts, and Stop joins the thread before it takes them down.
 */
#include "link/CServerConnection.h"

#include "CArchiveStream.h"
#include "link/CServerDispInterface.h"
#include "net/CXRSockMgr.h"
#include "net/CXRSocket.h"
#include "trace/DebugTrace.h"
#include "trace/PhaseMarks.h"
#include "link/MsgHeader.h"
#include "net/SocketErrors.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kBadObjectVersionId = 1078;
// Written as the first byte of the archive. CheckArchiveVersion refuses a larger value, so a
// change of layout needs a higher number here and a branch in Serialize.
constexpr uint8_t kArchiveVersion = 1;
// A request that cannot be written within this time has stalled the link.
constexpr int kSendStallMs = 30000;

using Clock = std::chrono::steady_clock;

// Never returns a negative number, because poll would take that as "wait for ever". Part
// milliseconds are cut off, so 0.9 ms left counts as 0.
int RemainingMs(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Send failures after which the link is given up (the connection thread then reconnects).
bool LosesConnection(int error) {
  switch (error) {
    case sockerr::kNetworkDown:
    case sockerr::kNetworkReset:
    case sockerr::kConnectionAborted:
    case sockerr::kConnectionReset:
    case sockerr::kNotConnected:
    case sockerr::kTimedOut:
    case sockerr::kHostUnreachable:
      return true;
    // Other errors leave the link up, provided that no byte of the message went out; RawSend makes
    // that second check.
    default:
      return false;
  }
}

// Connect failures that leave the socket as it is for the next attempt.
bool KeepsSocket(int error) {
  return error == sockerr::kConnectionRefused || error == sockerr::kNetworkUnreachable ||
         error == sockerr::kTimedOut;
}

// Does not return: the exception leaves Serialize before any member has been changed.
void ShowBadVersionAndAbort() {
  ShowMessageBox(LoadResString(kBadObjectVersionId), MB_OK);
  throw CUserException();
}

}  // namespace

CServerConnection::CServerConnection(const std::string& serverAddress, CXRSockMgr* manager)
    : m_serverAddress(serverAddress), m_manager(manager) {}

// Joins the thread if it still runs. The subclass part is already gone here, so virtual calls the
// thread makes while this waits reach the base versions.
CServerConnection::~CServerConnection() { Stop(0); }

// AckNumber stays 0 from the zeroed header, which marks the message as expecting no reply. The
// copy through memcpy spares the caller any alignment rule for the buffer.
void CServerConnection::BuildKeepAlive(uint8_t* header30) {
  MSG_HEADER header{};
  header.msg_id = kKeepAliveMsgId;
  header.code = -1;
  header.Length = static_cast<int32_t>(kMsgHeaderSize);
  std::memcpy(header30, &header, sizeof header);
}

// Creates a new handle in the existing socket object, or makes the object first. Once the thread
// runs, the caller must hold m_sendLock, since RawSend uses the same object.
bool CServerConnection::CreateSocket() {
  if (m_socket == nullptr) {
    // A socket from the manager is released through the manager, one made here with delete; the
    // OwnsSocket tests in Connect and Stop tell them apart.
    m_socket = m_manager
                   ? m_manager->AllocNewSocket(static_cast<int>(kMsgHeaderSize),
                                               static_cast<int>(kMsgLengthOffset), nullptr, false)
                   : new CXRSocket(static_cast<int>(kMsgHeaderSize),
                                   static_cast<int>(kMsgLengthOffset), false);
  }
  // All bits set means that no address has been chosen yet. The manager's answer is stored, so
  // later sockets of this connection reuse it.
  if (m_localAddress.load() == 0xFFFFFFFFu && m_manager)
    m_localAddress = m_manager->GetLocalIPAddressDw();
  if (m_bindExplicit.load()) {
    in_addr bind{htonl(m_localAddress.load())};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &bind, text, sizeof text);
    m_socket->SetBindOverride(text);
  }
  if (m_socket->Create(0, m_localAddress.load(), 1, true) == INVALID_SOCKET) return false;
  // The thread waits in poll together with the stop signal and never blocks in a call.
  int fd = m_socket->GetSocket();
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  m_socket->SetNonBlocking();
  return true;
}

void CServerConnection::SetLocalAddress(uint32_t address) {
  // The address is stored before the flag, so a connection thread that sees the flag also sees the
  // new address. A socket that already exists keeps its binding.
  m_localAddress = address;
  m_bindExplicit = true;
}

std::string CServerConnection::GetBoundAddressText() {
  // The lock keeps the connection thread from closing the handle between the validity test and
  // getsockname.
  std::lock_guard<std::mutex> guard(m_sendLock);
  if (m_socket == nullptr || !m_socket->IsValid()) return {};
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(m_socket->GetSocket(), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
      local.sin_addr.s_addr == INADDR_ANY)
    return {};
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
  return text;
}

// The caller holds m_sendLock, so no write is using the handle when it goes.
void CServerConnection::CloseSocketLocked() {
  if (m_socket == nullptr || !m_socket->IsValid()) return;
  // Only the handle goes; the object is kept for the next Create. (The object's Close
  // leaves the handle open while the manager has sends disabled, and the next Create
  // would then lose it.)
  SOCKET handle = m_socket->GetSocket();
  if (m_manager && m_manager->OwnsSocket(m_socket)) {
    m_manager->RemoveSocket(handle);
  } else {
    ::close(handle);
  }
  // Marks the object as empty, which ConnectOnce takes as the order to create a handle before it
  // connects.
  m_socket->SetSocket(INVALID_SOCKET);
}

void CServerConnection::RecreateSocket() {
  // Close and create share one lock, so a sender sees either the old handle or the result of the
  // create. A failed create is not reported here; ConnectOnce tries again when the handle is
  // invalid.
  std::lock_guard<std::mutex> guard(m_sendLock);
  CloseSocketLocked();
  CreateSocket();
}

bool CServerConnection::Connect(const char* serverAddress, CXRSockMgr* manager,
                                EServerHandOver handOver) {
  // A thread that ended because a listener called Stop is still joinable, so Stop must run once
  // more from another thread before a new Connect succeeds.
  if (m_thread.joinable()) return false;
  if (serverAddress != nullptr) m_serverAddress = serverAddress;
  if (manager != nullptr) m_manager = manager;

  // The hand-over and the waker are set before the thread starts because the thread reads them
  // without a lock.
  m_handOver = handOver;
  m_waker.reset();
  if (handOver == EServerHandOver::kQueued) {
    IServerHandOverFactory* factory = ServerHandOverFactory();
    if (factory != nullptr) m_waker = factory->CreateWaker(*this);
    if (m_waker == nullptr) {
      m_handOver = EServerHandOver::kNone;
      return false;
    }
  }

  // Stop leaves no socket object behind, so one found here comes from an earlier Connect that
  // failed after making it.
  if (m_socket != nullptr) {
    if (m_manager && m_manager->OwnsSocket(m_socket)) {
      m_manager->RemoveSocket(m_socket);
    } else {
      delete m_socket;
    }
    m_socket = nullptr;
  }
  if (!CreateSocket()) {
    m_waker.reset();
    m_handOver = EServerHandOver::kNone;
    return false;
  }
  // Nothing reads the counter back, so one write leaves it readable and each later poll on it
  // returns at once. Stop closes it, which gives the next run a fresh signal.
  if (m_stopFd < 0) m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_stopFd < 0) {
    m_waker.reset();
    m_handOver = EServerHandOver::kNone;
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(m_listLock);
    m_lastAckNumber = 0;
    m_awaited = 0;
    m_replyPosition = 0;
    m_replySignal = false;
    std::fill(std::begin(m_abandoned), std::end(m_abandoned), false);
  }
  m_stop = false;
  m_connected = false;
  // While the thread runs without a link this flag is set; Stop clears both flags, and Dispatch
  // uses that to tell a stopped connection from a lost one.
  m_disconnected = true;
  m_thread = std::thread(&CServerConnection::ThreadMain, this);
  return true;
}

void CServerConnection::Stop(int lingerSeconds) {
  if (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()) {
    // A listener on the connection thread cannot wait for its own thread: ask it to end.
    m_stop = true;
    if (m_stopFd >= 0) (void)::eventfd_write(m_stopFd, 1);
    // Nothing is freed here, since the thread is still inside the listener's call. The join and
    // the clean-up are left to a later Stop from another thread or to the destructor.
    return;
  }
  {
    std::lock_guard<std::mutex> guard(m_listLock);
    m_lastAckNumber = 0;
    m_awaited = 0;
  }
  if (m_thread.joinable()) {
    m_stop = true;
    (void)::eventfd_write(m_stopFd, 1);
    // Must come before the clean-up below: the thread uses the socket, the waker and the stop
    // signal until it ends.
    m_thread.join();
    m_connected = false;
    m_disconnected = false;
  }
  // No wake-up can come any more: the hand-over and whatever waits in it go.
  m_waker.reset();
  {
    std::lock_guard<std::mutex> guard(m_postedLock);
    m_posted.clear();
  }
  m_handOver = EServerHandOver::kNone;
  FreeAllReceived();
  if (m_socket != nullptr) {
    if (m_socket->IsValid()) {
      // Linger switched on with 0 seconds makes the close drop unsent data and reset the
      // connection; a positive value lets the close wait that long for the data to go out.
      linger value{1, lingerSeconds < 0 ? 0 : lingerSeconds};
      (void)m_socket->SetSockOption(SO_LINGER, &value, sizeof value, SOL_SOCKET);
    }
    if (m_manager && m_manager->OwnsSocket(m_socket)) {
      m_manager->RemoveSocket(m_socket);
    } else {
      delete m_socket;
    }
    m_socket = nullptr;
  }
  if (m_stopFd >= 0) {
    ::close(m_stopFd);
    m_stopFd = -1;
  }
}

int CServerConnection::WaitSocket(short events, int timeoutMs, short* revents) {
  // Fixed before the loop, so a wait interrupted by a signal resumes with the time left and not
  // with the full time-out.
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // poll skips an entry with a negative descriptor, so without a socket this still waits for the
    // stop signal or the time-out.
    pollfd entries[2] = {{m_socket ? m_socket->GetSocket() : -1, events, 0}, {m_stopFd, POLLIN, 0}};
    int rc = ::poll(entries, 2, timeoutMs < 0 ? -1 : RemainingMs(deadline));
    if (rc < 0 && errno == EINTR) continue;
    // Tested before the socket entry, so a stop wins even when data is ready as well.
    if (rc < 0 || m_stop.load() || (entries[1].revents & POLLIN)) return -1;
    if (rc == 0) return 0;
    if (entries[0].revents & POLLNVAL) return -1;
    // May hold POLLERR or POLLHUP, which poll reports unasked. The callers learn the cause from
    // SO_ERROR or from the next Receive.
    if (revents) *revents = entries[0].revents;
    return 1;
  }
}

void CServerConnection::SleepUnlessStopped(unsigned milliseconds) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!m_stop.load()) {
    int left = RemainingMs(deadline);
    if (left <= 0) return;
    pollfd entry{m_stopFd, POLLIN, 0};
    // Only the stop signal is in the set, so a positive result means stop. An interrupted poll
    // goes round again with the time left.
    if (::poll(&entry, 1, left) > 0) return;
  }
}

bool CServerConnection::ConnectOnce(int& error) {
  error = 0;
  if (!m_socket->IsValid()) {
    std::lock_guard<std::mutex> guard(m_sendLock);
    if (!CreateSocket()) {
      // Falls back to a non-zero code that KeepsSocket does not list, so ThreadMain makes another
      // socket before the next attempt.
      error = m_socket->GetLastError() ? m_socket->GetLastError() : sockerr::kNotSocket;
      return false;
    }
  }
  // The socket does not block, so 0 here does not yet mean connected; the wait for POLLOUT and the
  // SO_ERROR query below settle that.
  if (m_socket->Connect(m_serverAddress.c_str(), m_port.load()) != 0) {
    error = m_socket->GetLastError();
    return false;
  }
  short revents = 0;
  int rc = WaitSocket(POLLOUT, static_cast<int>(kConnectTimeoutMs), &revents);
  if (rc < 0) {
    // Covers both a stop and a failed poll. ThreadMain checks m_stop first and otherwise replaces
    // the socket.
    error = sockerr::kInterrupted;
    return false;
  }
  if (rc == 0) {
    error = sockerr::kTimedOut;
    return false;
  }
  // A socket also becomes writable when its connect has failed, so readiness alone proves nothing;
  // SO_ERROR holds the real outcome.
  int soError = 0;
  socklen_t length = sizeof soError;
  if (::getsockopt(m_socket->GetSocket(), SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
    soError = errno;
  if (soError != 0) {
    error = SockErrorFromErrno(soError);
    m_socket->SetLastError(error);
    return false;
  }
  return true;
}

void CServerConnection::ThreadMain() {
  while (!m_stop.load()) {
    int error = 0;
    if (!ConnectOnce(error)) {
      if (m_stop.load()) break;
      if (!KeepsSocket(error)) RecreateSocket();
      SleepUnlessStopped(kReconnectDelayMs);
      continue;
    }

    // Set before m_disconnected is cleared, so Dispatch does not find both false and take the
    // connection for stopped. It also precedes OnConnect, because RawSend refuses to send until it
    // is true.
    m_connected = true;
    m_disconnected = false;
    OnConnect();

    bool lost = false;
    // The interval is read again on each turn, so a change takes effect after the current wait.
    // Its largest value, 65535 seconds, gives 65,535,000 ms, which still fits an int.
    while (!m_stop.load() && !lost) {
      // An interval of 0 would send keep-alives without pause.
      int timeoutMs = std::max<int>(1, m_keepAliveInterval.load()) * 1000;
      short revents = 0;
      int rc = WaitSocket(POLLIN | POLLPRI, timeoutMs, &revents);
      if (rc < 0) {
        lost = !m_stop.load();
        break;
      }
      if (rc == 0) {
        // A time-out means that nothing arrived for the whole interval; requests sent meanwhile do
        // not postpone it. The result is not needed, since a send that loses the link shuts the
        // socket down and the next wait notices.
        if (m_sendKeepAlive.load()) SendKeepAlive();
        continue;
      }
      if ((revents & POLLPRI) && !(revents & POLLIN)) {
        lost = true;
        break;
      }
      // Reads until the socket would block, because one wake-up can cover several messages. The
      // size report comes before OnReceive, which takes ownership and may already have freed the
      // message when it returns.
      while (!m_stop.load()) {
        long length = 0;
        uint8_t* message = m_socket->Receive(length);
        if (message != nullptr) {
          ReportCompleteMessage(message, length);
          OnReceive(message);
          continue;
        }
        // Null with length -1 means that the link is gone; null with any other length means that
        // no whole message is there yet.
        if (length == -1) {
          lost = true;
          break;
        }
        if (SockIsWouldBlock(m_socket->GetLastError())) break;
      }
      if (!lost) ReportPendingMessage();
    }

    ReportAbandonedMessage();
    if (!m_stop.load()) RecreateSocket();
    // Runs after a stop as well, so a request still waiting for its reply is released; the socket
    // is then left for Stop to close.
    ConnectionLost();
  }
}

void CServerConnection::ReportPendingMessage() {
  // For a long message with a waker, m_progressOpen is set further down, so the mark is made on
  // the first report only.
  if (phase::MarksOn() && !m_progressOpen) {
    long total = 0, got = 0;
    if (m_socket->GetPendingMessage(total, got) != nullptr && total >= m_progressThreshold)
      phase::Mark("receiving", total);
  }
  if (m_waker == nullptr) return;
  long length = 0, read = 0;
  const uint8_t* message = m_socket->GetPendingMessage(length, read);
  if (message == nullptr || length < m_progressThreshold) return;
  const auto now = std::chrono::steady_clock::now();
  // The first report of a message goes at once: the total is known from its header.
  if (m_progressOpen && now - m_progressAt < std::chrono::milliseconds(kProgressIntervalMs)) return;
  m_progressOpen = true;
  // Kept because ReportAbandonedMessage needs the id after the partly read message is gone.
  m_progressMsgId = message[offsetof(MSG_HEADER, msg_id)];
  m_progressAt = now;
  m_waker->ReceiveProgress(m_progressMsgId, read, length);
}

void CServerConnection::ReportCompleteMessage(const uint8_t* message, long length) {
  // Database messages (18) of any size, for the load's timeline.
  if (phase::MarksOn() && message[offsetof(MSG_HEADER, msg_id)] == 18)
    phase::Mark("received", length);
  // A long message that arrived in one go gets just this report, which ignores the throttle.
  // Leaving early for a short one is harmless to m_progressOpen, which is set only for messages at
  // or above the threshold.
  if (m_waker == nullptr || length < m_progressThreshold) return;
  m_progressOpen = false;
  m_waker->ReceiveProgress(message[offsetof(MSG_HEADER, msg_id)], length, length);
}

void CServerConnection::ReportAbandonedMessage() {
  if (!m_progressOpen) return;
  m_progressOpen = false;
  // Zero of zero closes the progress that was opened for a message that will not be completed.
  if (m_waker) m_waker->ReceiveProgress(m_progressMsgId, 0, 0);
}

void CServerConnection::ConnectionLost() {
  m_connected = false;
  m_disconnected = true;
  {
    std::lock_guard<std::mutex> guard(m_listLock);
    // The signal without a reply position tells SendAndWait that the link was lost. A reply that
    // came in just before keeps its position and is still delivered.
    m_replySignal = true;
    m_lastAckNumber = 0;
    // Cleared so that SendAndWait does not mark its number as abandoned: numbering starts again at
    // 1, and old marks belong to the old link.
    m_awaited = 0;
    std::fill(std::begin(m_abandoned), std::end(m_abandoned), false);
  }
  m_replyEvent.notify_all();
  // Called after the lock is released, because OnDisconnect and the OnReceive below it take
  // m_listLock themselves.
  OnDisconnect();
}

void CServerConnection::QueueConnectionState(int moreInfo) {
  // Allocated with malloc because the received list releases its messages with free. OnReceive
  // takes ownership, so the state change keeps its place among the messages from the wire.
  uint8_t* message = static_cast<uint8_t*>(std::malloc(kMsgHeaderSize));
  if (message == nullptr) return;
  MSG_HEADER header{};
  header.msg_id = kConnectionStateMsgId;
  header.code = -1;
  header.Length = static_cast<int32_t>(kMsgHeaderSize);
  header.MoreInfo = moreInfo;
  std::memcpy(message, &header, sizeof header);
  OnReceive(message);
}

void CServerConnection::OnConnect() { QueueConnectionState(1); }

void CServerConnection::OnDisconnect() {
  {
    std::lock_guard<std::mutex> guard(m_listLock);
    m_awaited = 0;
  }
  QueueConnectionState(0);
}

// OnReceive calls this with m_listLock held, so an override must not take that lock. Number 0
// means "no reply", so it does not match even while nothing is awaited.
bool CServerConnection::IsAwaitedReply(const uint8_t* message) const {
  uint8_t ack = message[offsetof(MSG_HEADER, AckNumber)];
  return ack != 0 && ack == m_awaited;
}

void CServerConnection::OnReceive(uint8_t* message) {
  if (message == nullptr) return;
  uint8_t ack = message[offsetof(MSG_HEADER, AckNumber)];
  MsgPosition position = 0;
  bool awaited = false;
  {
    std::lock_guard<std::mutex> guard(m_listLock);
    // Only the first match is the reply. If 7 is awaited and two messages carry 7 before the
    // request wakes, the second goes to the listeners like any other message.
    if (IsAwaitedReply(message) && m_replyPosition == 0) {
      awaited = true;
    } else if (ack != 0 && m_abandoned[ack]) {
      // The request gave up on this reply: nobody may see it.
      m_abandoned[ack] = false;
      std::free(message);
      return;
    }
    position = m_nextPosition++;
    m_received.emplace(position, message);
    if (awaited) {
      m_replyPosition = position;
      m_replySignal = true;
    }
  }
  if (awaited) {
    m_replyEvent.notify_all();
    // A reply is not handed over: the caller of SendAndWait gets its position and has to remove
    // it.
    return;
  }
  PostToGuiThread(position);
}

void CServerConnection::PostToGuiThread(MsgPosition position) { HandOver(position); }

void CServerConnection::HandOver(MsgPosition position) {
  switch (m_handOver) {
    case EServerHandOver::kNone:
      // The message stays in the received list until it is removed by position or Stop frees it.
      break;
    case EServerHandOver::kCallingThread:
      Dispatch(position);
      break;
    case EServerHandOver::kQueued: {
      {
        std::lock_guard<std::mutex> guard(m_postedLock);
        // Queued before the wake-up, so the woken thread finds it. The lock is released before
        // Wake, which may lead straight to DispatchNextHandedOver.
        m_posted.push_back(position);
      }
      if (m_waker == nullptr || !m_waker->Wake()) {
        std::lock_guard<std::mutex> guard(m_postedLock);
        // Searched for rather than taken from the end, because PumpPendingMessages may have
        // removed it already or newer positions may follow it.
        auto at = std::find(m_posted.begin(), m_posted.end(), position);
        if (at != m_posted.end()) m_posted.erase(at);
      }
      break;
    }
  }
}

void CServerConnection::Dispatch(MsgPosition position) {
  const uint8_t* message = GetReceivedMessage(position);
  if (message == nullptr) return;
  // Length and id are copied now because a listener may call Stop, which frees the message before
  // they are used again below.
  const int32_t length = ReadWire<int32_t>(message + kMsgLengthOffset);
  const uint8_t msgId = message[offsetof(MSG_HEADER, msg_id)];
  const bool reported = m_waker != nullptr && length >= m_progressThreshold;
  if (reported) m_waker->Handling(msgId, length, true);
  // No lock is held during the calls, so a listener may send or stop. The condition turns false
  // once Stop has begun or has cleared both flags.
  CServerDispInterface::DispatchToListeners(this, message, [this] {
    return !m_stop.load() && (m_connected.load() || m_disconnected.load());
  });
  // A listener may have stopped the connection (and with it the waker).
  if (reported && m_waker != nullptr) m_waker->Handling(msgId, length, false);
  // Finds nothing, and does no harm, if a listener has already removed the message or stopped the
  // connection.
  RemoveReceivedMessage(position);
}

bool CServerConnection::DispatchNextHandedOver() {
  MsgPosition position = 0;
  {
    std::lock_guard<std::mutex> guard(m_postedLock);
    if (m_posted.empty()) return false;
    position = m_posted.front();
    // Removed before the dispatch, so a listener that pumps again gets the next message and not
    // this one a second time.
    m_posted.pop_front();
  }
  Dispatch(position);
  return true;
}

void CServerConnection::PumpPendingMessages() {
  if (m_handOver != EServerHandOver::kQueued) return;
  // Also takes messages that arrive during the loop. Wake-ups still pending for them later find an
  // empty queue, which DispatchNextHandedOver reports as false.
  while (DispatchNextHandedOver()) {
  }
}

size_t CServerConnection::GetHandedOverCount() const {
  std::lock_guard<std::mutex> guard(m_postedLock);
  return m_posted.size();
}

// The lock covers the look-up only. The pointer stays good until the position is removed or Stop
// frees the list.
const uint8_t* CServerConnection::GetReceivedMessage(MsgPosition position) const {
  std::lock_guard<std::mutex> guard(m_listLock);
  auto at = m_received.find(position);
  return at == m_received.end() ? nullptr : at->second;
}

void CServerConnection::RemoveReceivedMessage(MsgPosition position) {
  uint8_t* message = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_listLock);
    auto at = m_received.find(position);
    if (at == m_received.end()) return;
    message = at->second;
    // Taken out under the lock, so of two callers with the same position only one gets to free the
    // message.
    m_received.erase(at);
  }
  std::free(message);
}

size_t CServerConnection::GetReceivedCount() const {
  std::lock_guard<std::mutex> guard(m_listLock);
  return m_received.size();
}

void CServerConnection::FreeAllReceived() {
  std::map<MsgPosition, uint8_t*> all;
  {
    std::lock_guard<std::mutex> guard(m_listLock);
    all.swap(m_received);
    // The reply position would otherwise name a message that is about to be freed.
    m_replyPosition = 0;
  }
  for (auto& entry : all) std::free(entry.second);
}

int CServerConnection::RawSend(const uint8_t* message, int length, bool /*fromConnectionThread*/) {
  // Held for the whole message, so a keep-alive from the connection thread cannot land in the
  // middle of a request.
  std::lock_guard<std::mutex> guard(m_sendLock);
  if (!m_connected.load() || m_socket == nullptr || !m_socket->IsValid()) return -1;
  int fd = m_socket->GetSocket();
  if (length >= static_cast<int>(kMsgHeaderSize)) m_socket->TraceMsgHeader(message, "Tx");
  // One limit for the whole message: each part that gets through does not start the 30 seconds
  // afresh.
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSendStallMs);
  int sent = 0;
  while (sent < length) {
    // MSG_NOSIGNAL turns a write to a closed link into an error code instead of a SIGPIPE that
    // could end the process.
    ssize_t n =
        ::send(fd, message + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    int err = n < 0 ? errno : EPIPE;
    if (err == EINTR) continue;
    int error = SockErrorFromErrno(err);
    if (err == EAGAIN || err == EWOULDBLOCK) {
      pollfd entries[2] = {{fd, POLLOUT, 0}, {m_stopFd, POLLIN, 0}};
      int left = RemainingMs(deadline);
      int rc = left > 0 ? ::poll(entries, 2, left) : 0;
      if (rc > 0 && !(entries[1].revents & POLLIN)) continue;
      if (rc < 0 && errno == EINTR) continue;
      // Used for a passed deadline and for a stop alike. LosesConnection lists it, so the link is
      // shut down even if no byte was written.
      error = sockerr::kTimedOut;
    }
    m_socket->SetLastError(error);
    // A lost link, or a message cut in the middle: the stream cannot go on. Shutting it
    // down (rather than closing the handle under the connection thread) makes the thread
    // see the loss and reconnect.
    if (LosesConnection(error) || sent > 0) ::shutdown(fd, SHUT_RDWR);
    return -1;
  }
  return sent;
}

void CServerConnection::SendKeepAlive() {
  uint8_t message[kMsgHeaderSize];
  BuildKeepAlive(message);
  RawSend(message, static_cast<int>(kMsgHeaderSize), true);
}

int CServerConnection::SendNoWait(uint8_t* message) {
  if (message == nullptr) return -1;
  // The length comes from the message's own header, so it must match the buffer; a value below the
  // header size is refused.
  int32_t length = ReadWire<int32_t>(message + kMsgLengthOffset);
  if (length < static_cast<int32_t>(kMsgHeaderSize)) return -1;
  message[offsetof(MSG_HEADER, AckNumber)] = 0;
  return RawSend(message, length, false);
}

// There is one set of wait fields, so only one request can wait at a time; a second call would
// replace the awaited number of the first.
int CServerConnection::SendAndWait(uint8_t* message, MsgPosition& replyPosition,
                                   unsigned waitSeconds) {
  replyPosition = 0;
  if (message == nullptr) return -1;
  int32_t length = ReadWire<int32_t>(message + kMsgLengthOffset);
  if (length < static_cast<int32_t>(kMsgHeaderSize)) return -1;

  // Arm the wait before the request is written, so that a fast reply cannot be missed.
  uint8_t number = 0;
  {
    std::lock_guard<std::mutex> guard(m_listLock);
    // Runs 254, 255, 1 and so on, leaving out 0, which stands for "no reply wanted".
    m_lastAckNumber = m_lastAckNumber >= 255 ? 1 : static_cast<uint8_t>(m_lastAckNumber + 1);
    number = m_lastAckNumber;
    m_awaited = number;
    m_replyPosition = 0;
    m_replySignal = false;
    // The number may carry a mark from 255 requests ago, which would make OnReceive drop a valid
    // reply once the wait has ended.
    m_abandoned[number] = false;
  }
  message[offsetof(MSG_HEADER, AckNumber)] = number;
  int bytes = RawSend(message, length, false);

  unsigned seconds = waitSeconds == kUseAckTimeout ? m_ackTimeout.load() : waitSeconds;
  UserInteraction().BeginWaitCursor();
  int result = -1;
  {
    std::unique_lock<std::mutex> guard(m_listLock);
    // The condition is tested before sleeping, so a reply that arrived during the send is taken at
    // once, and a wake-up without a signal goes on waiting.
    m_replyEvent.wait_for(guard, std::chrono::seconds(seconds), [this] { return m_replySignal; });
    if (m_replySignal && m_replyPosition != 0) {
      replyPosition = m_replyPosition;
      result = bytes;
    } else if (m_awaited == number) {
      // Reached on a plain time-out. If request 7 gives up, a later message numbered 7 is freed in
      // OnReceive; after a loss m_awaited is 0 and no mark is left.
      m_abandoned[number] = true;
    }
    m_awaited = 0;
    m_replyPosition = 0;
    m_replySignal = false;
  }
  UserInteraction().EndWaitCursor();
  return result;
}

void CServerConnection::Serialize(CArchiveStream& archive) {
  if (archive.IsStoring()) {
    // The order and widths here are the file format: version byte, address, flag as 32 bits, then
    // three 16-bit values. The reading half below must match.
    archive << kArchiveVersion << m_serverAddress
            << static_cast<int32_t>(m_sendKeepAlive.load() ? 1 : 0) << m_keepAliveInterval.load()
            << m_ackTimeout.load() << m_port.load();
    return;
  }
  uint8_t version = 0;
  archive >> version;
  CheckArchiveVersion(version);
  std::string address;
  int32_t keepAlive = 0;
  uint16_t interval = 0, timeout = 0, port = 0;
  // Read into locals first, so an exception during reading leaves the connection's settings as
  // they were.
  archive >> address >> keepAlive >> interval >> timeout >> port;
  m_serverAddress = address;
  m_sendKeepAlive = keepAlive != 0;
  m_keepAliveInterval = interval;
  m_ackTimeout = timeout;
  m_port = port;
}

void CServerConnection::CheckArchiveVersion(uint8_t version) {
  // Versions 0 and 1 pass and are read with the same layout; 2 or more shows the message and
  // throws.
  if (version > kArchiveVersion) ShowBadVersionAndAbort();
}
