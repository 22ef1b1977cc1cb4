/*
 * Keeps an in-memory model of node-status tabs and their member nodes in step with the servers'
 * tables, and turns user edits into change sets. m_servers owns a record per server, and that
 * record owns its entries. m_views holds plain pointers to the same entries, so an entry has to
 * leave the views before its record goes. Edits travel out through Send, and the rows come back
 * through OnHint, whose handlers alter the model. A row count of -1 means stale, and EnsureRows
 * rebuilds row positions on the next read. Tabs must be loaded before their members.
 */
#include "CNodeStatusDB.h"

#include "CKernelData.h"
#include "CNodeSelection.h"
#include "CNodeStatus.h"
#include "DocumentHints.h"
#include "NodeItemTypes.h"

#include "data/CDatabaseMsg.h"
#include "link/MsgHeader.h"
#include "messages/StatusTables.h"
#include "util/AdminUtilities.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kUpdateFailedMessage = 1029;
constexpr size_t kServerNameLength = 34;

std::string Text(CBaseData* table, int i, const char* field) {
  return CKernelData::RowText(table, table->GetRecord(i), field);
}

// Narrowed to 16 bits to match the key type of the record's tabs map.
int16_t TabIndexOf(CBaseData* table, int i) {
  return int16_t(CKernelData::RowInt(table, table->GetRecord(i), "TabIndex"));
}

// The TabIndex a row had when it was stored (its key entry), which an update row keeps.
int16_t OldTabIndexOf(CBaseData* table, int i) {
  const int offset = table->GetKeyComponentOffset("TabIndex");
  // Without a key entry the current value stands in, so old and new index compare equal and
  // OnTabsUpdated moves nothing.
  if (offset < 0 || table->GetKey(i) == nullptr) return TabIndexOf(table, i);
  return ReadWire<int16_t>(table->GetKey(i) + offset);
}

std::string OldNumberOf(CBaseData* table, int i) {
  const int offset = table->GetKeyComponentOffset("Number");
  const uint8_t* key = table->GetKey(i);
  if (offset < 0 || key == nullptr) return Text(table, i, "Number");
  // The key field has a fixed width and its text may fill it without a terminating zero, so the
  // scan stops at the field size.
  const uint16_t size = table->GetFieldSize("Number");
  const char* p = reinterpret_cast<const char*>(key + offset);
  return std::string(p, strnlen(p, size));
}

}  // namespace

CNodeStatusDB::CNodeStatusDB(INodeStatusDocument& document, INodeStatusTabHost& host)
    : m_document(document), m_host(host) {
  m_sender = [](CKernelData& server, CDatabaseMsg& set, int16_t action) {
    return server.SendDBMessage(set, action, kUpdateFailedMessage);
  };
}

CNodeStatusDB::~CNodeStatusDB() = default;

// ---------------------------------------------------------------------------------------
// State

CNodeStatusDB::ViewState& CNodeStatusDB::StateOf(INodeStatusView* view) { return m_views[view]; }

// Drops the views' totals but keeps the counts cached in the entries. The next EnsureRows sums
// those again and recounts just the entries that stand at -1.
void CNodeStatusDB::MarkViewsStale() {
  for (auto& [view, state] : m_views) state.rowCount = -1;
}

const CNodeStatusServer* CNodeStatusDB::FindServer(const CKernelData& server) const {
  auto it = m_servers.find(&server);
  return it == m_servers.end() ? nullptr : it->second.get();
}

std::vector<CNodeStatusEntry*> CNodeStatusDB::EntriesOf(INodeStatusView* view) const {
  auto it = m_views.find(view);
  return it == m_views.end() ? std::vector<CNodeStatusEntry*>() : it->second.entries;
}

int CNodeStatusDB::GetServerCount(INodeStatusView* view) const {
  auto it = m_views.find(view);
  return it == m_views.end() ? 0 : it->second.serverCount;
}

// A linear search of the array itself, so it also works while the view's row model is stale. The
// indexOf map is usable only after EnsureRows.
int CNodeStatusDB::FindEntryIndex(const ViewState& state, const CNodeStatusEntry* entry) const {
  for (size_t i = 0; i < state.entries.size(); ++i)
    if (state.entries[i] == entry) return int(i);
  return -1;
}

// The tables can hold rows of other parents. The loaders and the tab and member handlers use this
// test to pass over them.
bool CNodeStatusDB::IsAdminRow(CBaseData* table, int i, const CKernelData& server) const {
  return Text(table, i, "ParentNumber") == server.GetAdminNodeNumber();
}

// ---------------------------------------------------------------------------------------
// Loading

void CNodeStatusDB::LoadAllServers() {
  m_document.PruneClipboard();
  for (CKernelData* server : m_document.Servers()) {
    CBaseData* tabs = server->GetTable(kDistributionTabsTableId);
    if (tabs == nullptr) continue;
    LoadServerTabs(tabs, *server);
    // Tabs that no server stores go, with their layouts, but three always stay.
    const int count = m_host.GetTabCount();
    // With 5 tabs open at most 2 may close; with 3 or fewer the value is zero or negative and the
    // loop below does not run.
    int closable = count - 3;
    // Runs from the last tab to the first, so closing one does not shift the indexes still to be
    // visited.
    for (int i = count - 1; i >= 0 && closable > 0; --i) {
      INodeStatusView* tab = m_host.GetTab(i);
      if (tab == nullptr || GetServerCount(tab) > 0) continue;
      // The state is keyed by the raw view pointer, so it is dropped together with the tab.
      m_views.erase(tab);
      m_host.CloseTab(tab, false);
      --closable;
    }
  }
}

