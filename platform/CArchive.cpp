/*
 * Appends raw bytes to the shared buffer, or copies them out from a read position that advances by
 * the count.
 */
#include "CArchive.h"

#include <cstring>

void CArchive::Write(const void* data, size_t count) {
  if (m_mode != store) throw CArchiveException("archive is not open for storing");
  const auto* bytes = static_cast<const uint8_t*>(data);
  m_buffer.insert(m_buffer.end(), bytes, bytes + count);
}

void CArchive::Read(void* data, size_t count) {
  if (m_mode != load) throw CArchiveException("archive is not open for loading");
  // Checked before copying, so a refused read moves nothing.
  if (count > Remaining()) throw CArchiveException("unexpected end of archive");
  std::memcpy(data, m_buffer.data() + m_readAt, count);
  m_readAt += count;
}
