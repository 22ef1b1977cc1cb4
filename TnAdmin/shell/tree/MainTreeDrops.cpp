/*
 * Decides where dragged tree items may be dropped and turns a drop into database changes for the
 * server. GetDragFlags reduces the dragged items to bandwidth, group and zone flags, which
 * HoverFeedback and DropAllowed match with the item under the pointer. The drop functions and the
 * removal from groups then collect new, changed or doomed rows in CDatabaseMsg objects and send
 * them through the document; the tree items themselves are only read. A drop on the node status
 * view changes no rows and hands over selections instead.
 */
#include "MainTreeDrops.h"

#include "CMainTree.h"

#include "CAdminDoc.h"
#include "CKernelData.h"
#include "ItemNames.h"
#include "NodeRows.h"

#include "data/CDatabaseMsg.h"
#include "trace/DebugTrace.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <strings.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>

using namespace noderows;

namespace maindrop {

namespace {

constexpr ItemType kGroupsFolder = ITEM_GROUP_FLAG | ITEM_GROUP;
// This value and kBandwidthGroupKind are matched against the NodeTypeMask column of rows, not
// against the type of a tree item.
constexpr uint64_t kAdminGroupKind = 0x40000;
constexpr uint64_t kBandwidthGroupKind = Bit(53);
constexpr unsigned IDS_CREATE_FAILED = 1041;
constexpr unsigned IDS_UPDATE_FAILED = 1029;
constexpr unsigned IDS_DELETE_NODES_FAILED = 1035;
constexpr unsigned IDS_DELETE_RECORDS_FAILED = 1050;
constexpr unsigned IDS_SAME_FOLDER = 2007;
constexpr unsigned IDS_SUBFOLDER = 2008;
constexpr unsigned IDS_EXISTS_IN_ZONE = 2074;

uint32_t Lo(ItemType t) { return uint32_t(t); }
uint32_t Hi(ItemType t) { return uint32_t(t >> 32); }

// Null for items without a key, such as servers and folders, and for a node whose row the server
// no longer has.
const uint8_t* NodeRowOf(const CTreeItem* item) {
  CKernelData* server = item->Server();
  if (server == nullptr || item->Key().empty()) return nullptr;
  return server->FindRecord(item->Key(), kNodeBase);
}

int64_t NodeInt(CKernelData* server, const uint8_t* row, const char* field) {
  return CKernelData::RowInt(server->GetTable(kNodeBase), row, field);
}
std::string NodeText(CKernelData* server, const uint8_t* row, const char* field) {
  return CKernelData::RowText(server->GetTable(kNodeBase), row, field);
}

// Appends a copy of the server table's row (by the table's own layout).
void AddRowCopy(CDatabaseMsg& changes, const CBaseData* table, const uint8_t* row,
                const uint8_t* key) {
  // The first row of a table creates its empty copy in the message; later rows with the same table
  // id join it.
  CBaseData* into = changes.FindTableById(table->GetTableId());
  if (into == nullptr) into = changes.AddEmptyTableCopy(table);
  if (into) into->AddRecord(row, key);
}

// Compares addresses, not contents, so the row must point into this very table; a copied row gives
// -1.
int RowIndex(const CBaseData* table, const uint8_t* row) {
  for (int i = table->GetRecordCount() - 1; i >= 0; --i)
    if (table->GetRecord(i) == row) return i;
  return -1;
}

// One record in one of the tables is enough to send the whole message. A message without records
// counts as success, so callers can pass one that stayed empty and carry on with their next step.
bool Send(CAdminDoc& doc, CKernelData* server, CDatabaseMsg& changes, int16_t action,
          unsigned msgId) {
  for (int t = 0; t < changes.GetTableCount(); ++t)
    if (changes.GetTable(t)->GetRecordCount() > 0)
      return doc.SendNodeChanges(server, changes, action, msgId);
  return true;  // nothing to send
}

// Appends the membership row (member in parent) in the layout of the server's table.
void AddMembershipRow(CDatabaseMsg& into, const CBaseData& layout, const std::string& parent,
                      const std::string& member) {
  CBaseData* table = into.FindTableById(kAdministrativeGroups);
  if (table == nullptr) table = into.AddEmptyTableCopy(&layout);
  table->AddRecord();
  const int row = table->GetRecordCount() - 1;
  SetText(*table, row, "AdministrativeGroupNumber", parent);
  SetText(*table, row, "MemberNumber", member);
  // The keys are built last, once both columns hold their values.
  table->BuildKeys();
}

}  // namespace

// All three flags start as true and each item can only clear them, so one unsuitable item rules
// out that kind of drop for the whole drag. An empty list clears nothing and reports a null drag
// server.
unsigned GetDragFlags(const std::vector<CTreeItem*>& items, CKernelData** dragServer) {
  if (dragServer) *dragServer = items.empty() ? nullptr : items.front()->Server();
  bool bandwidth = true, group = true, zone = true;
  const CKernelData* first = items.empty() ? nullptr : items.front()->Server();
  for (const CTreeItem* item : items) {
    if (!bandwidth && !group && !zone) break;
    const ItemType type = item->Type();
    CKernelData* server = item->Server();
    // The 64-bit type is tested in two halves. The high mask includes bit 63, the folder bit, so a
    // folder of whatever kind passes here and is refused only when it has no children.
    const bool nodeKind = (Lo(type) & 0x267fbf12u) != 0 || (Hi(type) & 0x87ff779fu) != 0;
    if (!nodeKind || ((item->IsFolder() || type == ITEM_GROUP) && item->children.empty()))
      bandwidth = false;
    // A group drop needs every item on the first item's server, because a membership links two
    // Numbers of one server. The groups folder itself cannot become a member.
    if (type == 0 || type == kGroupsFolder || (Lo(type) & 0x100000a5u) != 0 || server != first)
      group = false;
    if (zone) {
      // A zone drop takes only these kinds, and no node that already lies in a zone. Folders have
      // no row, so for them just the kind and the server are tested.
      const bool zoneKind = (Lo(type) & 0x1400u) != 0 || (Hi(type) & 0x400u) != 0;
      const uint8_t* row = NodeRowOf(item);
      if (!zoneKind || server != first)
        zone = false;
      else if (row &&
               (NodeInt(server, row, "NodeTypeMask") == 4 || server->GetZoneOfNode(row) != nullptr))
        zone = false;
    }
  }
  return (bandwidth ? kDragBandwidth : 0) | (group ? kDragGroup : 0) | (zone ? kDragZone : 0);
}

HoverResult HoverFeedback(DropWindow window, CTreeItem* item, unsigned flags,
                          const CKernelData* dragServer) {
  // Over the status view the bandwidth flag alone decides and the item plays no part. Over this
  // view the item must accept the drop. In the remaining cases the cursor keeps the default of
  // HoverResult.
  HoverResult result;
  result.target = item;
  if (window == DropWindow::NodeStatusViewOfDocument) {
    if (flags & kDragBandwidth) result.cursor = IDC_DROP_ALLOWED;
    return result;
  }
  if (window == DropWindow::ThisMainView && DropAllowed(item, flags, dragServer))
    result.cursor = IDC_DROP_ALLOWED;
  return result;
}

bool DropAllowed(const CTreeItem* target, unsigned flags, const CKernelData* dragServer) {
  if (target == nullptr) return false;
  const CKernelData* server = target->Server();
  // The admin level that counts is the one on the target's server, which would take the changes.
  if (server == nullptr || server->GetAdminLevel() <= 2) return false;
  const ItemType type = target->Type();
  // Between two servers only a zone accepts a drop, since nodes are copied there. Within one
  // server it is the reverse: groups and bandwidth groups accept, and a zone refuses.
  if (server != dragServer) return type == ITEM_ZONE && (flags & kDragZone);
  return (type == ITEM_GROUP && (flags & kDragGroup)) ||
         (type == ITEM_BANDWIDTH_GROUP && (flags & kDragBandwidth));
}

namespace {

// Depth-first over the source items and their descendants; a descendant that is itself a
// source item is left to its own turn. `visit` returns false to stop.
bool WalkSource(const std::vector<CTreeItem*>& source,
                const std::function<bool(CTreeItem*, bool selected)>& visit) {
  // A set, because each child met on the way down is looked up in it.
  const std::set<CTreeItem*> selected(source.begin(), source.end());
  std::function<bool(CTreeItem*, bool)> walk = [&](CTreeItem* item, bool isSelected) {
    if (!visit(item, isSelected)) return false;
    for (const auto& child : item->children)
      if (!selected.count(child.get()) && !walk(child.get(), false)) return false;
    return true;
  };
  for (CTreeItem* item : source)
    if (!walk(item, true)) return false;
  return true;
}

// Turns the dragged items into group memberships below the target. Build walks the items and fills
// both messages without sending; SendAll then sends them. The order matters, because a plain
// membership in m_members may name a group that only m_created brings into being.
class GroupDrop {
 public:
  GroupDrop(CAdminDoc& doc, CTreeItem* target) : m_doc(doc), m_server(target->Server()) {
    m_parents.push_back(target->Key());
  }
  void Build(const std::vector<CTreeItem*>& source, bool makeGroups, bool takeContents);
  void SendAll();

