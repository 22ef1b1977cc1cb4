/*
 * Decides which node commands a selection allows and derives server and group-member selections
 * from it. Most rules go through CanApplyToSelection, which tests kind, administrator level,
 * common server and parent kind for each entry; the rules then add their own tests on node rows,
 * parents or live status. The delete and renumber rules can share one CSelectionRowFacts, so that
 * rows and parents are read once for both. Several rules use an entry's server without a null
 * check because a non-zero level in the common test has already refused null servers, so that test
 * has to stay first.
 */
#include "SelectionRules.h"

#include "CISDNNodeSet.h"
#include "CKernelData.h"
#include "NodeItemTypes.h"

#include "util/AdminUtilities.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

constexpr int16_t kAdministrativeGroupsTableId = 4;

uint32_t Lo(uint64_t v) { return uint32_t(v); }
uint32_t Hi(uint64_t v) { return uint32_t(v >> 32); }

const uint8_t* NodeRow(const CKernelData* server, const std::string& number) {
  return server ? server->FindRecord(number, kNodeBaseTableId) : nullptr;
}

// The server is dereferenced, so callers come here only with a row that was found, which implies a
// server.
int64_t NodeInt(const CKernelData* server, const uint8_t* row, const char* field) {
  return CKernelData::RowInt(server->GetTable(kNodeBaseTableId), row, field);
}

// A connection that is still being set up counts as up, so connecting is not offered twice and an
// attempt in progress can be disconnected.
bool IsUpOrConnecting(const CKernelData* server) {
  const CAdminKernelConnection* connection = server ? server->GetConnection() : nullptr;
  return connection != nullptr && (connection->IsConnected() || connection->IsRunning());
}

bool IsSingleZone(const CNodeSelection& selection) {
  return selection.GetCount() == 1 && selection.GetType(0) == ITEM_ZONE;
}

constexpr uint64_t kAllButZone = 0xFFFFFFFFFBFFFFFFull;
// Bridges, MCUs and Accord MCUs: their services' parents.
constexpr uint64_t kServiceParents = 0x0000000840008000ull;

// A negative ParentUniqueID means the node has no parent.
bool IsServiceParentAtTop(const CKernelData* server, const uint8_t* parent) {
  return (uint64_t(NodeInt(server, parent, "NodeTypeMask")) & kServiceParents) != 0 &&
         NodeInt(server, parent, "ParentUniqueID") < 0;
}

// A node without a state of its own reads as the empty state; the rules run on every menu
// update and add none.
const CNodeStatus& StatusOf(CKernelData* server, const std::string& number) {
  // A static object, because the function returns a reference that must outlive the call.
  static const CNodeStatus kNone;
  const CNodeStatus* status = server->FindNodeStatus(number);
  return status ? *status : kNone;
}

bool RunsDeviceTool(const CNodeSelection& selection, ItemType type) {
  return selection.GetCount() == 1 &&
         CanApplyToSelection(selection, Lo(type), Hi(type), false, true, 3, true);
}

// What the rules read of a node's parent. The selected nodes of a zone share their parent
// (a scan of the node table): each parent is looked up once per selection.
struct ParentFacts {
  bool found = false;
  uint64_t kinds = 0;  // NodeTypeMask
  bool atTop = false;  // the parent has no parent
};

// Caches parent facts by server and ParentUniqueID; the server is part of the key because the same
// id can occur on two servers. An instance is meant for one pass, since nothing refreshes its
// entries when the tables change.
class CParentLookup {
 public:
  const ParentFacts& Of(CKernelData* server, const uint8_t* row) {
    static const ParentFacts kNone;
    const int64_t uid = NodeInt(server, row, "ParentUniqueID");
    if (uid < 0) return kNone;
    // The entry is made before the lookup, so a parent that cannot be found is remembered as not
    // found and the scan is not repeated. Map nodes do not move, so references returned earlier
    // stay valid as entries are added.
    auto [known, added] = m_known.try_emplace({server, uid});
    if (added) {
      if (const uint8_t* parent = server->GetParentNode(row)) {
        known->second.found = true;
        known->second.kinds = uint64_t(NodeInt(server, parent, "NodeTypeMask"));
        known->second.atTop = NodeInt(server, parent, "ParentUniqueID") < 0;
      }
    }
    return known->second;
  }

