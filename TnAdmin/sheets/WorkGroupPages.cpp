/*
 * Supplies what differs between the group membership pages: the list's columns, the nodes that may
 * become members and the server messages that bring in new ones. Each CollectCandidates filters
 * the node table by NodeTypeMask and appends keys made of a number and, on some pages, a second
 * text. The OnServerNotify overrides let the base page handle the change first and then offer
 * added nodes through AddNewCandidates. Two pages carry state between calls: m_adHoc, set while
 * collecting and read when notified, and m_groupKeys, which MapGroupKey must fill before the
 * lookups by room or group can answer.
 */
#include "WorkGroupPages.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "CPickupPermisionsPage.h"
#include "ChangeRows.h"
#include "DocumentHints.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"
#include "util/ItemTypes.h"
#include "util/StringTable.h"

#include <QPushButton>

#include <unordered_map>

namespace {

// Each kind is a single bit of the 64-bit NodeTypeMask. Comparing with == demands a node of
// exactly that kind, while & also accepts a node with further bits; the pages use both, so the
// choice matters when a test is changed.
constexpr uint64_t kMcuService = 0x100;
constexpr uint64_t kGatewayService = 0x20000000;
constexpr uint64_t kAccordMcu = 1ull << 35;
constexpr uint64_t kAccordHuntingGroup = 1ull << 37;
constexpr uint64_t kAccordMeetingRoom = 1ull << 38;
constexpr uint64_t kBridgeService = 1ull << 47;
// The kinds a hunting group takes as members.
constexpr uint32_t kMemberKindsLow = 0x21013750;
// Upper half of the same mask, so bit n here is bit n + 32 of the whole: 0x40 is bit 38
// (kAccordMeetingRoom) and 0x8000 is bit 47 (kBridgeService). Bits 35 and 37 are clear, which
// keeps Accord MCUs and Accord hunting groups out.
constexpr uint32_t kMemberKindsHigh = 0x00088841;

constexpr int16_t kAccordMeetingRoomTable = 2;
constexpr int16_t kDedicatedGroupsTable = 24;
constexpr int16_t kH323EndPointTable = 50;
constexpr int16_t kMcuServiceTable = 72;

constexpr unsigned kDescriptionColumn = 1073, kNumberColumn = 1074, kBandwidthColumn = 1164,
                   kInMcuColumn = 1084, kPermissionGroupTitle = 1535;

uint64_t MaskOf(const CBaseData* nodes, const uint8_t* row) {
  return uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
}

bool ParentIsAccordMcu(const CKernelData& server, const uint8_t* row) {
  const uint8_t* parent = server.GetParentNode(row);
  // A node without a parent answers false, so callers treat it like a node under some other kind
  // of parent.
  return parent && MaskOf(server.GetTable(kNodeBaseTableId), parent) == kAccordMcu;
}

// The message is a new-node message of the page's own server.
CDatabaseMsg* NewNodesMessage(CBaseWorkGroupPage& page, int hint, CKernelData* object) {
  // Null tells the caller to add nothing. The window and list are checked because candidates are
  // added to a list that must already exist.
  if (hint != HINT_DB_AFTER || object == nullptr || object != page.GetServer(0) ||
      !page.IsCreated() || page.List() == nullptr)
    return nullptr;
  CDatabaseMsg& last = object->GetLastMessage();
  // Points into the server's own last message rather than a copy, so it is meant for use during
  // the notification only.
  return last.GetAction() == DB_ADDNEW ? &last : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Hunting group

void CWorkGroupPage::Refresh() {
  CBaseWorkGroupPage::Refresh();
  // A refresh may come before the window exists; the buttons and help id are then left for a later
  // one.
  if (!IsCreated()) return;
  ShowMoveButtons(true);
  SetHelpId(35);
}

void CWorkGroupPage::AddColumns(std::vector<unsigned>& headings) {
  headings.insert(headings.end(), {kDescriptionColumn, kNumberColumn});
}

// Candidates come out in node table order. False means there was no server or node table to read,
// which differs from true with no key added.
bool CWorkGroupPage::CollectCandidates(std::vector<WorkGroupKey>& keys, CDatabaseMsg& tables) {
  CKernelData* server = GetServer(0);
  CBaseData* nodes = tables.FindTableById(kNodeBaseTableId);
  if (server == nullptr || nodes == nullptr) return false;
  const uint64_t kinds = (uint64_t(kMemberKindsHigh) << 32) | kMemberKindsLow;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    const uint64_t mask = MaskOf(nodes, row);
    // Cheap refusal first: the dialable test below asks for one of these kinds too.
    if ((mask & kinds) == 0) continue;
    // Services below an Accord MCU are left out here; CAccordMeetingRoomGroupPage is the page that
    // takes them.
    if (mask == kMcuService && ParentIsAccordMcu(*server, row)) continue;
    std::string number = CKernelData::RowText(nodes, row, "Number");
    unsigned error = 0;
    // The kind filter alone is not enough: the server must also accept the number as dialable for
    // the member kinds. The error code is required by the call but not used, as a refused number
    // is simply skipped.
    if (!server->IsDialableNumber(number, &error, kMemberKindsLow, kMemberKindsHigh, false))
      continue;
    keys.push_back({std::move(number)});
  }
  return true;
}

void CWorkGroupPage::ShowCallingRule() {
  ShowRule(true);
  CBaseWorkGroupPage::ShowCallingRule();
}

bool CWorkGroupPage::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CBaseWorkGroupPage::OnServerNotify(hint, object);
  CDatabaseMsg* last = NewNodesMessage(*this, hint, object);
  // The end point table in the message is the trigger, but the nodes are read from the server's
  // own table, so the message need not carry node rows itself.
  if (last && last->FindTableById(kH323EndPointTable))
    AddNewCandidates(*last, object->GetTable(kNodeBaseTableId));
  return result;
}