// Serves both the full load and the rows of a DB_ADDNEW message. Rows already loaded are passed
// over, so handing in the same table twice changes nothing.
void CNodeStatusDB::LoadServerTabs(CBaseData* tabs, CKernelData& server) {
  if (tabs == nullptr) return;
  for (int i = 0; i < tabs->GetRecordCount(); ++i) {
    if (!IsAdminRow(tabs, i, server)) continue;
    // The record is created on the first matching row. The reference stays valid during the loop
    // because a std::map does not move its elements on insertion.
    std::unique_ptr<CNodeStatusServer>& record = m_servers[&server];
    if (!record) {
      // The record must be in place before OnServerRenamed, which looks it up in m_servers and
      // writes the address and name into it.
      record = std::make_unique<CNodeStatusServer>();
      OnServerRenamed(server);
    }
    const int16_t index = TabIndexOf(tabs, i);
    // An index that is already mapped is skipped. Otherwise serverCount would rise twice for one
    // stored tab and the view would not be released when the server drops it.
    if (record->tabs.count(index)) continue;
    INodeStatusView* view = m_host.FindOrCreateTab(Text(tabs, i, "Name"));
    if (view == nullptr) continue;
    ViewState& state = StateOf(view);
    state.hasArray = true;
    record->tabs[index] = view;
    // The server has now sent the row back, so GetTabIndex finds the index in the record and the
    // pending note is no longer needed.
    m_written.erase({&server, view});
    // Balanced by ReleaseView, which takes one off for each mapping removed.
    ++state.serverCount;
    LoadTabMembers(server.GetTable(kDistributionGroupsTableId), server, index);
  }
  // A record made for rows that gave no tab is not kept.
  auto it = m_servers.find(&server);
  if (it != m_servers.end() && it->second->tabs.empty()) m_servers.erase(it);
}

// Adds member rows to the tabs already mapped for this server. A tabIndex of -1 accepts rows of
// every tab; otherwise only that index is taken. A row whose tab is not mapped is skipped, which
// is why tabs are loaded first.
void CNodeStatusDB::LoadTabMembers(CBaseData* members, CKernelData& server, int16_t tabIndex) {
  auto it = m_servers.find(&server);
  if (members == nullptr || it == m_servers.end()) return;
  CNodeStatusServer& record = *it->second;
  for (int i = 0; i < members->GetRecordCount(); ++i) {
    if (!IsAdminRow(members, i, server)) continue;
    const int16_t index = TabIndexOf(members, i);
    if (tabIndex != -1 && index != tabIndex) continue;
    auto tab = record.tabs.find(index);
    if (tab == record.tabs.end()) continue;
    AddMember(tab->second, server, Text(members, i, "MemberNumber"));
  }
}

// Puts a node into a view, sharing one entry among the server's tabs. The first tab creates the
// entry with one reference, and a second tab adds the same pointer and raises it to two. Does
// nothing when the server has no record.
void CNodeStatusDB::AddMember(INodeStatusView* view, CKernelData& server,
                              const std::string& number) {
  auto it = m_servers.find(&server);
  if (it == m_servers.end()) return;
  CNodeStatusServer& record = *it->second;
  ViewState& state = StateOf(view);
  state.hasArray = true;
  auto member = record.members.find(number);
  if (member != record.members.end()) {
    CNodeStatusEntry* entry = member->second.get();
    // A member that the view already holds gets no second row and no second reference; its row
    // count is merely taken again.
    if (FindEntryIndex(state, entry) >= 0) {
      entry->rowCount = -1;
    } else {
      state.entries.push_back(entry);
      ++entry->references;
    }
  } else {
    // A number without a row in the node base table gives no entry, since the description and
    // image come from that row.
    const uint8_t* row = server.FindRecord(number, kNodeBaseTableId);
    if (row == nullptr) return;
    auto entry = std::make_unique<CNodeStatusEntry>();
    entry->server = &server;
    entry->owner = &record;
    entry->number = number;
    entry->description =
        CKernelData::RowText(server.GetTable(kNodeBaseTableId), row, "Description");
    const int image = NodeTypeToImageIndex(NodeItemType(row, &server));
    entry->image = image < 0 ? kDefaultNodeImage : image;
    entry->references = 1;
    // The view takes the plain pointer before ownership moves into the map. Moving a unique_ptr
    // leaves the object where it is, so the pointer stays valid.
    state.entries.push_back(entry.get());
    record.members[number] = std::move(entry);
  }
  state.rowCount = -1;
}

// Takes one entry out of a view and destroys it when no view holds it any more. After the call a
// pointer to the entry may be dangling. The entry's server must still exist, because a stale row
// count is computed from it here.
void CNodeStatusDB::RemoveEntry(int index, INodeStatusView* view) {
  ViewState& state = StateOf(view);
  if (index < 0 || index >= int(state.entries.size())) return;
  CNodeStatusEntry* entry = state.entries[size_t(index)];
  // The rows it had, counted before it leaves.
  long first = 0;
  // Counted as shown, so a collapsed entry adds one row. With entries of 4 rows and 1 row ahead of
  // it, the removed entry starts at row 5.
  for (int i = 0; i < index; ++i) first += CountNodeRows(*state.entries[size_t(i)], true);
  const long rows = CountNodeRows(*entry, true);
  state.entries.erase(state.entries.begin() + index);
  state.rowCount = -1;
  view->RemoveRowSettings(first, rows);
  // The count moves toward zero from either side. A node deleted on the server while shown in two
  // tabs stands at -2, goes to -1 when the first tab drops it and to 0 with the second.
  if (entry->references > 0)
    --entry->references;
  else if (entry->references < 0)
    ++entry->references;
  if (entry->references == 0 && entry->owner != nullptr) {
    auto& members = entry->owner->members;
    auto it = members.find(entry->number);
    // Compares the pointer as well as the number, so a different entry stored under that number is
    // left alone.
    if (it != members.end() && it->second.get() == entry) members.erase(it);
  }
}

