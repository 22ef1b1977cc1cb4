// The document's commands that add nodes: from the kind's template, as a child of a
// device, a meeting room with its hidden hunting group, a copy from another server and a
// granted login. Every question goes through the user interaction, every dialog through
// INodeCommandDialogs.

#include "CAdminDoc.h"

#include "INodeCommandDialogs.h"
#include "ItemNames.h"
#include "NodeItemTypes.h"
#include "NodeRows.h"
#include "SelectionRules.h"

#include "data/CDatabaseMsg.h"
#include "link/CAdminKernelConnection.h"
#include "trace/DebugTrace.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

using namespace noderows;

namespace {

// Builds new nodes as change sets, which are sets of table rows collected in a CDatabaseMsg, and
// gets them to a server. CreateNodeFromTemplate copies the kind's template row and, through
// CollectDependentRows, the rows that hang on it; the calling command then adjusts fields, and
// EditNewNode opens the sheet on the result. The hidden hunting group of a meeting room, and
// bridge services when the user asks for no sheets, skip the sheet and go straight to
// SendNodeChanges. Rows are found again by the new Number, so a caller must go on with the number
// handed back and not the one it passed in.
constexpr unsigned IDS_CREATE_FAILED = 1041;
constexpr unsigned IDS_UPDATE_FAILED = 1029;
constexpr unsigned IDS_ADD_LOGIN = 1528;
constexpr unsigned IDS_ADD_REST_OF_SERVICES = 1530;

constexpr uint64_t kZoneKind = Bit(2);
constexpr uint64_t kEndpointKind = Bit(24);
constexpr uint64_t kBridgeKind = Bit(15);
constexpr uint64_t kBridgeServiceKind = Bit(47);
constexpr uint64_t kHuntingGroupKind = Bit(17);
constexpr uint64_t kAdminGroupKind = Bit(18);
constexpr uint64_t kBandwidthGroupKind = Bit(53);
constexpr uint64_t kPermanentKind = Bit(6);
constexpr uint64_t kMitelPhoneKind = Bit(7);
constexpr uint64_t kMeetingRoomKind = Bit(38);
constexpr uint64_t kGatewayKind = Bit(31);
constexpr uint64_t kGatewayServiceKind = Bit(29);
constexpr uint64_t kMcuKind = Bit(30);
constexpr uint64_t kAccordMcuKind = Bit(35);

// The node kinds are 64-bit masks, but the document's methods take them as two 32-bit halves.
// 0x0000800000000000, for example, splits into Hi 0x8000 and Lo 0, and (Hi << 32) | Lo restores
// it.
uint32_t Lo(uint64_t v) { return uint32_t(v); }
uint32_t Hi(uint64_t v) { return uint32_t(v >> 32); }

// Shared by the whole program, not owned here, and null until SetNodeCommandDialogs is called, so
// each use has to test it first.
INodeCommandDialogs* g_nodeDialogs = nullptr;

std::string RelationText(const char* field, size_t size) {
  // Relation names sit in fixed-size char fields. Bounding the length by the field size keeps the
  // read inside the field even when a name fills it and leaves no room for a terminator.
  return std::string(field, strnlen(field, size));
}

// The selected zone's UniqueID as the new node's parent (a zone has none), else -1.
int32_t ZoneParent(const CNodeSelection& selection, uint64_t kind) {
  // CreateNodeFromTemplate writes a parent only when it is 0 or more, so -1 means that the
  // template's own ParentUniqueID stays.
  return kind == kZoneKind ? -1 : SelectedZoneId(selection);
}

// The row of the change set's table with that Number (field "Number"), or -1.
int RowOfNumber(const CBaseData* table, const std::string& number) {
  if (table == nullptr) return -1;
  const std::vector<int> rows = RowsWithValue(*table, "Number", number);
  return rows.empty() ? -1 : rows.front();
}

// The new node's row in the change set, or -1.
int NodeRow(CDatabaseMsg& changes, const std::string& number) {
  return RowOfNumber(changes.FindTableById(kNodeBase), number);
}

// Works out the item type from the row in the change set, because the server does not hold the new
// node yet. Returns 0 when the change set has no node table or no row with that number.
ItemType NewRowItemType(CDatabaseMsg& changes, const std::string& number, CKernelData* server) {
  CBaseData* nodes = changes.FindTableById(kNodeBase);
  const int row = NodeRow(changes, number);
  if (nodes == nullptr || row < 0) return 0;
  return NodeItemTypeOrTemplate(nodes->GetRecord(row), server, true);
}

void PumpPending(CKernelData* server) {
  if (server && server->GetConnection()) server->GetConnection()->PumpPendingMessages();
}

// One row of the server's table layout (a bare table of the record class without it).
CBaseData* AddRowLike(CDatabaseMsg& changes, CKernelData* server, int16_t tableId) {
  // The server's layout is needed only when the change set lacks the table; with neither there is
  // nothing to build on and the result is null. The new row is the last one, so callers fill it at
  // GetRecordCount() - 1 and then build the keys, which depend on the filled fields.
  const CBaseData* layout = server ? server->GetTable(tableId) : nullptr;
  CBaseData* table = changes.FindTableById(tableId);
  if (table == nullptr) {
    if (layout == nullptr) return nullptr;
    table = changes.AddEmptyTableCopy(layout);
    if (table == nullptr) return nullptr;
  }
  table->AddRecord();
  return table;
}

// Splits at semicolons and drops empty items: "301;;302;" gives {"301", "302"}. An item's position
// therefore counts the non-empty items before it, which matters where two lists are paired by
// index.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::string current;
  for (char c : text) {
    if (c == ';') {
      if (!current.empty()) items.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) items.push_back(current);
  return items;
}

}  // namespace