// ---------------------------------------------------------------------------------------
// Gateway-service hunting group

void CGWServiceWorkGroupPage::OnInitDialog() {
  CBaseWorkGroupPage::OnInitDialog();
  LayoutList(true);
  SetHelpId(21);
}

void CGWServiceWorkGroupPage::AddColumns(std::vector<unsigned>& headings) {
  headings.insert(headings.end(), {kDescriptionColumn, kNumberColumn, kBandwidthColumn});
}

bool CGWServiceWorkGroupPage::CollectCandidates(std::vector<WorkGroupKey>& keys,
                                                CDatabaseMsg& tables) {
  CBaseData* nodes = tables.FindTableById(kNodeBaseTableId);
  if (nodes == nullptr) return false;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    if (MaskOf(nodes, row) != kGatewayService) continue;
    // Whole thousands, the rest cut off: 128000 becomes "128 Kbps" and 64500 becomes "64 Kbps".
    const long kbps = long(CKernelData::RowInt(nodes, row, "MaxBandwidth")) / 1000;
    keys.push_back({CKernelData::RowText(nodes, row, "Number"), std::to_string(kbps) + " Kbps"});
  }
  return true;
}

bool CGWServiceWorkGroupPage::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CBaseWorkGroupPage::OnServerNotify(hint, object);
  CDatabaseMsg* last = NewNodesMessage(*this, hint, object);
  CBaseData* nodes = last ? last->FindTableById(kNodeBaseTableId) : nullptr;
  if (nodes == nullptr) return result;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    if (MaskOf(nodes, nodes->GetRecord(i)) != kGatewayService) continue;
    // One matching row is enough: the whole node table of the message is handed over in a single
    // call, and going on would offer the same rows again.
    AddNewCandidates(*last, nodes);
    break;
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// MCU-service and ad-hoc permission groups

void CMCUServicePermissionGroupPage::OnInitDialog() {
  CBaseWorkGroupPage::OnInitDialog();
  LayoutList(false);
}

bool CMCUServicePermissionGroupPage::GetPageTitle(std::string* title) {
  // The title is optional; a caller passing null still learns that the page has one.
  if (title) *title = LoadResString(kPermissionGroupTitle);
  return true;
}

void CMCUServicePermissionGroupPage::AddColumns(std::vector<unsigned>& headings) {
  headings.insert(headings.end(), {kDescriptionColumn, kNumberColumn, kInMcuColumn});
}