// Gives up one server's claim on a view. While another claim remains the view stays as it is. At
// zero its array is emptied, and the tab itself goes only when close is set.
void CNodeStatusDB::ReleaseView(INodeStatusView* view, bool close) {
  ViewState& state = StateOf(view);
  if (state.serverCount > 0) --state.serverCount;
  if (state.serverCount > 0) return;
  state.hasArray = false;
  state.entries.clear();
  state.rowCount = -1;
  if (!close) return;
  // The window never goes below three tabs.
  if (m_host.GetTabCount() <= 3) m_host.AddAutoNamedTab();
  m_views.erase(view);
  m_host.CloseTab(view, true);
}

// Takes one stored tab of a server out of the model. The server's entries leave the view first,
// because erasing the record destroys the entries it owns and would leave the view's array with
// dangling pointers.
void CNodeStatusDB::RemoveServerTab(CKernelData& server, int16_t tabIndex, bool close) {
  auto it = m_servers.find(&server);
  if (it == m_servers.end()) return;
  CNodeStatusServer* record = it->second.get();
  auto tab = record->tabs.find(tabIndex);
  if (tab == record->tabs.end()) return;
  INodeStatusView* view = tab->second;
  ViewState& state = StateOf(view);
  // Goes backwards because RemoveEntry erases from the array being walked.
  for (int i = int(state.entries.size()) - 1; i >= 0; --i)
    if (state.entries[size_t(i)]->server == &server) RemoveEntry(i, view);
  record->tabs.erase(tab);
  if (record->tabs.empty()) m_servers.erase(it);
  ReleaseView(view, close);
}

// Drops the loaded model and asks the host for a reload, passing the name of the tab to activate,
// or an empty name for a null view. RemoveServer also takes these servers' nodes off the
// clipboard.
void CNodeStatusDB::PostRefresh(INodeStatusView* view) {
  const std::string activate = view ? view->GetTabName() : std::string();
  std::vector<CKernelData*> servers;
  // The servers are copied out first, since RemoveServer erases from m_servers.
  for (auto& [server, record] : m_servers) servers.push_back(const_cast<CKernelData*>(server));
  for (CKernelData* server : servers) RemoveServer(*server);
  m_written.clear();
  m_host.PostReload(activate);
}

// ---------------------------------------------------------------------------------------
// Rows

int CNodeStatusDB::CountNodeRows(CNodeStatusEntry& entry, bool honourCollapsed) {
  // Recounts only when stale. A node with 2 PBX calls and 1 line gives 1 + 2 + 1 = 4 rows; under
  // the single-row rule the calls add nothing and it gives 1 + 1 = 2. When collapsed, the caller
  // gets 1 while the cache keeps the full count.
  if (entry.rowCount < 0) {
    CKernelData& server = *entry.server;
    CNodeStatus& status = server.NodeStatusAt(entry.number);
    const uint8_t* row = server.FindRecord(entry.number, kNodeBaseTableId);
    const uint32_t word = status.GetNodeWord();
    entry.singleRow = false;
    if (row != nullptr) {
      const int64_t calls =
          CKernelData::RowInt(server.GetTable(kNodeBaseTableId), row, "MaxNumberOfCalls");
      // The node row stands for the call itself when the node allows one call and is not a
      // multicast master, or allows another number and is a multicast slave. Without a base row
      // the flag stays false.
      entry.singleRow = (calls == 1 && !(word & TEL_MULTICAST_MASTER)) ||
                        (calls != 1 && (word & TEL_MULTICAST_SLAVE));
    }
    int count = entry.singleRow ? 1 : 1 + int(status.GetPBXCalls().size());
    CBaseData* lines = StatusTableOf(status, STATUS_TABLE_LINES);
    if (lines != nullptr) count += lines->GetRecordCount();
    entry.rowCount = count;
  }
  return honourCollapsed && entry.collapsed ? 1 : entry.rowCount;
}

// Rebuilds the view's row model if it is stale. Entries with 4, 1 and 3 rows give first rows 0, 4
// and 5 and a total of 8. Entries can be destroyed here, so pointers held by a caller may not
// survive the call.
void CNodeStatusDB::EnsureRows(INodeStatusView* view) {
  ViewState& state = StateOf(view);
  if (state.rowCount >= 0) return;
  // Entries of deleted nodes leave each tab here.
  for (int i = int(state.entries.size()) - 1; i >= 0; --i)
    if (state.entries[size_t(i)]->references < 0) RemoveEntry(i, view);
  state.firstRows.clear();
  state.indexOf.clear();
  long total = 0;
  for (CNodeStatusEntry* entry : state.entries) {
    // The size before the push is this entry's own index, so this line has to come before the
    // push_back.
    state.indexOf.emplace(entry, state.firstRows.size());
    state.firstRows.push_back(total);
    total += CountNodeRows(*entry, true);
  }
  state.rowCount = total;
}

// The last entry has no successor, so the total closes it. With first rows 0, 4, 5 and a total of
// 8, entry 1 has 5 - 4 = 1 row and entry 2 has 8 - 5 = 3. The index must lie within firstRows.
long CNodeStatusDB::RowsInModel(const ViewState& state, size_t index) const {
  const long end = index + 1 < state.firstRows.size() ? state.firstRows[index + 1] : state.rowCount;
  return end - state.firstRows[index];
}

