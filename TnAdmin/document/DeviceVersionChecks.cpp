/*
 * Checks device rows of a server against version limits, and board types against a fixed list. The
 * two row checks treat missing data differently: the build check passes over Numbers without a row
 * and accepts a null server, while the ZRT check fails on both unless the selection is empty.
 */
#include "DeviceVersionChecks.h"

#include "CKernelData.h"
#include "CNodeSelection.h"

#include <vector>

namespace {
constexpr int16_t kTolvanTableId = 103;
constexpr uint64_t kBuildCheckSkipped = 0x10000ull | (1ull << 32);  // KT70, Quill
}  // namespace

bool AreBuildNumbersAtLeast(const CKernelData* server, const CNodeSelection& selection,
                            int32_t minimum, int* notReached) {
  if (notReached != nullptr) *notReached = 1;
  if (server == nullptr) return true;
  std::vector<const uint8_t*> rows;
  server->GetNodesByNumbers(selection.Keys(), rows);
  const CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  bool result = true;
  for (const uint8_t* row : rows) {
    if ((uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask")) & kBuildCheckSkipped) != 0)
      continue;
    // "0311" gives 311, "12.4" gives 12, and an empty or non-numeric text gives 0. Four characters
    // keep the value at 9999 or less, so it cannot overflow.
    const std::string build = CKernelData::RowText(nodes, row, "BuildNumber").substr(0, 4);
    int32_t value = 0;
    for (char c : build) {
      if (c < '0' || c > '9') break;
      value = value * 10 + (c - '0');
    }
    // The loop runs on after a failure because a later row may still clear notReached.
    if (value < minimum)
      result = false;
    else if (notReached != nullptr)
      *notReached = 0;
  }
  return result;
}

bool AreZRTVersionsInRange(const CKernelData* server, const CNodeSelection& selection,
                           int32_t minimum, uint32_t maximum) {
  if (server == nullptr) return selection.IsEmpty();
  std::vector<const uint8_t*> rows;
  server->GetRecordsByKeys(selection.Keys(), kTolvanTableId, rows);
  if (rows.size() < size_t(selection.GetCount())) return false;
  const CBaseData* table = server->GetTable(kTolvanTableId);
  for (const uint8_t* row : rows) {
    // Versions are unsigned: 2^31 and above lie above every minimum.
    const uint32_t version = uint32_t(CKernelData::RowInt(table, row, "ZRTVersion"));
    // Both sides are widened to 64 bits so that a negative minimum stays below every version; as
    // uint32_t, -1 would become 4294967295.
    if (int64_t(version) < int64_t(minimum) || version > maximum) return false;
  }
  return true;
}

// Works by exclusion: a value not listed here counts as ISDN.
bool IsISDNBoardType(uint8_t boardType) {
  switch (boardType) {
    case 0:
    case 4:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
      return false;
    default:
      return true;
  }
}
