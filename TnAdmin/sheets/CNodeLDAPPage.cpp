/*
 * Fills a combo of directory servers and a check list of listing servers from the server's tables,
 * merged over the selected nodes, and turns the user's choices into change rows.
 * FillFromNodeRecords rebuilds both controls and notes the combo's server in m_comboServer; the
 * handlers then work on the controls, that field and two dirty bits. OnOK reads these back and
 * calls SetEntry per node and server, which writes to the sheet's updates or additions and leaves
 * the server's own tables as they are.
 */
#include "CNodeLDAPPage.h"

#include "CAdminDoc.h"
#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "SelectionRows.h"
#include "ChangeRows.h"
#include "ComboItemData.h"
#include "DocumentHints.h"
#include "MultiValues.h"
#include "SelectionRules.h"

#include "CStaticLink.h"
#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"

#include <QComboBox>
#include <QPushButton>

namespace {

constexpr int16_t kLDAPEntriesTable = 63;
constexpr int16_t kLDAPServersTable = 68;
constexpr unsigned kServerNameColumn = 1620, kNodeEntryColumn = 1621;
// Server types: 0 offered as a directory only, 10 listed only.
constexpr int kDirectoryOnlyType = 0, kListingOnlyType = 10;
// The kinds that read an online directory: desktop, Orbis, KT90 and Orbis Pro.
constexpr uint64_t kDirectoryKinds = 0x3200 | (uint64_t(0x80000) << 32);

const DlgItem kItems[] = {
    {CNodeLDAPPage::IDC_DIRECTORY_LABEL, DlgKind::Static,
     "&Display online directory from this server:", 7, 7, 238, 8},
    {CNodeLDAPPage::IDC_DIRECTORY, DlgKind::ComboDropList, nullptr, 7, 18, 238, 12},
    {CNodeLDAPPage::IDC_LISTING_LABEL, DlgKind::Static,
     "&List node in the following LDAP servers:", 7, 38, 238, 8},
    {CNodeLDAPPage::IDC_SERVERS, DlgKind::ListView, nullptr, 7, 49, 238, 120, DS_BORDER},
    {CNodeLDAPPage::IDC_SELECT_ALL, DlgKind::Button, "&Select All", 7, 174, 50, 14},
    {CNodeLDAPPage::IDC_CLEAR_ALL, DlgKind::Button, "&Clear All", 61, 174, 50, 14},
    {IDC_STATIC, DlgKind::Static, "Open the", 7, 198, 32, 8},
    {CNodeLDAPPage::IDC_SERVERS_VIEW, DlgKind::Link, "LDAP Servers View", 40, 198, 64, 8},
    {IDC_STATIC, DlgKind::Static, "to see all LDAP server details.", 105, 198, 130, 8},
};
const DialogTemplate kTemplate = {
    CNodeLDAPPage::kDialogId,        "LDAP", "MS Sans Serif", 8, 252, 218, kItems,
    sizeof kItems / sizeof kItems[0]};

// The argument is the OR of the masks of all selected nodes and each test is for equality, so
// mixed kinds get the general page. A hunting group with a short dial gives 0x20010, matches
// nothing and returns 36.
int HelpIdFor(uint64_t kinds) {
  if (kinds == (uint64_t(0x40) << 32)) return 136;   // Accord meeting room
  if (kinds == (uint64_t(0x8000) << 32)) return 39;  // bridge service
  if (kinds == 0x20000) return 111;                  // hunting group
  if (kinds == 0x10) return 132;                     // short dial
  if (kinds == 0x100) return 40;                     // MCU service
  return 36;
}

}  // namespace

CNodeLDAPPage::CNodeLDAPPage() : CNodeBasePropertyPage(kTemplate) {}

const DialogTemplate& CNodeLDAPPage::Template() { return kTemplate; }