 private:
  void Walk(CTreeItem* item, const std::set<CTreeItem*>& selected);
  std::string MemberGroup(const std::string& parent, const std::string& caption);
  bool HasMembership(const std::string& parent, const std::string& member) const;
  void AddMembership(CDatabaseMsg& into, const std::string& parent, const std::string& member);
  std::string NextGroupNumber();

  CAdminDoc& m_doc;
  CKernelData* m_server;
  // The Numbers of the groups open at this point of the walk, innermost last. The target stays at
  // the bottom, so back() is valid throughout.
  std::vector<std::string> m_parents;
  bool m_makeGroups = false;
  bool m_takeContents = false;
  CDatabaseMsg m_created;  // new group nodes and their links
  CDatabaseMsg m_members;  // plain memberships
  // Groups made so far in this drop, used by NextGroupNumber as an offset.
  int m_groupsBuilt = 0;
  std::set<std::pair<std::string, std::string>> m_built;  // (parent, member) rows made here
  std::map<std::pair<std::string, std::string>, std::string> m_newGroups;  // (parent, caption)
};

bool GroupDrop::HasMembership(const std::string& parent, const std::string& member) const {
  // Rows made in this drop are not in the server's table yet, so they are checked first. This
  // keeps a node that shows up twice in the drag from being added twice to the same group.
  if (m_built.count({parent, member})) return true;
  const CBaseData* groups = m_server->GetTable(kAdministrativeGroups);
  if (groups == nullptr) return false;
  for (int row : RowsWithValue(*groups, "AdministrativeGroupNumber", parent))
    if (strcasecmp(Text(*groups, row, "MemberNumber").c_str(), member.c_str()) == 0) return true;
  return false;
}

void GroupDrop::AddMembership(CDatabaseMsg& into, const std::string& parent,
                              const std::string& member) {
  const CBaseData* layout = m_server->GetTable(kAdministrativeGroups);
  // Without the server's table there is no layout to build a row from, so nothing is added or
  // remembered.
  if (layout == nullptr) return;
  AddMembershipRow(into, *layout, parent, member);
  m_built.insert({parent, member});
}

// Empty when the server proposes none (no number plan for the kind).
std::string GroupDrop::NextGroupNumber() {
  // The groups made earlier in this drop are still unsent, so the server cannot count them in its
  // proposal. Their number is therefore added to the digits at the proposal's end.
  std::string proposal;
  if (!m_server->MakeNewNodeNumber(uint32_t(kAdminGroupKind), 0, proposal, false)) return {};
  // Moves back to the first of the trailing digits: for "AWG12" it goes from 5 to 3, giving the
  // prefix "AWG" and the tail 12.
  size_t digits = proposal.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(proposal[digits - 1]))) --digits;
  const std::string prefix = proposal.substr(0, digits);
  const long long tail = digits < proposal.size() ? std::atoll(proposal.c_str() + digits) : 0;
  // With two groups already built, "AWG12" becomes "AWG14". A proposal without trailing digits
  // counts from 0. The result is cut to 32 characters.
  return (prefix + std::to_string(tail + m_groupsBuilt)).substr(0, 32);
}

