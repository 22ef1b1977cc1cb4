#pragma once

// The distribution-status message, msg_id 24, 148 bytes: one node's state word, node word
// and one call event. lOldCallID is the previous call id for TEL_SET_CALL_ID, lCallID the
// call the event is about.

#include "link/MsgHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t kDistributionStatusMsgId = 24;
constexpr size_t kDistributionStatusSize = 148;
constexpr size_t kDistributionNodeSize = 33;
constexpr size_t kDistributionTextSize = 65;

// Bits of the state word and of a call's state.
enum TelStateBits : uint32_t {
  TEL_ONHOOK_STATE = 0x1,
  TEL_OFFHOOK_STATE = 0x2,
  TEL_DIALING_STATE = 0x4,
  TEL_RINGING_STATE = 0x80,
  TEL_CAMP_STATE = 0x100,
  TEL_INHOLD_STATE = 0x200,
  TEL_STATE_TALKING = 0x400,
  TEL_WAIT_IDLE_STATE = 0x8000,
  TEL_WAIT_QOS_STATE = 0x10000,
  TEL_WAIT_OLC_STATE = 0x20000,
  TEL_SET_BW_EVENT = 0x40000,
  TEL_WAIT_CLOSE_CHANNELS = 0x800000,
  TEL_ORIGIN_WAIT_TRAN_END = 0x1000000,
  TEL_DEST_WAIT_TRAN_END = 0x2000000,
  TEL_SET_AUDIO_CODEC = 0x4000000,
  TEL_SET_VIDEO_CODEC = 0x80000000,
};

// Bits of the node word; 0x700 are commands about the call lCallID.
enum TelNodeBits : uint32_t {
  TEL_NODE_CONNECT_STATE = 0x1,
  TEL_NODE_DISCONNECT_STATE = 0x2,
  TEL_DND_STATE = 0x4,
  TEL_FOLLOWON_STATE = 0x80,
  TEL_CREATE_NEW_CALL = 0x100,
  TEL_SET_CALL_ID = 0x200,
  TEL_DESTROY_CALL = 0x400,
  TEL_CALL_COMMANDS = 0x700,
  TEL_MULTICAST_MASTER = 0x8000,
  TEL_MULTICAST_SLAVE = 0x10000,
  TEL_MULTICAST_END = 0x20000,
  TEL_DATA_CONNECT_STATE = 0x40000,
  TEL_DATA_DISCONNECT_STATE = 0x80000,
  TEL_MULTICAST_FLOOR = 0x800000,
};

// Call events (the whole 64-bit value); any other non-zero value is a new call state (low
// word) with its second state word (high word).
constexpr uint64_t kCallEventBandwidth = 0x40000;
constexpr uint64_t kCallEventAudioCodec = 0x4000000;
constexpr uint64_t kCallEventVideoCodec = 0x80000000;
constexpr uint64_t kCallEventVideoCodec2 = uint64_t(0x1000000) << 32;

class CDistributionStatusMsg {
 public:
  // Reads a received message of at most `available` bytes. Refused (false, nothing
  // changed) when it is shorter than 148 bytes, its Length does not fit, or the node
  // Number or the text lacks its NUL inside its field.
  bool Parse(const uint8_t* message, size_t available);
  // The 148 bytes (Length 148, every other header field 0 except the call ids).
  std::vector<uint8_t> Build() const;

  std::string nodeNumber;
  uint32_t stateWord = 0;
  uint32_t nodeWord = 0;
  uint64_t callEvent = 0;
  std::string text;
  uint32_t callType = 0;
  int32_t callId = 0;     // lCallID
  int32_t oldCallId = 0;  // lOldCallID
};
