/*
 * Edits which nodes belong to the selected hunting groups, in what order, and by which calling
 * rule the groups ring. Refresh loads the stored members and rule, asks the derived page for
 * candidate nodes and lists them with a check state that tells whether they are in all, some or
 * none of the groups. Checks and moves change the item data in the list; the member lists in
 * m_members follow when OnOK collects the changed items. OnOK then writes the rule and the
 * complete member rows of the groups into the sheet's update and deletion sets. Server messages
 * reload the page or patch numbers and names in place.
 */
#include "CBaseWorkGroupPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "ChangeRows.h"
#include "DocumentHints.h"
#include "MultiValues.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"

#include <QComboBox>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int16_t kHuntingGroupsTable = 58;
constexpr int16_t kHuntingGroupsDirTable = 59;

// The rule row and the move buttons start hidden; a page that uses them calls ShowRule and
// ShowMoveButtons.
const DlgItem kItems[] = {
    {CBaseWorkGroupPage::IDC_RULE_LABEL, DlgKind::Static, "Calling &Rule:", 7, 9, 50, 8, DS_HIDDEN},
    {CBaseWorkGroupPage::IDC_RULE, DlgKind::ComboDropList, nullptr, 60, 7, 110, 12, DS_HIDDEN},
    {CBaseWorkGroupPage::IDC_MEMBERS, DlgKind::ListView, nullptr, 7, 26, 209, 124, DS_BORDER},
    {CBaseWorkGroupPage::IDC_SELECT_ALL, DlgKind::Button, "&Select All", 7, 157, 50, 14},
    {CBaseWorkGroupPage::IDC_CLEAR_ALL, DlgKind::Button, "&Clear All", 61, 157, 50, 14},
    {CBaseWorkGroupPage::IDC_MOVE_UP, DlgKind::Button, "Move &Up", 115, 157, 48, 14, DS_HIDDEN},
    {CBaseWorkGroupPage::IDC_MOVE_DOWN, DlgKind::Button, "Move &Down", 167, 157, 49, 14, DS_HIDDEN},
};
const DialogTemplate kTemplate = {
    CBaseWorkGroupPage::kDialogId,   "Hunting Group", "MS Sans Serif", 8, 223, 178, kItems,
    sizeof kItems / sizeof kItems[0]};

// The position is the stored HuntingRule value, 0 to 3, and also the combo index. Adding or
// reordering names would change what is stored and must go along with the limits 3, 4 and 5 used
// in the rule methods below.
const char* const kRuleNames[] = {"Least Recently Called", "Circular Order", "Fixed Order",
                                  "Simultaneous"};

// Lower ranks sort first: checked, then partly checked, then the rest. The move buttons rely on
// checked items standing together at the top.
int StateRank(uint32_t state) {
  return state == IDI_CHECKED ? 0 : state == IDI_PARTLY_CHECKED ? 1 : 2;
}

// A row of a table of the given layout found by the text of its first key field.
const uint8_t* FindByFirstKey(CBaseData& table, const std::string& text) {
  // An empty key image means the text could not be turned into a key, so there is nothing to find.
  // A table with one key field is searched by its full key, one with more by its first field.
  const std::vector<uint8_t> key = KeyImageOfText(table, text);
  if (key.empty()) return nullptr;
  if (table.GetKeyFieldCount() == 1) return table.FindByKey(key.data());
  return table.FindByKeyPart(table.GetKeyFieldName(0), key.data());
}

}  // namespace

CBaseWorkGroupPage::CBaseWorkGroupPage() : CNodePropertyPage(kTemplate) {}

CBaseWorkGroupPage::~CBaseWorkGroupPage() = default;

const DialogTemplate& CBaseWorkGroupPage::Template() { return kTemplate; }