// Finds or makes the group that stands for a caption below a parent: first one made in this drop,
// then an administrative group already in the parent with the same description, and last a new one
// from the server's template. Empty when there is no template or no number.
std::string GroupDrop::MemberGroup(const std::string& parent, const std::string& caption) {
  // Searches and new groups both use the shortened text, so captions that share their first 32
  // characters lead to the same group.
  const std::string description = caption.substr(0, 32);
  if (auto made = m_newGroups.find({parent, description}); made != m_newGroups.end())
    return made->second;
  const CBaseData* groups = m_server->GetTable(kAdministrativeGroups);
  const CBaseData* nodes = m_server->GetTable(kNodeBase);
  if (groups && nodes)
    for (int row : RowsWithValue(*groups, "AdministrativeGroupNumber", parent)) {
      const std::string member = Text(*groups, row, "MemberNumber");
      const uint8_t* node = m_server->FindRecord(member, kNodeBase);
      if (node && uint64_t(NodeInt(m_server, node, "NodeTypeMask")) == kAdminGroupKind &&
          NodeText(m_server, node, "Description") == description)
        return member;
    }
  CBaseData templateRow;
  const uint8_t* templ = m_server->FindTemplateNode(uint32_t(kAdminGroupKind), 0, templateRow);
  if (templ == nullptr) return {};
  const std::string number = NextGroupNumber();
  if (number.empty()) return {};
  SetText(templateRow, 0, "Number", number);
  SetText(templateRow, 0, "Description", description);
  // Replaces the template's own UniqueID, which the new node must not carry.
  SetInt(templateRow, 0, "UniqueID", -1);
  templateRow.BuildKeys();
  m_created.AddTableCopy(&templateRow);
  // Raised only after the number was taken, so the first group gets the proposal's tail unchanged
  // and the next one a tail higher by 1.
  ++m_groupsBuilt;
  // The link to the parent travels in the same message as the new node.
  AddMembership(m_created, parent, number);
  m_newGroups[{parent, description}] = number;
  return number;
}