long CNodeStatusDB::GetRowCount(INodeStatusView* view) {
  EnsureRows(view);
  return StateOf(view).rowCount;
}

CNodeStatusEntry* CNodeStatusDB::EntryOfRow(INodeStatusView* view, long row, int* offset,
                                            long* firstRow) {
  EnsureRows(view);
  ViewState& state = StateOf(view);
  if (row < 0 || row >= state.rowCount || state.entries.empty()) return nullptr;
  // Finds the first entry that starts after the row and steps back one. With first rows 0, 4, 5,
  // row 6 reaches the end and gives entry 2 at offset 1. The step back cannot go below zero,
  // because the first entry starts at row 0.
  auto it = std::upper_bound(state.firstRows.begin(), state.firstRows.end(), row);
  const size_t i = size_t(it - state.firstRows.begin()) - 1;
  if (offset) *offset = int(row - state.firstRows[i]);
  if (firstRow) *firstRow = state.firstRows[i];
  return state.entries[i];
}

// The pointer serves purely as a lookup key and is not dereferenced, because EnsureRows may just
// have destroyed a deleted node's entry. In that case the result is -1.
long CNodeStatusDB::FirstRowOf(INodeStatusView* view, const CNodeStatusEntry* entry) {
  EnsureRows(view);
  ViewState& state = StateOf(view);
  auto it = state.indexOf.find(entry);
  return it == state.indexOf.end() ? -1 : state.firstRows[it->second];
}

// Both the entries' counts and the view's total go stale before RefreshAll, so rows read
// afterwards are counted anew.
void CNodeStatusDB::FullRefresh(INodeStatusView* view) {
  for (CNodeStatusEntry* entry : StateOf(view).entries) entry->rowCount = -1;
  StateOf(view).rowCount = -1;
  view->RefreshAll();
}

void CNodeStatusDB::ToggleExpand(INodeStatusView* view, long row, int how) {
  int offset = 0;
  CNodeStatusEntry* entry = EntryOfRow(view, row, &offset);
  // Only a node row with rows beneath it can toggle. The count ignores the collapsed flag;
  // otherwise a collapsed entry would count as 1 and could not be opened again.
  if (entry == nullptr || offset != 0 || CountNodeRows(*entry, false) < 2) return;
  // A value of 1 only collapses and 2 only expands, so a request for the state already in place
  // does nothing. Other values flip it.
  if ((how == 1 && entry->collapsed) || (how == 2 && !entry->collapsed)) return;
  entry->collapsed = !entry->collapsed;
  entry->rowCount = -1;
  StateOf(view).rowCount = -1;
  view->RefreshAll();
  // The entry is shared, so its new state also shifts rows in other tabs that hold it. Those tabs
  // need a new row model and a redraw too.
  for (auto& [other, state] : m_views) {
    if (other == view || FindEntryIndex(state, entry) < 0) continue;
    state.rowCount = -1;
    other->RefreshAll();
    other->ApplyAutoHide();
  }
}

bool CNodeStatusDB::AddRowToSelection(INodeStatusView* view, long row, CNodeSelection& selection) {
  int offset = 0;
  CNodeStatusEntry* entry = EntryOfRow(view, row, &offset);
  if (entry == nullptr || offset != 0) return false;
  // The entry names its server itself: an address cut short could name another server.
  const uint8_t* node = entry->server->FindRecord(entry->number, kNodeBaseTableId);
  if (node == nullptr) return false;
  selection.Add(NodeItemTypeOrTemplate(node, entry->server, true), entry->number, entry->server);
  return true;
}

// ---------------------------------------------------------------------------------------
// Writes

int16_t CNodeStatusDB::GetTabIndex(INodeStatusView* view, const CKernelData& server) const {
  const CNodeStatusServer* record = FindServer(server);
  if (record == nullptr) return -1;
  // A tab that the server has acknowledged but not yet sent back still gives -1 here;
  // SetTabMembers looks it up in m_written. If a view is mapped twice, the lowest index is
  // returned.
  for (auto& [index, tab] : record->tabs)
    if (tab == view) return index;
  return -1;
}

bool CNodeStatusDB::Send(CKernelData& server, CDatabaseMsg& set, int16_t action) {
  return m_sender(server, set, action);
}

// Builds a one-row change set for a tab and sends it. An add picks a free index, while an update
// or delete needs a tab that is already mapped, because GetTabIndex gives -1 for others and that
// value would go into the row.
bool CNodeStatusDB::WriteTabRow(INodeStatusView* view, CKernelData& server, int16_t action,
                                const std::string* newName) {
  CBaseData* tabs = server.GetTable(kDistributionTabsTableId);
  if (tabs == nullptr) return false;
  CDatabaseMsg set;
  CBaseData* row = set.AddEmptyTableCopy(tabs);
  int16_t index = -1;
  if (action == DB_ADDNEW) {
    const CNodeStatusServer* record = FindServer(server);
    index = 0;
    // Indexes just acknowledged count as taken too; otherwise two adds in quick succession would
    // pick the same one. With 0, 1 and 3 loaded and 2 pending, the new tab gets 4.
    auto taken = [&](int16_t i) {
      if (record != nullptr && record->tabs.count(i)) return true;
      for (auto& [key, written] : m_written)
        if (key.first == &server && written == i) return true;
      return false;
    };
    while (taken(index)) ++index;
  } else {
    index = GetTabIndex(view, server);
  }
  row->AddRecord();
  row->SetText("ParentNumber", server.GetAdminNodeNumber());
  row->SetShort("TabIndex", index);
  row->SetText("Name", view->GetTabName());
  row->BuildKeys(true);
  // The key stays as built, so a rename finds the row and changes its Name.
  if (newName != nullptr) row->SetText("Name", *newName);
  if (!Send(server, set, action)) return false;
  // Noted only after a successful send, so a refused tab leaves its index free.
  if (action == DB_ADDNEW) m_written[{&server, view}] = index;
  return true;
}

