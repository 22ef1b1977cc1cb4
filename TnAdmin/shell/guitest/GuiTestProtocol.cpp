/*
 * Converts requests and statuses to little-endian bytes and back on any host, gathers a byte
 * stream into whole requests, and moves texts in and out of the parameter block without passing
 * its end.
 */
#include "GuiTestProtocol.h"

#include <algorithm>
#include <cstring>

namespace guitest {

int32_t ReadLe32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift, so a high top byte does not land in the
  // sign bit of an int.
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                              uint32_t(p[3]) << 24);
}

void WriteLe32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

std::array<uint8_t, kRequestSize> EncodeRequest(const Request& request) {
  std::array<uint8_t, kRequestSize> out{};
  WriteLe32(out.data(), request.window);
  WriteLe32(out.data() + 4, request.code);
  return out;
}

std::array<uint8_t, kReplySize> EncodeStatus(int32_t status) {
  std::array<uint8_t, kReplySize> out{};
  WriteLe32(out.data(), status);
  return out;
}

int32_t DecodeStatus(const uint8_t* reply) { return ReadLe32(reply); }

size_t RequestReader::Feed(const uint8_t* data, size_t size,
                           const std::function<void(const Request&)>& handle) {
  size_t count = 0;
  while (size > 0) {
    // Takes only what completes the current request. With 5 bytes pending and 12 arriving, 3
    // finish the first request, 8 make a second, and 1 stays for the next call.
    const size_t take = std::min(size, kRequestSize - m_have);
    std::memcpy(m_partial + m_have, data, take);
    m_have += take;
    data += take;
    size -= take;
    if (m_have < kRequestSize) break;
    // Cleared before handle runs, so Pending() is already 0 inside it.
    m_have = 0;
    Request request;
    request.window = ReadLe32(m_partial);
    request.code = ReadLe32(m_partial + 4);
    ++count;
    handle(request);
  }
  return count;
}

std::string ParamBlock::Text(size_t limit) const {
  limit = std::min(limit, kBlockSize);
  const void* nul = std::memchr(m_data, 0, limit);
  const size_t length = nul ? static_cast<const uint8_t*>(nul) - m_data : limit;
  return std::string(reinterpret_cast<const char*>(m_data), length);
}

size_t ParamBlock::SetText(const std::string& text) {
  const size_t length = std::min(text.size(), kBlockSize);
  std::memcpy(m_data, text.data(), length);
  if (length < kBlockSize) m_data[length] = 0;
  return length;
}

}  // namespace guitest
