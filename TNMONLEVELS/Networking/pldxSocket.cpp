/*
 * Creates an IPv4 TCP socket, connects it and sends whole buffers. If the constructor gets no
 * socket, the handle stays -1 and Connect and SendAll fail at once. Errors are raised as
 * pldxException and caught in the same method, which copies code and text to m_lastError and
 * m_lastErrorText.
 */
#include "pldxSocket.h"

#include "FormatSocketError.h"
#include "pldxException.h"
#include "pldxHostInfo.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>

// POSIX sockets need no process-wide initialisation.
bool pldxSocket::Startup() { return true; }

pldxSocket::pldxSocket(int port) : pldxSocketBase(port) {
  try {
    m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_handle < 0) {
      int code = 0;
      PLDX_THROW(code, FormatSocketError("", code));
    }
  } catch (pldxException& e) {
    e.Handle();
    m_lastError = e.ErrorCode();
    m_lastErrorText = e.Message();
    m_handle = -1;
  }
}

pldxSocket::~pldxSocket() = default;

bool pldxSocket::Connect(const std::string& host, int kind) {
  if (m_handle < 0) return false;
  try {
    const pldxHostInfo info(host, kind);
    const std::string address = info.AddressText();
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(m_port));
    // A host that could not be resolved arrives here as an empty address and fails before
    // connect() is tried.
    if (address.empty() || inet_pton(AF_INET, address.c_str(), &remote.sin_addr) != 1) {
      PLDX_THROW(EDESTADDRREQ, FormatSocketErrorCode("error calling connect():\n", EDESTADDRREQ));
    }
    int rc;
    do {
      rc = ::connect(m_handle, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      int code = 0;
      PLDX_THROW(code, FormatSocketError("error calling connect():\n", code));
    }
    return true;
  } catch (pldxException& e) {
    e.Handle();
    m_lastError = e.ErrorCode();
    m_lastErrorText = e.Message();
    return false;
  }
}

long pldxSocket::SendAll(const void* data, std::size_t length) {
  if (m_handle < 0) return -1;
  const auto* bytes = static_cast<const char*>(data);
  std::size_t sent = 0;
  try {
    while (sent < length) {
      // MSG_NOSIGNAL makes a closed connection return EPIPE; otherwise SIGPIPE would by default
      // end the process.
      const ssize_t n = ::send(m_handle, bytes + sent, length - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int code = 0;
        PLDX_THROW(code, FormatSocketError("error calling send():\n", code));
      }
      sent += static_cast<std::size_t>(n);
    }
  } catch (pldxException& e) {
    e.Handle();
    m_lastError = e.ErrorCode();
    m_lastErrorText = e.Message();
  }
  // After an error this is the count sent before it, for example 4096 of 10000, so callers must
  // compare it with length.
  return static_cast<long>(sent);
}
