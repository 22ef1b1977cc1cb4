/*
 * Plays the monitor's side of the connection: it listens on an IPv4 address, serves one client at
 * a time on its own thread, answers module-list requests with a prepared list and records the
 * set-level texts it receives. The serving thread and its callers share the list, the records and
 * m_clientFd under m_mutex. The Wait methods sleep on m_changed, which the serving thread signals
 * after it has released the lock.
 */
#include "CMonitorStandIn.h"

#include "CCommandReader.h"
#include "DebugCommandHeader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

CMonitorStandIn::~CMonitorStandIn() { Stop(); }

bool CMonitorStandIn::Start(const std::string& address, uint16_t port) {
  // One listener per object: a second Start needs a Stop first.
  if (m_listenFd >= 0) return false;
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &sin.sin_addr) != 1) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int on = 1;
  // Lets a restart bind the same port while old connections still linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t length = sizeof sin;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 || ::listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &length) != 0) {
    ::close(fd);
    return false;
  }
  m_listenFd = fd;
  // Read back from the socket, because port 0 makes bind pick a free one; m_port then holds the
  // real number.
  m_port = ntohs(sin.sin_port);
  m_stopping = false;
  m_thread = std::thread(&CMonitorStandIn::AcceptLoop, this);
  return true;
}

void CMonitorStandIn::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the lock AcceptLoop takes: a client registered before this is shut down here, and
    // one accepted later is closed when the loop sees the flag.
    m_stopping = true;
    if (m_clientFd >= 0) ::shutdown(m_clientFd, SHUT_RDWR);
  }
  // Wakes the thread from accept4. The descriptor is closed only after the join, so the loop
  // cannot accept on a reused number.
  if (m_listenFd >= 0) ::shutdown(m_listenFd, SHUT_RDWR);
  if (m_thread.joinable()) m_thread.join();
  if (m_listenFd >= 0) ::close(m_listenFd);
  m_listenFd = -1;
}

void CMonitorStandIn::SetModuleList(const std::string& text) {
  std::vector<uint8_t> extra(text.begin(), text.end());
  // A text of 10 characters becomes 13 bytes of extra data; SetModuleListExtra takes its bytes as
  // they are, without added zeros.
  extra.insert(extra.end(), 3, 0);
  SetModuleListExtra(std::move(extra));
}

void CMonitorStandIn::SetModuleListExtra(std::vector<uint8_t> extra) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_moduleListExtra = std::move(extra);
}

std::vector<std::string> CMonitorStandIn::SetLevelTexts() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_setLevels;
}

void CMonitorStandIn::ClearSetLevelTexts() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_setLevels.clear();
}

int CMonitorStandIn::ModuleListRequests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_moduleListRequests;
}

bool CMonitorStandIn::WaitForSetLevels(std::size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The condition is tested before the first wait, so texts that came in earlier count as well.
  // The count is the total since the last ClearSetLevelTexts, and false means the time ran out.
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_setLevels.size() >= count; });
}

bool CMonitorStandIn::WaitForModuleListRequests(int count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_moduleListRequests >= count; });
}

bool CMonitorStandIn::WaitForClient(int timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_clientFd >= 0; });
}

bool CMonitorStandIn::SendRaw(const std::vector<uint8_t>& bytes) {
  // Held for the whole send, so that a caller's bytes and the serving thread's answer do not mix,
  // and so that AcceptLoop cannot close the descriptor half way. Callers must not hold m_mutex
  // themselves.
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_clientFd < 0) return false;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE that
    // would end the process.
    const ssize_t n = ::send(m_clientFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void CMonitorStandIn::DropClient() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only shuts the connection down: the reader in ServeClient then sees the end of the stream, and
  // whoever owns the descriptor closes it.
  if (m_clientFd >= 0) ::shutdown(m_clientFd, SHUT_RDWR);
}

void CMonitorStandIn::AcceptLoop() {
  for (;;) {
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted call or a client that gave up before it was accepted does not end the loop.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the listening socket was shut down
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stopping) {
        ::close(fd);
        return;
      }
      m_clientFd = fd;
    }
    m_changed.notify_all();
    ServeClient(fd);
    {
      // Cleared before the close, so that Stop, DropClient and SendRaw never act on a number that
      // has been given to another file.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_clientFd = -1;
    }
    ::close(fd);
  }
}

// Serves an already connected descriptor on the caller's thread and returns when the peer is done;
// the caller still has to close it.
void CMonitorStandIn::ServeConnection(int fd) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clientFd = fd;
  }
  ServeClient(fd);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_clientFd = -1;
}

void CMonitorStandIn::ServeClient(int fd) {
  CCommandReader reader(
      [fd](void* buffer, std::size_t size) { return ::recv(fd, buffer, size, 0); }, fd);
  std::vector<uint8_t> message;
  while (reader.ReadMessage(message)) {
    const DebugCommandHeader header = DebugCommandHeader::Decode(message.data());
    // A wrong magic ends the connection; a command that is neither of the two below is read and
    // ignored.
    if (header.Magic != DebugCommandHeader::kMagic) break;
    if (header.Command == DBGCMD_MODULE_LIST) {
      std::vector<uint8_t> extra;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_moduleListRequests;
        // Copied under the lock and sent after its release, because SendRaw locks the same mutex.
        extra = m_moduleListExtra;
      }
      m_changed.notify_all();
      SendRaw(DebugCommandHeader::BuildMessage(DBGCMD_MODULE_LIST, extra));
    } else if (header.Command == DBGCMD_SET_LEVEL) {
      std::string text(message.begin() + DebugCommandHeader::kSize, message.end());
      // One closing zero byte is dropped, so the stored text compares equal to a plain string; any
      // further zeros stay.
      if (!text.empty() && text.back() == '\0') text.pop_back();
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_setLevels.push_back(std::move(text));
      }
      m_changed.notify_all();
    }
  }
}
