#pragma once

// Reads whole messages (header, then ExtraLen bytes) from a blocking stream, asking the
// stream only for the bytes still missing. One reader per connection.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <vector>

class CCommandReader {
 public:
  // Receives up to `size` bytes; returns the count, 0 when the peer closed, -1 on error.
  using RecvFunction = std::function<ssize_t(void* buffer, std::size_t size)>;

  CCommandReader(RecvFunction recv, int socketHandle);

  // One whole message into `message`; false when a receive failed or the peer closed
  // (the partial message is dropped and the reader starts over with a header).
  bool ReadMessage(std::vector<uint8_t>& message);
  int LastError() const { return m_lastError; }

 private:
  enum class Stage { Header, Body };

  bool PeekOnMsgHdr();
  void Reset();

  RecvFunction m_recv;
  int m_socket;
  Stage m_stage = Stage::Header;
  uint8_t m_header[16] = {};
  std::size_t m_headerCount = 0;
  std::size_t m_total = 0;
  std::vector<uint8_t> m_message;
  std::size_t m_bodyCount = 0;
  int m_lastError = 0;
};