void CNodeLDAPPage::OnInitDialog() {
  m_list = CCheckListCtrl::ReplaceDlgItem(this, IDC_SERVERS);
  m_directory = Control<QComboBox>(IDC_DIRECTORY);
  if (CStaticLink* link = CStaticLink::SubclassDlgItem(this, IDC_SERVERS_VIEW))
    connect(link, &CStaticLink::clicked, this, [this] { OnLDAPServersViewLink(); });
  if (m_list)
    connect(m_list, &CCheckListCtrl::checksChanged, this, [this] {
      SetDirty(kListingBit);
      SetModified(true);
    });
  // The activated signal comes only from a choice made by the user, so selecting an item in code
  // does not reach the handler.
  if (m_directory)
    connect(m_directory, &QComboBox::activated, this, [this] { OnDirectoryServerChanged(); });
  if (auto* all = Control<QPushButton>(IDC_SELECT_ALL))
    connect(all, &QPushButton::clicked, this, [this] { OnSelectAll(); });
  if (auto* none = Control<QPushButton>(IDC_CLEAR_ALL))
    connect(none, &QPushButton::clicked, this, [this] { OnClearAll(); });
  RecordControlPositions();
  CNodeBasePropertyPage::OnInitDialog();
}

bool CNodeLDAPPage::IsApplicable(const CNodeSelection& selection) {
  if (!CNodeBasePropertyPage::IsApplicable(selection)) return false;
  // A node under an Accord MCU (a meeting room) has no entries of its own.
  return SelectionParentsAllow(selection, 0xffffffffu, 0xfffffff7u);
}

std::vector<std::string> CNodeLDAPPage::SelectedNumbers() {
  return m_sheet ? m_sheet->m_selection.Keys() : std::vector<std::string>{};
}

// Searches only the rows the server holds, not those staged in the sheet. A null result makes
// SetEntry add a row instead of changing one.
const uint8_t* CNodeLDAPPage::FindEntry(const std::string& number, int32_t serverId) {
  CKernelData* server = GetServer(0);
  CBaseData* entries = server ? server->GetTable(kLDAPEntriesTable) : nullptr;
  for (int i = 0; entries && i < entries->GetRecordCount(); ++i) {
    const uint8_t* row = entries->GetRecord(i);
    if (CKernelData::RowInt(entries, row, "LDAPServerID") == serverId &&
        CKernelData::RowTextView(entries, row, "Number") == number)
      return row;
  }
  return nullptr;
}

// Takes the first row of the node with ServerRead set, which relies on one such row per node. OnOK
// keeps to that by clearing the former server when another is chosen.
int CNodeLDAPPage::GetDirectoryServer(const std::string& number) {
  CKernelData* server = GetServer(0);
  CBaseData* entries = server ? server->GetTable(kLDAPEntriesTable) : nullptr;
  for (int i = 0; entries && i < entries->GetRecordCount(); ++i) {
    const uint8_t* row = entries->GetRecord(i);
    if (CKernelData::RowTextView(entries, row, "Number") == number &&
        CKernelData::RowInt(entries, row, "ServerRead") != 0)
      return int(CKernelData::RowInt(entries, row, "LDAPServerID"));
  }
  return kMultiNone;
}

// Condenses the selected nodes' rows for one server into a check state. The rows handed back in
// entries point into the server's table, so they are for immediate use only.
uint32_t CNodeLDAPPage::GetListingState(int32_t serverId, std::vector<const uint8_t*>& entries) {
  entries.clear();
  CKernelData* server = GetServer(0);
  CBaseData* table = server ? server->GetTable(kLDAPEntriesTable) : nullptr;
  if (table == nullptr) return IDI_UNCHECKED;
  const std::vector<std::string> numbers = SelectedNumbers();
  int listed = kMultiNone;
  for (int i = 0; i < table->GetRecordCount(); ++i) {
    const uint8_t* row = table->GetRecord(i);
    if (CKernelData::RowInt(table, row, "LDAPServerID") != serverId) continue;
    const std::string number = CKernelData::RowText(table, row, "Number");
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) continue;
    entries.push_back(row);
    MergeMultiValue(listed, CKernelData::RowInt(table, row, "ServerWrite") != 0 ? 1 : 0);
  }
  // A node without a row counts as not listed, so rows that are all 0 give unchecked even when
  // some nodes have none.
  if (entries.empty() || listed == 0) return IDI_UNCHECKED;
  if (listed == kMultiMixed) return IDI_PARTLY_CHECKED;
  // All rows found say listed, but every node needs one: with three nodes selected and two rows
  // the state is partly checked, with three rows it is checked.
  return entries.size() >= numbers.size() ? IDI_CHECKED : IDI_PARTLY_CHECKED;
}