void CAdminDoc::SetNodeCommandDialogs(INodeCommandDialogs* dialogs) { g_nodeDialogs = dialogs; }
INodeCommandDialogs* CAdminDoc::GetNodeCommandDialogs() { return g_nodeDialogs; }

bool CAdminDoc::SendNodeChanges(CKernelData* server, CDatabaseMsg& changes, int16_t action,
                                unsigned msgId) {
  return server != nullptr && server->SendDBMessage(changes, action, msgId);
}

void CAdminDoc::RemoveEmptyTables(CDatabaseMsg& changes) {
  // Going from the last table to the first keeps the indexes still to be visited valid when a
  // table is released.
  for (int i = changes.GetTableCount() - 1; i >= 0; --i)
    if (changes.GetTable(i)->GetRecordCount() == 0) changes.ReleaseTable(i);
}

namespace {

// Each (table, field) is expanded once: a second way to it finds the same rows under the same
// key, so the result is what a walk of every path gives, and relation cycles end.
void CollectDependents(int16_t tableId, const std::string& field, const std::string& oldKey,
                       const std::string& newKey, const CDatabaseMsg& source, CDatabaseMsg& changes,
                       std::set<std::pair<int16_t, std::string>>& expanded) {
  // Follows the relations that start at (tableId, field), copies the child rows whose related
  // field holds oldKey, writes newKey into them and goes on from the child. Inserting the pair
  // before any recursion is what stops a cycle: coming back to the same table and field ends here.
  if (!expanded.insert({tableId, field}).second) return;
  const DB_RELATION_ENTRY* relations = source.GetRelations();
  const int count = source.GetRelationCount();
  for (int r = 0; r < count; ++r) {
    const DB_RELATION_ENTRY& relation = relations[r];
    if (relation.tableId != tableId) continue;
    if (RelationText(relation.fieldName, sizeof relation.fieldName) != field) continue;
    const int16_t child = int16_t(relation.relatedTableId);
    // kGroups rows are not copied along. The second test drops a table id that does not survive
    // narrowing to int16_t: 65537 would become 1 and be taken for another table.
    if (child == kGroups || relation.relatedTableId != child) continue;
    const std::string childField =
        RelationText(relation.relatedFieldName, sizeof relation.relatedFieldName);
    const CBaseData* from = source.FindTableById(child);
    if (from == nullptr) continue;
    const std::vector<int> rows = RowsWithValue(*from, childField.c_str(), oldKey);
    // A table that is already in the change set is left as it is. This protects the node row which
    // the callers add before collecting: a relation leading back to the node table does not add it
    // a second time.
    if (!rows.empty() && changes.FindTableById(child) == nullptr) {
      std::unique_ptr<CBaseData> copy = CopyOfRows(*from, rows);
      for (int i = 0; i < copy->GetRecordCount(); ++i)
        SetValue(*copy, i, childField.c_str(), newKey);
      // Keys are built only after newKey is in the rows; built earlier they would still stand for
      // the old number.
      copy->BuildKeys();
      changes.AddTable(copy.release());
    }
    // The recursion runs even when the child table was already there, since its own dependents may
    // not have been collected yet. oldKey stays the same because the rows were chosen by holding
    // it in childField.
    if (!rows.empty())
      CollectDependents(child, childField, oldKey, newKey, source, changes, expanded);
  }
}

}  // namespace

void CAdminDoc::CollectDependentRows(int16_t tableId, const std::string& field,
                                     const std::string& oldKey, const std::string& newKey,
                                     const CDatabaseMsg& source, CDatabaseMsg& changes) {
  // The set lives for one call, so separate calls do not block each other. The starting row itself
  // is not copied unless a relation leads back to it; a caller that wants it in the change set
  // adds it beforehand.
  std::set<std::pair<int16_t, std::string>> expanded;
  CollectDependents(tableId, field, oldKey, newKey, source, changes, expanded);
}

// Fills the change set with a new node of the kind and sends nothing. The template is the node row
// whose Number is the kind's name. A non-empty *number is taken as the wish of the caller, an
// empty one or a null pointer makes the server propose one. On success *number holds the number
// really used.
bool CAdminDoc::CreateNodeFromTemplate(uint32_t kindLow, uint32_t kindHigh, CDatabaseMsg& changes,
                                       CKernelData* server, std::string* number, int32_t parentUid,
                                       bool proposalFlag) {
  if (server == nullptr || server->GetTables() == nullptr) return false;
  const char* kind = NodeKindName(kindLow, kindHigh);
  const CBaseData* nodes = server->GetTable(kNodeBase);
  if (kind == nullptr || nodes == nullptr) return false;
  std::string newNumber = number ? *number : std::string();
  if (newNumber.empty() && !server->MakeNewNodeNumber(kindLow, kindHigh, newNumber, proposalFlag))
    return false;
  // The limit applies to given and proposed numbers alike, so a given number of 40 characters
  // comes back as its first 32. Dependent rows carry the shortened form, and a search with the
  // long one would find nothing.
  newNumber = newNumber.substr(0, 32);

  const std::vector<int> templates = RowsWithValue(*nodes, "Number", kind);
  // No template or several of the same name both end the creation, with the change set still
  // untouched.
  if (templates.size() != 1) return false;
  std::unique_ptr<CBaseData> row = CopyOfRows(*nodes, templates);
  SetText(*row, 0, "Number", newNumber);
  SetText(*row, 0, "Description", "");
  SetText(*row, 0, "StrIPAddress", "");
  // The template's id must not travel with the copy: other nodes name their parent by UniqueID, so
  // two nodes with one id could not be told apart.
  SetInt(*row, 0, "UniqueID", -1);
  if (parentUid >= 0) SetInt(*row, 0, "ParentUniqueID", parentUid);
  row->BuildKeys();
  if (changes.AddTable(row.release()) == nullptr) return false;

  // Has to follow AddTable: with the node table already present, CollectDependentRows leaves the
  // new row alone. The rows come from the server's own tables, where they still stand under the
  // template's name.
  CollectDependentRows(kNodeBase, "Number", kind, newNumber, *server->GetTables(), changes);
  if (number) *number = newNumber;

  // Only rows whose AliasType is 0 are adapted. If the number is free and the kind is not
  // kEndpointKind, the number also becomes the alias: a gateway numbered 2001 gets Alias "2001",
  // cut to 255 characters. A number that is not free, or an endpoint, gets AliasType 1 and keeps
  // the alias text of the template.
  if (CBaseData* h323 = changes.FindTableById(kH323)) {
    const uint64_t kindMask = (uint64_t(kindHigh) << 32) | kindLow;
    for (int i : RowsWithValue(*h323, "Number", newNumber)) {
      if (Int(*h323, i, "AliasType") != 0) continue;
      if (!server->IsNumberFree(newNumber, "", false))
        SetInt(*h323, i, "AliasType", 1);
      else if (kindMask != kEndpointKind)
        SetText(*h323, i, "Alias", newNumber.substr(0, 255));
      else
        SetInt(*h323, i, "AliasType", 1);
    }
  }
  return true;
}