// An item either becomes a group or joins the open group as a member. Take a folder "Phones"
// holding A and B, dropped on G: with m_makeGroups, a group "Phones" is put in G and A and B join
// it; without, A and B join G directly. An administrative group is always rebuilt as a group,
// whatever the answers were.
void GroupDrop::Walk(CTreeItem* item, const std::set<CTreeItem*>& selected) {
  const bool folder = item->IsFolder();
  const bool hasChildren = !item->children.empty();
  const bool group = item->Type() == ITEM_GROUP;
  bool pushed = false;
  bool enter = false;
  if ((folder && m_makeGroups) || (hasChildren && !folder && m_makeGroups) || group) {
    const std::string number = MemberGroup(m_parents.back(), item->caption);
    // Without a group to hold them, the item's descendants are skipped too; they do not fall back
    // to the outer group.
    if (number.empty()) return;
    // A node with children that was turned into a group gets them only if m_takeContents is set;
    // folders and groups are always entered.
    if (hasChildren && (m_takeContents || folder || group)) {
      m_parents.push_back(number);
      pushed = true;
      enter = true;
    }
  } else {
    // Items without a key, such as a server, cannot be members, but their children may still be
    // visited.
    if (!folder && !item->Key().empty() && !HasMembership(m_parents.back(), item->Key()))
      AddMembership(m_members, m_parents.back(), item->Key());
    enter = hasChildren && (m_takeContents || folder);
  }
  // A child that was itself dragged is left to Build, which walks it with only the target open. It
  // therefore joins the target and not the group opened here.
  if (enter)
    for (const auto& child : item->children)
      if (!selected.count(child.get())) Walk(child.get(), selected);
  if (pushed) m_parents.pop_back();
}

void GroupDrop::Build(const std::vector<CTreeItem*>& source, bool makeGroups, bool takeContents) {
  m_makeGroups = makeGroups;
  m_takeContents = takeContents;
  // Each walk pops what it pushed, so every dragged item starts again directly below the target.
  const std::set<CTreeItem*> selected(source.begin(), source.end());
  for (CTreeItem* item : source) Walk(item, selected);
}

void GroupDrop::SendAll() {
  // If the new groups cannot be created, the plain memberships are held back, as some may point to
  // those groups.
  if (!Send(m_doc, m_server, m_created, DB_CREATENEW, IDS_CREATE_FAILED)) {
    dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to create AWG nodes in server database\n");
    return;
  }
  Send(m_doc, m_server, m_members, DB_ADDNEW, IDS_CREATE_FAILED);
}

}  // namespace