bool CMCUServicePermissionGroupPage::CollectCandidates(std::vector<WorkGroupKey>& keys,
                                                       CDatabaseMsg& tables) {
  // Worked out anew at each collection from the sheet's selection. A single ad-hoc group among the
  // items switches the whole page, and a page without a sheet counts as not ad-hoc. OnServerNotify
  // relies on the value left here.
  m_adHoc = false;
  if (m_sheet)
    for (int i = 0; i < m_sheet->m_selection.GetCount(); ++i)
      if (m_sheet->m_selection.GetType(i) == ITEM_ADHOC_PERMISSION_GROUP) m_adHoc = true;
  // Done before the early return below, so buttons and help id match the mode even when there is
  // nothing to collect.
  ShowMoveButtons(m_adHoc);
  SetHelpId(m_adHoc ? 191 : 96);
  CKernelData* server = GetServer(0);
  CBaseData* nodes = tables.FindTableById(kNodeBaseTableId);
  if (server == nullptr || nodes == nullptr) return false;
  CBaseData* services = server->GetTable(kMcuServiceTable);
  CBaseData* dedicated = server->GetTable(kDedicatedGroupsTable);
  std::unordered_map<std::string, bool> dedicatedMembers;
  // The mode and the table are part of the loop condition, so the map stays empty for other groups
  // or when the server has no such table. It is built once to spare a table scan per node.
  for (int i = 0; m_adHoc && dedicated && i < dedicated->GetRecordCount(); ++i)
    dedicatedMembers[CKernelData::RowText(dedicated, dedicated->GetRecord(i), "MemberNumber")] =
        true;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    // Any of the three bits will do here, unlike the exact comparisons elsewhere.
    if ((MaskOf(nodes, row) & (kMcuService | kBridgeService | kAccordMeetingRoom)) == 0) continue;
    std::string number = CKernelData::RowText(nodes, row, "Number");
    if (m_adHoc) {
      // An ad-hoc group takes only numbers with a service record whose IsAdHoc is set and which no
      // dedicated group lists as a member. Without the service table no number passes.
      const uint8_t* service = services ? server->FindRecord(number, kMcuServiceTable) : nullptr;
      if (service == nullptr || CKernelData::RowInt(services, service, "IsAdHoc") == 0) continue;
      if (dedicatedMembers.count(number)) continue;
    }
    keys.push_back({std::move(number), CKernelData::RowText(nodes, row, "StrIPAddress")});
  }
  return true;
}

