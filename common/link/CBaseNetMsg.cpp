/*
 * Allocates a message buffer sized by the derived class's GetSize and frames it; only the header
 * is zeroed, so the body starts uninitialised.
 */
#include "link/CBaseNetMsg.h"

#include <cstring>

uint8_t* CBaseNetMsg::AllocateHeader() {
  m_buffer.reset();
  m_bufferSize = 0;
  size_t size = GetSize();
  if (size < kMsgHeaderSize || size > size_t(INT32_MAX)) return nullptr;
  m_buffer.reset(new uint8_t[size]);
  std::memset(m_buffer.get(), 0, kMsgHeaderSize);
  m_bufferSize = size;
  WriteWire<int32_t>(m_buffer.get() + kMsgLengthOffset, static_cast<int32_t>(size));
  return m_buffer.get();
}
