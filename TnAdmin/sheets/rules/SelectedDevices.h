#pragma once

// The device rows of a selection: a device table holds a node's device under the node's
// MACAddress as HWUniqueID.

#include <cstdint>
#include <vector>

class CBaseData;
class CKernelData;
class CNodeSelection;

// Appends the rows of that table of the server whose HWUniqueID is the MACAddress of a
// selected node, in selection order.
void GetSelectedDeviceRecords(const CNodeSelection& selection, const CKernelData& server,
                              std::vector<const uint8_t*>& rows, int16_t tableId);
// Whether the table (usually one of a received message) holds a row of a selected node's
// device.
bool IsAnySelectedDeviceIn(const CNodeSelection& selection, const CKernelData& server,
                           const CBaseData& table);
// Whether the server is the server of one of the selection's items.
bool IsSelectedServer(const CNodeSelection& selection, const CKernelData* server);