void DropOnGroup(CAdminDoc& doc, CTreeItem* target, const std::vector<CTreeItem*>& source,
                 IGroupDropQuestion& question) {
  // Works in four steps: look for a refusal, ask about folders and parents if there are some,
  // build the changes, send them. Nothing is sent before the whole drag has been checked.
  if (target == nullptr || target->Server() == nullptr) return;
  bool foldersSeen = false, parentsSeen = false;
  unsigned refusal = 0;
  WalkSource(source, [&](CTreeItem* item, bool isSelected) {
    // Compares server and key instead of the item's address, because one group can stand at
    // several places in the tree. Dropping a group on itself or on a group below it would make it
    // contain itself.
    if (item->Server() == target->Server() && !item->Key().empty() &&
        item->Key() == target->Key()) {
      refusal = isSelected ? IDS_SAME_FOLDER : IDS_SUBFOLDER;
      return false;
    }
    if (item->IsFolder()) foldersSeen = true;
    // A folder with children sets both flags, since it too is a parent that is not an
    // administrative group.
    if (!item->children.empty() && item->Type() != ITEM_GROUP) parentsSeen = true;
    return true;
  });
  if (refusal != 0) {
    ShowMessageBox(LoadResString(refusal), MB_OK | MB_ICONERROR);
    return;
  }
  // Both stay false when the drag holds only childless nodes and administrative groups, and then
  // no question is asked.
  bool makeGroups = false, takeContents = false;
  if ((foldersSeen || parentsSeen) &&
      !question.Ask(foldersSeen, parentsSeen, makeGroups, takeContents))
    return;
  GroupDrop drop(doc, target);
  drop.Build(source, makeGroups, takeContents);
  drop.SendAll();
}

namespace {

// The source nodes of a zone or bandwidth drop: folders are entered, each node once.
std::vector<CTreeItem*> SourceNodes(const std::vector<CTreeItem*>& source) {
  std::vector<CTreeItem*> nodes;
  std::set<CTreeItem*> seen;
  std::function<void(CTreeItem*)> add = [&](CTreeItem* item) {
    if (item->IsFolder()) {
      for (const auto& child : item->children) add(child.get());
      return;
    }
    // Once per tree item, not per Number: a node shown at two places is returned twice. The
    // children of a node are not entered; callers handle them.
    if (seen.insert(item).second && NodeRowOf(item)) nodes.push_back(item);
  };
  for (CTreeItem* item : source) add(item);
  return nodes;
}

// The alias is kept in the H323 row with the same Number as the node.
std::string AliasOf(CKernelData* server, const std::string& number) {
  return CKernelData::RowText(server->GetTable(kH323), server->FindRecord(number, kH323), "Alias");
}

}  // namespace

