/*
 * Locks controls while a selected device is in a conversation and reloads the page when that flag
 * changes. Apply looks the flag up anew on each call, while OnNotify works in two steps: it
 * compares old and new rows before a merge, notes a difference in m_pendingRefresh and refreshes
 * at the following HINT_DB_AFTER.
 */
#include "CQuillControlApplicability.h"

#include "CKernelData.h"
#include "CNodeSelection.h"
#include "DocumentHints.h"
#include "IControlRulePage.h"
#include "SelectedDevices.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"

namespace {

constexpr int16_t kQuillGeneralTableId = 39;

}  // namespace

bool CQuillControlApplicability::NoSelectedDeviceInConversation(IControlRulePage& page) {
  CKernelData* server = page.GetServer(0);
  const CNodeSelection* selection = page.GetSheetSelection();
  // Without a server or a selection there is no row to look at, so the rule adds no restriction of
  // its own.
  if (server == nullptr || selection == nullptr) return true;
  std::vector<const uint8_t*> rows;
  GetSelectedDeviceRecords(*selection, *server, rows, kQuillGeneralTableId);
  const CBaseData* table = server->GetTable(kQuillGeneralTableId);
  for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    if (CKernelData::RowInt(table, *row, "InConversation") != 0) return false;
  return true;
}

ControlLook CQuillControlApplicability::Apply(IControlRulePage& page, ControlKind kind,
                                              bool enable) {
  return CDefaultControlApplicability::Apply(page, kind,
                                             enable && NoSelectedDeviceInConversation(page));
}

bool CQuillControlApplicability::OnNotify(IControlRulePage& page, int hint, CKernelData* server) {
  if (m_pendingRefresh) {
    if (hint != HINT_DB_AFTER) return false;
    // Lowered before the reload, so a notification raised by Refresh would not find the flag still
    // set.
    m_pendingRefresh = false;
    page.Refresh();
    return true;
  }
  const CNodeSelection* selection = page.GetSheetSelection();
  if (hint != HINT_DB_BEFORE || selection == nullptr || !IsSelectedServer(*selection, server))
    return false;
  // The message about to be merged; the server's tables still hold the rows before it.
  CDatabaseMsg& message = server->GetLastMessage();
  CBaseData* received = message.FindTableById(kQuillGeneralTableId);
  if (received == nullptr || message.GetAction() != DB_UPDATE ||
      !IsAnySelectedDeviceIn(*selection, *server, *received))
    return false;
  const CBaseData* current = server->GetTable(kQuillGeneralTableId);
  for (int i = received->GetRecordCount() - 1; i >= 0; --i) {
    const uint8_t* row = received->GetRecord(i);
    const uint8_t* before =
        server->FindRecord(CKernelData::RowText(received, row, "HWUniqueID"), kQuillGeneralTableId);
    // Each row is read through its own table. A flag going from 0 to 1 or back counts; 1 to 1 does
    // not, nor does a device with no earlier row.
    if (before != nullptr && CKernelData::RowInt(current, before, "InConversation") !=
                                 CKernelData::RowInt(received, row, "InConversation")) {
      m_pendingRefresh = true;
      return true;
    }
  }
  return false;
}
