#pragma once

#include <netinet/in.h>

// A TCP socket handle with its remote port. The handle is -1 when there is none.
class pldxSocketBase {
 public:
  explicit pldxSocketBase(int port);
  virtual ~pldxSocketBase();
  pldxSocketBase(const pldxSocketBase&) = delete;
  pldxSocketBase& operator=(const pldxSocketBase&) = delete;

  int Handle() const { return m_handle; }
  int Port() const { return m_port; }

  // Ends both directions without releasing the handle: a thread blocked in recv on it wakes
  // with 0. The handle is released only by Close, after that thread has let go of it.
  void Shutdown();
  void Close();

 protected:
  int m_port = 0;
  int m_handle = -1;
  sockaddr_in m_localAddress{};  // prepared for a bind the client never makes
};
