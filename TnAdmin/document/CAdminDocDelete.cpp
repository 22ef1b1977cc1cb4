// The document's deletion of nodes: the nodes with their services and hardware rows, as the
// user agrees to each, sent as one deletion; Non-Registered Devices are cleared and hung up
// instead of deleted.

#include "CAdminDoc.h"

#include "CNodeStatus.h"
#include "NodeDeletion.h"
#include "NodeRows.h"
#include "SelectionRules.h"

#include "trace/DebugTrace.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <unordered_set>

using namespace noderows;

namespace {

constexpr unsigned IDS_DELETE_FAILED = 1035;
constexpr unsigned IDS_CONFIRM_DELETE = 1037;
constexpr unsigned IDS_H323_NOTE = 1038;
constexpr unsigned IDS_REFERENCED = 1075;
constexpr unsigned IDS_CONTAINS_SERVICES = 1501;
constexpr unsigned IDS_GATEWAY = 1502;
constexpr unsigned IDS_MCU = 1503;
constexpr unsigned IDS_ACTIVE_CALLS = 1522;
constexpr unsigned IDS_DELETE_THIS_NODE = 1523;
constexpr unsigned IDS_KEEP_MACHINE_SETTINGS = 1551;

// Answers and style of the application's four-button box.
constexpr unsigned kYesToAllNoStyle = 0x6;
// A "to all" answer is kept in m_sharedAnswer and settles the shared-machine question for the rest
// of the walk.
constexpr int kYesToAll = 10;
constexpr int kNoToAll = 11;

// Kinds whose descendants go along with them: bits 2, 15, 30, 31, 35 and 39, which is kZone plus
// the bits of kServiceOwners. A kind added to kServiceOwners must be added here too, or its
// children are never collected.
constexpr uint64_t kWithChildren = 0x00000088C0008004ull;
constexpr uint64_t kAsksForServices = Bit(31) | Bit(30) | Bit(15) | Bit(35);
constexpr uint64_t kServiceOwners = kAsksForServices | Bit(39);  // and the Accord gateway
// Tested as a bit set, while kZone, kNonRegistered and kMeetingRoom below are compared with the
// whole mask.
constexpr uint64_t kAutomaticKinds = 0x00088809E101B700ull;
constexpr uint64_t kZone = 4;
constexpr uint64_t kNonRegistered = Bit(5);
constexpr uint64_t kMeetingRoom = Bit(38);

// Lower-cases byte by byte. The cast to unsigned char is needed because std::tolower is undefined
// for negative char values.
std::string Folded(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Works through one server's part of a selection and fills the plan without sending anything. Run
// drives it: it resolves each entry to a NodeBase row, adds descendants, lets TakeNode ask and
// record, then sorts the result into deletes, updates and hang-ups. The instance keeps state
// between nodes, so it serves a single Run.
class DeletionWalk {
 public:
  DeletionWalk(CKernelData* server, CNodeDeletion& plan)
      : m_server(server), m_plan(plan), m_nodes(server->GetTable(kNodeBase)) {}

  bool Run(const CNodeSelection& selection);

 private:
  // Descendants by ParentUniqueID, each once, so that a parent chain that loops ends.
  void CollectChildren(int row, std::vector<int>& out) const;
  // True when some ancestor's mask is exactly kZone; the row itself is not tested. A negative
  // ParentUniqueID, an unknown parent or a loop in the chain ends the climb with false.
  bool HasZoneAbove(int row) const;
  // The last NodeBase row of the Number (through the key index the look-ups share), or -1.
  int RowOfNumber(const std::string& number) const;
  void ReadForwardTargets();
  bool HasPBXCalls(const std::string& number) const;
  // The questions of one node taken; false when the user cancelled. `skipped` when the
  // answer was No.
  bool TakeNode(int row, bool& skipped);
  void TakeHardware(int row);
  void Add(CBaseData* into, const CBaseData* from, int row);

  CKernelData* m_server;
  CNodeDeletion& m_plan;
  const CBaseData* m_nodes;
  // The NodeBase copy inside m_plan.deletes, set at the start of Run; it also serves as the list
  // of nodes agreed to so far.
  CBaseData* m_deleteNodes = nullptr;
  std::set<int> m_collected;  // NodeBase rows handled
  std::unordered_set<std::string> m_forwardTargets;
  int m_sharedAnswer = 0;  // kYesToAll / kNoToAll once given
};

// Walks the tree with an explicit stack. The start row is put in `seen` first, so it never appears
// in `out`, even if one of its descendants names it as a child.
void DeletionWalk::CollectChildren(int row, std::vector<int>& out) const {
  std::set<int> seen{row};
  std::vector<int> stack{row};
  while (!stack.empty()) {
    const int current = stack.back();
    stack.pop_back();
    const int64_t uid = Int(*m_nodes, current, "UniqueID");
    for (int child : RowsWithInt(*m_nodes, "ParentUniqueID", uid)) {
      if (!seen.insert(child).second) continue;
      out.push_back(child);
      stack.push_back(child);
    }
  }
}

bool DeletionWalk::HasZoneAbove(int row) const {
  std::set<int> seen{row};
  int current = row;
  for (;;) {
    const int64_t parent = Int(*m_nodes, current, "ParentUniqueID");
    if (parent < 0) return false;
    const std::vector<int> parents = RowsWithInt(*m_nodes, "UniqueID", parent);
    if (parents.empty() || !seen.insert(parents.front()).second) return false;
    current = parents.front();
    if (uint64_t(Int(*m_nodes, current, "NodeTypeMask")) == kZone) return true;
  }
}

int DeletionWalk::RowOfNumber(const std::string& number) const {
  std::vector<uint8_t> key;
  // The key index can be used only when the table's key is the Number field alone and of the same
  // length; FieldImage then turns the text into the key's bytes. Otherwise the table is scanned,
  // and the last match is taken.
  if (m_nodes->GetKeyFieldCount() == 1 && std::string(m_nodes->GetKeyFieldName(0)) == "Number" &&
      size_t(m_nodes->GetKeyLength()) == m_nodes->GetFieldSize("Number") &&
      FieldImage(*m_nodes, m_nodes->GetFieldIndex("Number"), number, key))
    return m_nodes->FindIndexByKey(key.data());
  const std::vector<int> rows = RowsWithValue(*m_nodes, "Number", number);
  return rows.empty() ? -1 : rows.back();
}

// Gathers every number that some node forwards, follows on or dials to. Doing it once before the
// walk spares a scan of the whole table for each node. Numbers are stored lower-cased, so look-ups
// must fold theirs as well.
void DeletionWalk::ReadForwardTargets() {
  const char* fields[] = {"ForwardOnNoAnswerNumber", "ForwardOnBusyNumber", "FollowOnNumber",
                          "HotLineOffHookDial"};
  CBaseData::FieldLocation where[4];
  // Fields are located once, outside the record loop; one that the table lacks is passed over
  // below.
  for (int f = 0; f < 4; ++f) where[f] = m_nodes->LocateField(fields[f]);
  for (int i = 0; i < m_nodes->GetRecordCount(); ++i) {
    const uint8_t* record = m_nodes->GetRecord(i);
    for (const CBaseData::FieldLocation& w : where) {
      if (w.index < 0 || w.size == 0) continue;
      const uint8_t* p = record + w.offset;
      const size_t n = FieldTextLength(p, w.size);
      if (n > 0) m_forwardTargets.insert(Folded(std::string(reinterpret_cast<const char*>(p), n)));
    }
  }
}

bool DeletionWalk::HasPBXCalls(const std::string& number) const {
  // Find-only: a deletion makes no status entries.
  const CNodeStatus* status = m_server->FindNodeStatus(number);
  return status != nullptr && !status->GetPBXCalls().empty();
}

void DeletionWalk::Add(CBaseData* into, const CBaseData* from, int row) {
  if (into == nullptr || from == nullptr) return;
  // A row whose key is already there is left alone, so callers may offer the same node or machine
  // repeatedly.
  if (into->FindIndexByKey(from->GetKey(row)) >= 0) return;
  into->AddRecord(from->GetRecord(row), from->GetKey(row));
}

// Adds the hardware row of the node's machine to the deletion, looking in kZRTHWGeneral first and
// then in kQuillGeneral. A node without a MAC address, or with one found in neither table, adds
// nothing.
void DeletionWalk::TakeHardware(int row) {
  const std::string mac = Text(*m_nodes, row, "MACAddress");
  if (mac.empty()) return;
  const CBaseData* table = m_server->GetTable(kZRTHWGeneral);
  const uint8_t* hardware = m_server->FindRecord(mac, kZRTHWGeneral);
  if (hardware == nullptr) {
    table = m_server->GetTable(kQuillGeneral);
    hardware = m_server->FindRecord(mac, kQuillGeneral);
  }
  if (hardware == nullptr || table == nullptr) return;
  const std::vector<int> rows = RowsWithValue(*table, "HWUniqueID", mac);
  const int index = rows.empty() ? -1 : rows.back();
  CBaseData* into = m_plan.deletes.FindTableById(table->GetTableId());
  // A machine already going with another of its nodes is not asked about again.
  if (index < 0 || (into && into->FindIndexByKey(table->GetKey(index)) >= 0)) return;
  // The count includes this node, so 2 means one other node uses the machine. Yes keeps the
  // settings and adds no row, so the next node of that machine asks again; after No the row is in
  // the plan and the check above ends the matter.
  if (RowsWithValue(*m_nodes, "MACAddress", mac).size() > 1) {
    int answer = m_sharedAnswer;
    if (answer == 0) {
      answer = ShowMessageBox(LoadResString(IDS_KEEP_MACHINE_SETTINGS),
                              kYesToAllNoStyle | MB_ICONQUESTION);
      if (answer == kYesToAll || answer == kNoToAll) m_sharedAnswer = answer;
    }
    if (answer == IDYES || answer == kYesToAll) return;
  }
  if (into == nullptr) into = m_plan.deletes.AddEmptyTableCopy(table);
  Add(into, table, index);
}

bool DeletionWalk::TakeNode(int row, bool& skipped) {
  skipped = false;
  const uint64_t mask = uint64_t(Int(*m_nodes, row, "NodeTypeMask"));
  const std::string number = Text(*m_nodes, row, "Number");
  // An automatic kind outside any zone makes the final confirmation carry the H323 note.
  if ((mask & kAutomaticKinds) != 0 && mask != kZone && !HasZoneAbove(row))
    m_plan.automaticH323 = true;
  const bool referenced = m_forwardTargets.count(Folded(number)) > 0;
  const bool calls = HasPBXCalls(number);
  // Only a node with calls or one that others point to gets its own question. Both reasons are put
  // into a single box, the calls first.
  if (referenced || calls) {
    const std::string description = Text(*m_nodes, row, "Description");
    std::string question;
    if (calls) question += FormatResString(IDS_ACTIVE_CALLS, {description, number}) + "\n";
    if (referenced) question += FormatResString(IDS_REFERENCED, {description, number}) + "\n";
    question += LoadResString(IDS_DELETE_THIS_NODE);
    const int answer = ShowMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
    // Cancel ends the whole deletion, not just this node: Run passes the false on and DeleteNodes
    // sends nothing.
    if (answer == IDCANCEL) return false;
    if (answer != IDYES) {
      skipped = true;
      return true;
    }
  }
  Add(m_deleteNodes, m_nodes, row);
  TakeHardware(row);
  return true;
}

bool DeletionWalk::Run(const CNodeSelection& selection) {
  // The empty copies are made before the walk because Add ignores a null target and TakeHardware
  // looks its table up in the plan.
  m_deleteNodes = m_plan.deletes.AddEmptyTableCopy(m_nodes);
  for (int16_t id : {kZRTHWGeneral, kQuillGeneral})
    if (const CBaseData* hardware = m_server->GetTable(id))
      m_plan.deletes.AddEmptyTableCopy(hardware);
  ReadForwardTargets();

  std::vector<int> takenOutAgain;
  for (int i = 0; i < selection.GetCount(); ++i) {
    if (selection.GetServer(i) != m_server) continue;
    const int row = RowOfNumber(selection.GetKey(i));
    // A node may be selected on its own and also lie beneath another selected one; it is asked
    // about once.
    if (row < 0 || m_collected.count(row)) continue;
    const uint64_t mask = uint64_t(Int(*m_nodes, row, "NodeTypeMask"));
    std::vector<int> children;
    if ((mask & kWithChildren) != 0) CollectChildren(row, children);
    // The Accord gateway and zones take their children along without this question, as neither is
    // in kAsksForServices.
    if (!children.empty() && (mask & kAsksForServices) != 0) {
      const std::string question =
          FormatPrintf(LoadResString(IDS_CONTAINS_SERVICES),
                       {LoadResString((mask & Bit(31)) ? IDS_GATEWAY : IDS_MCU),
                        Text(*m_nodes, row, "Description"), Text(*m_nodes, row, "StrIPAddress")});
      const int answer = ShowMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDCANCEL) return false;
      if (answer != IDYES) {
        // After No the device and its children count as handled, so a child that comes later in
        // the selection is not brought up again.
        m_collected.insert(row);
        for (int child : children) m_collected.insert(child);
        continue;
      }
    }
    // The selected node comes before its descendants, so its own question is asked first.
    std::vector<int> taken{row};
    taken.insert(taken.end(), children.begin(), children.end());
    for (int node : taken) {
      if (node != row && m_collected.count(node)) continue;
      m_collected.insert(node);
      bool skipped = false;
      if (!TakeNode(node, skipped)) return false;
      // The removal waits until the walk is over. If a gateway has services A and B and the user
      // says No to B, the gateway's node row is taken out below, while A stays in the deletion.
      if (skipped && (mask & kServiceOwners) != 0) takenOutAgain.push_back(row);
    }
  }
  // A No for one of its services keeps the device that owns them.
  for (int row : takenOutAgain) {
    const int index = m_deleteNodes->FindIndexByKey(m_nodes->GetKey(row));
    // The row can be absent already, because the No was for the device itself or because several
    // of its services were refused and it was noted more than once.
    if (index >= 0) m_deleteNodes->DeleteRecord(index);
  }

  if (m_deleteNodes->GetRecordCount() == 0) return false;
  // Named and counted before the split below: Non-Registered Devices are included, the
  // hunting-group nodes added later are not.
  const std::string what =
      m_deleteNodes->GetRecordCount() == 1
          ? Text(*m_deleteNodes, 0, "Description")
          : FormatPrintf("%d Nodes", {std::to_string(m_deleteNodes->GetRecordCount())});
  std::string question = FormatResString(IDS_CONFIRM_DELETE, {what});
  if (m_plan.automaticH323) question += "\n\n" + LoadResString(IDS_H323_NOTE);
  if (ShowMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;

  for (int16_t id : {kZRTHWGeneral, kQuillGeneral})
    if (const CBaseData* hardware = m_plan.deletes.FindTableById(id))
      if (hardware->GetRecordCount() == 0) m_plan.deletes.RemoveTableById(id);
  const CBaseData* rooms = m_server->GetTable(kAccordMeetingRoom);
  std::vector<int> updated;
  // Runs downwards from the last row, so rows appended by Add are not visited. With rows 0
  // ordinary, 1 non-registered and 2 a meeting room, row 2 appends its group as row 3, row 1 is
  // copied to the updates, and afterwards 0, 2 and 3 remain to be deleted.
  for (int i = m_deleteNodes->GetRecordCount() - 1; i >= 0; --i) {
    const uint64_t mask = uint64_t(Int(*m_deleteNodes, i, "NodeTypeMask"));
    const std::string number = Text(*m_deleteNodes, i, "Number");
    if (mask == kNonRegistered) {
      CBaseData* into = m_plan.updates.FindTableById(kNodeBase);
      // The updates table is created only for the first such device; DeleteNodes takes its
      // presence as the sign that there is something to hang up and update.
      if (into == nullptr) into = m_plan.updates.AddEmptyTableCopy(m_nodes);
      into->AddRecord(m_deleteNodes->GetRecord(i), m_deleteNodes->GetKey(i));
      SetText(*into, into->GetRecordCount() - 1, "StrIPAddress", "0.0.0.0");
      m_plan.hangUps.push_back({int32_t(Int(*m_deleteNodes, i, "UniqueID")), -1});
      updated.push_back(i);
    } else if (mask == kMeetingRoom && rooms != nullptr) {
      const std::string group = CKernelData::RowText(
          rooms, m_server->FindRecord(number, kAccordMeetingRoom), "HuntingGroup");
      if (group.empty()) continue;
      // A meeting room takes along the nodes whose Number is its hunting group. They are added
      // without a question, after the user has confirmed.
      for (int hidden : RowsWithValue(*m_nodes, "Number", group))
        Add(m_deleteNodes, m_nodes, hidden);
    }
  }
  // Rows were only appended behind i above, so the indexes noted are still the devices'.
  m_deleteNodes->DeleteRecords(updated);
  return true;
}

}  // namespace

// Returns true only when the user has agreed and the plan is ready to send. The first entry's
// server decides: Run passes over entries of other servers.
bool CAdminDoc::CollectNodesToDelete(const CNodeSelection& selection, CNodeDeletion& plan) {
  if (!CanDeleteNodes(selection)) return false;
  CKernelData* server = selection.GetServer(0);
  if (server == nullptr || server->GetTable(kNodeBase) == nullptr) return false;
  plan.server = server;
  DeletionWalk walk(server, plan);
  return walk.Run(selection);
}

void CAdminDoc::DeleteNodes(const CNodeSelection& selection) {
  CNodeDeletion plan;
  if (!CollectNodesToDelete(selection, plan)) return;
  CKernelData* server = plan.server;
  // The plan can hold a NodeBase table with no rows, as when only Non-Registered Devices were
  // selected, so rows are counted rather than tables.
  bool anyRow = false;
  for (int t = 0; t < plan.deletes.GetTableCount(); ++t)
    anyRow = anyRow || plan.deletes.GetTable(t)->GetRecordCount() > 0;
  if (anyRow && !SendNodeChanges(server, plan.deletes, DB_DELETE, IDS_DELETE_FAILED))
    dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to delete nodes from server database\n");
  // Independent of the deletion's outcome: a failure above is traced and the hang-ups and updates
  // still go out. The hang-up is sent before the update that sets the address to 0.0.0.0.
  if (plan.updates.GetTableCount() > 0) {
    server->SendHangUp(plan.hangUps);
    if (!SendNodeChanges(server, plan.updates, DB_UPDATE, IDS_DELETE_FAILED))
      dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to update NRD nodes in server database\n");
  }
}
