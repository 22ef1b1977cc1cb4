/*
 * Builds the key by filling a one-row table and copying the key it computes, or returns an empty
 * string when there is none.
 */
#include "LoginRequestKey.h"

#include "ServerTables.h"

std::string LoginRequestKey(uint64_t nodeTypeMask, const std::string& loginName,
                            const std::string& macAddress) {
  // The table packs the key as it packs the server's rows.
  CLoginStatusData table;
  table.AddRecord();
  table.SetInt64("NodeTypeMask", int64_t(nodeTypeMask));
  table.SetText("LoginName", loginName);
  table.SetText("StrMACAddress", macAddress);
  table.BuildKeys(true);
  const uint8_t* key = table.GetCurrentKey();
  // Copied by length, before the local table is destroyed.
  return key ? std::string(reinterpret_cast<const char*>(key), table.GetKeyLength())
             : std::string();
}