 private:
  std::map<std::pair<const CKernelData*, int64_t>, ParentFacts> m_known;
};

}  // namespace

// The result has one element per selection entry, in the same order, so callers index it with the
// selection's index. Entries without a NodeBase row keep the default values, which is why callers
// test hasRow or hasParent first. Later calls return the stored vector without looking at their
// argument.
const std::vector<NodeRowFacts>& CSelectionRowFacts::Of(const CNodeSelection& selection) {
  if (m_read) return m_facts;
  m_read = true;
  m_facts.assign(size_t(selection.GetCount()), NodeRowFacts{});
  CParentLookup parents;
  for (int i = 0; i < selection.GetCount(); ++i) {
    CKernelData* server = selection.GetServer(i);
    const uint8_t* row = NodeRow(server, selection.GetKey(i));
    if (row == nullptr) continue;
    NodeRowFacts& f = m_facts[size_t(i)];
    f.hasRow = true;
    // A view into the row's text, used only within this pass; the facts keep booleans, not the
    // view.
    const std::string_view description =
        CKernelData::RowTextView(server->GetTable(kNodeBaseTableId), row, "Description");
    f.defaultName = IsDefaultGroupName(description);
    f.attendant = description == "Attendant";
    const ParentFacts& parent = parents.Of(server, row);
    f.hasParent = parent.found;
    f.parentKinds = parent.kinds;
    f.parentAtTop = parent.atTop;
  }
  return m_facts;
}

// Every entry must pass every requested test, and the first failure ends the loop. A zero type
// mask turns off the kind test and with it templates and rejectFolders; minLevel 0 turns off the
// level test and also the refusal of entries without a server. An empty selection is refused
// whatever the arguments.
bool CanApplyToSelection(const CNodeSelection& selection, uint32_t typeLow, uint32_t typeHigh,
                         bool templates, bool rejectFolders, uint8_t minLevel, bool sameServer,
                         uint32_t parentLow, uint32_t parentHigh) {
  const uint64_t types = (uint64_t(typeHigh) << 32) | typeLow;
  const uint64_t parents = (uint64_t(parentHigh) << 32) | parentLow;
  // Both halves at kAnyParent mean no parent test; if either differs, the 64-bit mask applies.
  const bool parentTest = parentLow != kAnyParent || parentHigh != kAnyParent;
  // The level is looked up once per run of entries of one server.
  const CKernelData* levelServer = nullptr;
  int level = 0;
  CParentLookup parentFacts;
  for (int i = 0; i < selection.GetCount(); ++i) {
    CKernelData* server = selection.GetServer(i);
    if (types != 0) {
      ItemType t = selection.GetType(i);
      // A template is judged by the type its node row yields, but only when the caller asks for
      // it; otherwise ITEM_TEMPLATE itself is tested against the mask.
      if (t == ITEM_TEMPLATE && templates)
        t = NodeItemTypeOrTemplate(NodeRow(server, selection.GetKey(i)), server, false);
      // One shared bit is enough, so a type carrying several bits passes if any of them is in the
      // mask.
      if ((t & types) == 0) return false;
      if (rejectFolders && (t & ITEM_GROUP_FLAG) != 0) return false;
    }
    if (minLevel != 0) {
      if (server == nullptr) return false;
      if (server != levelServer) {
        levelServer = server;
        level = server->GetAdminLevel();
      }
      if (level < minLevel) return false;
    }
    if (sameServer && server != selection.GetServer(0)) return false;
    if (parentTest) {
      const uint8_t* row = NodeRow(server, selection.GetKey(i));
      // The parent test refuses only on a known mismatch: an entry without a row, without a parent
      // or with a parent that is not found passes it.
      if (row == nullptr) continue;
      const ParentFacts& parent = parentFacts.Of(server, row);
      if (parent.found && (parent.kinds & parents) == 0) return false;
    }
  }
  return !selection.IsEmpty();
}

// The high half of the mask is 0, so only kinds in the low 32 bits can match, unless typeLow is 0
// too, which drops the kind test.
bool CanApplyToSelectionKind(const CNodeSelection& selection, uint32_t typeLow, bool templates) {
  return CanApplyToSelection(selection, typeLow, 0, templates, true, 0, false);
}