// Shows the sheet for a node that so far exists only in a change set. For that time the rows are
// also placed in the server's tables, where code that looks nodes up by number can find them, and
// afterwards they are taken out again. Returns IDOK or IDCANCEL as the sheet ended; a missing
// server or missing tables count as cancelled.
int CAdminDoc::EditNewNode(CKernelData* server, CDatabaseMsg& changes,
                           const std::string& captionName, ItemType type, int flag) {
  if (server == nullptr || server->GetTables() == nullptr) return IDCANCEL;
  // The rows placed in the server's tables for the sheet, as placed.
  struct Placed {
    // The key finds the row again after indexes have moved, and the full record shows whether it
    // is still the same row. Both are copies, so they stay valid whatever happens to the tables.
    int16_t tableId;
    std::vector<uint8_t> key;
    std::vector<uint8_t> record;
  };
  std::vector<Placed> placed;
  std::vector<int16_t> tablesAdded;  // tables the server lacked
  CDatabaseMsg copy;
  copy.CopyConstruct(changes);
  // Kept for the comparison after the sheet: if the server has another table set by then, the
  // placed rows went with the old one and there is nothing to clean up.
  CDatabaseMsg* tables = server->GetTables();
  for (int t = 0; t < copy.GetTableCount(); ++t) {
    const CBaseData* rows = copy.GetTable(t);
    CBaseData* mine = tables->FindTableById(rows->GetTableId());
    if (mine == nullptr) {
      mine = tables->AddEmptyTableCopy(rows);
      if (mine == nullptr) continue;
      tablesAdded.push_back(rows->GetTableId());
    }
    // AddRecord takes raw record and key bytes, so a table whose lengths differ from the server's
    // cannot be placed and is passed over.
    if (mine->GetRecordLength() != rows->GetRecordLength() ||
        mine->GetKeyLength() != rows->GetKeyLength())
      continue;
    for (int i = 0; i < rows->GetRecordCount(); ++i) {
      const uint8_t* key = rows->GetKey(i);
      // A row the server already holds under this key stays as it is and is not noted in placed,
      // so the clean-up cannot delete it.
      if (mine->FindIndexByKey(key) >= 0) continue;
      mine->AddRecord(rows->GetRecord(i), key);
      placed.push_back(
          {rows->GetTableId(), std::vector<uint8_t>(key, key + rows->GetKeyLength()),
           std::vector<uint8_t>(rows->GetRecord(i), rows->GetRecord(i) + rows->GetRecordLength())});
    }
  }

  const int result =
      ShowNewItemSheet(server, changes, captionName, type, flag != 0) ? IDOK : IDCANCEL;

  // The server may have gone, reloaded or sent the real rows meanwhile (its database message
  // is merged right after the acknowledgement of the sheet's change set). A row is taken out
  // only while it is still the copy placed here, and none once the new node's own row has
  // been replaced by the server's: its dependents arrived with it.
  if (IndexOfServerPtr(server) < 0 || server->GetTables() != tables) return result;
  // Looks the row up by key on each call, because deletions and merges shift the indexes. Gives -1
  // when the table or key is gone, the record length has changed or the bytes differ, which is how
  // a row replaced by the server's version shows itself.
  auto stillPlaced = [&](const Placed& p) {
    CBaseData* mine = tables->FindTableById(p.tableId);
    if (mine == nullptr || mine->GetRecordLength() != p.record.size()) return -1;
    const int index = mine->FindIndexByKey(p.key.data());
    return index >= 0 && mine->IsRecordEqual(index, p.record.data()) ? index : -1;
  };
  // This scan must be complete before the first deletion. Once the clean-up has removed the node's
  // row, stillPlaced would return -1 for it as well, and that would look like a replacement by the
  // server.
  bool nodeReplaced = false;
  for (const Placed& p : placed)
    if (p.tableId == kNodeBase && stillPlaced(p) < 0) nodeReplaced = true;
  if (nodeReplaced) return result;
  for (const Placed& p : placed) {
    const int index = stillPlaced(p);
    if (index >= 0) tables->FindTableById(p.tableId)->DeleteRecord(index);
  }
  // Only tables added above are candidates, and only if they are still empty: rows that the server
  // sent into one in the meantime keep it alive.
  for (int16_t id : tablesAdded)
    if (const CBaseData* table = tables->FindTableById(id); table && table->GetRecordCount() == 0)
      tables->RemoveTableById(id);
  return result;
}

