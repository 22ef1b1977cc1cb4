// Feeds arbitrary bytes to the register reply parser. A refused reply keeps "no reply yet";
// what a parsed reply says must survive a reply built from it (as the stand-in server
// builds one) and parsed again.
#include "messages/CRegisterReplyMsg.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // exact bounds for the sanitizers
  CRegisterReplyMsg reply;
  if (!reply.ParseMessage(copy.data(), copy.size())) {
    if (reply.GetResult() != kRegisterResultNone) std::abort();
    return 0;
  }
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
  return 0;
}
