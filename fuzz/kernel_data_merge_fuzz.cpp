// Feeds arbitrary bytes to a console server that holds the stand-in's demo database, as the
// messages its connection would hand over: the input is cut into messages by the header's
// Length; database messages (18) are parsed and merged, distribution-status (24) and
// node-status (76) messages are applied to the node status.
#include "CKernelData.h"
#include "ConsoleStrings.h"
#include "DemoDatabase.h"
#include "ServerMessages.h"
#include "ServerRelations.h"
#include "ZlmServerOptions.h"

#include "link/MsgHeader.h"
#include "messages/CDistributionStatusMsg.h"
#include "messages/CStatusNetMsg.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kSession = 1000;

const std::vector<uint8_t>& Reload() {
  static const std::vector<uint8_t> bytes = [] {
    RegisterConsoleStrings();
    ZlmServerOptions options;
    options.nodes = 2;
    CDatabaseMsg demo;
    CDemoDatabase::Build(options, demo);
    // The tables a merge looks into; a whole catalogue per input would slow fuzzing tenfold.
    CDatabaseMsg tables;
    for (const char* name : {"NodeBase", "Admin", "System", "Groups", "ZRTHWGeneral"})
      if (CBaseData* table = demo.FindTableByName(name)) tables.AddTableCopy(table);
    return CServerMessages::Database(tables, DB_ADDNEW, CServerRelations::Entries(), kSession,
                                     kSession);
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKernelData server;
  server.SetUserName("admin");
  server.SetSessionCode(kSession);
  server.ResetData();
  server.SetFirstLoadPending(true);
  const std::vector<uint8_t>& reload = Reload();
  if (!server.ParseDatabaseMessage(reload.data(), reload.size()) || !server.ApplyLastMessage())
    std::abort();

  size_t at = 0;
  while (size - at >= kMsgHeaderSize) {
    const int32_t length = ReadWire<int32_t>(data + at + kMsgLengthOffset);
    if (length < int32_t(kMsgHeaderSize) || size_t(length) > size - at) break;
    std::vector<uint8_t> message(data + at, data + at + length);  // exact bounds
    at += size_t(length);
    switch (message[0]) {
      case kDatabaseMsgId:
        if (server.ParseDatabaseMessage(message.data(), message.size())) {
          server.ApplyLastMessage();
        } else if (server.GetLastMessage().GetTableCount() != 0) {
          std::abort();
        }
        break;
      case 24: {
        CDistributionStatusMsg status;
        if (status.Parse(message.data(), message.size()))
          server.ApplyDistributionStatus(status, true);
        break;
      }
      case 76: {
        CStatusNetMsg status;
        if (status.Parse(message.data(), message.size())) server.ApplyEndpointStatusReport(status);
        break;
      }
      default:
        break;
    }
  }
  return 0;
}