// Entries already in `out` count as known and are kept, so repeated calls accumulate. Entries
// without a server are skipped.
void GetSelectionServers(const CNodeSelection& selection, CNodeSelection& out) {
  for (CKernelData* server : selection.Servers()) {
    if (server == nullptr) continue;
    bool known = false;
    for (CKernelData* held : out.Servers()) known = known || held == server;
    if (!known) out.Add(0, 0, nullptr, server);
  }
  out.m_stale = 1;
}

// Joins the selected groups to their members through the link table: each link row whose group
// number equals the entry's key names one member. All groups are looked up on the first entry's
// server, so the selection should not span servers. Without that server or either table, `out` is
// left as it was.
void GetGroupMembersSelection(const CNodeSelection& selection, CNodeSelection& out) {
  if (selection.IsEmpty()) return;
  CKernelData* server = selection.GetServer(0);
  if (server == nullptr) return;
  const CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  const CBaseData* groups = server->GetTable(kAdministrativeGroupsTableId);
  if (nodes == nullptr || groups == nullptr) return;
  for (int i = 0; i < selection.GetCount(); ++i) {
    if (selection.GetType(i) != ITEM_GROUP) continue;
    for (int r = 0; r < groups->GetRecordCount(); ++r) {
      const uint8_t* link = groups->GetRecord(r);
      if (CKernelData::RowText(groups, link, "AdministrativeGroupNumber") != selection.GetKey(i))
        continue;
      const std::string member = CKernelData::RowText(groups, link, "MemberNumber");
      const uint8_t* node = server->FindRecord(member, kNodeBaseTableId);
      // Members without a node row are dropped. The mask is compared as a whole, so only a node
      // whose mask is exactly 0x40000 is skipped as a group.
      if (node == nullptr || CKernelData::RowInt(nodes, node, "NodeTypeMask") == 0x40000) continue;
      const std::string number = CKernelData::RowText(nodes, node, "Number");
      bool present = false;
      // Compared by number alone, so a node that belongs to two selected groups is added once.
      for (const std::string& key : out.Keys()) present = present || key == number;
      if (present) continue;
      out.Add(NodeItemType(node, server), number, server);
    }
  }
}

bool IsSameKindSelection(const CNodeSelection& selection) {
  return !selection.IsEmpty() &&
         CanApplyToSelection(selection, Lo(selection.GetType(0)), 0, false, true, 0, false);
}

// A negative start counts as 0 and a start past the end gives -1, so a caller can continue a
// search from the last hit plus one.
int IndexOfServer(const std::vector<CKernelData*>& servers, const CKernelData* server, int start) {
  for (size_t i = size_t(std::max(start, 0)); i < servers.size(); ++i)
    if (servers[i] == server) return int(i);
  return -1;
}

// All entries must be server entries that are down; a single one that is up or connecting disables
// the command.
bool CanConnectServers(const CNodeSelection& selection) {
  if (selection.IsEmpty()) return false;
  for (int i = 0; i < selection.GetCount(); ++i)
    if (selection.GetType(i) != ITEM_SERVER || selection.GetServer(i) == nullptr ||
        IsUpOrConnecting(selection.GetServer(i)))
      return false;
  return true;
}

// Works on the distinct servers behind the entries, so selecting any node of a connected server is
// enough. If no entry has a server, the derived list is empty and the rule refuses.
bool CanDisconnectServers(const CNodeSelection& selection) {
  CNodeSelection servers;
  GetSelectionServers(selection, servers);
  if (servers.IsEmpty()) return false;
  for (CKernelData* server : servers.Servers())
    if (!IsUpOrConnecting(server)) return false;
  return true;
}

// A server still waiting for its first load is refused, as is one that is only connecting.
bool CanRefreshServers(const CNodeSelection& selection) {
  if (selection.IsEmpty()) return false;
  for (CKernelData* server : selection.Servers())
    if (server == nullptr || !server->IsConnected() || server->IsFirstLoadPending()) return false;
  return true;
}

// No level is asked and the servers may differ, so a server can be removed while it is not
// connected.
bool CanRemoveServers(const CNodeSelection& selection) {
  return CanApplyToSelection(selection, Lo(ITEM_SERVER), 0, false, true, 0, false);
}

bool CanDeleteNodes(const CNodeSelection& selection) {
  CSelectionRowFacts facts;
  return CanDeleteNodes(selection, facts);
}