namespace {

// Creates the node in a fresh change set and opens it; the caller's adjustments run between.
template <typename Adjust>
int AddFromTemplate(CAdminDoc& doc, uint64_t kind, CKernelData* server, int32_t parent,
                    Adjust adjust, bool* created = nullptr, std::string* numberOut = nullptr) {
  // The change set lives only for this call, through the sheet. IDCANCEL stands both for a node
  // that could not be created and for a cancelled sheet; the created flag lets a caller tell them
  // apart.
  CDatabaseMsg changes;
  std::string number;
  if (created) *created = false;
  if (!doc.CreateNodeFromTemplate(Lo(kind), Hi(kind), changes, server, &number, parent, false))
    return IDCANCEL;
  if (created) *created = true;
  if (numberOut) *numberOut = number;
  adjust(changes, number);
  // The sheet names the node by its Number, under which its rows lie in the server's tables.
  return doc.EditNewNode(server, changes, number, NewRowItemType(changes, number, server), 0);
}

}  // namespace

void CAdminDoc::AddNode(uint32_t kindLow, uint32_t kindHigh, const CNodeSelection& selection) {
  if (!CanAddNode(kindLow, kindHigh, selection)) return;
  const uint64_t kind = (uint64_t(kindHigh) << 32) | kindLow;
  // A plain node needs no adjustment, so the callback is empty. The server is taken from the first
  // entry of the selection, after CanAddNode has accepted it.
  AddFromTemplate(*this, kind, selection.GetServer(0), ZoneParent(selection, kind),
                  [](CDatabaseMsg&, const std::string&) {});
}

void CAdminDoc::AddMitelPhone(const CNodeSelection& selection) {
  AddNode(Lo(kMitelPhoneKind), Hi(kMitelPhoneKind), selection);
}

void CAdminDoc::AddAdministrativeGroup(const std::string* enclosingGroup,
                                       const CNodeSelection& selection) {
  if (!CanAddNode(Lo(kAdminGroupKind), Hi(kAdminGroupKind), selection)) return;
  CKernelData* server = selection.GetServer(0);
  AddFromTemplate(*this, kAdminGroupKind, server, ZoneParent(selection, kAdminGroupKind),
                  [&](CDatabaseMsg& changes, const std::string& number) {
                    // Without an enclosing group the new group stands alone. Otherwise a
                    // membership row joins the same change set, so the group and its place in the
                    // enclosing group go out together.
                    if (enclosingGroup == nullptr || enclosingGroup->empty()) return;
                    if (CBaseData* members = AddRowLike(changes, server, kAdministrativeGroups)) {
                      const int row = members->GetRecordCount() - 1;
                      SetText(*members, row, "AdministrativeGroupNumber", *enclosingGroup);
                      SetText(*members, row, "MemberNumber", number);
                      members->BuildKeys();
                    }
                  });
}

void CAdminDoc::AddBandwidthGroup(const std::string* parentNumber,
                                  const CNodeSelection& selection) {
  if (!CanAddNode(Lo(kBandwidthGroupKind), Hi(kBandwidthGroupKind), selection)) return;
  CKernelData* server = selection.GetServer(0);
  AddFromTemplate(*this, kBandwidthGroupKind, server, ZoneParent(selection, kBandwidthGroupKind),
                  [&](CDatabaseMsg& changes, const std::string& number) {
                    // Replaces the zone parent passed to AddFromTemplate in every case. In a zone
                    // with id 12 and without a parent number, the group ends up with -1 and not
                    // 12; a parent number the server does not know gives -1 too.
                    int64_t parent = -1;
                    if (parentNumber != nullptr && !parentNumber->empty())
                      if (const uint8_t* row = server->FindRecord(*parentNumber, kNodeBase))
                        parent = CKernelData::RowInt(server->GetTable(kNodeBase), row, "UniqueID");
                    if (CBaseData* nodes = changes.FindTableById(kNodeBase))
                      SetInt(*nodes, NodeRow(changes, number), "ParentUniqueID", parent);
                  });
}

void CAdminDoc::MakePermanent(const CNodeSelection& selection) {
  if (!CanMakePermanent(selection)) return;
  CKernelData* server = selection.GetServer(0);
  // Only the address is taken over from the selected node, and it is read as a copy before the new
  // node is built. The number and the other fields come from the template.
  const std::string address =
      CKernelData::RowText(server->GetTable(kNodeBase),
                           server->FindRecord(selection.GetKey(0), kNodeBase), "StrIPAddress");
  AddFromTemplate(*this, kPermanentKind, server, ZoneParent(selection, kPermanentKind),
                  [&](CDatabaseMsg& changes, const std::string& number) {
                    if (CBaseData* nodes = changes.FindTableById(kNodeBase))
                      SetText(*nodes, NodeRow(changes, number), "StrIPAddress", address);
                  });
}