void CBaseWorkGroupPage::OnInitDialog() {
  m_list = CCheckListCtrl::ReplaceDlgItem(this, IDC_MEMBERS);
  m_ruleCombo = Control<QComboBox>(IDC_RULE);
  m_moveUp = Control<QPushButton>(IDC_MOVE_UP);
  m_moveDown = Control<QPushButton>(IDC_MOVE_DOWN);
  m_selectAll = Control<QPushButton>(IDC_SELECT_ALL);
  m_clearAll = Control<QPushButton>(IDC_CLEAR_ALL);
  // The names are added only to an empty combo, so a second call does not double them.
  if (m_ruleCombo && m_ruleCombo->count() == 0)
    for (const char* name : kRuleNames) m_ruleCombo->addItem(QString::fromLatin1(name));
  if (m_list) {
    connect(m_list, &CCheckListCtrl::checksChanged, this, [this] { OnCheckChanged(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { OnCurrentItemChanged(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
      if (!m_list->IsReadOnly()) UpdateButtons(m_editable);
    });
    connect(m_list, &CCheckListCtrl::itemCheckStateChanged, this,
            [this](int item, uint32_t state) { OnItemStateChanged(item, state); });
  }
  // The activated signal comes from the user's choice and not from setCurrentIndex, so showing a
  // loaded rule does not count as a change.
  if (m_ruleCombo)
    connect(m_ruleCombo, &QComboBox::activated, this,
            [this](int index) { OnCallingRuleChanged(index); });
  if (m_moveUp) connect(m_moveUp, &QPushButton::clicked, this, [this] { OnMoveUp(); });
  if (m_moveDown) connect(m_moveDown, &QPushButton::clicked, this, [this] { OnMoveDown(); });
  if (m_selectAll) connect(m_selectAll, &QPushButton::clicked, this, [this] { OnSelectAll(); });
  if (m_clearAll) connect(m_clearAll, &QPushButton::clicked, this, [this] { OnClearAll(); });
  // The base runs last, when the controls are known and the handlers connected, so whatever it
  // starts finds m_list in place.
  CNodePropertyPage::OnInitDialog();
}

void CBaseWorkGroupPage::SetHelpId(int id) { setProperty("helpId", id); }

void CBaseWorkGroupPage::ShowMoveButtons(bool show) {
  if (m_moveUp) m_moveUp->setVisible(show);
  if (m_moveDown) m_moveDown->setVisible(show);
}

void CBaseWorkGroupPage::ShowRule(bool show) {
  if (QWidget* label = control(IDC_RULE_LABEL)) label->setVisible(show);
  if (m_ruleCombo) m_ruleCombo->setVisible(show);
}

// ---------------------------------------------------------------------------------------
// Loading

void CBaseWorkGroupPage::Refresh() {
  CNodePropertyPage::Refresh();
  if (!IsCreated() || m_list == nullptr) return;
  // The list is emptied and its columns are set before anything is loaded. LoadMembers must
  // precede LoadCallingRule, which walks m_groups, and FillList, which takes check states and
  // orders from m_members.
  m_list->DeleteAllItems();
  ClearMembers();
  std::vector<unsigned> headings;
  AddColumns(headings);
  m_list->Init(headings, m_showImages);
  const bool membersLoaded = LoadMembers();
  const bool ruleLoaded = LoadCallingRule();
  m_focusState = IDI_UNCHECKED;
  m_focusKey.clear();
  const bool filled = FillList();
  SortItems();
  // Editing needs an admin level above 2 and both loads to succeed. A single group without a row
  // in the rule table therefore makes the page read-only.
  m_editable = m_adminLevel > 2 && membersLoaded && ruleLoaded;
  m_list->SetReadOnly(!m_editable);
  UpdateButtons(m_editable);
  ApplyToControl(m_list, filled && m_editable);
  const bool buttons = filled && m_editable && m_list->GetItemCount() > 0;
  ApplyToControl(m_selectAll, buttons);
  ApplyToControl(m_clearAll, buttons);
  // Cleared at the very end, so that nothing done while filling leaves the page marked as changed.
  m_dirtyMask = 0;
  SetModified(false);
}

void CBaseWorkGroupPage::ClearMembers() {
  m_members.clear();
  m_groups.clear();
  m_memberIndex.clear();
  m_indexValid = false;
  // The keys kept by a derived page belong to the old groups and go with them; LoadMembers maps
  // them anew.
  ClearGroupKeys();
}

// Collects the selected groups and their stored members. It fails without a server, its tables or
// the sheet; a missing member table or field still counts as success and leaves the groups empty.
// Both order counters restart at -1, so the first order given out in a page without members is 0.
bool CBaseWorkGroupPage::LoadMembers() {
  m_highestOrder = -1;
  m_nextOrder = -1;
  m_indexValid = false;
  CKernelData* server = GetServer(0);
  if (server == nullptr || server->GetTables() == nullptr || m_sheet == nullptr) return false;
  CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  std::vector<const uint8_t*> rows;
  server->GetNodesByNumbers(m_sheet->m_selection.Keys(), rows);
  for (const uint8_t* row : rows) {
    const std::string number = CKernelData::RowText(nodes, row, "Number");
    // A Number that several rows carry is taken once, as m_groups must not hold a group twice.
    if (m_members.count(number)) continue;
    m_groups.push_back(number);
    // Creates the empty entry on purpose: a group without members must be known here, or its rows
    // in later messages and newly checked members would find no place.
    m_members[number];
    MapGroupKey(number, server->GetTables());
  }
  CBaseData* members = server->GetTable(kHuntingGroupsTable);
  if (members == nullptr) return true;
  const int group = members->GetFieldIndex("HuntingGroupNumber");
  const int member = members->GetFieldIndex("MemberNumber");
  const int order = members->GetFieldIndex("HGOrder");
  if (group < 0 || member < 0 || order < 0) return true;
  for (int i = 0; i < members->GetRecordCount(); ++i) {
    const uint8_t* row = members->GetRecord(i);
    // The table holds group keys, which a page may map to something other than node Numbers, so
    // the key is translated before the lookup. Rows of groups outside the selection are skipped.
    auto it =
        m_members.find(GroupKeyToNode(CKernelData::RowText(members, row, "HuntingGroupNumber")));
    if (it == m_members.end()) continue;
    const int16_t value = int16_t(CKernelData::RowInt(members, row, "HGOrder"));
    it->second.push_back({CKernelData::RowText(members, row, "MemberNumber"), value});
    m_highestOrder = std::max<int>(m_highestOrder, value);
    m_nextOrder = std::max<int>(m_nextOrder, value);
  }
  return true;
}

// Finds the one rule shared by the selected groups. The first value read counts as one change, so
// rules 1, 1 give one change and show 1, while 1, 1, 2 give two and show as mixed. A group without
// a row is passed over but makes the result false.
bool CBaseWorkGroupPage::LoadCallingRule() {
  CKernelData* server = GetServer(0);
  CBaseData* rules = server ? server->GetTable(kHuntingGroupsDirTable) : nullptr;
  bool ok = rules != nullptr;
  uint8_t rule = kMixedRule;
  int changes = 0;
  for (const std::string& group : m_groups) {
    if (rules == nullptr) break;
    const uint8_t* row = FindByFirstKey(*rules, GetGroupKey(group));
    if (row == nullptr) {
      ok = false;
      continue;
    }
    const uint8_t value = uint8_t(CKernelData::RowInt(rules, row, "HuntingRule"));
    if (value != rule) {
      rule = value;
      ++changes;
    }
  }
  // A rule the combo does not know counts as rules that differ.
  m_rule = changes > 1 || rule > 3 ? kMixedRule : rule;
  ShowCallingRule();
  return ok;
}

void CBaseWorkGroupPage::ShowCallingRule() {
  if (m_ruleCombo == nullptr) return;
  const QSignalBlocker block(m_ruleCombo);
  // The fifth entry exists only while the rules differ. It is removed once a common rule is shown,
  // so it cannot be picked as if it were a rule.
  if (m_rule < kMixedRule) {
    while (m_ruleCombo->count() > 4) m_ruleCombo->removeItem(4);
    m_ruleCombo->setCurrentIndex(m_rule);
    return;
  }
  if (m_ruleCombo->count() < 5) m_ruleCombo->addItem(QString::fromLatin1(kMultiMixedText));
  m_ruleCombo->setCurrentIndex(4);
}

bool CBaseWorkGroupPage::FillList() {
  if (m_list == nullptr) return false;
  m_list->DeleteAllItems();
  // New orders continue after the highest stored one. With a highest order of 4, the first
  // candidate without an order gets 5.
  m_nextOrder = m_highestOrder;
  CKernelData* server = GetServer(0);
  CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  if (nodes == nullptr) return false;
  std::vector<WorkGroupKey> keys;
  const bool collected = CollectCandidates(keys, *server->GetTables());
  // The items go in at once, in the page's order.
  m_list->BeginBulkAdd();
  for (const WorkGroupKey& key : keys) AddCandidateItem(key, nodes, GroupCount());
  m_list->EndBulkAdd(&CBaseWorkGroupPage::CompareItems);
  return collected;
}

// Turns the lists per group into one entry per member, so that filling a long list does not search
// the groups again for each candidate. Whoever changes m_members must reset m_indexValid, or
// counts and orders stay old.
void CBaseWorkGroupPage::IndexMembers() {
  if (m_indexValid) return;
  m_memberIndex.clear();
  for (const auto& [group, entries] : m_members) {
    for (const MemberEntry& entry : entries) {
      Membership& m = m_memberIndex[entry.number];
      if (m.count == 0)
        m.order = entry.order;
      else if (m.order != entry.order)
        m.order = -1;
      // Groups are counted: a member stored twice in one group is no member of another.
      if (m.lastGroup != &group) ++m.count;
      m.lastGroup = &group;
    }
  }
  m_indexValid = true;
}

// Returns in how many selected groups the number is a member. The order is -1 when there is no
// membership or the groups disagree on it.
int CBaseWorkGroupPage::CountMemberships(const std::string& number, int& order) {
  IndexMembers();
  order = -1;
  auto it = m_memberIndex.find(number);
  if (it == m_memberIndex.end()) return 0;
  order = it->second.order;
  return it->second.count;
}

bool CBaseWorkGroupPage::AddCandidateItem(const WorkGroupKey& key, CBaseData* nodeTable,
                                          int groupCount) {
  if (key.empty() || nodeTable == nullptr || m_list == nullptr) return false;
  // The server's own table answers from its index.
  CKernelData* server = GetServer(0);
  const uint8_t* row = server && nodeTable == server->GetTable(kNodeBaseTableId)
                           ? server->FindRecord(key[0], kNodeBaseTableId)
                           : FindByFirstKey(*nodeTable, key[0]);
  if (row == nullptr) return false;
  const std::string_view description = CKernelData::RowTextView(nodeTable, row, "Description");
  // A node with this Description is not offered as a member.
  if (description == "Template") return false;
  int order = -1;
  const int memberships = CountMemberships(key[0], order);
  // With three groups selected, a node in none is unchecked, in one or two partly checked, and in
  // all three checked.
  const uint32_t state = memberships == 0           ? IDI_UNCHECKED
                         : memberships < groupCount ? IDI_PARTLY_CHECKED
                                                    : IDI_CHECKED;
  auto* data = new WGPItemData;
  data->key = key;
  data->order = order;
  QStringList others;
  // Column 1 shows the Number unless the page has no column for it.
  for (size_t i = m_numberColumn ? 0 : 1; i < key.size(); ++i)
    others << QString::fromStdString(key[i]);
  m_list->AddItem(QString::fromUtf8(description.data(), qsizetype(description.size())), others,
                  state, data);
  // Items without a common order are numbered in the order they are added, behind the stored
  // members. The item data is still reached through the pointer that was handed to the list.
  if (data->order == -1) data->order = ++m_nextOrder;
  return true;
}

void CBaseWorkGroupPage::AddNewCandidates(CDatabaseMsg& tables, CBaseData* nodeTable) {
  std::vector<WorkGroupKey> keys;
  CollectCandidates(keys, tables);
  for (const WorkGroupKey& key : keys) {
    // A number already listed keeps its item, so the user's pending check or move is not lost.
    if (FindItem(key[0]) >= 0) continue;
    AddCandidateItem(key, nodeTable, GroupCount());
  }
  SortItems();
}

// ---------------------------------------------------------------------------------------
// Base behaviour of the concrete pages' operations

void CBaseWorkGroupPage::AddColumns(std::vector<unsigned>&) {}

// The base offers no candidates and reports failure, which leaves the list and its buttons
// disabled until a derived page supplies them.
bool CBaseWorkGroupPage::CollectCandidates(std::vector<WorkGroupKey>&, CDatabaseMsg&) {
  return false;
}

void CBaseWorkGroupPage::MapGroupKey(const std::string&, CDatabaseMsg*) {}

// This and GroupKeyToNode must undo each other: loading goes from the table's key to the node
// Number, storing goes back. By default both are the same text.
std::string CBaseWorkGroupPage::GetGroupKey(const std::string& groupNumber) { return groupNumber; }

std::string CBaseWorkGroupPage::GroupKeyToNode(const std::string& groupKey) { return groupKey; }

// ---------------------------------------------------------------------------------------
// The list

WGPItemData* CBaseWorkGroupPage::ItemData(int item) const {
  return m_list ? static_cast<WGPItemData*>(m_list->GetItemData(item)) : nullptr;
}

int CBaseWorkGroupPage::FindItem(const std::string& number) const {
  if (m_list == nullptr) return -1;
  for (int i = 0; i < m_list->GetItemCount(); ++i) {
    const WGPItemData* data = ItemData(i);
    if (data && !data->key.empty() && data->key[0] == number) return i;
  }
  return -1;
}

// Orders the list by check state, then by member order with -1 last, then by text and finally by
// Number. The last two steps give items with equal orders a fixed place, so repeated sorting does
// not shuffle them.
bool CBaseWorkGroupPage::CompareItems(const CLBItemData& a, const QString& textA,
                                      const CLBItemData& b, const QString& textB) {
  const int rankA = StateRank(a.m_checkState), rankB = StateRank(b.m_checkState);
  if (rankA != rankB) return rankA < rankB;
  const auto& da = static_cast<const WGPItemData&>(a);
  const auto& db = static_cast<const WGPItemData&>(b);
  if (da.order != db.order) {
    if (da.order == -1) return false;
    if (db.order == -1) return true;
    return da.order < db.order;
  }
  if (const int c = textA.compare(textB, Qt::CaseSensitive); c != 0) return c < 0;
  const std::string& ka = da.key.empty() ? std::string() : da.key[0];
  const std::string& kb = db.key.empty() ? std::string() : db.key[0];
  return ka < kb;
}

void CBaseWorkGroupPage::SortItems() {
  if (m_list == nullptr) return;
  m_list->SortItems(&CBaseWorkGroupPage::CompareItems);
  m_list->EnsureFocus();
}

// Gives checked items without an order the next free one and takes the order from items the user
// unchecked. An item that is unchecked and checked again thus lands behind the other members. It
// runs after sorting, so new orders follow the list from top to bottom.
void CBaseWorkGroupPage::RenumberItems() {
  if (m_list == nullptr) return;
  for (int i = 0; i < m_list->GetItemCount(); ++i) {
    WGPItemData* data = ItemData(i);
    if (data->m_checkState != IDI_UNCHECKED && data->order == -1)
      data->order = ++m_nextOrder;
    else if (data->m_changed && data->m_checkState == IDI_UNCHECKED)
      data->order = -1;
  }
}

void CBaseWorkGroupPage::UpdateButtons(bool enable) {
  ApplyToControl(m_ruleCombo, enable);
  bool up = false, down = false;
  // Moving needs exactly one selected item, and it must be fully checked. The item above a checked
  // one is checked too because of the sorting, so up just needs a position above 0; down has to
  // look at the next item's state.
  if (m_list && enable && m_focusState == IDI_CHECKED && m_list->selectedItems().size() == 1) {
    const int item = FindItem(m_focusKey);
    if (item >= 0) {
      up = item > 0;
      down =
          item + 1 < m_list->GetItemCount() && m_list->GetItemCheckState(item + 1) == IDI_CHECKED;
    }
  }
  ApplyToControl(m_moveUp, up);
  ApplyToControl(m_moveDown, down);
}

void CBaseWorkGroupPage::OnCurrentItemChanged() {
  if (m_list == nullptr || m_list->IsReadOnly()) return;
  QTreeWidgetItem* current = m_list->currentItem();
  if (current == nullptr) return;
  const WGPItemData* data = ItemData(m_list->indexOfTopLevelItem(current));
  if (data == nullptr) return;
  // State and Number are remembered instead of the row index, because sorting moves items while
  // the Number still finds them.
  m_focusState = data->m_checkState;
  m_focusKey = data->key.empty() ? std::string() : data->key[0];
  UpdateButtons(true);
}

void CBaseWorkGroupPage::OnItemStateChanged(int item, uint32_t state) {
  if (m_list == nullptr || m_list->IsReadOnly()) return;
  const WGPItemData* data = ItemData(item);
  // Checking the focused item does not change the current item, so the remembered state has to be
  // updated here for the move buttons to follow.
  if (data == nullptr || data->key.empty() || data->key[0] != m_focusKey) return;
  m_focusState = state;
  UpdateButtons(true);
}

// Moves the remembered item one place by trading orders with its neighbour, -1 for up and 1 for
// down. Nothing happens at the ends of the list, or downwards when the next item is unchecked.
void CBaseWorkGroupPage::Move(int direction) {
  if (m_list == nullptr) return;
  const int item = FindItem(m_focusKey);
  if (item < 0) return;
  const int other = item + direction;
  if (other < 0 || other >= m_list->GetItemCount()) return;
  if (direction > 0 && m_list->GetItemCheckState(other) == IDI_UNCHECKED) return;
  WGPItemData* a = ItemData(item);
  WGPItemData* b = ItemData(other);
  // Two checked items that both have order 3 at the top of the list become 0 and 1, and the swap
  // below then makes them 1 and 0. Items whose order changes are marked, or their new order would
  // not be stored.
  if (a->order == b->order) {
    // Members with one stored order cannot trade it: the checked items first take orders
    // of their own in list order, from 0 (-1 stands for no order).
    int next = 0;
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
      WGPItemData* data = ItemData(i);
      if (data->m_checkState != IDI_CHECKED) continue;
      if (data->order != next) {
        data->order = next;
        data->m_changed = 1;
      }
      m_nextOrder = std::max(m_nextOrder, next++);
    }
  }
  // With orders 2 and 5 the moved item takes its neighbour's value and the sort puts it in its new
  // place. Both are marked as changed, since both need their order written.
  std::swap(a->order, b->order);
  a->m_changed = 1;
  b->m_changed = 1;
  SetDirty(kMembersBit);
  SortItems();
  RenumberItems();
  UpdateButtons(true);
}

void CBaseWorkGroupPage::OnMoveUp() { Move(-1); }

void CBaseWorkGroupPage::OnMoveDown() { Move(1); }

void CBaseWorkGroupPage::OnSelectAll() {
  if (m_list) m_list->CheckAll(false);
}

void CBaseWorkGroupPage::OnClearAll() {
  if (m_list) m_list->CheckAll(true);
}

void CBaseWorkGroupPage::OnCheckChanged() {
  SetDirty(kMembersBit);
  SortItems();
  RenumberItems();
  UpdateButtons(true);
}

void CBaseWorkGroupPage::OnCallingRuleChanged(int index) {
  // The entry for differing rules, index 4, becomes kMixedRule, which StoreCallingRule leaves
  // unwritten.
  const uint8_t rule = index >= 0 && index < 4 ? uint8_t(index) : kMixedRule;
  if (rule == m_rule) return;
  m_rule = rule;
  // The rule has no dirty bit of its own: it shares the members' bit, the one OnOK tests.
  OnCheckChanged();
}

// Pulls the list up to the combo's top when the rule row is not used and makes it taller by the
// same amount, so its lower edge stays. In template units the combo at 7 and the list at 26 give
// 19, and the height grows from 124 to 143. A repeated call finds no distance left and does
// nothing.
void CBaseWorkGroupPage::LayoutList(bool moveButtons) {
  if (m_list == nullptr || m_ruleCombo == nullptr) return;
  const int delta = m_list->y() - m_ruleCombo->y();
  if (delta <= 0) return;
  m_list->setGeometry(m_list->x(), m_ruleCombo->y(), m_list->width(), m_list->height() + delta);
  if (!moveButtons) return;
  for (QPushButton* button : {m_moveUp, m_moveDown})
    if (button) button->move(button->x(), button->y() - delta);
}

// Renames a member in all selected groups, or removes it from them when newNumber is null. The
// index is keyed by Number and has to be rebuilt afterwards.
void CBaseWorkGroupPage::UpdateMember(const std::string& number, const std::string* newNumber) {
  for (auto& [group, entries] : m_members) {
    if (newNumber == nullptr) {
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [&](const MemberEntry& e) { return e.number == number; }),
                    entries.end());
    } else {
      for (MemberEntry& entry : entries)
        if (entry.number == number) entry.number = *newNumber;
    }
  }
  m_indexValid = false;
}

