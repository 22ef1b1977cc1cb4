/*
 * Links the nodes of a selection to device rows through their MAC addresses, and tells whether a
 * table or a server concerns that selection.
 */
#include "SelectedDevices.h"

#include "CKernelData.h"
#include "CNodeSelection.h"

#include "data/CBaseData.h"

#include <algorithm>
#include <string>

void GetSelectedDeviceRecords(const CNodeSelection& selection, const CKernelData& server,
                              std::vector<const uint8_t*>& rows, int16_t tableId) {
  server.GetHardwareRecords(selection.Keys(), rows, tableId);
}

bool IsAnySelectedDeviceIn(const CNodeSelection& selection, const CKernelData& server,
                           const CBaseData& table) {
  std::vector<std::string> addresses;
  server.GetMACAddresses(selection.Keys(), addresses);
  for (int i = 0; i < table.GetRecordCount(); ++i) {
    const std::string device = CKernelData::RowText(&table, table.GetRecord(i), "HWUniqueID");
    // The texts must match exactly, letter case included; a selection that yields no addresses
    // ends in false.
    if (std::find(addresses.begin(), addresses.end(), device) != addresses.end()) return true;
  }
  return false;
}

bool IsSelectedServer(const CNodeSelection& selection, const CKernelData* server) {
  const std::vector<CKernelData*>& servers = selection.Servers();
  // Servers are compared by pointer; null is refused before the search.
  return server != nullptr && std::find(servers.begin(), servers.end(), server) != servers.end();
}