void CAdminDoc::AddChildNode(uint32_t kindLow, uint32_t kindHigh, const std::string& parentNumber,
                             const CNodeSelection& selection) {
  if (selection.IsEmpty()) return;
  CKernelData* server = selection.GetServer(0);
  if (server == nullptr) return;
  const CBaseData* nodes = server->GetTable(kNodeBase);
  const uint8_t* parent = server->FindRecord(parentNumber, kNodeBase);
  // A child of a bridge becomes a bridge service whatever kind was asked for. The switch comes
  // before CanAddChildNode so that the permission is checked for the kind that will really be
  // created. The comparison is for equality, so a mask with further bits set does not count as a
  // bridge.
  uint64_t kind = (uint64_t(kindHigh) << 32) | kindLow;
  if (parent && uint64_t(CKernelData::RowInt(nodes, parent, "NodeTypeMask")) == kBridgeKind)
    kind = kBridgeServiceKind;
  if (!CanAddChildNode(Lo(kind), Hi(kind), parentNumber, selection) || parent == nullptr) return;
  const std::string address = CKernelData::RowText(nodes, parent, "StrIPAddress");
  const int64_t parentUid = CKernelData::RowInt(nodes, parent, "UniqueID");
  // These are pointers into the server's tables and not copies. They are used only in the callback
  // below, which AddFromTemplate runs before the sheet opens and messages can replace the rows.
  const CBaseData* h323 = server->GetTable(kH323);
  const uint8_t* parentH323 = server->FindRecord(parentNumber, kH323);
  const CBaseData* bridges = server->GetTable(kTnBridgeMCU);
  const uint8_t* bridge = server->FindRecord(parentNumber, kTnBridgeMCU);
  AddFromTemplate(*this, kind, server, ZoneParent(selection, kind),
                  [&](CDatabaseMsg& changes, const std::string& number) {
                    if (CBaseData* rows = changes.FindTableById(kNodeBase)) {
                      // Overrides the zone parent: the child belongs to the device and shares its
                      // address.
                      const int row = NodeRow(changes, number);
                      SetText(*rows, row, "StrIPAddress", address);
                      SetInt(*rows, row, "ParentUniqueID", parentUid);
                    }
                    if (CBaseData* rows = changes.FindTableById(kH323); rows && parentH323) {
                      const int row = RowOfNumber(rows, number);
                      for (const char* field : {"ProductID", "VendorID", "VersionID"})
                        SetText(*rows, row, field, CKernelData::RowText(h323, parentH323, field));
                    }
                    if (kind != kBridgeServiceKind) return;
                    // A service of a bridge offers only what the bridge itself supports.
                    if (CBaseData* rows = changes.FindTableById(kTnBridgeService)) {
                      // The template's codecs are cut down by a bitwise AND: template 0b0111 with
                      // bridge 0b0101 leaves 0b0101. Without a row for the bridge the mask is 0,
                      // and the service offers no codecs.
                      const int64_t bridgeCodecs =
                          bridge ? CKernelData::RowInt(bridges, bridge, "SupportedCodecs") : 0;
                      for (int row : RowsWithValue(*rows, "Number", number))
                        SetInt(*rows, row, "SupportedCodecs",
                               Int(*rows, row, "SupportedCodecs") & bridgeCodecs);
                    }
                  });
}

// Creates the group on the server at once, in two messages and without a sheet: first the group,
// then its members. The number comes back through the parameter, which is cleared first so that a
// new one is proposed. A failed first message gives false; from then on the group exists and the
// result is true, even if its members could not be added.
bool CAdminDoc::CreateMeetingRoomHuntingGroup(std::string& number, CKernelData* server) {
  CDatabaseMsg changes;
  number.clear();
  if (!CreateNodeFromTemplate(Lo(kHuntingGroupKind), Hi(kHuntingGroupKind), changes, server,
                              &number, -1, true))
    return false;
  if (CBaseData* dir = changes.FindTableById(kHuntingGroupsDir))
    for (int i = 0; i < dir->GetRecordCount(); ++i) {
      SetInt(*dir, i, "HuntingGroupType", 7);
      SetInt(*dir, i, "HuntingRule", 3);
    }
  if (CBaseData* nodes = changes.FindTableById(kNodeBase))
    SetText(*nodes, NodeRow(changes, number), "Description", "Hidden MR HG");
  // The member rows copied from the hunting group template are dropped. The members of this group
  // come from the template room's group instead and are sent further down, once the group exists.
  changes.RemoveTableById(kHuntingGroups);
  if (!SendNodeChanges(server, changes, DB_CREATENEW, IDS_CREATE_FAILED)) {
    dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to create nodes in server database\n");
    return false;
  }
  // The template room's group lends the new group copies of its members: new rows under new
  // keys, so the template keeps its members for the next room.
  const char* roomTemplate = NodeKindName(Lo(kMeetingRoomKind), Hi(kMeetingRoomKind));
  const CBaseData* rooms = server->GetTable(kAccordMeetingRoom);
  const uint8_t* room =
      roomTemplate ? server->FindRecord(roomTemplate, kAccordMeetingRoom) : nullptr;
  const CBaseData* members = server->GetTable(kHuntingGroups);
  // Without a template room or a member table the group simply stays without members, which is no
  // failure.
  if (room == nullptr || members == nullptr) return true;
  const std::string templateGroup = CKernelData::RowText(rooms, room, "HuntingGroup");
  const std::vector<int> rows = RowsWithValue(*members, "HuntingGroupNumber", templateGroup);
  if (rows.empty()) return true;
  CDatabaseMsg added;
  std::unique_ptr<CBaseData> copies = CopyOfRows(*members, rows);
  for (int i = 0; i < copies->GetRecordCount(); ++i)
    SetText(*copies, i, "HuntingGroupNumber", number);
  copies->BuildKeys();
  added.AddTable(copies.release());
  if (!SendNodeChanges(server, added, DB_ADDNEW, IDS_UPDATE_FAILED))
    dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to add hunting group members to new group %s\n",
                    number.c_str());
  return true;
}

// Takes the node row from the server's locally held table and sends it as a deletion, so the group
// must already have arrived there. Only the node row is sent, without its dependents, and a failed
// deletion is not reported to the caller.
void CAdminDoc::Delete_Accord_MR_HG(const std::string& number, CKernelData* server) {
  const CBaseData* nodes = server ? server->GetTable(kNodeBase) : nullptr;
  const std::vector<int> rows =
      nodes ? RowsWithValue(*nodes, "Number", number) : std::vector<int>();
  if (rows.empty()) {
    dbg_PrintModule(TRC_DBOUT, DBG_ERROR,
                    "Delete_Accord_MR_HG - Nodes to delete (%s) doesn't exist\n", number.c_str());
    return;
  }
  CDatabaseMsg changes;
  changes.AddTable(CopyOfRows(*nodes, rows).release());
  SendNodeChanges(server, changes, DB_DELETE, IDS_UPDATE_FAILED);
}

