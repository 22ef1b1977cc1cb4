#pragma once

// Abstract base of the messages that build their own wire form behind a MSG_HEADER (the
// node-status message).

#include "link/MsgHeader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CBaseNetMsg {
 public:
  CBaseNetMsg() = default;
  virtual ~CBaseNetMsg() = default;
  CBaseNetMsg(const CBaseNetMsg&) = delete;
  CBaseNetMsg& operator=(const CBaseNetMsg&) = delete;

  // Size of the whole message in bytes, header included.
  virtual size_t GetSize() const = 0;
  // Frees the old buffer, allocates GetSize() bytes, zeroes the header and writes the size
  // into Length. Null when the size cannot be framed (below the header or above 2 GiB).
  virtual uint8_t* AllocateHeader();
  virtual void Hook(void* /*argument*/) {}

  uint8_t* GetBuffer() { return m_buffer.get(); }
  const uint8_t* GetBuffer() const { return m_buffer.get(); }
  size_t GetBufferSize() const { return m_bufferSize; }

 protected:
  std::unique_ptr<uint8_t[]> m_buffer;
  size_t m_bufferSize = 0;
};