// Copies nodes of other servers into the target zone together with their children, the services. A
// node the zone already has, by address and kind, is updated if the user agrees; otherwise a new
// one is created. Each node and each copied service is sent in its own message, so one failure
// does not stop the others.
void CopyToZone(CAdminDoc& doc, CTreeItem* target, const std::vector<CTreeItem*>& source) {
  CKernelData* server = target ? target->Server() : nullptr;
  if (server == nullptr) return;
  const uint8_t* zoneRow = server->FindRecord(target->Key(), kNodeBase);
  if (zoneRow == nullptr) return;
  const std::string zoneNumber = target->Key();
  const std::string zoneName = NodeText(server, zoneRow, "Description");
  const int64_t zoneUid = NodeInt(server, zoneRow, "UniqueID");
  int overrideAnswer = 0;  // asked once per drop
  // Whether the target server's NodeBase row lies in the target zone.
  auto inZone = [&](int row) {
    const CBaseData* nodes = server->GetTable(kNodeBase);
    // A node outside any zone gives null and does not match. Zones are compared by UniqueID, not
    // by row address.
    const uint8_t* zone = server->GetZoneOfNode(nodes->GetRecord(row));
    return zone && CKernelData::RowInt(nodes, zone, "UniqueID") == zoneUid;
  };

  for (CTreeItem* item : SourceNodes(source)) {
    CKernelData* from = item->Server();
    // Nodes that already belong to the target's server are passed over.
    if (from == nullptr || from == server) continue;
    const uint8_t* row = NodeRowOf(item);
    const std::string number = item->Key();
    const std::string address = NodeText(from, row, "StrIPAddress");
    const int64_t mask = NodeInt(from, row, "NodeTypeMask");

    // The node this one would override: same address and kind, in the target zone.
    std::string existing;
    if (const CBaseData* targetNodes = server->GetTable(kNodeBase))
      for (int r : RowsWithValue(*targetNodes, "StrIPAddress", address))
        if (Int(*targetNodes, r, "NodeTypeMask") == mask && inZone(r)) {
          existing = Text(*targetNodes, r, "Number");
          break;
        }

    if (!existing.empty()) {
      // The first conflict decides for the whole drop: the box names that node, and its answer is
      // reused for every later conflict.
      if (overrideAnswer == 0) {
        std::string kindName;
        GetItemTypeName(item->Type(), kindName, from);
        overrideAnswer = ShowMessageBox(
            FormatPrintf(LoadResString(IDS_EXISTS_IN_ZONE), {kindName, address, zoneName}),
            MB_YESNO | MB_ICONQUESTION);
      }
      // No leaves the nodes the zone has and copies the others as new.
      if (overrideAnswer != IDYES) continue;
      // The last argument names the node to overwrite, and the message goes out as an update; the
      // paths that create nodes pass null there.
      CDatabaseMsg update;
      if (!doc.CopyNodeWithDependents(from, number, server, zoneNumber, true, update, &existing) ||
          !Send(doc, server, update, DB_UPDATE, IDS_UPDATE_FAILED)) {
        dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to update GW/MCU nodes in server database\n");
        continue;
      }
      // Its services: matched by alias, the rest new; the target's unmatched ones go.
      const uint8_t* existingRow = server->FindRecord(existing, kNodeBase);
      // If the row cannot be found, -1 keeps the search below from running, as it could match rows
      // that have no parent. The services are then all sent as new and none is deleted.
      const int64_t existingUid = existingRow ? NodeInt(server, existingRow, "UniqueID") : -1;
      std::map<std::string, std::string> targetServices;  // alias -> Number
      if (const CBaseData* nodes = server->GetTable(kNodeBase); nodes && existingUid >= 0)
        for (int r : RowsWithInt(*nodes, "ParentUniqueID", existingUid)) {
          const std::string service = Text(*nodes, r, "Number");
          targetServices[AliasOf(server, service)] = service;
        }
      std::set<std::string> matched;
      // If the zone's node has services a and b and the dragged one has b and c, then b is
      // updated, c is created, and a is deleted after the loop.
      for (const auto& child : item->children) {
        const std::string alias = AliasOf(from, child->Key());
        CDatabaseMsg service;
        auto found = targetServices.find(alias);
        bool sent;
        if (found != targetServices.end()) {
          // Marked before the send, so a service whose update fails is still kept from deletion.
          matched.insert(found->first);
          sent = doc.CopyNodeWithDependents(from, child->Key(), server, existing, true, service,
                                            &found->second) &&
                 Send(doc, server, service, DB_UPDATE, IDS_UPDATE_FAILED);
        } else {
          sent = doc.CopyNodeWithDependents(from, child->Key(), server, existing, true, service,
                                            nullptr) &&
                 Send(doc, server, service, DB_CREATENEW, IDS_CREATE_FAILED);
        }
        if (!sent)
          dbg_PrintModule(TRC_DBOUT, DBG_ERROR,
                          "Failed to create/update GW/MCU Service nodes in server database\n");
      }
      CDatabaseMsg doomed;
      for (const auto& [alias, service] : targetServices) {
        if (matched.count(alias)) continue;
        // Looked up again after the sends above; a service that has no row by now needs no
        // deletion.
        const uint8_t* serviceRow = server->FindRecord(service, kNodeBase);
        const CBaseData* nodes = server->GetTable(kNodeBase);
        const int index = serviceRow ? RowIndex(nodes, serviceRow) : -1;
        // The record's key is reached only by index, hence the search for the row's position.
        if (index >= 0) AddRowCopy(doomed, nodes, serviceRow, nodes->GetKey(index));
      }
      if (!Send(doc, server, doomed, DB_DELETE, IDS_DELETE_RECORDS_FAILED))
        dbg_PrintModule(TRC_DBOUT, DBG_ERROR,
                        "Failed to delete GW/MCU Service nodes in server database\n");
      continue;
    }

    CDatabaseMsg created;
    if (!doc.CopyNodeWithDependents(from, number, server, zoneNumber, true, created, nullptr) ||
        !Send(doc, server, created, DB_CREATENEW, IDS_CREATE_FAILED)) {
      dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to create GW/MCU nodes in server database\n");
      continue;
    }
    if (item->children.empty()) continue;
    // The new node as the server made it: its address and kind in the target zone (the same
    // device may stand in another zone of that server).
    std::string made;
    if (const CBaseData* nodes = server->GetTable(kNodeBase))
      for (int r : RowsWithValue(*nodes, "StrIPAddress", address))
        if (Int(*nodes, r, "NodeTypeMask") == mask && inZone(r)) made = Text(*nodes, r, "Number");
    // The search relies on the target's table holding the new node once Send has returned. If it
    // does not, the services have no parent to go to and are left out.
    if (made.empty()) {
      dbg_PrintModule(TRC_DBOUT, DBG_ERROR,
                      "Failed to create GW/MCU Service nodes in server database\n");
      continue;
    }
    // A node just created has no services to match by alias, so each one is sent as new.
    for (const auto& child : item->children) {
      CDatabaseMsg service;
      if (!doc.CopyNodeWithDependents(from, child->Key(), server, made, true, service, nullptr) ||
          !Send(doc, server, service, DB_CREATENEW, IDS_CREATE_FAILED))
        dbg_PrintModule(TRC_DBOUT, DBG_ERROR,
                        "Failed to create GW/MCU Service nodes in server database\n");
    }
  }
}