// The common test runs first: it guarantees level 3 and one non-null server for all entries, which
// the loop dereferences. One entry that may not be deleted refuses the whole selection.
bool CanDeleteNodes(const CNodeSelection& selection, CSelectionRowFacts& rowFacts) {
  constexpr uint64_t kDeletable = 0x07DFF61DF79EFE5Aull;
  if (!CanApplyToSelection(selection, Lo(kDeletable), Hi(kDeletable), false, true, 3, true))
    return false;
  const std::vector<NodeRowFacts>& facts = rowFacts.Of(selection);
  for (int i = 0; i < selection.GetCount(); ++i) {
    CKernelData* server = selection.GetServer(i);
    const std::string& key = selection.GetKey(i);
    // The node with the administrator's own number cannot be deleted.
    if (selection.GetType(i) == ITEM_ZUDOZEROVOZOZ && key == server->GetAdminNodeNumber())
      return false;
    const NodeRowFacts& f = facts[size_t(i)];
    if (f.hasRow && f.defaultName) return false;
    if (selection.GetType(i) == ITEM_MCU_SERVICE) {
      // hasParent is set only for an entry with a row, so past this line the NodeRow lookup below
      // finds one.
      if (!f.hasParent) return false;
      const uint64_t kinds = uint64_t(NodeInt(server, NodeRow(server, key), "NodeTypeMask"));
      // A service directly under a top-level service parent stays, unless its own mask is exactly
      // bit 47. The same service under a parent that itself has a parent can be deleted.
      if (kinds != (1ull << 47) && (f.parentKinds & kServiceParents) != 0 && f.parentAtTop)
        return false;
    }
  }
  return true;
}

bool CanChangeNumbers(const CNodeSelection& selection) {
  CSelectionRowFacts facts;
  return CanChangeNumbers(selection, facts);
}

bool CanChangeNumbers(const CNodeSelection& selection, CSelectionRowFacts& rowFacts) {
  constexpr uint64_t kRenumberable = 0x06997308E61EEB18ull;
  // All bits except 30, 31 and 35. A node is refused when its parent's kinds lie wholly within
  // those three: a parent mask of 0x40000000 refuses, 0x8000 passes.
  constexpr uint64_t kParents = 0xFFFFFFF73FFFFFFFull;
  if (!CanApplyToSelection(selection, Lo(kRenumberable), Hi(kRenumberable), false, true, 3, true))
    return false;
  for (const NodeRowFacts& f : rowFacts.Of(selection)) {
    if (!f.hasRow) continue;
    if (f.hasParent && (f.parentKinds & kParents) == 0) return false;
    // "Attendant" is exempt from the default-name refusal here, whereas CanDeleteNodes makes no
    // such exception.
    if (!f.attendant && f.defaultName) return false;
  }
  return true;
}

// Two paths: with a single zone selected, any kind but a zone is checked against the short in-zone
// list; everything else is checked against kAddable. The in-zone list covers only the low half, so
// kinds above bit 31, such as bit 47, are refused inside a zone.
bool CanAddNode(uint32_t kindLow, uint32_t kindHigh, const CNodeSelection& selection) {
  constexpr uint64_t kAddable = 0x0028C8FBE107B7D5ull;
  constexpr uint32_t kAddableInZone = 0xE1008180u;
  const uint64_t kind = (uint64_t(kindHigh) << 32) | kindLow;
  const bool zone = kind == 0x4;
  // A zone's own nodes change the database too: Super User only.
  if (IsSingleZone(selection) && !zone)
    return (kindLow & kAddableInZone) != 0 &&
           CanApplyToSelection(selection, 0, 0, false, false, 3, true);
  if ((kind & kAddable) == 0) return false;
  // A new zone may be added whatever is selected. For other kinds a zone among several selected
  // entries refuses, because its type is missing from the mask.
  const uint64_t types = zone ? 0 : kAllButZone;
  return CanApplyToSelection(selection, Lo(types), Hi(types), false, false, 3, true);
}

