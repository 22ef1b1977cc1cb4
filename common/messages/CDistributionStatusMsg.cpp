/*
 * Converts the distribution-status message between its fixed 148-byte layout and plain members.
 * Parse checks sizes and text terminators before it stores anything; Build fills a zeroed buffer
 * at the same offsets, so a change to the layout must be made in both.
 */
#include "messages/CDistributionStatusMsg.h"

#include <algorithm>
#include <cstring>

namespace {
// The fields follow one another without padding: the node text takes 30 to 62 (33 bytes), the
// event 71 to 78, the text 79 to 143 (65 bytes), and the type ends at 148.
constexpr size_t kNodeAt = 30;
constexpr size_t kStateAt = 63;
constexpr size_t kNodeWordAt = 67;
constexpr size_t kEventAt = 71;
constexpr size_t kTextAt = 79;
constexpr size_t kTypeAt = 144;

bool ReadText(const uint8_t* at, size_t size, std::string& out) {
  // The search stops at the field's end, so text without a NUL is refused instead of running into
  // the next field.
  const void* nul = std::memchr(at, 0, size);
  if (nul == nullptr) return false;
  out.assign(reinterpret_cast<const char*>(at), static_cast<const uint8_t*>(nul) - at);
  return true;
}

void WriteText(uint8_t* at, size_t size, const std::string& text) {
  // Copies at most size - 1 bytes and writes no NUL: the terminator comes from the zeroed buffer.
  // A 40-character node number is cut to 32.
  std::memcpy(at, text.data(), std::min(text.size(), size - 1));
}
}  // namespace

bool CDistributionStatusMsg::Parse(const uint8_t* message, size_t available) {
  if (message == nullptr || available < kDistributionStatusSize) return false;
  const int32_t length = ReadWire<int32_t>(message + kMsgLengthOffset);
  // The signed comparison comes first, so a negative Length is refused before the cast could turn
  // it into a huge size.
  if (length < int32_t(kDistributionStatusSize) || size_t(length) > available) return false;
  // Both texts go to locals first, because the second may fail after the first was read and the
  // members must then stay unchanged.
  std::string node, body;
  if (!ReadText(message + kNodeAt, kDistributionNodeSize, node) ||
      !ReadText(message + kTextAt, kDistributionTextSize, body))
    return false;
  nodeNumber = node;
  text = body;
  stateWord = ReadWire<uint32_t>(message + kStateAt);
  nodeWord = ReadWire<uint32_t>(message + kNodeWordAt);
  callEvent = ReadWire<uint64_t>(message + kEventAt);
  callType = ReadWire<uint32_t>(message + kTypeAt);
  callId = ReadWire<int32_t>(message + offsetof(MSG_HEADER, lCallID));
  oldCallId = ReadWire<int32_t>(message + offsetof(MSG_HEADER, lOldCallID));
  return true;
}

std::vector<uint8_t> CDistributionStatusMsg::Build() const {
  std::vector<uint8_t> out(kDistributionStatusSize, 0);
  uint8_t* m = out.data();
  m[0] = kDistributionStatusMsgId;
  WriteWire<int32_t>(m + kMsgLengthOffset, int32_t(kDistributionStatusSize));
  WriteWire<int32_t>(m + offsetof(MSG_HEADER, lOldCallID), oldCallId);
  WriteWire<int32_t>(m + offsetof(MSG_HEADER, lCallID), callId);
  WriteText(m + kNodeAt, kDistributionNodeSize, nodeNumber);
  WriteWire<uint32_t>(m + kStateAt, stateWord);
  WriteWire<uint32_t>(m + kNodeWordAt, nodeWord);
  WriteWire<uint64_t>(m + kEventAt, callEvent);
  WriteText(m + kTextAt, kDistributionTextSize, text);
  WriteWire<uint32_t>(m + kTypeAt, callType);
  return out;
}
