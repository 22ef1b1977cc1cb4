/*
 * Gathers the nodes of a few ISDN-capable kinds and keeps count of how many are ready and what the
 * smallest line count is. Every constructor feeds Add, which filters the nodes and gets its
 * figures from the free functions below. Those read the server's hardware tables, can be used
 * without a set, and look the type up themselves when it is given as 0.
 */
#include "CISDNNodeSet.h"

#include "CKernelData.h"
#include "CNodeSelection.h"
#include "DeviceVersionChecks.h"
#include "NodeItemTypes.h"

#include <cstdio>

namespace {

constexpr int16_t kQuillISDNTableId = 40;
constexpr int16_t kTolvanTableId = 103;
constexpr int16_t kBChannelNumbersTableId = 122;
constexpr int16_t kZRTHWGeneralTableId = 126;
constexpr int16_t kZRTHWISDNGeneralTableId = 127;
constexpr ItemType kISDNKinds = ITEM_QUILL | ITEM_CASTOR16 | ITEM_KT90;

ItemType TypeOf(const CKernelData* server, const std::string& number, ItemType type) {
  return type != 0 ? type : GetNodeItemType(server, number);
}

// The found flag tells a missing row from a stored 0, so callers for whom that matters must look
// at it.
int64_t Hardware(const CKernelData* server, const std::string& number, int16_t table,
                 const char* field, bool& found) {
  const uint8_t* row = server->FindHardwareRecord(number, table);
  found = row != nullptr;
  return CKernelData::RowInt(server->GetTable(table), row, field);
}

// Both rows must exist. The board type read here is ignored; only the presence of its row counts.
bool ISDNEnabled(const CKernelData* server, const std::string& number) {
  bool general = false;
  bool isdn = false;
  Hardware(server, number, kZRTHWGeneralTableId, "BoardType", general);
  const int64_t enabled = Hardware(server, number, kZRTHWISDNGeneralTableId, "ISDNEnabled", isdn);
  return general && isdn && enabled != 0;
}

}  // namespace

CISDNNodeSet::CISDNNodeSet(const CNodeSelection& selection) {
  for (int i = 0; i < selection.GetCount(); ++i) {
    // The first server found serves the whole set, so the entries should all belong to it.
    if (m_server == nullptr) m_server = selection.GetServer(i);
    Add(selection.GetKey(i), selection.GetType(i));
  }
}

CISDNNodeSet::CISDNNodeSet(CKernelData* server, const std::string& number) : m_server(server) {
  Add(number, GetNodeItemType(server, number));
}

CISDNNodeSet::CISDNNodeSet(CKernelData* server, const std::vector<std::string>& numbers)
    : m_server(server) {
  for (const std::string& number : numbers) Add(number, GetNodeItemType(server, number));
}

// Returns the node's line count. A duplicate and a node of another kind also give 0 and leave the
// counts untouched, so 0 does not prove that the node was rejected.
int CISDNNodeSet::Add(const std::string& number, ItemType type) {
  if (m_members.count(number) != 0) return 0;
  if ((type & kISDNKinds) == 0) return 0;
  m_members[number] = type;
  if (IsISDNReady(m_server, number, type)) ++m_readyCount;
  // Nodes that are not ready are included, so a member without lines can bring the minimum down to
  // 0.
  const int lines = GetISDNLineCount(m_server, number, type);
  if (lines < m_minimumLines) m_minimumLines = lines;
  return lines;
}

bool CISDNNodeSet::GetISDNNumbers(const std::string& number, std::vector<std::string>& numbers) {
  const ItemType type = m_members[number];
  // The leading :: is needed, as the member of the same name would otherwise hide the free
  // function.
  return ::GetISDNNumbers(m_server, number, numbers, type);
}

ItemType GetNodeItemType(const CKernelData* server, const std::string& number) {
  return NodeItemTypeByNumber(server, number);
}

bool IsISDNReady(const CKernelData* server, const std::string& number, ItemType type) {
  if (server == nullptr) return false;
  type = TypeOf(server, number, type);
  CNodeSelection one;
  // The version checks take a selection, so the node is wrapped in one; the cast only satisfies
  // its non-const parameter.
  one.Add(type, number, const_cast<CKernelData*>(server));
  // The type must equal one kind exactly. A value combining several bits passes the mask in Add
  // but ends in the default case here.
  switch (type) {
    case ITEM_QUILL: {
      if (!AreBuildNumbersAtLeast(server, one, 100)) return false;
      bool found = false;
      // The call has to stand left of the ||, because it sets found before found is tested.
      if (Hardware(server, number, kQuillISDNTableId, "ISDNsupport", found) == 0 || !found)
        return false;
      const uint8_t* desktop = server->FindRecord(number, kTolvanTableId);
      if (desktop == nullptr) return false;
      const int64_t mode =
          CKernelData::RowInt(server->GetTable(kTolvanTableId), desktop, "SecurityMode");
      return mode == 0 || mode == 1;
    }
    case ITEM_CASTOR16: {
      // The upper limit has all bits set, so only the minimum of 46000 matters.
      if (!AreZRTVersionsInRange(server, one, 46000, 0xFFFFFFFFu)) return false;
      if (!ISDNEnabled(server, number)) return false;
      bool found = false;
      const int64_t board = Hardware(server, number, kZRTHWGeneralTableId, "BoardType", found);
      // Only the low byte names the board: 0x0105 is tested as 0x05.
      return IsISDNBoardType(uint8_t(board & 0xFF));
    }
    case ITEM_KT90:
      // This kind needs no version or board check.
      return ISDNEnabled(server, number);
    default:
      return false;
  }
}

int GetISDNLineCount(const CKernelData* server, const std::string& number, ItemType type) {
  if (server == nullptr) return 0;
  type = TypeOf(server, number, type);
  bool found = false;
  if (type == ITEM_QUILL) {
    const int64_t bri = Hardware(server, number, kQuillISDNTableId, "BRINumbers", found);
    // A missing row gives 0 lines, a row with BRINumbers of 0 gives 2, and any other value gives
    // 6.
    return found ? (bri != 0 ? 6 : 2) : 0;
  }
  if (type == ITEM_CASTOR16 || type == ITEM_KT90)
    return int(Hardware(server, number, kZRTHWISDNGeneralTableId, "NumberOfUsedBChannels", found));
  return 0;
}

bool GetISDNNumbers(const CKernelData* server, const std::string& number,
                    std::vector<std::string>& numbers, ItemType type) {
  // Cleared first, so that a failed call leaves no numbers of an earlier node behind.
  numbers.clear();
  if (server == nullptr) return false;
  type = TypeOf(server, number, type);
  int16_t table = 0;
  const char* pattern = nullptr;
  if (type == ITEM_QUILL) {
    table = kQuillISDNTableId;
    pattern = "ISDNLocalNumber%d";
  } else if (type == ITEM_CASTOR16 || type == ITEM_KT90) {
    table = kBChannelNumbersTableId;
    pattern = "BChannel%dNumber";
  } else {
    return false;
  }
  const uint8_t* row = server->FindHardwareRecord(number, table);
  if (row == nullptr) return false;
  // Six entries are added whatever the line count, so numbers[i - 1] belongs to field i: for i = 3
  // the pattern gives ISDNLocalNumber3 or BChannel3Number.
  for (int i = 1; i <= 6; ++i) {
    char field[32];
    std::snprintf(field, sizeof field, pattern, i);
    numbers.push_back(CKernelData::RowText(server->GetTable(table), row, field));
  }
  return true;
}
