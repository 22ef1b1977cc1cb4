/*
 * Keeps one socket descriptor and releases it at most once: Close resets the handle to -1, so a
 * repeated call or the destructor cannot close a reused number.
 */
#include "pldxSocketBase.h"

#include <sys/socket.h>
#include <unistd.h>

pldxSocketBase::pldxSocketBase(int port) : m_port(port) {
  m_localAddress.sin_family = AF_INET;
  m_localAddress.sin_port = htons(static_cast<uint16_t>(port));
  m_localAddress.sin_addr.s_addr = htonl(INADDR_ANY);
}

pldxSocketBase::~pldxSocketBase() { Close(); }

void pldxSocketBase::Shutdown() {
  if (m_handle >= 0) ::shutdown(m_handle, SHUT_RDWR);
}

void pldxSocketBase::Close() {
  if (m_handle >= 0) {
    ::close(m_handle);
    m_handle = -1;
  }
}