bool CNodeStatusDB::AddTab(INodeStatusView* view, CKernelData& server) {
  return WriteTabRow(view, server, DB_ADDNEW, nullptr);
}

bool CNodeStatusDB::RenameTab(INodeStatusView* view, CKernelData& server, const std::string& name) {
  return WriteTabRow(view, server, DB_UPDATE, &name);
}

bool CNodeStatusDB::DeleteTab(INodeStatusView* view, CKernelData& server) {
  return WriteTabRow(view, server, DB_DELETE, nullptr);
}

// Sends member rows for one tab on one server. The model is left alone; an added or deleted member
// takes effect when LoadTabMembers or OnMembersDeleted gets the row back.
bool CNodeStatusDB::SetTabMembers(INodeStatusView* view, const std::vector<std::string>& numbers,
                                  CKernelData& server, int16_t action) {
  CBaseData* members = server.GetTable(kDistributionGroupsTableId);
  if (members == nullptr) return false;
  CDatabaseMsg set;
  CBaseData* rows = set.AddEmptyTableCopy(members);
  int16_t index = GetTabIndex(view, server);
  // A tab added a moment ago is not in the record yet, so its acknowledged index is used. This
  // lets AddNodes send members straight after the tab row.
  if (index == -1) {
    auto written = m_written.find({&server, view});
    if (written != m_written.end()) index = written->second;
  }
  auto viewState = m_views.find(view);
  const ViewState* state = viewState == m_views.end() ? nullptr : &viewState->second;
  for (const std::string& number : numbers) {
    // An add leaves out nodes the view already holds. The server is compared as well, because the
    // same number on another server is a different node. Deletes are sent unfiltered.
    if (action == DB_ADDNEW && state != nullptr &&
        std::any_of(state->entries.begin(), state->entries.end(), [&](CNodeStatusEntry* e) {
          return e->server == &server && e->number == number;
        }))
      continue;
    rows->AddRecord();
    rows->SetText("ParentNumber", server.GetAdminNodeNumber());
    rows->SetShort("TabIndex", index);
    rows->SetText("MemberNumber", number);
    rows->SetInt64("Permission", kDistributionMemberRights);
    rows->SetInt64("Mask", kDistributionMemberRights);
    rows->BuildKeys(true);
  }
  // When nothing is left to add, nothing is sent and the call counts as a success.
  if (rows->GetRecordCount() == 0) return true;
  return Send(server, set, action);
}

namespace {

// Numbers grouped by server, servers in order of first appearance.
std::vector<std::pair<CKernelData*, std::vector<std::string>>> ByServer(
    const std::vector<std::pair<CKernelData*, std::string>>& nodes) {
  std::vector<std::pair<CKernelData*, std::vector<std::string>>> groups;
  for (const auto& node : nodes) {
    CKernelData* server = node.first;
    const std::string& number = node.second;
    // Nodes without a server are dropped here, so the callers can dereference each group's server.
    if (server == nullptr) continue;
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& g) { return g.first == server; });
    if (it == groups.end()) {
      groups.push_back({server, {}});
      // The push_back may have moved the vector's storage, so the iterator is taken again.
      it = groups.end() - 1;
    }
    it->second.push_back(number);
  }
  return groups;
}

}  // namespace

// A failing server does not stop the others; the model is reloaded once after the loop if
// something went wrong.
bool CNodeStatusDB::AddNodes(INodeStatusView* view,
                             const std::vector<std::pair<CKernelData*, std::string>>& nodes) {
  bool ok = true;
  for (auto& [server, numbers] : ByServer(nodes)) {
    // A server that does not store this tab yet gets the tab row first. If that is refused its
    // members are not sent, as they would have no index to go under.
    if (GetTabIndex(view, *server) == -1 && !AddTab(view, *server)) {
      ok = false;
      continue;
    }
    if (!SetTabMembers(view, numbers, *server, DB_ADDNEW)) ok = false;
  }
  if (!ok) PostRefresh(view);
  return ok;
}

bool CNodeStatusDB::RemoveNodes(INodeStatusView* view,
                                const std::vector<std::pair<CKernelData*, std::string>>& nodes) {
  for (auto& [server, numbers] : ByServer(nodes)) {
    // Stops at the first failure, unlike AddNodes. Deletes already acknowledged by earlier servers
    // stay in force, and the reload picks up what is stored.
    if (!SetTabMembers(view, numbers, *server, DB_DELETE)) {
      PostRefresh(view);
      return false;
    }
  }
  return true;
}

// Servers that do not store the tab are skipped. The others are tried even after a failure, and a
// single reload follows the loop.
bool CNodeStatusDB::RenameTabOnServers(INodeStatusView* view, const std::string& name) {
  bool ok = true;
  for (CKernelData* server : m_document.Servers())
    if (GetTabIndex(view, *server) != -1 && !RenameTab(view, *server, name)) ok = false;
  if (!ok) PostRefresh(view);
  return ok;
}

// The tab stays open here. It closes in OnTabsDeleted, once the last server storing it has sent
// the deletion back.
bool CNodeStatusDB::DeleteTabOnServers(INodeStatusView* view) {
  bool ok = true;
  for (CKernelData* server : m_document.Servers())
    if (GetTabIndex(view, *server) != -1 && !DeleteTab(view, *server)) ok = false;
  if (!ok) PostRefresh(view);
  return ok;
}