// ---------------------------------------------------------------------------------------
// Storing

void CBaseWorkGroupPage::OnOK() {
  if (!IsDirty(kMembersBit)) return;
  StoreCallingRule();
  StoreMembers();
}

void CBaseWorkGroupPage::StoreCallingRule() {
  // Differing rules are left as they are, so changing members does not force one rule on all
  // groups.
  if (m_rule >= kMixedRule || m_sheet == nullptr) return;
  CKernelData* server = GetServer(0);
  CBaseData* rules = server ? server->GetTable(kHuntingGroupsDirTable) : nullptr;
  if (rules == nullptr) return;
  CBaseData* changes = GetChangeTable(m_sheet->GetUpdates(), kHuntingGroupsDirTable);
  if (changes == nullptr) return;
  for (const std::string& group : m_groups) {
    const uint8_t* row = FindByFirstKey(*rules, GetGroupKey(group));
    if (row == nullptr) continue;
    const uint8_t* change = GetChangeRecord(*changes, row);
    if (change == nullptr) continue;
    // When the server already has the chosen rule, the change row is taken out again. This also
    // drops a row left from an earlier apply with another rule.
    if (uint8_t(CKernelData::RowInt(rules, row, "HuntingRule")) == m_rule) {
      changes->DeleteByKey(KeyImageOf(*changes, row).data());
      continue;
    }
    const int field = changes->GetFieldIndex("HuntingRule");
    changes->SetFieldOfRecord(change, field, &m_rule, sizeof m_rule);
  }
}