void DropOnBandwidthGroup(CAdminDoc& doc, CTreeItem* target,
                          const std::vector<CTreeItem*>& source) {
  CKernelData* server = target ? target->Server() : nullptr;
  if (server == nullptr) return;
  std::vector<std::string> keys;
  std::set<std::string> seen;
  for (CTreeItem* item : SourceNodes(source)) {
    // Filters by key, as the same node may have been dragged from several places in the tree.
    if (seen.insert(item->Key()).second) keys.push_back(item->Key());
    // A bandwidth group moves as a whole: its members stay in it and are not pinned to the target
    // themselves. Other nodes take their direct children along.
    if (item->Type() == ITEM_BANDWIDTH_GROUP) continue;
    for (const auto& child : item->children)
      if (NodeRowOf(child.get()) && seen.insert(child->Key()).second) keys.push_back(child->Key());
  }
  // The UniqueID kept in the item serves as a fallback; the stored row's value wins when there is
  // one.
  int32_t groupUid = target->param ? target->param->m_uniqueId : -1;
  if (const uint8_t* row = NodeRowOf(target)) groupUid = int32_t(NodeInt(server, row, "UniqueID"));
  PinIntoBandwidthGroup(doc, server, groupUid, keys);
}

// Pins each node to the group, or releases it when groupUid is -1. With groupUid 12, an ordinary
// node gets StaticallyFixedToBWGroup 1 and BWGroup 12, while a bandwidth group gets BWGroup -1 and
// ParentUniqueID 12, because groups nest through their parent.
void PinIntoBandwidthGroup(CAdminDoc& doc, CKernelData* server, int32_t groupUid,
                           const std::vector<std::string>& keys) {
  const CBaseData* nodes = server ? server->GetTable(kNodeBase) : nullptr;
  if (nodes == nullptr) return;
  for (const std::string& key : keys) {
    const std::vector<int> rows = RowsWithValue(*nodes, "Number", key);
    if (rows.empty()) continue;
    CDatabaseMsg changes;
    // The change is made on a copy of the row, so the stored row still holds the old values when
    // the message is sent.
    std::unique_ptr<CBaseData> copy = noderows::CopyOfRows(*nodes, {rows.back()});
    SetInt(*copy, 0, "StaticallyFixedToBWGroup", groupUid != -1 ? 1 : 0);
    SetInt(*copy, 0, "BWGroup", -1);
    if (uint64_t(Int(*copy, 0, "NodeTypeMask")) == kBandwidthGroupKind)
      SetInt(*copy, 0, "ParentUniqueID", groupUid);
    else
      SetInt(*copy, 0, "BWGroup", groupUid);
    // The message takes over the table, so the copy must be filled in completely before this.
    changes.AddTable(copy.release());
    if (!doc.SendNodeChanges(server, changes, DB_UPDATE, IDS_CREATE_FAILED))
      dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to pin node %s into bandwidth group\n",
                      key.c_str());
  }
}

