// Feeds arbitrary bytes to the node-status message parser and applies what parses to a
// node status twice (first report, then a merge), then looks up rows.
#include "CNodeStatus.h"
#include "messages/CStatusNetMsg.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  CStatusNetMsg message;
  if (!message.Parse(copy.data(), copy.size())) {
    if (message.GetMask() != nullptr || message.GetTables() != nullptr) std::abort();
    return 0;
  }
  CNodeStatus status;
  status.ApplyEndpointStatusReport(message);
  CStatusChangeMask all;
  all.SetTableCount(3);
  all.SetAll(true);
  CStatusNetMsg everything(all.GetBits(), message.GetTables(), 0, message.GetNodeName());
  status.ApplyEndpointStatusReport(message);
  status.ApplyEndpointStatusReport(everything);
  for (int32_t id = 0; id < 4; ++id) {
    status.FindConversation(id);
    status.FindBRILine(id);
    status.FindLine(id);
  }
  CNodeStatus copyOf(status);
  if ((copyOf.GetStatusTables() == nullptr) != (status.GetStatusTables() == nullptr)) std::abort();
  return 0;
}
