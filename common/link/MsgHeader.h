#pragma once

// The fixed header in front of every message on the server link: 30 bytes, packed,
// little-endian. The socket frames the stream by Length (offset 5).

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct MSG_HEADER {
  uint8_t msg_id;
  int32_t code;
  int32_t Length;
  int32_t lOriginUnCompressedSize;
  int32_t MoreInfo;
  int32_t lRemoteUniqueID;
  int32_t lOldCallID;
  int32_t lCallID;
  uint8_t AckNumber;
};
#pragma pack(pop)

static_assert(sizeof(MSG_HEADER) == 30, "MSG_HEADER must be 30 packed bytes");
static_assert(offsetof(MSG_HEADER, Length) == 5, "Length frames the stream at offset 5");

constexpr size_t kMsgHeaderSize = sizeof(MSG_HEADER);
constexpr size_t kMsgLengthOffset = offsetof(MSG_HEADER, Length);

// Unaligned little-endian access to wire buffers (the host is little-endian).
template <typename T>
inline T ReadWire(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

template <typename T>
inline void WriteWire(void* at, T value) {
  std::memcpy(at, &value, sizeof(T));
}
