// Feeds arbitrary bytes as distribution-status messages to one node status, several messages
// per input (the input is cut into 148-byte pieces whose first bytes steer the fields), and
// checks the node's sums against its calls.
#include "CNodeStatus.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CNodeStatus status;
  // The raw input as one message first.
  std::vector<uint8_t> whole(data, data + size);
  status.ApplyDistributionStatus(whole.data(), whole.size());
  // Then well-framed messages whose words, ids and events come from the input.
  for (size_t at = 0; at + 24 <= size; at += 24) {
    const uint8_t* p = data + at;
    CDistributionStatusMsg m;
    m.nodeNumber = "1";
    m.stateWord = ReadWire<uint32_t>(p);
    m.nodeWord = ReadWire<uint32_t>(p + 4);
    m.callId = p[8] % 8;
    m.oldCallId = p[9] % 8;
    const uint64_t events[] = {0,
                               kCallEventBandwidth,
                               kCallEventAudioCodec,
                               kCallEventVideoCodec,
                               kCallEventVideoCodec2,
                               ReadWire<uint64_t>(p + 12)};
    m.callEvent = events[p[10] % 6];
    m.callType = p[11] % 3;
    m.text = std::to_string(ReadWire<int16_t>(p + 20));
    status.ApplyDistributionStatus(m);
    std::vector<uint8_t> wire = m.Build();
    CDistributionStatusMsg back;
    if (!back.Parse(wire.data(), wire.size()) || back.Build() != wire) std::abort();
  }
  // The talking count follows the calls whatever the messages were.
  int talkingCalls = 0;
  for (const CCallStatus& call : status.GetPBXCalls())
    if (call.state & TEL_STATE_TALKING) ++talkingCalls;
  if (talkingCalls != status.GetTalkingCalls()) std::abort();
  return 0;
}