void CAdminDoc::AddAccordMeetingRoom(const CNodeSelection& selection) {
  if (!CanAddAccordMeetingRoom(selection)) return;
  CKernelData* server = selection.GetServer(0);
  // The group has to exist before the room, because the room's row names it. That makes it the one
  // thing to undo: unless the sheet ends with IDOK, the group is deleted again, both when the room
  // could not be created and when the user cancelled.
  std::string group;
  if (!CreateMeetingRoomHuntingGroup(group, server)) return;
  bool created = false;
  const int result = AddFromTemplate(
      *this, kMeetingRoomKind, server, ZoneParent(selection, kMeetingRoomKind),
      [&](CDatabaseMsg& changes, const std::string& number) {
        if (CBaseData* rooms = changes.FindTableById(kAccordMeetingRoom))
          for (int row : RowsWithValue(*rooms, "Number", number))
            SetText(*rooms, row, "HuntingGroup", group);
      },
      &created);
  if (created && result == IDOK) return;
  dbg_PrintModule(TRC_DBOUT, DBG_TRACE3, "Meeting Room not added, Deleting Hunting Group %s\n",
                  group.c_str());
  Delete_Accord_MR_HG(group, server);
}

// Prepares the copy of a node with its dependent rows as a change set for the target; sending it
// is left to the caller. With reuseNumber the copy takes the place of that target node, otherwise
// it is a new node. False means that a server, its tables, the source row or a number was missing.
bool CAdminDoc::CopyNodeWithDependents(CKernelData* source, const std::string& sourceNumber,
                                       CKernelData* target, const std::string& targetParent,
                                       bool setParent, CDatabaseMsg& changes,
                                       const std::string* reuseNumber) {
  if (source == nullptr || target == nullptr || !source->GetTables() || !target->GetTables())
    return false;
  const CBaseData* nodes = source->GetTable(kNodeBase);
  const CBaseData* targetNodes = target->GetTable(kNodeBase);
  const std::vector<int> rows =
      nodes ? RowsWithValue(*nodes, "Number", sourceNumber) : std::vector<int>();
  if (rows.empty() || targetNodes == nullptr) return false;
  std::unique_ptr<CBaseData> row = CopyOfRows(*nodes, {rows.front()});
  const uint64_t kind = uint64_t(Int(*row, 0, "NodeTypeMask"));

  std::string number;
  int64_t uid = -1;
  // Say the source number is 2001. A reuseNumber of 3005 wins and brings along the UniqueID of the
  // target's node 3005, or -1 if there is none. Without it the copy stays 2001 if the target has
  // that alias free, and gets a number proposed by the target if not.
  if (reuseNumber != nullptr && !reuseNumber->empty()) {
    number = *reuseNumber;
    if (const uint8_t* existing = target->FindRecord(number, kNodeBase))
      uid = CKernelData::RowInt(targetNodes, existing, "UniqueID");
  } else if (target->CheckAliasFreeByValue(sourceNumber, "")) {
    number = sourceNumber;
  } else if (!target->MakeNewNodeNumber(Lo(kind), Hi(kind), number, false)) {
    return false;
  }
  SetText(*row, 0, "Number", number);
  SetInt(*row, 0, "UniqueID", uid);
  // UniqueIDs belong to one server, so the parent is looked up by number in the target; an unknown
  // one gives -1. With setParent false the value copied from the source row stays.
  if (setParent) {
    const uint8_t* parent = target->FindRecord(targetParent, kNodeBase);
    SetInt(*row, 0, "ParentUniqueID",
           parent ? CKernelData::RowInt(targetNodes, parent, "UniqueID") : -1);
  }
  row->BuildKeys();
  changes.AddTable(row.release());
  // Reads under the source number in the source's tables and writes under the new number, which
  // may be different.
  CollectDependentRows(kNodeBase, "Number", sourceNumber, number, *source->GetTables(), changes);
  RemoveEmptyTables(changes);
  changes.RemoveTableById(kHuntingGroups);

  // What the target itself holds for such a node decides the directory entries and the
  // automatic service grouping.
  CDatabaseMsg reference;
  // When a node is reused, these are its own current rows. For a new node they are the rows of the
  // target's template for the kind, already rewritten to the new number. If the kind has no name
  // the set stays empty.
  if (reuseNumber != nullptr && !reuseNumber->empty()) {
    CollectDependentRows(kNodeBase, "Number", number, number, *target->GetTables(), reference);
  } else if (const char* kindName = NodeKindName(Lo(kind), Hi(kind))) {
    CollectDependentRows(kNodeBase, "Number", kindName, number, *target->GetTables(), reference);
  }
  for (int16_t tableId : {kH323EndPoint, kLDAPEntries}) {
    // The source's entries are removed in any case, and the target's version is put in where it
    // has one. Without one the change set goes out without that table.
    changes.RemoveTableById(tableId);
    if (const CBaseData* own = reference.FindTableById(tableId)) changes.AddTableCopy(own);
  }
  CBaseData* device = changes.FindTableById(kH323PhysicalDevice);
  const CBaseData* referenceDevice = reference.FindTableById(kH323PhysicalDevice);
  // The first reference row serves all device rows. Without one, the copy keeps the value from the
  // source.
  if (device && referenceDevice && referenceDevice->GetRecordCount() > 0)
    for (int i = 0; i < device->GetRecordCount(); ++i)
      CopyField(*device, i, *referenceDevice, 0, "AutomaticallyAddServicesToGroup");
  return true;
}