void CNodeLDAPPage::FillFromNodeRecords(const std::vector<const uint8_t*>& rows) {
  if (!IsCreated() || m_list == nullptr || m_directory == nullptr) return;
  CKernelData* server = GetServer(0);
  CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  CBaseData* servers = server ? server->GetTable(kLDAPServersTable) : nullptr;
  uint64_t kinds = 0;
  int directory = kMultiNone;
  for (const uint8_t* row : rows) {
    kinds |= uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
    MergeMultiValue(directory, GetDirectoryServer(CKernelData::RowText(nodes, row, "Number")));
  }
  {
    CFilling filling(*this);
    const QSignalBlocker block(m_directory);
    m_directory->setUpdatesEnabled(false);
    m_directory->clear();
    for (int i = 0; servers && i < servers->GetRecordCount(); ++i) {
      const uint8_t* row = servers->GetRecord(i);
      // Listing-only servers are left out of the combo here, while FillServerList leaves out the
      // directory-only ones; other types appear in both.
      if (CKernelData::RowInt(servers, row, "ServerType") == kListingOnlyType) continue;
      m_directory->addItem(
          QString::fromStdString(CKernelData::RowText(servers, row, "ServerName")));
      SetItemData(m_directory, m_directory->count() - 1,
                  CKernelData::RowInt(servers, row, "ServerID"));
    }
    m_directory->setUpdatesEnabled(true);
  }
  SelectComboByData(m_directory, directory);
  // Read back from the combo instead of copied from the merged value, so that
  // OnDirectoryServerChanged compares with what is really selected. No selection is stored as
  // kMultiNone.
  m_comboServer = m_directory->currentIndex() < 0
                      ? kMultiNone
                      : int(GetItemData(m_directory, m_directory->currentIndex()));
  m_list->Init({kServerNameColumn, kNodeEntryColumn}, true);
  // FillServerList only appends, so the old items have to go first.
  m_list->DeleteAllItems();
  FillServerList();
  const bool editable = m_adminLevel > 2;
  ApplyToControl(m_directory, editable);
  m_list->SetReadOnly(!editable);
  if (QWidget* link = control(IDC_SERVERS_VIEW))
    link->setEnabled(!(m_sheet && m_sheet->IsNewItemMode()));
  // One kind outside the mask is enough to hide the directory row. A mask of 0x200 leaves nothing
  // after the AND, whereas 0x210 leaves 0x10 and fails.
  const bool directoryKinds = servers != nullptr && (kinds & ~kDirectoryKinds) == 0;
  ShowControlRange(IDC_DIRECTORY_LABEL, IDC_LISTING_LABEL, directoryKinds, m_rowShown);
  setProperty("helpId", HelpIdFor(kinds));
  const bool buttons = editable && m_list->GetItemCount() > 0 && !rows.empty();
  ApplyToControl(control(IDC_SELECT_ALL), buttons);
  ApplyToControl(control(IDC_CLEAR_ALL), buttons);
}

void CNodeLDAPPage::FillServerList() {
  CKernelData* server = GetServer(0);
  CBaseData* servers = server ? server->GetTable(kLDAPServersTable) : nullptr;
  CBaseData* table = server ? server->GetTable(kLDAPEntriesTable) : nullptr;
  for (int i = 0; servers && i < servers->GetRecordCount(); ++i) {
    const uint8_t* row = servers->GetRecord(i);
    if (CKernelData::RowInt(servers, row, "ServerType") == kDirectoryOnlyType) continue;
    const int32_t id = int32_t(CKernelData::RowInt(servers, row, "ServerID"));
    std::vector<const uint8_t*> entries;
    const uint32_t state = GetListingState(id, entries);
    // The marker stands for no value merged yet. If it is still there after the loop, the selected
    // nodes have no row for this server and the column is left blank.
    std::string path = kMultiNoneText;
    const bool several = SelectedNumbers().size() > 1;
    for (const uint8_t* entry : entries)
      MergeMultiText(path, CKernelData::RowText(table, entry, "LDAPServerDirPath"), several, false);
    if (path == kMultiNoneText) path.clear();
    auto* data = new CLDAPWSIstemData;
    data->text = QString::fromStdString(path);
    data->serverId = id;
    m_list->AddItem(QString::fromStdString(CKernelData::RowText(servers, row, "ServerName")),
                    {data->text}, state, data);
  }
}