// Takes the selected items out of the groups they are shown in. For an ordinary node only its
// membership row is deleted and the node stays; a selected administrative group is deleted as a
// node. Items that do not lie directly below a group or the groups folder are ignored.
void RemoveFromGroups(CAdminDoc& doc, const std::vector<CTreeItem*>& selected) {
  CKernelData* server = nullptr;
  CDatabaseMsg memberships;
  CNodeSelection groups;
  const CBaseData* layout = nullptr;
  for (CTreeItem* item : selected) {
    CTreeItem* parent = item->parent;
    if (parent == nullptr || (parent->Type() != ITEM_GROUP && parent->Type() != kGroupsFolder))
      continue;
    // The first item that qualifies sets the server, and items of other servers are skipped, since
    // all changes go out in one message.
    server = server ? server : item->Server();
    if (item->Server() != server) continue;
    if (item->Type() == ITEM_GROUP) {
      groups.Add(ITEM_GROUP, item->Key(), server);
      continue;
    }
    layout = layout ? layout : server->GetTable(kAdministrativeGroups);
    if (layout == nullptr) continue;
    AddMembershipRow(memberships, *layout, parent->Key(), item->Key());
  }
  if (server == nullptr) return;
  // With only groups selected, the message is empty and counts as sent. A real failure leaves the
  // groups undeleted as well.
  if (!Send(doc, server, memberships, DB_DELETE, IDS_DELETE_NODES_FAILED)) {
    dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to delete AWG nodes from server database\n");
    return;
  }
  if (!groups.IsEmpty()) doc.DeleteNodes(groups);
}

void TrackDragToNodeStatusMenu(const CMainTree& tree, CNodeSelection& dragged,
                               CNodeSelection& draggedWithChildren, IDropMenu& menu,
                               INodeStatusDropTarget& target, int x, int y) {
  // Both selections belong to the caller and are refilled here. A posted message carries a pointer
  // to one of them, so they must outlive this call.
  dragged = CNodeSelection();
  draggedWithChildren = CNodeSelection();
  tree.BuildSelection(dragged, true, false);
  tree.BuildSelection(draggedWithChildren, true, true);
  // The user is asked only if the children add something. With equal counts the plain selection is
  // posted at once.
  if (draggedWithChildren.GetCount() > dragged.GetCount()) {
    // Nothing but descendants qualifies, so there is no choice to offer.
    if (dragged.IsEmpty()) {
      target.SendMessage(WM_ADD_NODES_TO_STATUS_VIEW, &draggedWithChildren, 0);
      return;
    }
    // Negative results mean the menu could not be loaded or shown. A result that is neither of the
    // two commands adds nothing.
    const int chosen = menu.Track(IDM_DND_TO_NSVIEW, x, y);
    if (chosen == -1) {
      dbg_PrintModule(TRC_MAINVIEW, DBG_ERROR, "Failed loading the IDM_DND_TO_NSVIEW menu");
      return;
    }
    if (chosen == -2) {
      dbg_PrintModule(TRC_MAINVIEW, DBG_ERROR, "Failed tracking the IDM_DND_TO_NSVIEW menu");
      return;
    }
    if (chosen == int(ID_ADD_SELECTED_ITEMS))
      target.PostMessage(WM_ADD_NODES_TO_STATUS_VIEW, &dragged, 0);
    else if (chosen == int(ID_ADD_SELECTED_WITH_CHILDREN))
      target.SendMessage(WM_ADD_NODES_TO_STATUS_VIEW, &draggedWithChildren, 0);
    return;
  }
  target.PostMessage(WM_ADD_NODES_TO_STATUS_VIEW, &dragged, 0);
}

}  // namespace maindrop
