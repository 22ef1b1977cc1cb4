#pragma once

#include "pldxSocketBase.h"

#include <cstddef>
#include <string>

// Blocking TCP client socket. Operations report failure by their return value.
class pldxSocket : public pldxSocketBase {
 public:
  // Kept for the callers' start-up sequence; POSIX sockets need no start-up.
  static bool Startup();

  explicit pldxSocket(int port);
  ~pldxSocket() override;

  // Connects to host (kind as pldxHostInfo) on the stored port; false on any failure.
  virtual bool Connect(const std::string& host, int kind);

  // Sends all bytes, resuming after partial sends. Returns the bytes sent (short of length
  // when the connection failed), -1 without a handle. Never raises SIGPIPE.
  long SendAll(const void* data, std::size_t length);

  int LastError() const { return m_lastError; }
  const std::string& LastErrorText() const { return m_lastErrorText; }

 private:
  int m_lastError = 0;
  std::string m_lastErrorText;
};