// The cast relies on each item carrying the CLDAPWSIstemData that FillServerList attaches. A
// directory-only server has no item and gives -1.
int CNodeLDAPPage::FindItem(int32_t serverId) const {
  for (int i = 0; m_list && i < m_list->GetItemCount(); ++i)
    if (static_cast<CLDAPWSIstemData*>(m_list->GetItemData(i))->serverId == serverId) return i;
  return -1;
}

// Carries a new choice over into the check list. Moving from server 5 to 8 toggles item 8 if it is
// not fully checked, then item 5 unless it is already unchecked; a server without an item is
// skipped.
void CNodeLDAPPage::OnDirectoryServerChanged() {
  if (m_directory == nullptr || m_directory->currentIndex() < 0) return;
  // Compared by server, not by index: the mixed item leaves the combo on the first choice.
  const int chosen = int(GetItemData(m_directory, m_directory->currentIndex()));
  if (chosen == m_comboServer) return;
  OnComboSelChange(m_directory);
  const int item = FindItem(chosen);
  if (item >= 0 && m_list->GetItemCheckState(item) != IDI_CHECKED) {
    m_list->ToggleItem(item);
    SetDirty(kListingBit);
  }
  const int before = IsMultiMarker(m_comboServer) ? -1 : FindItem(m_comboServer);
  if (before >= 0 && before != item && m_list->GetItemCheckState(before) != IDI_UNCHECKED) {
    m_list->ToggleItem(before);
    SetDirty(kListingBit);
  }
  // Stored last because the former value was needed to find the item above.
  m_comboServer = chosen;
  SetDirty(kDirectoryBit);
}

void CNodeLDAPPage::OnSelectAll() {
  if (m_list) m_list->CheckAll(false);
}

void CNodeLDAPPage::OnClearAll() {
  if (m_list) m_list->CheckAll(true);
}

// A refused confirmation leaves the sheet open and the view unopened. The selection belongs to the
// sheet, so it is handed over before the sheet is closed.
void CNodeLDAPPage::OnLDAPServersViewLink() {
  if (m_sheet == nullptr || m_sheet->m_owner == nullptr) return;
  if (!m_sheet->m_owner->ConfirmPendingSheetChanges()) return;
  m_sheet->m_owner->OpenLDAPServersView(m_sheet->m_selection);
  m_sheet->close();
}

