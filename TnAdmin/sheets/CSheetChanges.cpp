/*
 * Gathers the rows a sheet's pages want updated, added or deleted and sends them when the last
 * created page has applied. PageApply counts the applying pages; once the count equals the created
 * pages it asks CanApplyAll, and SaveChangesToServer then passes the three sets to SendChangeSet.
 * In new-item mode the pages' edits are first merged into the new rows, which are created before
 * the sets go out. Warnings run beside this: one set to pending is shown once and then counts as
 * shown.
 */
#include "CSheetChanges.h"

#include "CKernelData.h"

#include "trace/DebugTrace.h"
#include "util/UserInteraction.h"

#include <cstring>
#include <memory>

namespace {

constexpr unsigned kUpdateFailedId = 1029;

struct WarningText {
  unsigned stringId;
  const char* valueName;  // kept answer; null: none
  bool appMessage;        // through the application's box
  bool yesNo;
};
// Indexed by SheetWarning, so the order of the rows must follow the enum: WARN_REBOOT (2) finds
// string 34019.
constexpr WarningText kWarnings[WARN_COUNT] = {
    {1539, "\\MP Without HW", true, false}, {1540, "\\Some MP Without HW", true, false},
    {34019, nullptr, false, false},         {1605, nullptr, false, true},
    {2515, nullptr, false, true},           {1705, nullptr, false, true},
    {2520, nullptr, false, true},           {1707, nullptr, true, false},
};

}  // namespace

void RemoveEmptyTables(CDatabaseMsg& set) {
  // Runs from the last table down, so that a release does not disturb the indexes still to be
  // visited.
  for (int i = set.GetTableCount() - 1; i >= 0; --i)
    if (set.GetTable(i)->GetRecordCount() == 0) set.ReleaseTable(i);
}

CSheetChanges::CSheetChanges() { m_warnings.fill(kWarningNotChecked); }

CSheetChanges::~CSheetChanges() = default;

int CSheetChanges::CountCreatedPages() const {
  int count = 0;
  for (ISheetPage* page : GetSheetPages())
    if (page->IsPageCreated()) ++count;
  return count;
}

void CSheetChanges::EmptyChangeSets() {
  m_updates.RemoveAll();
  m_additions.RemoveAll();
  m_deletions.RemoveAll();
}

void CSheetChanges::SetNewItems(CDatabaseMsg* newItems) {
  m_newItemMode = true;
  m_newItems = newItems;
  // Null still switches the mode on, but leaves nothing to create: a save then sends just the
  // three sets.
  if (newItems == nullptr) return;
  for (int i = 0; i < newItems->GetTableCount(); ++i) {
    const CBaseData* table = newItems->GetTable(i);
    const int16_t id = table->GetTableId();
    if (id == kNewItemsOwnTables[0] || id == kNewItemsOwnTables[1]) continue;
    m_updates.AddTableCopy(table);
  }
}

// ---------------------------------------------------------------------------------------
// Apply

bool CSheetChanges::PageApply(ISheetPage& page) {
  // A page below level 3 is counted without running its apply, otherwise the count could not reach
  // the number of created pages.
  if (page.GetPageAdminLevel() >= 3) {
    // A page that refuses stops the apply; the next one counts from zero again.
    if (page.RunApply() != PageApplyResult::Applied) {
      m_appliedPages = 0;
      return false;
    }
  }
  ++m_appliedPages;
  // With three created pages the first two calls end here and the third goes on to save. The test
  // is for equality, so a page must count once per round.
  if (m_appliedPages != CountCreatedPages()) return true;

  // Reset before the outcome is known, so that a refused or failed save also lets the next round
  // start at zero.
  m_appliedPages = 0;
  if (!CanApplyAll()) {
    EmptyChangeSets();
    return false;
  }
  // After a failure the held messages stay held and no page is told of a save. After a success the
  // messages are replayed before the pages get OnChangesSaved.
  if (!SaveChangesToServer(page)) return false;
  if (replayHeldMessages) replayHeldMessages();
  NotifyChangesSaved();
  return true;
}

bool CSheetChanges::CanApplyAll() {
  for (ISheetPage* page : GetSheetPages())
    if (!page->CanApply()) return false;
  return true;
}

void CSheetChanges::NotifyChangesSaved() {
  for (ISheetPage* page : GetSheetPages()) page->OnChangesSaved();
}

bool CSheetChanges::SaveChangesToServer(ISheetPage& page) {
  CKernelData* server = page.GetServer(0);
  if (m_newItemMode && m_newItems) {
    if (!PrepareNewItems(server)) return false;
    if (!page.CreateNewNodes(*m_newItems)) return false;
    // The updates set still holds copies of the rows just created; left there, they would go out
    // again as updates.
    DropCreatedRowsFromUpdates();
  }
  // A failed send ends the save. The sets after it keep their rows, while the failed one has
  // already been emptied by SendChangeSet.
  if (!SendChangeSet(m_deletions, DB_DELETE, server)) return false;
  if (!SendChangeSet(m_additions, DB_ADDNEW, server)) return false;
  return SendChangeSet(m_updates, DB_UPDATE, server);
}