// ---------------------------------------------------------------------------------------
// Updates from the servers

void CNodeStatusDB::OnHint(INodeStatusView* view, int hint, CKernelData* server) {
  if (server == nullptr) return;
  switch (hint) {
    case HINT_SERVER_REMOVED:
    case HINT_SERVER_DISCONNECTED:
    // A reload drops the server just as a disconnect does. LoadServerTabs skips indexes it finds
    // mapped, so old mappings have to go before the tables are read again.
    case HINT_SERVER_RELOAD:
      RemoveServer(*server);
      break;
    case HINT_SERVER_DATA_CHANGED:
      OnServerRenamed(*server);
      break;
    case HINT_DISTRIBUTION_STATUS:
    case HINT_ENDPOINT_STATUS:
      OnNodeStatusChanged(view, *server);
      break;
    case HINT_DB_AFTER: {
      CDatabaseMsg& last = server->GetLastMessage();
      const int16_t action = last.GetAction();
      if (CBaseData* nodes = last.FindTableById(kNodeBaseTableId)) {
        if (action == DB_UPDATE) OnNodesUpdated(view, nodes, *server);
        if (action == DB_DELETE) OnNodesDeleted(view, nodes, *server);
      }
      // Tabs are handled before members, so a message carrying both has its new tab mapped by the
      // time LoadTabMembers looks for it.
      if (CBaseData* tabs = last.FindTableById(kDistributionTabsTableId)) {
        if (action == DB_ADDNEW) LoadServerTabs(tabs, *server);
        if (action == DB_UPDATE) OnTabsUpdated(tabs, *server);
        if (action == DB_DELETE) OnTabsDeleted(tabs, *server);
      }
      if (CBaseData* members = last.FindTableById(kDistributionGroupsTableId)) {
        if (action == DB_ADDNEW) LoadTabMembers(members, *server, -1);
        if (action == DB_DELETE) OnMembersDeleted(members, *server);
      }
      break;
    }
    default:
      break;
  }
}

void CNodeStatusDB::OnTabsUpdated(CBaseData* tabs, CKernelData& server) {
  auto it = m_servers.find(&server);
  if (tabs == nullptr || it == m_servers.end()) return;
  CNodeStatusServer& record = *it->second;
  for (int i = 0; i < tabs->GetRecordCount(); ++i) {
    if (!IsAdminRow(tabs, i, server)) continue;
    // The record still files the tab under the index it had before the update, so the lookup uses
    // the old index and not the one in the row.
    const int16_t oldIndex = OldTabIndexOf(tabs, i);
    auto tab = record.tabs.find(oldIndex);
    if (tab == record.tabs.end()) continue;
    INodeStatusView* view = tab->second;
    const std::string name = Text(tabs, i, "Name");
    if (name != view->GetTabName()) view->RenameFromServer(name);
    const int16_t newIndex = TabIndexOf(tabs, i);
    // Refiles the tab under its new index, for example from 2 to 4. The view pointer was copied
    // out earlier because the erase invalidates the iterator.
    if (newIndex != oldIndex) {
      record.tabs.erase(tab);
      record.tabs[newIndex] = view;
    }
  }
}

void CNodeStatusDB::OnTabsDeleted(CBaseData* tabs, CKernelData& server) {
  if (tabs == nullptr) return;
  for (int i = 0; i < tabs->GetRecordCount(); ++i)
    if (IsAdminRow(tabs, i, server)) RemoveServerTab(server, TabIndexOf(tabs, i), true);
}

// Removes members from the one tab named in each row; the node stays in its other tabs. Rows for
// an unknown node or tab are skipped. RemoveEntry may erase the member from the map, so each row
// looks it up afresh.
void CNodeStatusDB::OnMembersDeleted(CBaseData* members, CKernelData& server) {
  auto it = m_servers.find(&server);
  if (members == nullptr || it == m_servers.end()) return;
  CNodeStatusServer& record = *it->second;
  for (int i = 0; i < members->GetRecordCount(); ++i) {
    if (!IsAdminRow(members, i, server)) continue;
    const std::string number = Text(members, i, "MemberNumber");
    auto member = record.members.find(number);
    auto tab = record.tabs.find(TabIndexOf(members, i));
    if (member == record.members.end() || tab == record.tabs.end()) continue;
    const int index = FindEntryIndex(StateOf(tab->second), member->second.get());
    if (index >= 0) RemoveEntry(index, tab->second);
  }
}

// Marks entries instead of destroying them, since several views may still point to them. Negating
// the count keeps the number of holders, and each view drops its pointer in its next EnsureRows.
// The clipboard is cleaned even when the server has no record.
void CNodeStatusDB::OnNodesDeleted(INodeStatusView*, CBaseData* nodes, CKernelData& server) {
  auto it = m_servers.find(&server);
  for (int i = 0; nodes != nullptr && i < nodes->GetRecordCount(); ++i) {
    const std::string number = OldNumberOf(nodes, i);
    RemoveFromClipboard(server, number);
    if (it == m_servers.end()) continue;
    // Only a positive count is negated, so handling the same deletion a second time does not turn
    // the entry live again.
    auto member = it->second->members.find(number);
    if (member != it->second->members.end() && member->second->references > 0)
      member->second->references = -member->second->references;
  }
  MarkViewsStale();
}

