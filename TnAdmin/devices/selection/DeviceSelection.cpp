/*
 * Answers two questions about a node selection from the node and hardware tables of one server,
 * the one of entry 0. The desktop test stops at the first node that fails it. The bandwidth test
 * reduces the hardware rows to a minimum and then applies a limit chosen by the node kinds found.
 */
#include "DeviceSelection.h"

#include "CKernelData.h"

#include "data/CBaseData.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int16_t kHardwareTableId = 126;
constexpr int16_t kKTPropertiesTableId = 57;

// NodeTypeMask bits of the device families.
constexpr uint32_t kDeskTop = 0x200, kCS12 = 0x400, kOrbis = 0x1000, kKT90 = 0x2000,
                   kKT70 = 0x10000;
constexpr uint32_t kQuillHigh = 0x1, kOrbisProHigh = 0x80000;

// ORs the masks, so a set bit means that at least one node has that kind, not all of them. A
// number without a row adds nothing.
uint64_t NodeKinds(const CKernelData& server, const std::vector<std::string>& numbers) {
  std::vector<const uint8_t*> rows;
  server.GetNodesByNumbers(numbers, rows);
  const CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  uint64_t kinds = 0;
  for (const uint8_t* row : rows)
    kinds |= uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
  return kinds;
}

}  // namespace

bool AreAllSelectedDesktops(const CNodeSelection& selection) {
  if (selection.IsEmpty()) return false;
  const CKernelData* server = selection.GetServer(0);
  if (server == nullptr) return false;
  const CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  for (const std::string& number : selection.Keys()) {
    const uint8_t* row = server->FindRecord(number, kNodeBaseTableId);
    if (row == nullptr) return false;
    const uint64_t kind = uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
    // The constants are bit values within one half of the mask, so kOrbisProHigh, 0x80000, is bit
    // 51 of the whole.
    const uint32_t low = uint32_t(kind), high = uint32_t(kind >> 32);
    // One desktop kind, nothing beside it.
    const bool desktop = (low == kDeskTop || low == kOrbis || low == kKT90) && high == 0;
    if (!desktop && !(low == 0 && high == kOrbisProHigh)) return false;
    if (server->FindHardwareRecord(number, kHardwareTableId) == nullptr) return false;
  }
  return true;
}

int GetSelectionMaxSetupBandwidth(const CNodeSelection& selection) {
  int result = -1;
  const CKernelData* server = selection.IsEmpty() ? nullptr : selection.GetServer(0);
  uint64_t kinds = 0;
  if (server) {
    std::vector<const uint8_t*> rows;
    server->GetHardwareRecords(selection.Keys(), rows, kHardwareTableId);
    const CBaseData* hardware = server->GetTable(kHardwareTableId);
    for (const uint8_t* row : rows) {
      const int value = int(CKernelData::RowInt(hardware, row, "MaxSetupBandwidth"));
      // With rows of 1920 and 768, the first replaces -1 and the second lowers the result to 768.
      if (result == -1 || value < result) result = value;
    }
    kinds = NodeKinds(*server, selection.Keys());
  }
  const uint32_t low = uint32_t(kinds), high = uint32_t(kinds >> 32);
  if ((low & (kDeskTop | kCS12 | kOrbis | kKT90 | kKT70)) ||
      (high & (kQuillHigh | kOrbisProHigh))) {
    // Tested before the KT70, so a selection with both is held to 768 and its KT70 properties are
    // not read.
    if (high & kQuillHigh) return result > 768 || result == -1 ? 768 : result;
    if (low & kKT70) {
      std::vector<const uint8_t*> rows;
      server->GetRecordsByKeys(selection.Keys(), kKTPropertiesTableId, rows);
      const CBaseData* kt = server->GetTable(kKTPropertiesTableId);
      for (const uint8_t* row : rows) {
        // Dividing by 1000 brings the value to the unit of MaxSetupBandwidth: 1920000 becomes
        // 1920.
        const int possible = int(CKernelData::RowInt(kt, row, "MaxPossibleBandwidth") / 1000);
        if (possible < result || result == -1) result = possible;
      }
      return result;
    }
  }
  return result > 4096 || result == -1 ? 4096 : result;
}