// Carries the changed items over into m_members and tells whether there were any. An unchecked
// item leaves all selected groups; another changed item is put into those that lack it and gets
// its list order in the rest. Unchanged items are skipped, so a partly checked node stays in just
// the groups it was in. Running it again gives the same lists.
bool CBaseWorkGroupPage::CollectMemberChanges() {
  if (m_list == nullptr) return false;
  bool any = false;
  for (int i = 0; i < m_list->GetItemCount(); ++i) {
    const WGPItemData* data = ItemData(i);
    if (data == nullptr || !data->m_changed || data->key.empty()) continue;
    any = true;
    const std::string& number = data->key[0];
    for (auto& [group, entries] : m_members) {
      if (data->m_checkState == IDI_UNCHECKED) {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const MemberEntry& e) { return e.number == number; }),
                      entries.end());
        continue;
      }
      bool found = false;
      for (MemberEntry& entry : entries) {
        if (entry.number != number) continue;
        entry.order = int16_t(data->order);
        found = true;
      }
      if (!found) entries.push_back({number, int16_t(data->order)});
    }
  }
  m_indexValid = false;
  return any;
}

void CBaseWorkGroupPage::StoreMembers() {
  // A change of the rule alone ends here, and no member rows are written.
  if (!CollectMemberChanges() || m_sheet == nullptr) return;
  CBaseData* updates = nullptr;
  CBaseData* deletions = nullptr;
  for (const std::string& group : m_groups) {
    const std::string key = GetGroupKey(group);
    // A copy is sorted, so the loaded lists keep their sequence.
    std::vector<MemberEntry> entries = m_members[group];
    // By stored order, ties by Number: two members with one order both stay.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const MemberEntry& a, const MemberEntry& b) {
                       if (a.order != b.order) return a.order < b.order;
                       return a.number < b.number;
                     });
    // An apply after one that another page refused replaces this group's rows in both sets:
    // a stale deletion row would empty the group, stale update rows fill it again.
    for (CDatabaseMsg* set : {&m_sheet->GetUpdates(), &m_sheet->GetDeletions()}) {
      CBaseData* earlier = set->FindTableById(kHuntingGroupsTable);
      // Runs backwards because deleting a row moves up those behind it.
      for (int r = earlier ? earlier->GetRecordCount() - 1 : -1; r >= 0; --r)
        if (CKernelData::RowText(earlier, earlier->GetRecord(r), "HuntingGroupNumber") == key)
          earlier->DeleteRecord(r);
    }
    // Refers to one of the two table pointers, chosen by whether the group is empty. The table is
    // fetched at the first group that needs it and reused for later ones, so a set without rows
    // gets no table here.
    CBaseData*& table = entries.empty() ? deletions : updates;
    if (table == nullptr)
      table = GetChangeTable(entries.empty() ? m_sheet->GetDeletions() : m_sheet->GetUpdates(),
                             kHuntingGroupsTable);
    if (table == nullptr) return;
    // A group with no members left has nobody to list, so one row carrying its key goes into the
    // deletions.
    if (entries.empty()) {
      table->AddRecord();
      table->SetText("HuntingGroupNumber", key);
      table->SetText("MemberNumber", "");
      table->SetShort("HGOrder", 0);
      table->BuildKeys(true);
      continue;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      table->AddRecord();
      table->SetText("HuntingGroupNumber", key);
      table->SetText("MemberNumber", entries[i].number);
      // The position is stored, not the item's order, so gaps and ties vanish: orders 3, 3 and 7
      // become 0, 1 and 2.
      table->SetShort("HGOrder", int16_t(i));
      // Built after the fields are set, because the keys are made from their values.
      table->BuildKeys(true);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Server messages

bool CBaseWorkGroupPage::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CNodePropertyPage::OnServerNotify(hint, object);
  if (hint != HINT_DB_AFTER || object == nullptr || object != GetServer(0) || !IsCreated() ||
      m_list == nullptr)
    return result;
  CDatabaseMsg& last = object->GetLastMessage();
  if (CBaseData* rules = last.FindTableById(kHuntingGroupsDirTable);
      rules && last.GetAction() == DB_UPDATE && IsAnySelectedNodeIn(rules)) {
    Refresh();
    return result;
  }
  if (CBaseData* members = last.FindTableById(kHuntingGroupsTable)) {
    bool ours = false;
    for (int i = 0; i < members->GetRecordCount() && !ours; ++i)
      ours = m_members.count(GroupKeyToNode(
                 CKernelData::RowText(members, members->GetRecord(i), "HuntingGroupNumber"))) != 0;
    // The whole list is rebuilt, so unsaved checks give way to the server's members. The focus is
    // forgotten as well, since the old items are gone.
    if (ours) {
      ClearMembers();
      const bool loaded = LoadMembers();
      m_focusState = IDI_UNCHECKED;
      m_focusKey.clear();
      FillList();
      SortItems();
      UpdateButtons(loaded && m_editable);
    }
    return result;
  }
  CBaseData* nodes = last.FindTableById(kNodeBaseTableId);
  if (nodes == nullptr) return result;
  if (last.GetAction() == DB_UPDATE) {
    for (int r = 0; r < nodes->GetRecordCount(); ++r) {
      const uint8_t* row = nodes->GetRecord(r);
      const std::string number = CKernelData::RowText(nodes, row, "Number");
      // The list and m_members still know the node by its Number from before the update, so that
      // one is used to find it.
      const std::string oldNumber = KeyTextBefore(*nodes, r, "Number");
      const QString description =
          QString::fromStdString(CKernelData::RowText(nodes, row, "Description"));
      if (oldNumber != number && m_members.count(oldNumber)) {
        // A selected group got a new Number, such as 200 becoming 210. Its entry is taken out and
        // put back under the new key with its members intact, and m_groups keeps its sequence.
        // MapGroupKey gets no tables here, so an override must cope with null.
        auto node = m_members.extract(oldNumber);
        node.key() = number;
        m_members.insert(std::move(node));
        std::replace(m_groups.begin(), m_groups.end(), oldNumber, number);
        MapGroupKey(number, nullptr);
        m_indexValid = false;
        continue;
      }
      const int item = FindItem(oldNumber);
      if (item < 0) continue;
      if (oldNumber != number) {
        WGPItemData* data = ItemData(item);
        data->key[0] = number;
        m_list->SetSubItemText(item, 1, QString::fromStdString(number));
        // The new Number goes into the item as well as the member lists; otherwise the next store
        // would write the old one or miss the entry.
        UpdateMember(oldNumber, &number);
      }
      m_list->topLevelItem(item)->setText(0, description);
    }
  } else if (last.GetAction() == DB_DELETE) {
    for (int r = 0; r < nodes->GetRecordCount(); ++r) {
      const std::string number = CKernelData::RowText(nodes, nodes->GetRecord(r), "Number");
      // The deleted node leaves the member lists before its item goes, so a later store does not
      // write it back.
      UpdateMember(number, nullptr);
      const int item = FindItem(number);
      if (item >= 0) m_list->DeleteItem(item);
    }
    RenumberItems();
  }
  return result;
}