void CNodeStatusDB::OnNodesUpdated(INodeStatusView*, CBaseData* nodes, CKernelData& server) {
  auto it = m_servers.find(&server);
  for (int i = 0; nodes != nullptr && i < nodes->GetRecordCount(); ++i) {
    const std::string oldNumber = OldNumberOf(nodes, i);
    const std::string number = Text(nodes, i, "Number");
    if (number != oldNumber) RenameInClipboard(server, oldNumber, number);
    if (it == m_servers.end()) continue;
    auto& members = it->second->members;
    auto member = members.find(oldNumber);
    if (member == members.end()) continue;
    CNodeStatusEntry* entry = member->second.get();
    // The update may change MaxNumberOfCalls, which decides the single-row rule and with it the
    // row count.
    entry->rowCount = -1;
    if (number != oldNumber) {
      // Moves ownership to the new key without moving the entry, so the views' pointers and the
      // reference count stay good. The number inside the entry changes along with the key, because
      // RemoveEntry finds the map slot by it.
      std::unique_ptr<CNodeStatusEntry> owned = std::move(member->second);
      members.erase(member);
      owned->number = number;
      members[number] = std::move(owned);
    }
    entry->description = Text(nodes, i, "Description");
  }
  MarkViewsStale();
}

// The clipboard is cleared first, whether or not the server has a record. Tabs are left open,
// possibly empty.
void CNodeStatusDB::RemoveServer(CKernelData& server) {
  ClearServerFromClipboard(server);
  auto it = m_servers.find(&server);
  if (it == m_servers.end()) return;
  std::vector<int16_t> indexes;
  // The indexes are copied because RemoveServerTab erases from this map, and with the last tab it
  // destroys the record itself.
  for (auto& [index, tab] : it->second->tabs) indexes.push_back(index);
  for (int16_t index : indexes) RemoveServerTab(server, index, false);
}

void CNodeStatusDB::OnServerRenamed(CKernelData& server) {
  auto it = m_servers.find(&server);
  if (it == m_servers.end()) return;
  CAdminKernelConnection* connection = server.GetConnection();
  // A server without a connection gets an empty address.
  it->second->address = connection ? connection->GetServerAddress() : std::string();
  it->second->name = server.GetSysName().substr(0, kServerNameLength);
}

// Takes a closed tab out of the model without sending anything, so the servers keep storing it.
// The view must still accept calls, because RemoveEntry removes its row settings.
void CNodeStatusDB::OnViewClosed(INodeStatusView* view) {
  // The mappings are gathered first, since RemoveServerTab changes both maps being walked.
  std::vector<std::pair<CKernelData*, int16_t>> mapped;
  for (auto& [server, record] : m_servers)
    for (auto& [index, tab] : record->tabs)
      if (tab == view) mapped.push_back({const_cast<CKernelData*>(server), index});
  for (auto& [server, index] : mapped) RemoveServerTab(*server, index, false);
  // Has to come last: RemoveServerTab reaches the state through StateOf, which would create it
  // again if it were already erased.
  m_views.erase(view);
}

