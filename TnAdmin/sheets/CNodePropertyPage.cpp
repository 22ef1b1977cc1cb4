/*
 * Keeps two parallel lists in step while database messages arrive: the sheet's selection and the
 * page's own m_names, matched by index. OnServerNotify drops a deleted node from both at the same
 * index, but gives a renamed node's new Number to the selection only and sets m_renamed.
 * ReloadNames later copies it into m_names, and Refresh takes the names afresh. Messages are
 * tested against m_names, while the reboot check and the device look-up for the selection read the
 * sheet.
 */
#include "CNodePropertyPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "ChangeRows.h"
#include "DocumentHints.h"

#include "util/ItemTypes.h"

namespace {
// The node is logged on.
constexpr uint32_t kLoggedOnState = 0x40000;
}  // namespace

CNodePropertyPage::CNodePropertyPage(const DialogTemplate& tpl, QWidget* parent)
    : CItemPropertyPage(tpl, parent) {}

// Without the server's tables the base initialisation is skipped and only UpdateData runs.
void CNodePropertyPage::OnInitDialog() {
  CKernelData* server = GetServer(0);
  if (server && server->GetTables()) {
    CItemPropertyPage::OnInitDialog();
    return;
  }
  UpdateData(false);
}

void CNodePropertyPage::Refresh() {
  CItemPropertyPage::Refresh();
  if (m_sheet) m_names = m_sheet->m_selection.Names();
}

// Has to run before the next notification, which clears m_renamed and would turn this into a
// no-op.
void CNodePropertyPage::ReloadNames() {
  if (!m_renamed || m_sheet == nullptr) return;
  const CNodeSelection& selection = m_sheet->m_selection;
  for (size_t i = 0; i < m_names.size() && int(i) < selection.GetCount(); ++i)
    m_names.Set(i, selection.GetKey(int(i)));
}

bool CNodePropertyPage::IsApplicable(const CNodeSelection& selection) {
  return ComputeAdminLevel(selection);
}

std::string CNodePropertyPage::GetAlternateKey(const std::string&) { return {}; }

bool CNodePropertyPage::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CItemPropertyPage::OnServerNotify(hint, object);
  m_renamed = false;
  if (m_sheet == nullptr) return result;
  CNodeSelection& selection = m_sheet->m_selection;
  if (hint == HINT_SERVER_DISCONNECTED) {
    if (m_sheet->IsSelectedServer(object)) m_remove = true;
    return result;
  }
  if (hint != HINT_DB_AFTER || object == nullptr) return result;
  if (!m_sheet->IsSelectedServer(object)) {
    if (selection.IsEmpty()) m_remove = true;
    return result;
  }

  CDatabaseMsg& last = object->GetLastMessage();
  CBaseData* nodes = last.FindTableById(kNodeBaseTableId);
  if (nodes && IsAnySelectedNodeIn(nodes)) {
    if (last.GetAction() == DB_DELETE) {
      for (int r = 0; r < nodes->GetRecordCount(); ++r) {
        const std::string number = CKernelData::RowText(nodes, nodes->GetRecord(r), "Number");
        int index = -1;
        // The server is compared as well as the Number, so a node with the same Number on another
        // server stays selected.
        for (int i = 0; i < selection.GetCount(); ++i)
          if (selection.GetKey(i) == number && selection.GetServer(i) == object) index = i;
        if (index < 0) continue;
        selection.RemoveAt(index);
        if (size_t(index) < m_names.size()) m_names.EraseAt(size_t(index));
      }
      if (!selection.IsEmpty())
        Refresh();
      else
        m_remove = true;
    } else if (last.GetAction() == DB_UPDATE) {
      // The row arrives under the key it had: the page's own name of the node finds it,
      // whichever page of the sheet saw the rename first.
      for (size_t i = 0; i < m_names.size() && int(i) < selection.GetCount(); ++i) {
        const std::vector<uint8_t> key = KeyImageOfText(*nodes, m_names[i]);
        const int row = key.empty() ? -1 : nodes->FindIndexByKey(key.data());
        if (row < 0) continue;
        const std::string number = CKernelData::RowText(nodes, nodes->GetRecord(row), "Number");
        // An equal Number is an ordinary update. If 201 becomes 305, the row is found under 201
        // and carries 305: the selection gets 305 while m_names keeps 201, so this page can still
        // match the message's rows.
        if (number == m_names[i]) continue;
        selection.SetKey(int(i), number);
        m_renamed = true;
      }
    }
  }
  // One refresh covers all watched tables, hence the break after the first hit.
  for (uint32_t id : m_watchedTables) {
    CBaseData* table = last.FindTableById(int16_t(id));
    if (table && last.GetAction() == DB_UPDATE && IsAnySelectedNodeIn(table)) {
      Refresh();
      break;
    }
  }
  return result;
}

// Tests the page's own names, not the selection's, because after a rename another page may already
// have given the selection the new Number.
bool CNodePropertyPage::IsAnySelectedNodeIn(CBaseData* table) {
  if (table == nullptr) return false;
  for (const std::string& name : m_names) {
    if (TableHoldsKey(*table, name)) return true;
    const std::string alternate = GetAlternateKey(name);
    if (!alternate.empty() && TableHoldsKey(*table, alternate)) return true;
  }
  return false;
}

void CNodePropertyPage::GetSelectedDeviceRecords(std::vector<const uint8_t*>& rows,
                                                 int16_t tableId) {
  if (m_sheet) GetDeviceRecordsFor(m_sheet->m_selection.Keys(), rows, tableId);
}

// Leaves rows untouched when there is no server.
void CNodePropertyPage::GetDeviceRecordsFor(const std::vector<std::string>& names,
                                            std::vector<const uint8_t*>& rows, int16_t tableId) {
  if (CKernelData* server = GetServer(0)) server->GetHardwareRecords(names, rows, tableId);
}

void CNodePropertyPage::CheckRebootWarning(bool changed) {
  // A warning already pending is not worked out again; any other state can still become pending on
  // a later change.
  if (!changed || m_sheet == nullptr || m_sheet->GetWarning(WARN_REBOOT) == kWarningPending) return;
  const CNodeSelection& selection = m_sheet->m_selection;
  bool loggedOn = false;
  for (int i = selection.GetCount() - 1; i >= 0; --i) {
    const ItemType type = selection.GetType(i);
    CKernelData* server = selection.GetServer(i);
    if ((type & (ITEM_QUILL | ITEM_KT70)) == 0 || server == nullptr) continue;
    // A look-up, never an insertion: a node without a status stays without one.
    const CNodeStatus* status = server->FindNodeStatus(selection.GetKey(i));
    if (status && (status->GetStateWord() & kLoggedOnState)) loggedOn = true;
  }
  m_sheet->SetWarning(WARN_REBOOT, loggedOn ? kWarningPending : kWarningShown);
}

// A negative start counts as 0, and one past the end gives -1. Passing the last result plus 1
// finds the next duplicate.
int CNodePropertyPage::FindNameIndex(const std::vector<std::string>& names, const std::string& name,
                                     int start) {
  for (int i = std::max(start, 0); i < int(names.size()); ++i)
    if (names[size_t(i)] == name) return i;
  return -1;
}