// The selection supplies the server, level and zone tests, while parentNumber names the node that
// gets the child. The parent must have a row on the first entry's server.
bool CanAddChildNode(uint32_t kindLow, uint32_t kindHigh, const std::string& parentNumber,
                     const CNodeSelection& selection) {
  if (selection.IsEmpty()) return false;
  CKernelData* server = selection.GetServer(0);
  const uint8_t* parent = NodeRow(server, parentNumber);
  uint64_t kind = (uint64_t(kindHigh) << 32) | kindLow;
  // Under a parent whose mask is exactly bit 15 the requested kind is replaced by bit 47. A
  // request for 0x100 there is then tested as bit 47 and passes the last line even when the parent
  // is at the top.
  if (parent != nullptr && uint64_t(NodeInt(server, parent, "NodeTypeMask")) == (1ull << 15))
    kind = 1ull << 47;
  if (!CanAddNode(Lo(kind), Hi(kind), selection)) return false;
  if (kind != (1ull << 8) && kind != (1ull << 29) && kind != (1ull << 47)) return false;
  if (parent == nullptr) return false;
  // Bits 8 and 29 are refused under a top-level service parent; under one that has a parent itself
  // they are allowed.
  return kind == (1ull << 47) || !IsServiceParentAtTop(server, parent);
}

bool CanAddAccordMeetingRoom(const CNodeSelection& selection) {
  return !IsSingleZone(selection) &&
         CanApplyToSelection(selection, Lo(kAllButZone), Hi(kAllButZone), false, false, 3, true);
}

// Either one zone or a selection without zones; a zone mixed with other entries fails both halves.
bool CanAddMitelPhone(const CNodeSelection& selection) {
  return (IsSingleZone(selection) && CanApplyToSelection(selection, 0, 0, false, false, 3, true)) ||
         CanAddAccordMeetingRoom(selection);
}

bool CanMakePermanent(const CNodeSelection& selection) {
  return selection.GetCount() == 1 && selection.GetType(0) == ITEM_NONREGISTERED &&
         CanApplyToSelection(selection, Lo(kAllButZone), Hi(kAllButZone), false, false, 3, true);
}

// Requires level 3 and a single server. An entry qualifies by having calls in its status or by its
// kind, so the listed kinds pass even with no call showing, and other kinds only while in a call.
bool CanHangUpCalls(const CNodeSelection& selection) {
  constexpr uint64_t kCanHangUp = 0x8146860189005449ull;
  if (selection.IsEmpty()) return false;
  CKernelData* first = selection.GetServer(0);
  for (int i = 0; i < selection.GetCount(); ++i) {
    CKernelData* server = selection.GetServer(i);
    if (server == nullptr || server != first || server->GetAdminLevel() < 3) return false;
    const CNodeStatus& status = StatusOf(server, selection.GetKey(i));
    const bool calls = !status.GetPBXCalls().empty() || !status.GetEndpointCalls().empty();
    if (!calls && (selection.GetType(i) & kCanHangUp) == 0) return false;
  }
  return true;
}

bool CanInitiateP2PCall(const CNodeSelection& selection) {
  // The server sets the call up whatever the bandwidth limits: not for a monitoring
  // administrator (level 1).
  return selection.GetCount() <= 2 && CanApplyToSelection(selection, 0, 0, false, false, 2, true);
}

// One or two entries of kinds 15, 35 or 52, from level 1 up. The common test comes first because
// it is cheap and rules out null servers before StatusOf dereferences them.
bool CanInitiateISDNCall(const CNodeSelection& selection) {
  constexpr uint64_t kISDNKinds = 0x0010000800008000ull;
  if (selection.GetCount() > 2 ||
      !CanApplyToSelection(selection, Lo(kISDNKinds), Hi(kISDNKinds), false, true, 1, true))
    return false;
  const CISDNNodeSet set(selection);
  for (int i = 0; i < selection.GetCount(); ++i) {
    if (!set.IsMember(selection.GetKey(i))) return false;
    const CNodeStatus& status = StatusOf(selection.GetServer(i), selection.GetKey(i));
    const uint32_t word = status.GetNodeWord();
    if ((word & TEL_DATA_CONNECT_STATE) == 0) return false;
    if (!status.GetPBXCalls().empty() || !status.GetEndpointCalls().empty()) return false;
    // Refused with the master bit set and the end bit clear; a node with both bits set passes.
    if ((word & TEL_MULTICAST_MASTER) != 0 && (word & TEL_MULTICAST_END) == 0) return false;
  }
  return true;
}