bool CMCUServicePermissionGroupPage::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CBaseWorkGroupPage::OnServerNotify(hint, object);
  // The same conditions as in NewNodesMessage, repeated because the ad-hoc branch reacts to any
  // action and not just to added records.
  if (hint != HINT_DB_AFTER || object == nullptr || object != GetServer(0) || !IsCreated())
    return result;
  CDatabaseMsg& last = object->GetLastMessage();
  if (m_adHoc) {
    // A change of the dedicated groups can take candidates away as well as add them, so the page
    // is refreshed as a whole instead of being extended. New nodes alone change nothing in this
    // mode.
    if (last.FindTableById(kDedicatedGroupsTable)) Refresh();
    return result;
  }
  CDatabaseMsg* added = NewNodesMessage(*this, hint, object);
  CBaseData* nodes = added ? added->FindTableById(kNodeBaseTableId) : nullptr;
  // Without a message of added nodes the table is null and the loop does not run. The first
  // service found offers the server's whole node table once.
  for (int i = 0; nodes && i < nodes->GetRecordCount(); ++i) {
    const uint64_t mask = MaskOf(nodes, nodes->GetRecord(i));
    if (mask != kMcuService && mask != kBridgeService) continue;
    AddNewCandidates(*added, object->GetTable(kNodeBaseTableId));
    break;
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Accord hunting group

void CAccordMCUGroupPage::OnInitDialog() {
  // Set ahead of the base's dialog setup so that it already holds while that runs; AddColumns
  // leaves the number column out to match.
  m_numberColumn = false;
  CBaseWorkGroupPage::OnInitDialog();
  LayoutList(true);
  SetHelpId(185);
  if (m_selectAll) m_selectAll->setVisible(true);
  if (m_clearAll) m_clearAll->setVisible(true);
}

void CAccordMCUGroupPage::AddColumns(std::vector<unsigned>& headings) {
  headings.insert(headings.end(), {kDescriptionColumn, kInMcuColumn});
}

bool CAccordMCUGroupPage::CollectCandidates(std::vector<WorkGroupKey>& keys, CDatabaseMsg& tables) {
  CBaseData* nodes = tables.FindTableById(kNodeBaseTableId);
  if (nodes == nullptr) return false;
  // MCU services by their parent's UniqueID, each parent's in table order.
  std::unordered_map<int32_t, std::vector<int>> servicesOf;
  // A first pass over the whole table, because a service's row may stand before its parent's.
  // Keeping row indexes by parent also spares a table scan for every MCU.
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    if (MaskOf(nodes, row) == kMcuService)
      servicesOf[int32_t(CKernelData::RowInt(nodes, row, "ParentUniqueID"))].push_back(i);
  }
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    const uint8_t* mcu = nodes->GetRecord(i);
    if (MaskOf(nodes, mcu) != kAccordMcu) continue;
    // Both ids are narrowed to 32 bits in the same way, so equal ids stay equal. With services in
    // rows 2 and 7 under parent 40, the MCU with UniqueID 40 adds row 2 and then row 7; services
    // whose parent is not an Accord MCU are never reached.
    auto found = servicesOf.find(int32_t(CKernelData::RowInt(nodes, mcu, "UniqueID")));
    if (found == servicesOf.end()) continue;
    for (int s : found->second) {
      const uint8_t* row = nodes->GetRecord(s);
      keys.push_back({CKernelData::RowText(nodes, row, "Number"),
                      CKernelData::RowText(nodes, row, "StrIPAddress")});
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Accord meeting room

void CAccordMeetingRoomGroupPage::OnInitDialog() {
  CBaseWorkGroupPage::OnInitDialog();
  LayoutList(true);
  SetHelpId(135);
}

void CAccordMeetingRoomGroupPage::AddColumns(std::vector<unsigned>& headings) {
  headings.insert(headings.end(), {kDescriptionColumn, kNumberColumn});
}

bool CAccordMeetingRoomGroupPage::CollectCandidates(std::vector<WorkGroupKey>& keys,
                                                    CDatabaseMsg& tables) {
  CKernelData* server = GetServer(0);
  CBaseData* nodes = tables.FindTableById(kNodeBaseTableId);
  if (server == nullptr || nodes == nullptr) return false;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    const uint64_t mask = MaskOf(nodes, row);
    // Either an Accord hunting group or a service below an Accord MCU; a service elsewhere fails
    // the parent test.
    if (mask == kAccordHuntingGroup || (mask == kMcuService && ParentIsAccordMcu(*server, row)))
      keys.push_back({CKernelData::RowText(nodes, row, "Number")});
  }
  return true;
}

std::string CAccordMeetingRoomGroupPage::GetAlternateKey(const std::string& name) {
  return GetGroupKey(name);
}

// Records which hunting group a meeting room belongs to. The tables passed in are preferred and
// the server's are the fallback, for the table as well as for the row. A room found in neither
// leaves an earlier entry as it was.
void CAccordMeetingRoomGroupPage::MapGroupKey(const std::string& groupNumber,
                                              CDatabaseMsg* tables) {
  CBaseData* rooms = nullptr;
  if (tables) rooms = tables->FindTableById(kAccordMeetingRoomTable);
  CKernelData* server = GetServer(0);
  if (rooms == nullptr && server) rooms = server->GetTable(kAccordMeetingRoomTable);
  if (rooms == nullptr) return;
  const std::vector<uint8_t> key = KeyImageOfText(*rooms, groupNumber);
  // An empty key image means the number has no key in this table, so the search is skipped and the
  // server is asked by text.
  const uint8_t* row = key.empty() ? nullptr : rooms->FindByKey(key.data());
  if (row == nullptr && server) row = server->FindRecord(groupNumber, kAccordMeetingRoomTable);
  if (row == nullptr) return;
  const std::string huntingGroup = CKernelData::RowText(rooms, row, "HuntingGroup");
  for (auto& pair : m_groupKeys)
    if (pair.first == groupNumber) {
      // Replaced in place so that a room has one entry: mapping room 500 to group 71 and later to
      // 72 leaves only 72. A room without a hunting group is stored with an empty text.
      pair.second = huntingGroup;
      return;
    }
  m_groupKeys.emplace_back(groupNumber, huntingGroup);
}

std::string CAccordMeetingRoomGroupPage::GetGroupKey(const std::string& groupNumber) {
  for (const auto& [room, group] : m_groupKeys)
    if (room == groupNumber) return group;
  // Empty stands both for a room never mapped and for one without a group.
  return {};
}

std::string CAccordMeetingRoomGroupPage::GroupKeyToNode(const std::string& groupKey) {
  for (const auto& [room, group] : m_groupKeys)
    if (!group.empty() && group == groupKey) return room;
  return {};
}

bool CAccordMeetingRoomGroupPage::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CBaseWorkGroupPage::OnServerNotify(hint, object);
  CDatabaseMsg* last = NewNodesMessage(*this, hint, object);
  CBaseData* nodes = last ? last->FindTableById(kNodeBaseTableId) : nullptr;
  // Any added node is reason enough to offer the server's node table; its kind is not looked at
  // here.
  if (nodes && nodes->GetRecordCount() > 0)
    AddNewCandidates(*last, object->GetTable(kNodeBaseTableId));
  return result;
}

// ---------------------------------------------------------------------------------------

void RegisterMembershipPages() {
  using Rule = CPageClassRegistry::Rule;
  // Gives every page below the same rule. The names must match the page table's class names
  // exactly, since pages are looked up by them.
  auto add = [](const char* name, CPageClassRegistry::Factory factory) {
    CPageClassRegistry::Register(name, std::move(factory), Rule::NodePage);
  };
  add("CWorkGroupPage", [] { return new CWorkGroupPage; });
  add("CGWServiceWorkGroupPage", [] { return new CGWServiceWorkGroupPage; });
  add("CMCUServicePermissionGroupPage", [] { return new CMCUServicePermissionGroupPage; });
  add("CAccordMCUGroupPage", [] { return new CAccordMCUGroupPage; });
  add("CAccordMeetingRoomGroupPage", [] { return new CAccordMeetingRoomGroupPage; });
  add("CPickupPermisionsPage", [] { return new CPickupPermisionsPage; });
}