// Turns one node's status change into the smallest redraw that still fits. Changed rows and cells
// are gathered first and drawn at the end, so a case that needs a full refresh can leave early
// without partial drawing.
void CNodeStatusDB::OnNodeStatusChanged(INodeStatusView* view, CKernelData& server) {
  auto it = m_servers.find(&server);
  if (it == m_servers.end()) return;
  auto member = it->second->members.find(server.GetLastStatusNode());
  if (member == it->second->members.end()) return;
  CNodeStatusEntry& entry = *member->second;
  // Also brings the view's row model up to date. At -1 the entry may have been destroyed by that,
  // so the method leaves without touching it again.
  const long first = FirstRowOf(view, &entry);
  if (first < 0) return;
  CNodeStatus* status = server.FindNodeStatus(entry.number);
  if (status == nullptr) return;
  const uint32_t flags = status->GetChangeFlags();
  // Read before CountNodeRows fills the cache again. A value of -1 means there is no earlier count
  // to compare with.
  const int cachedRows = entry.rowCount;
  const int rows = CountNodeRows(entry, true);
  const bool single = entry.singleRow;

  bool nodeRow = false, nodeBandwidth = false, statusCells = false;
  long callRow = -1, callRowBandwidth = -1, codecRow = -1, lineRow = -1;
  uint32_t codecBits = 0;
  bool callRowRedraw = false;

  CBaseData* lines = StatusTableOf(*status, STATUS_TABLE_LINES);
  const int lineCount = lines ? lines->GetRecordCount() : 0;

  if (flags & NODE_CHANGED_STATE) nodeRow = true;
  if (flags & NODE_STATUS_REPORT) {
    const CStatusChangeMask* mask = status->GetChangeMask();
    if (mask != nullptr && mask->IsTableChanged(STATUS_TABLE_CONVERSATIONS)) statusCells = true;
    // Line rows are hidden while the entry is collapsed, so there is nothing to redraw for them.
    if (mask != nullptr && mask->IsTableChanged(STATUS_TABLE_LINES) && !entry.collapsed) {
      CBaseData* reported = status->GetLastReport()
                                ? status->GetLastReport()->FindTableById(STATUS_TABLE_LINES)
                                : nullptr;
      const int reportedLines = reported ? reported->GetRecordCount() : 0;
      // One reported line can be matched to a row; for more than one the whole view is redrawn.
      if (reportedLines > 1) return FullRefresh(view);
      if (reportedLines == 1 && lines != nullptr) {
        const int32_t id = ReadWire<int32_t>(reported->GetRecord(0));
        int index = -1;
        for (int i = 0; i < lines->GetRecordCount() && index < 0; ++i)
          if (ReadWire<int32_t>(lines->GetRecord(i)) == id) index = i;
        // Lines follow the node row and the PBX calls. With 2 calls, the line at index 1 is at
        // offset 1 + 1 + 2 = 4; in a single-row entry it is at 2.
        const int offset = 1 + index + (single ? 0 : int(status->GetPBXCalls().size()));
        // A line missing from the table, or one beyond the counted rows, has no row to redraw on
        // its own.
        if (index < 0 || offset >= rows) return FullRefresh(view);
        lineRow = first + offset;
      }
    }
  }
  if (flags & NODE_CHANGED_MULTICAST_BANDWIDTH) nodeBandwidth = true;
  // On a disconnect, more cached rows below the node row than there are lines means rows have to
  // go. With 4 cached rows and 1 line, 1 < 3 forces the refresh; with 3 cached rows and 2 lines it
  // does not.
  if ((status->GetNodeWord() & TEL_NODE_DISCONNECT_STATE) && cachedRows > 0 &&
      lineCount < cachedRows - 1)
    return FullRefresh(view);
  // Call rows are hidden in a collapsed entry, but a single-row entry shows its call in the node
  // row, which stays visible.
  if ((flags & NODE_CALL_UPDATED) && !(entry.collapsed && !single)) {
    CCallStatus* call = status->FindCurrentCall();
    long row = -1;
    if (call != nullptr) {
      if (single) {
        row = first;
      } else {
        const int index = status->IndexOfPBXCall(call->callId);
        if (index >= 0) row = first + 1 + index;
      }
    }
    if (row >= 0) {
      if (call->changeFlags & CALL_CHANGED_STATE) {
        callRow = row;
        callRowRedraw = true;
      }
      if (call->changeFlags & CALL_CHANGED_BANDWIDTH) {
        nodeBandwidth = true;
        // In a single-row entry the call's row is the node row, whose bandwidth cell is already
        // marked.
        if (!single) callRowBandwidth = row;
      }
      codecBits = call->changeFlags &
                  (CALL_CHANGED_AUDIO_CODEC | CALL_CHANGED_VIDEO_CODEC | CALL_CHANGED_VIDEO_CODEC2);
      if (codecBits) codecRow = row;
    }
  }
  // A call added or removed changes the number of rows, except in a single-row entry, where
  // redrawing the node row is enough.
  if (flags & (NODE_CALL_ADDED | NODE_CALL_REMOVED)) {
    if (!single) return FullRefresh(view);
    nodeRow = true;
    nodeBandwidth = true;
  }
  // Any change may change the entry's rows (calls, lines, or a multicast role that turns the
  // single-row rule): rows the view's model does not hold yet move every row below them.
  entry.rowCount = -1;
  // The fresh count is compared with this view's own model and not with the entry's earlier cache,
  // since another tab sharing the entry may have renewed that cache already. If the model holds 3
  // rows and the count is now 4, the view is redrawn in full.
  const ViewState& state = StateOf(view);
  auto index = state.indexOf.find(&entry);
  if (index == state.indexOf.end() ||
      CountNodeRows(entry, true) != RowsInModel(state, index->second))
    return FullRefresh(view);

  if (nodeRow) view->RefreshNodeRow(first);
  if (nodeBandwidth) view->RefreshCell(first, NSC_BANDWIDTH);
  if (callRowRedraw) view->RefreshNodeRow(callRow);
  if (callRowBandwidth >= 0) view->RefreshCell(callRowBandwidth, NSC_BANDWIDTH);
  if (codecBits & CALL_CHANGED_AUDIO_CODEC) view->RefreshCell(codecRow, NSC_AUDIO_CODEC);
  if (codecBits & CALL_CHANGED_VIDEO_CODEC) view->RefreshCell(codecRow, NSC_VIDEO_CODEC);
  if (codecBits & CALL_CHANGED_VIDEO_CODEC2) view->RefreshCell(codecRow, NSC_VIDEO_CODEC2);
  // statusCells is set only when the mask was found non-null, so it can be dereferenced here.
  if (statusCells) view->RefreshStatusCells(first, *status->GetChangeMask());
  if (lineRow >= 0) view->RefreshCallCells(lineRow);
}

// ---------------------------------------------------------------------------------------
// Node clipboard

void CNodeStatusDB::ClearServerFromClipboard(const CKernelData& server) {
  // The server is matched by pointer, so nodes of other servers stay. Once the selection is empty,
  // the document is told to clear it.
  CNodeSelection* clip = m_document.ClipboardNodes();
  if (clip == nullptr) return;
  for (int i = clip->GetCount() - 1; i >= 0; --i)
    if (clip->GetServer(i) == &server) clip->RemoveAt(i);
  if (clip->IsEmpty()) m_document.ClearClipboardNodes();
}

void CNodeStatusDB::RemoveFromClipboard(const CKernelData& server, const std::string& number) {
  CNodeSelection* clip = m_document.ClipboardNodes();
  if (clip == nullptr) return;
  // Goes backwards because RemoveAt shifts the items behind it. The same number on another server
  // is kept.
  for (int i = clip->GetCount() - 1; i >= 0; --i)
    if (clip->GetServer(i) == &server && clip->GetKey(i) == number) clip->RemoveAt(i);
  if (clip->IsEmpty()) m_document.ClearClipboardNodes();
}

void CNodeStatusDB::RenameInClipboard(const CKernelData& server, const std::string& from,
                                      const std::string& to) {
  CNodeSelection* clip = m_document.ClipboardNodes();
  if (clip == nullptr) return;
  // Keys change in place and the count stays the same, so a forward walk works here.
  for (int i = 0; i < clip->GetCount(); ++i)
    if (clip->GetServer(i) == &server && clip->GetKey(i) == from) clip->SetKey(i, to);
}
