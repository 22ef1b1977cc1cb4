/*
 * Feeds node pages from the selected nodes' rows: Refresh looks the rows up and passes them to
 * FillFromNodeRecords, and OnServerNotify calls Refresh when a finished database message touches
 * one of them.
 */
#include "CNodeBasePropertyPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "DocumentHints.h"
#include "SelectionRows.h"

CNodeBasePropertyPage::CNodeBasePropertyPage(const DialogTemplate& tpl, QWidget* parent)
    : CNodePropertyPage(tpl, parent) {}

std::vector<const uint8_t*> CNodeBasePropertyPage::SelectedNodeRows() {
  std::vector<const uint8_t*> rows;
  // The first item's server is used for the whole selection; without a server or sheet the result
  // is empty.
  CKernelData* server = GetServer(0);
  if (server && m_sheet) {
    // While the sheet opens, the rows its page tests looked up already.
    if (const std::vector<const uint8_t*>* open = OpenSelectionRows(m_sheet->m_selection, server))
      return *open;
    rows.reserve(m_sheet->m_selection.Keys().size());
    server->GetNodesByNumbers(m_sheet->m_selection.Keys(), rows);
  }
  return rows;
}

void CNodeBasePropertyPage::Refresh() {
  CNodePropertyPage::Refresh();
  if (!IsCreated()) return;
  FillFromNodeRecords(SelectedNodeRows());
  // Cleared after the fill, so changes the fill itself marks do not count as edits.
  m_dirtyMask = 0;
  SetModified(false);
}

bool CNodeBasePropertyPage::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CNodePropertyPage::OnServerNotify(hint, object);
  if (hint != HINT_DB_AFTER) return result;
  if (m_sheet == nullptr || object == nullptr || !m_sheet->IsSelectedServer(object)) return false;
  CDatabaseMsg& last = object->GetLastMessage();
  CBaseData* nodes = last.FindTableById(kNodeBaseTableId);
  const int16_t action = last.GetAction();
  // Other actions leave the page as it is.
  if (nodes && (action == DB_UPDATE || action == DB_ADDNEW) && IsAnySelectedNodeIn(nodes))
    Refresh();
  return result;
}