bool CSheetChanges::PrepareNewItems(CKernelData* server) {
  CDatabaseMsg& items = *m_newItems;
  // The relations have to be in place in all four sets before the key cascades further down run
  // over them.
  if (server && server->GetTables()) {
    const CDatabaseMsg& tables = *server->GetTables();
    items.CopyRelations(tables);
    m_updates.CopyRelations(tables);
    m_additions.CopyRelations(tables);
    m_deletions.CopyRelations(tables);
  }
  // Memberships and secondary aliases a page changed go out with its own sets.
  for (int16_t id : kNewItemsOwnTables) {
    if (m_additions.FindTableById(id) || m_updates.FindTableById(id) ||
        m_deletions.FindTableById(id))
      items.RemoveTableById(id);
  }
  // The pages edited copies of the new rows in the updates set: those copies (with any key
  // a page changed) become the rows that are created.
  for (int t = 0; t < items.GetTableCount(); ++t) {
    CBaseData* table = items.GetTable(t);
    const int16_t id = table->GetTableId();
    CBaseData* updates = m_updates.FindTableById(id);
    if (updates == nullptr) continue;
    for (int r = 0; r < table->GetRecordCount(); ++r) {
      // Copied, because the tables are changed below while these bytes are still needed.
      const std::vector<uint8_t> key(table->GetKey(r), table->GetKey(r) + table->GetKeyLength());
      const int u = updates->FindIndexByKey(key.data());
      // A new row without a copy in the updates set is created as it came.
      if (u < 0) continue;
      const std::vector<uint8_t> edited(updates->GetRecord(u),
                                        updates->GetRecord(u) + updates->GetRecordLength());
      // The key entry can differ from the edited record: if a page changed a key field from 5 to
      // 7, the record holds 7 and the stored key still 5. The cascades take both, the new values
      // and the old key.
      const std::vector<uint8_t> storedKey(updates->GetKey(u),
                                           updates->GetKey(u) + updates->GetKeyLength());
      if (!table->UpdateRecordByKey(edited.data(), key.data())) continue;
      // Gives both sets a table of this id before the cascades; if it stays without rows,
      // RemoveEmptyTables drops it before sending.
      for (CDatabaseMsg* set : {&m_additions, &m_deletions})
        if (set->FindTableById(id) == nullptr) set->AddEmptyTableCopy(table);
      items.CascadeKeyChange(id, edited.data(), storedKey.data());
      m_additions.CascadeKeyChange(id, edited.data(), storedKey.data());
      m_deletions.CascadeKeyChange(id, edited.data(), storedKey.data());
      m_updates.CascadeKeyChange(id, edited.data(), storedKey.data());
      // Comes after the cascades: from here on the row is found under its edited key, which
      // DropCreatedRowsFromUpdates relies on.
      updates->BuildKeys();
    }
  }
  return true;
}

void CSheetChanges::DropCreatedRowsFromUpdates() {
  for (int t = 0; t < m_newItems->GetTableCount(); ++t) {
    CBaseData* table = m_newItems->GetTable(t);
    CBaseData* updates = m_updates.FindTableById(table->GetTableId());
    if (updates == nullptr) continue;
    for (int r = 0; r < table->GetRecordCount(); ++r) {
      const std::vector<uint8_t> key(table->GetKey(r), table->GetKey(r) + table->GetKeyLength());
      // Repeats until no row with this key is left, so duplicates go too.
      while (updates->DeleteByKey(key.data())) {
      }
    }
  }
}

bool CSheetChanges::SendChangeSet(CDatabaseMsg& set, int16_t action, CKernelData* server) {
  RemoveEmptyTables(set);
  bool sent = true;
  // With no tables left or no server nothing is sent, and the result stays true.
  if (set.GetTableCount() > 0 && server) {
    sent = ChangeSender().SendDBMessage(*server, set, action, kUpdateFailedId);
    if (!sent)
      dbg_PrintModule(TRC_DBOUT, DBG_ERROR,
                      "Property Sheet - Failed to save changes in server database\n");
  }
  // The set is emptied after a failed send as well, so its rows are not offered again by the next
  // save.
  set.RemoveAll();
  return sent;
}

// ---------------------------------------------------------------------------------------
// Warnings

void CSheetChanges::ResetWarnings() { m_warnings.fill(kWarningNotChecked); }

uint32_t CSheetChanges::GetWarning(int index) const {
  // An index out of range reads as already shown, which makes ShowWarning return before it indexes
  // kWarnings.
  return index >= 0 && index < WARN_COUNT ? m_warnings[size_t(index)] : kWarningShown;
}

void CSheetChanges::SetWarning(int index, uint32_t state) {
  if (index >= 0 && index < WARN_COUNT) m_warnings[size_t(index)] = state;
}

bool CSheetChanges::ShowWarning(int index) {
  if (GetWarning(index) != kWarningPending) return true;
  // Marked before the box opens, so a call made while it is up does not show it a second time.
  m_warnings[size_t(index)] = kWarningShown;
  const WarningText& w = kWarnings[index];
  if (w.appMessage) {
    Prompts().ShowAppMessage(w.stringId, MB_OK | MB_ICONINFORMATION,
                             w.valueName ? w.valueName : "");
    return true;
  }
  if (!w.yesNo) {
    Prompts().MessageBox(w.stringId, MB_OK | MB_ICONINFORMATION);
    return true;
  }
  // Any answer but No counts as agreement.
  return Prompts().MessageBox(w.stringId, MB_YESNO | MB_ICONQUESTION) != IDNO;
}

void CSheetChanges::ShowPendingWarnings() {
  // Goes from the highest index to 0 and ignores the answers, so a No does not hold back the
  // remaining warnings.
  for (int i = WARN_COUNT - 1; i >= 0; --i) ShowWarning(i);
}
