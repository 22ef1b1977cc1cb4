/*
 * Cuts a byte stream into messages in two stages: it collects the fixed header, sizes the buffer
 * from it, then fills in the rest. The counters live in the object and Reset puts them back after
 * each message or failure, so each call to ReadMessage begins at a header.
 */
#include "CCommandReader.h"

#include "DebugCommandHeader.h"
#include "ToolTrace.h"

#include <cerrno>
#include <cstring>

CCommandReader::CCommandReader(RecvFunction recv, int socketHandle)
    : m_recv(std::move(recv)), m_socket(socketHandle) {}

void CCommandReader::Reset() {
  m_stage = Stage::Header;
  m_headerCount = 0;
  m_total = 0;
  m_bodyCount = 0;
  m_message.clear();
}

bool CCommandReader::PeekOnMsgHdr() {
  while (m_headerCount < sizeof m_header) {
    const ssize_t n = m_recv(m_header + m_headerCount, sizeof m_header - m_headerCount);
    if (n < 0 && errno == EINTR) continue;
    TOOL_TRACE("PeekOnMsgHdr(): Received %d in Socket %d\n", static_cast<int>(n), m_socket);
    if (n <= 0) {
      // Zero means the peer closed; errno is not set by that, so the error is recorded as 0.
      m_lastError = n < 0 ? errno : 0;
      return false;
    }
    m_headerCount += static_cast<std::size_t>(n);
  }
  const DebugCommandHeader header = DebugCommandHeader::Decode(m_header);
  // The buffer holds header and extra data together, so an ExtraLen of 20 gives kSize + 20 bytes,
  // of which the first kSize are counted as read. With ExtraLen 0 the body loop does not run.
  m_total = DebugCommandHeader::kSize + header.ExtraLen;
  m_stage = Stage::Body;
  m_message.assign(m_total, 0);
  std::memcpy(m_message.data(), m_header, sizeof m_header);
  m_bodyCount = DebugCommandHeader::kSize;
  return true;
}

bool CCommandReader::ReadMessage(std::vector<uint8_t>& message) {
  if (m_stage == Stage::Header && !PeekOnMsgHdr()) {
    Reset();
    return false;
  }
  while (m_bodyCount < m_total) {
    const ssize_t n = m_recv(m_message.data() + m_bodyCount, m_total - m_bodyCount);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_lastError = n < 0 ? errno : 0;
      if (n < 0) TOOL_TRACE("Error %d in Socket %d\n\n", m_lastError, m_socket);
      Reset();
      return false;
    }
    m_bodyCount += static_cast<std::size_t>(n);
  }
  TOOL_TRACE("Rx %d bytes in socket %d\n", static_cast<int>(m_total), m_socket);
  message = std::move(m_message);
  Reset();
  return true;
}