// Stages one node's flags for one server: a row the server already has is changed through the
// updates table, a missing one goes into the additions. Calling it again for the same pair
// overwrites the staged flags, so the last call of an apply wins.
void CNodeLDAPPage::SetEntry(int32_t serverId, const std::string& number, bool read, bool write) {
  CKernelData* server = GetServer(0);
  if (server == nullptr || m_sheet == nullptr) return;
  if (const uint8_t* row = FindEntry(number, serverId)) {
    CBaseData* changes = GetChangeTable(m_sheet->GetUpdates(), kLDAPEntriesTable);
    if (changes == nullptr) return;
    bool added = false;
    const uint8_t* change = GetChangeRecord(*changes, row, &added);
    if (change == nullptr) return;
    const uint8_t values[2] = {uint8_t(read ? 1 : 0), uint8_t(write ? 1 : 0)};
    // Compared before the fields are written, because afterwards the change row would match in any
    // case.
    const bool same = (CKernelData::RowInt(changes, change, "ServerRead") != 0) == read &&
                      (CKernelData::RowInt(changes, change, "ServerWrite") != 0) == write;
    changes->SetFieldOfRecord(change, changes->GetFieldIndex("ServerRead"), &values[0], 1);
    changes->SetFieldOfRecord(change, changes->GetFieldIndex("ServerWrite"), &values[1], 1);
    // A change row created just now that alters nothing is dropped again, so no empty update is
    // staged. One that existed before stays even on a match, since it was compared with its staged
    // values, not with the server's.
    if (added && same) changes->DeleteByKey(KeyImageOf(*changes, row).data());
    return;
  }
  CBaseData* additions = GetChangeTable(m_sheet->GetAdditions(), kLDAPEntriesTable);
  if (additions == nullptr) return;
  // One new row per node and server, however often this apply sets it.
  for (int i = 0; i < additions->GetRecordCount(); ++i) {
    const uint8_t* row = additions->GetRecord(i);
    if (CKernelData::RowInt(additions, row, "LDAPServerID") != serverId ||
        CKernelData::RowTextView(additions, row, "Number") != number)
      continue;
    additions->SetCursor(i);
    additions->SetBool("ServerRead", read);
    additions->SetBool("ServerWrite", write);
    return;
  }
  additions->AddRecord();
  additions->SetText("Number", number);
  additions->SetLong("LDAPServerID", serverId);
  additions->SetText("LDAPServerDirPath", "");
  additions->SetBool("ServerRead", read);
  additions->SetBool("ServerWrite", write);
  // The keys depend on the field values, so this follows the last Set call.
  additions->BuildKeys(true);
}

// For each node the directory choice is staged first, then the changed list items, whose flags win
// where both touch the same server. With a node moved from 5 to 8, server 8 gets read and write
// and server 5 gets neither; if item 5 is changed and checked as well, the second pass stages it
// as listed but not read.
void CNodeLDAPPage::OnOK() {
  CKernelData* server = GetServer(0);
  if (!(IsDirty(kDirectoryBit) || IsDirty(kListingBit)) || server == nullptr ||
      server->GetTable(kLDAPEntriesTable) == nullptr || m_directory == nullptr)
    return;
  const int chosen = int(GetItemData(m_directory, m_directory->currentIndex()));
  const bool directoryChosen = IsDirty(kDirectoryBit) && !IsMultiMarker(chosen);
  for (const std::string& number : SelectedNumbers()) {
    // Before anything of this apply: the node's directory server as the server has it.
    const int before = GetDirectoryServer(number);
    if (directoryChosen) {
      SetEntry(chosen, number, true, true);
      if (!IsMultiMarker(before) && before != chosen) SetEntry(before, number, false, false);
    }
    if (!IsDirty(kListingBit)) continue;
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
      const auto* data = static_cast<CLDAPWSIstemData*>(m_list->GetItemData(i));
      // Untouched items are skipped so that a partly checked server keeps each node's own listing.
      if (!data->m_changed) continue;
      // Without a chosen directory server each node keeps the one it reads from.
      const bool read = directoryChosen ? data->serverId == chosen : data->serverId == before;
      // With no directory server chosen, the read flag differs by node: if one reads from 5 and
      // another from 7, checking item 5 stages read for the first only. Any state but fully
      // checked is written as not listed.
      SetEntry(data->serverId, number, read, data->m_checkState == IDI_CHECKED);
    }
  }
}

bool CNodeLDAPPage::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CNodeBasePropertyPage::OnServerNotify(hint, object);
  if (hint != HINT_DB_AFTER || object == nullptr || m_sheet == nullptr ||
      !m_sheet->IsSelectedServer(object))
    return result;
  CDatabaseMsg& last = object->GetLastMessage();
  // The tables alone decide, not the nodes named in them, so an entry of an unselected node
  // refreshes the page too.
  if (last.FindTableById(kLDAPServersTable) || last.FindTableById(kLDAPEntriesTable)) Refresh();
  return result;
}

void RegisterLDAPPage() {
  // Offered by the node pages' rule, as the Additional IDs page: its parent test reads every
  // node's row, too dear for the page-set builder; the sheet drops it under an Accord MCU.
  CPageClassRegistry::Register(
      "CNodeLDAPPage", [] { return new CNodeLDAPPage; }, CPageClassRegistry::Rule::NodePage);
}