void CAdminDoc::ChangeNumbers(const CNodeSelection& selection) {
  if (!CanChangeNumbers(selection) || g_nodeDialogs == nullptr) return;
  g_nodeDialogs->ChangeNumberRange(*this, selection);
}

namespace {

// A proposal unless the alias is usable as the Number.
std::string NumberFor(CKernelData* server, const std::string& alias, int64_t aliasType) {
  // An empty result is not an error: CreateNodeFromTemplate takes it as a request for a proposed
  // number. A free alias 2001 of type 0 becomes the number; the same alias with type 1 gives an
  // empty string.
  if (aliasType == 0 && !alias.empty() && server->CheckAliasFreeByValue(alias, "")) return alias;
  return {};
}

}  // namespace

// Turns a login into a node after asking the user, then offers to create its services. False means
// missing input or a refusal at the first question. Once the user has agreed the result is true,
// even if the node could not be created or a later sheet was cancelled.
bool CAdminDoc::GrantLoginPermission(CKernelData* server, const uint8_t* loginRow) {
  if (server == nullptr || loginRow == nullptr) return false;
  const CBaseData* logins = server->GetTable(kLoginStatus);
  if (logins == nullptr) return false;
  // Both readers go through loginRow to the live table, so they may be used only until the first
  // sheet opens.
  auto text = [&](const char* field) { return CKernelData::RowText(logins, loginRow, field); };
  auto value = [&](const char* field) { return CKernelData::RowInt(logins, loginRow, field); };
  const uint64_t kind = uint64_t(value("NodeTypeMask"));

  // Builds the text for the question, for example "Viewer desk1 (Address: ..., Alias: 2001)".
  // Without an application name the name of the item type stands in, and an empty alias is left
  // out.
  std::string what = text("AppName");
  if (what.empty()) GetItemTypeName(KindItemType(Lo(kind), Hi(kind)), what, server);
  what += " " + text("LoginName") + " (Address: " + text("StrIPAddress");
  if (!text("H323EndPointAlias").empty()) what += ", Alias: " + text("H323EndPointAlias");
  what += ")";
  // Login texts come from the devices: the box shows them as they are.
  if (ShowMessageBox(FormatPrintf(LoadResString(IDS_ADD_LOGIN), {what}),
                     MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return false;

  const int64_t aliasType = value("H323AliasType");
  std::string number = NumberFor(server, text("H323EndPointAlias"), aliasType);
  // Second choice after the alias, and here the alias type plays no part. If this number is taken
  // too, it stays empty and the server proposes one.
  if (number.empty() && !text("RequestedE164").empty() &&
      server->CheckAliasFreeByValue(text("RequestedE164"), ""))
    number = text("RequestedE164");

  CDatabaseMsg changes;
  if (!CreateNodeFromTemplate(Lo(kind), Hi(kind), changes, server, &number, -1, false)) return true;
  if (CBaseData* nodes = changes.FindTableById(kNodeBase)) {
    const int row = NodeRow(changes, number);
    SetText(*nodes, row, "Description", text("LoginName"));
    SetText(*nodes, row, "BuildNumber", text("BuildNumber"));
    SetText(*nodes, row, "StrIPAddress", text("StrIPAddress"));
    SetText(*nodes, row, "MACAddress", text("StrMACAddress"));
    SetInt(*nodes, row, "ZRTVersion", value("ZRTVersion"));
    SetInt(*nodes, row, "AppVersion", value("AppVersion"));
  }
  if (CBaseData* h323 = changes.FindTableById(kH323)) {
    const int row = RowOfNumber(h323, number);
    // An alias of type 0 is not copied here. It has either become the Number already, with the
    // alias following from that, or it was not usable as one.
    if (aliasType != 0) SetText(*h323, row, "Alias", text("H323EndPointAlias"));
    for (const char* field : {"VendorID", "ProductID", "VersionID"})
      SetText(*h323, row, field, text(field));
    // Replaces the type that CreateNodeFromTemplate may have set with the one the login reported.
    SetInt(*h323, row, "AliasType", aliasType);
    if (value("ZRTVersion") >= 45000) SetInt(*h323, row, "SupportsZLMTransferMode", 1);
  }
  // A table such as this one is in the change set only if the template of the kind has rows in it,
  // so the block is passed over for other kinds.
  if (CBaseData* tolvan = changes.FindTableById(kTolvan)) {
    const int row = RowOfNumber(tolvan, number);
    SetInt(*tolvan, row, "ZRTVersion", value("ZRTVersion"));
    SetInt(*tolvan, row, "AppVersion", value("AppVersion"));
    SetText(*tolvan, row, "Password", text("Password"));
    SetText(*tolvan, row, "AppName", text("AppName"));
  }
  if (CBaseData* phone = changes.FindTableById(kMitelPhone)) {
    const int row = RowOfNumber(phone, number);
    SetInt(*phone, row, "VideoButton", value("ZPXVideoButton"));
    SetText(*phone, row, "PBXIP", text("ZPXPBXIP"));
    SetText(*phone, row, "MonitorNumber", text("ZPXMonitorNumber"));
  }
  // The row may go with the merges while the sheet is open: what follows reads copies.
  const std::string address = text("StrIPAddress");
  const std::string loginName = text("LoginName");
  const std::string serviceAliases = text("H323ServiceAliases");
  const std::string serviceTypes = text("H323ServiceAliasesTypes");
  // The order vendor, product, version is relied on by fillService, which reads the entries by
  // index.
  std::string versions[3] = {text("VendorID"), text("ProductID"), text("VersionID")};
  // From here on loginRow, text and value must not be used any more; the copies above take their
  // place.
  EditNewNode(server, changes, number, NewRowItemType(changes, number, server), 1);

  // Gives a service the login's address and version fields and the alias as its description. With
  // setType false the AliasType stays as CreateNodeFromTemplate left it.
  auto fillService = [&](CDatabaseMsg& service, const std::string& serviceNumber,
                         const std::string& alias, int64_t type, bool setType) {
    if (CBaseData* nodes = service.FindTableById(kNodeBase)) {
      const int row = NodeRow(service, serviceNumber);
      SetText(*nodes, row, "Description", alias);
      SetText(*nodes, row, "StrIPAddress", address);
    }
    if (CBaseData* h323 = service.FindTableById(kH323)) {
      const int row = RowOfNumber(h323, serviceNumber);
      SetText(*h323, row, "Alias", alias);
      SetText(*h323, row, "VendorID", versions[0]);
      SetText(*h323, row, "ProductID", versions[1]);
      SetText(*h323, row, "VersionID", versions[2]);
      if (setType) SetInt(*h323, row, "AliasType", type);
    }
  };

  const uint64_t multipointKinds = kMcuKind | kBridgeKind | kAccordMcuKind;
  if (!serviceAliases.empty() && (kind & multipointKinds) == 0 && g_nodeDialogs &&
      g_nodeDialogs->AskNewServices(loginName, serviceAliases)) {
    // MCUs and bridges are left out above: only a gateway's services have a kind here.
    const uint64_t serviceKind = kind == kGatewayKind ? kGatewayServiceKind : 0;
    const std::vector<std::string> aliases = SplitList(serviceAliases);
    const std::vector<std::string> types = SplitList(serviceTypes);
    // Alias i belongs to type i. With fewer types than aliases the pairing cannot be trusted, and
    // no service is added at all; surplus types are ignored.
    if (types.size() < aliases.size()) {
      dbg_PrintModule(TRC_DBIN, DBG_ERROR,
                      "ServiceAliasesTypes array is smaller than ServiceAliases array. Services "
                      "nor added.\n");
    } else if (serviceKind != 0) {
      for (size_t i = 0; i < aliases.size(); ++i) {
        // Text that is not a number reads as 0. For aliases "301;302" with types "0;1", the first
        // service takes 301 as its number if that is free; the second gets a proposed number and
        // keeps 302 as an alias of type 1.
        const int64_t type = std::atoll(types[i].c_str());
        std::string serviceNumber = NumberFor(server, aliases[i], type);
        CDatabaseMsg service;
        int result = IDCANCEL;
        if (CreateNodeFromTemplate(Lo(serviceKind), Hi(serviceKind), service, server,
                                   &serviceNumber, -1, false)) {
          fillService(service, serviceNumber, aliases[i], type, true);
          result = EditNewNode(server, service, serviceNumber,
                               NewRowItemType(service, serviceNumber, server), 1);
        }
        // Gives messages waiting on the connection their turn before the next service looks for a
        // free number.
        PumpPending(server);
        // A service that failed or was cancelled brings up the question only while others remain,
        // so after the last one nothing is asked.
        if (result != IDOK && i + 1 < aliases.size() &&
            ShowMessageBox(LoadResString(IDS_ADD_REST_OF_SERVICES), MB_YESNO | MB_ICONQUESTION) ==
                IDNO)
          break;
      }
    }
  }

  CBridgeServicesAnswer answer;
  // The order of the tests matters: answer is filled by AskBridgeServices, so later and count may
  // be read only after it has returned true.
  if (kind == kBridgeKind && g_nodeDialogs && g_nodeDialogs->AskBridgeServices(answer) &&
      !answer.later && answer.count > 0) {
    // The new bridge, when the server has exactly one at the address by now.
    int32_t parent = -1;
    // The id of the new bridge is not known from its change set, where it is -1, so it is looked
    // up by address in the server's table. With no bridge there, or two, the parent cannot be told
    // and becomes -1, which leaves the template's parent in the services.
    if (const CBaseData* nodes = server->GetTable(kNodeBase)) {
      int found = 0;
      for (int row : RowsWithValue(*nodes, "StrIPAddress", address))
        if (uint64_t(Int(*nodes, row, "NodeTypeMask")) == kBridgeKind) {
          ++found;
          parent = int32_t(Int(*nodes, row, "UniqueID"));
        }
      if (found != 1) parent = -1;
    }
    for (int i = 0; i < answer.count; ++i) {
      CDatabaseMsg service;
      std::string serviceNumber;
      bool created = false;
      if (CreateNodeFromTemplate(Lo(kBridgeServiceKind), Hi(kBridgeServiceKind), service, server,
                                 &serviceNumber, parent, false)) {
        // A bridge service has no alias from the device: its own number serves as description and
        // alias, and the alias type is left alone.
        fillService(service, serviceNumber, serviceNumber, 0, false);
        // With setup 1 the services are sent as they are, without a sheet. Otherwise each gets its
        // own sheet, and only IDOK counts as created.
        if (answer.setup == 1) {
          created = SendNodeChanges(server, service, DB_CREATENEW, IDS_CREATE_FAILED);
          if (!created)
            dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to create nodes in server database\n");
        } else {
          created = EditNewNode(server, service, serviceNumber,
                                NewRowItemType(service, serviceNumber, server), 1) == IDOK;
        }
      }
      PumpPending(server);
      if (!created && i + 1 < answer.count &&
          ShowMessageBox(LoadResString(IDS_ADD_REST_OF_SERVICES), MB_YESNO | MB_ICONQUESTION) ==
              IDNO)
        break;
    }
  }
  return true;
}
