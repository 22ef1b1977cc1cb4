// Feeds arbitrary bytes to the register reply parser. The header's values are taken from
// any complete header, refused or not; what a parsed reply says must survive a reply built
// from it (as the stand-in server builds one) and parsed again; and every text a received
// block holds must write back as it reads.
#include "messages/CRegisterReplyMsg.h"

#include "link/MsgHeader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // exact bounds for the sanitizers
  CRegisterReplyMsg reply;
  const bool parsed = reply.ParseMessage(copy.data(), copy.size());
  const int32_t headerResult = size >= sizeof(MSG_HEADER)
                                   ? ReadWire<int32_t>(copy.data() + offsetof(MSG_HEADER, MoreInfo))
                                   : kRegisterResultNone;
  if (reply.GetResult() != headerResult) std::abort();
  if (!parsed) return 0;
  CRegisterReplyMsg echo(1);
  echo.SetResult(reply.GetResult());
  echo.SetSessionCode(reply.GetSessionCode());
  echo.SetNewVersionFlag(reply.GetNewVersionFlag());
  echo.SetRemoteUniqueID(reply.GetRemoteUniqueID());
  std::string ip;
  const bool hasIp = reply.GetCurrentlyLoggedIP(ip);
  if (hasIp) echo.SetCurrentlyLoggedIP(ip);
  const uint8_t* built = echo.BuildMessage(true, uint8_t(size & 1));
  if (built == nullptr) std::abort();
  std::vector<uint8_t> again(built, built + echo.GetMessageLength());
  CRegisterReplyMsg second;
  if (!second.ParseMessage(again.data(), again.size())) std::abort();
  if (second.GetResult() != reply.GetResult() ||
      second.GetSessionCode() != reply.GetSessionCode() ||
      second.GetNewVersionFlag() != reply.GetNewVersionFlag() ||
      second.GetRemoteUniqueID() != reply.GetRemoteUniqueID())
    std::abort();
  std::string ip2;
  if (hasIp && (!second.GetCurrentlyLoggedIP(ip2) || ip2 != ip)) std::abort();

  // One rule for reading and writing a text field: a value read and written back reads the
  // same, also when the received field had no NUL inside its size.
  CDatabaseMsg* tables = reply.GetTables();
  for (int t = 0; t < tables->GetTableCount(); ++t) {
    CBaseData* table = tables->GetTable(t);
    for (bool more = table->MoveFirst(); more; more = table->MoveNext()) {
      for (int f = 0; f < table->GetFieldCount(); ++f) {
        const FIELD_DESCRIPTION& field = table->GetFields()[f];
        if (field.type != FT_TEXT) continue;
        std::string before, after;
        if (!table->GetText(field.name.c_str(), before)) continue;
        if (!table->SetText(field.name.c_str(), before) ||
            !table->GetText(field.name.c_str(), after) || after != before)
          std::abort();
      }
    }
  }
  return 0;
}