// The count test allows an empty selection, but the common test refuses it, so exactly one entry
// is needed.
bool CanTestLCRRules(const CNodeSelection& selection) {
  constexpr uint64_t kEndpoints = 0x00987208361E8210ull;
  return selection.GetCount() <= 1 &&
         CanApplyToSelection(selection, Lo(kEndpoints), Hi(kEndpoints), false, true, 1, true);
}

bool CanRebootNode(const CNodeSelection& selection) {
  constexpr uint64_t kRebootable = 0x0018000000008000ull;
  // Null servers are refused inside this loop because the common test, which would do it, runs
  // only afterwards and StatusOf needs a server. An empty selection skips the loop and is refused
  // by that last test.
  for (int i = 0; i < selection.GetCount(); ++i) {
    CKernelData* server = selection.GetServer(i);
    if (server == nullptr) return false;
    if ((StatusOf(server, selection.GetKey(i)).GetNodeWord() & TEL_DATA_CONNECT_STATE) == 0)
      return false;
  }
  return CanApplyToSelection(selection, Lo(kRebootable), Hi(kRebootable), false, true, 3, true);
}

bool CanRunQuillUpgradeUtility(const CNodeSelection& selection) {
  return RunsDeviceTool(selection, ITEM_QUILL);
}
bool CanRunKTUpgradeUtility(const CNodeSelection& selection) {
  return RunsDeviceTool(selection, ITEM_KT70);
}
bool CanRunDataUtility(const CNodeSelection& selection) {
  return RunsDeviceTool(selection, ITEM_KT70);
}
bool CanRunXQBUtility(const CNodeSelection& selection) {
  return RunsDeviceTool(selection, ITEM_KT70);
}
bool CanRunTelnet(const CNodeSelection& selection) { return RunsDeviceTool(selection, ITEM_KT70); }

// The zero mask accepts every kind, folders included, and the entries may belong to different
// servers.
bool CanOpenServerTableView(const CNodeSelection& selection) {
  return CanApplyToSelection(selection, 0, 0, false, false, 2, false);
}

bool CanOpenMitelPBXView(const CNodeSelection& selection,
                         const std::vector<CKernelData*>& documentServers) {
  // One document server with tables is enough, and it need not be the server of a selected entry.
  bool tables = false;
  for (const CKernelData* server : documentServers)
    tables = tables || (server != nullptr && server->GetTables() != nullptr);
  return tables && CanApplyToSelection(selection, 0, 0, false, false, 2, false);
}

bool CanOpenWebPages(const CNodeSelection& selection) {
  return CanApplyToSelection(selection, 0, 0, false, false, 2, true);
}

bool CanRunSoftwareUpdateWizard(const CNodeSelection& selection) {
  return CanApplyToSelection(selection, 0, 0, false, false, 3, true) &&
         selection.GetServer(0) != nullptr;
}

// The level test also ensures that the server used below is not null. A template is recognised by
// its row's Description, not by its item type.
bool CanViewNodeEvents(const CNodeSelection& selection) {
  if (selection.GetCount() != 1 || !CanApplyToSelection(selection, 0, 0, false, false, 2, false))
    return false;
  CKernelData* server = selection.GetServer(0);
  const uint8_t* row = server->FindRecord(selection.GetKey(0), kNodeBaseTableId);
  return row != nullptr &&
         CKernelData::RowText(server->GetTable(kNodeBaseTableId), row, "Description") != "Template";
}

bool CanUpdateEndpointSoftware(const CNodeSelection& selection) {
  // Bits 44, 45, 46, 52 and 55.
  constexpr uint64_t kUpdatable = 0x0090700000000000ull;
  return selection.GetCount() == 1 &&
         CanApplyToSelection(selection, Lo(kUpdatable), Hi(kUpdatable), true, true, 3, true);
}

// Makes no level or server test. An empty callback counts as no, so other kinds are then refused.
bool CanOpenDeviceWebPage(const CNodeSelection& selection,
                          const std::function<bool()>& supportsWebManagement) {
  if (selection.GetCount() != 1) return false;
  const ItemType type = selection.GetType(0);
  if ((type & (ITEM_QUILL | ITEM_KT70)) != 0 || type == ITEM_ZONE) return true;
  return supportsWebManagement && supportsWebManagement();
}
