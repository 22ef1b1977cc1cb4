// Reads one node command (message 79) as the stand-in server reads what a console sends. A
// command that parses is built again from what was read and must read back the same.
#include "messages/CNodeCommand.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CNodeCommandMessage parsed;
  if (!parsed.Parse(data, size)) return 0;
  if (parsed.commandType != NODE_COMMAND_ISDN_CALL) {
    CNodeCommand again(parsed.commandType);
    const uint8_t* built = again.BuildMessage(parsed.sessionCode, parsed.targetUniqueId);
    CNodeCommandMessage back;
    if (built == nullptr || !back.Parse(built, again.GetMessageLength()) ||
        back.commandType != parsed.commandType || back.targetUniqueId != parsed.targetUniqueId)
      std::abort();
    return 0;
  }
  CISDNRCICommand again(parsed.callName, parsed.bandwidthBps, parsed.callType, parsed.restricted,
                        parsed.numbers);
  const uint8_t* built = again.BuildMessage(parsed.sessionCode, parsed.targetUniqueId);
  CNodeCommandMessage back;
  if (built == nullptr || !back.Parse(built, again.GetMessageLength()) ||
      back.callName != parsed.callName || back.numbers != parsed.numbers ||
      back.bandwidthBps != parsed.bandwidthBps || back.callType != parsed.callType ||
      back.restricted != parsed.restricted || back.sessionCode != parsed.sessionCode)
    std::abort();
  return 0;
}
