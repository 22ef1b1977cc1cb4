/*
 * Maps grid rows to table records and carries one row's edit from the first typed text to a change
 * set sent to the server. Reload builds m_rows, the row-to-record list that the lookups and
 * deletions rely on. SetPendingText opens a session and collects texts in m_pending, CellText
 * shows them over the stored ones, and FlushRecord converts them into record bytes and sends them.
 * Nothing here writes to the table itself, so Reload has to run after the table changes to refresh
 * the rows and find the edited record again.
 */
#include "CTableBrowser.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr unsigned kUpdateFailedId = 1029;
constexpr unsigned kDeleteFailedId = 1050;
constexpr const char* kNoPermission = "Update failed because you don't have change permission";
}  // namespace

// The row a check reads: pending texts first, then what the record shows.
class CTableBrowser::RowTexts : public IGridRowTexts {
 public:
  explicit RowTexts(const CTableBrowser& browser) : m_browser(browser) {}
  // Bound to the row in edit and read live, so a check on one field sees the texts still pending
  // in the others.
  std::string FieldText(int field) const override {
    return m_browser.CellText(m_browser.m_editRow, field);
  }
  std::string FieldHeading(int field) const override { return m_browser.Heading(field); }

 private:
  const CTableBrowser& m_browser;
};

CTableBrowser::CTableBrowser(const ITableColumns& columns, Host host)
    : m_columns(columns), m_host(std::move(host)) {}

CBaseData* CTableBrowser::Table() const { return m_host.table ? m_host.table() : nullptr; }

// Without a callback the browser counts as read-only, so a half-filled Host cannot start edits.
bool CTableBrowser::IsReadOnly() const { return !m_host.readOnly || m_host.readOnly(); }

void CTableBrowser::Reload() {
  m_rows.clear();
  if (CBaseData* table = Table()) {
    const int count = table->GetRecordCount();
    m_rows.reserve(size_t(count));
    // Rows hold record indexes, not records. With records 0 to 3 and record 1 not shown, the list
    // starts as 0, 2, 3, so row 1 stands for record 2 until OrderRows arranges it.
    for (int i = 0; i < count; ++i)
      if (m_columns.IsRecordShown(*table, table->GetRecord(i))) m_rows.push_back(i);
    m_columns.OrderRows(*table, m_rows);
  }
  if (IsReadOnly()) {
    CancelEdit();
    return;
  }
  // The edited record may have moved or gone.
  if (m_mode == EditMode::kEditing) {
    CBaseData* table = Table();
    // A record's index can shift when others are added or removed, so the edited one is looked up
    // by the key saved at the start of the session. With no saved key or no match the index
    // becomes -1 and the session is dropped.
    m_editRecord = table && !m_editKey.empty() ? table->FindIndexByKey(m_editKey.data()) : -1;
    const int row = RowOfRecord(m_editRecord);
    if (row < 0)
      CancelEdit();
    else
      m_editRow = row;
  } else if (m_mode == EditMode::kAdding) {
    // The new record stays on the append row, which moves when the number of shown records
    // changes: from row 5 to row 6 when a sixth record arrives.
    m_editRow = int(m_rows.size());
  }
}

bool CTableBrowser::HasAppendRow() const { return Table() && CanAppend(); }

int CTableBrowser::RecordOfRow(int row) const {
  return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : -1;
}

int CTableBrowser::RowOfRecord(int record) const {
  auto it = std::lower_bound(m_rows.begin(), m_rows.end(), record);
  return it != m_rows.end() && *it == record ? int(it - m_rows.begin()) : -1;
}

bool CTableBrowser::CanUpdate() const { return Table() && !IsReadOnly(); }

// kAlways asks only for a table, so the append row can show on a read-only one; SetPendingText
// still refuses texts there because CanEditRow requires CanUpdate.
bool CTableBrowser::CanAppend() const {
  switch (m_columns.Append()) {
    case ITableColumns::AppendRule::kNever:
      return false;
    case ITableColumns::AppendRule::kAlways:
      return Table() != nullptr;
    case ITableColumns::AppendRule::kWhenEditable:
      return CanUpdate();
  }
  return false;
}

bool CTableBrowser::CanDelete() const {
  switch (m_columns.Delete()) {
    case ITableColumns::DeleteRule::kNever:
      return false;
    case ITableColumns::DeleteRule::kAlways:
      return Table() != nullptr;
    case ITableColumns::DeleteRule::kWhenEditable:
      return CanUpdate();
  }
  return false;
}

std::string CTableBrowser::StoredText(int row, int field) const {
  const CBaseData* table = Table();
  if (!table) return {};
  if (IsAppendRow(row)) return m_columns.GetNewRecordText(field);
  const int record = RecordOfRow(row);
  if (record < 0) return {};
  return m_columns.GetCellText(*table, table->GetRecord(record), field);
}

std::string CTableBrowser::CellText(int row, int field) const {
  if (m_mode != EditMode::kNone && row == m_editRow)
    if (auto it = m_pending.find(field); it != m_pending.end()) return it->second;
  return StoredText(row, field);
}

GridCellStyle CTableBrowser::CellStyle(int row, int field) const {
  GridCellStyle style;
  const CBaseData* table = Table();
  if (!table) return style;
  const int record = RecordOfRow(row);
  // The append row has no record, so the column rules get null for it and must be able to style a
  // cell without one.
  m_columns.GetCellStyle(*table, record >= 0 ? table->GetRecord(record) : nullptr, field, style);
  if (IsReadOnly()) {
    style.readOnly = true;
    // A list would offer choices that cannot be taken, so a read-only cell falls back to the plain
    // edit control.
    if (style.control == kCellDropDownList) style.control = kCellEdit;
  }
  return style;
}

std::string CTableBrowser::Heading(int field) const {
  return field >= 0 && size_t(field) < m_headings.size() ? m_headings[size_t(field)]
                                                         : std::string();
}

bool CTableBrowser::CanEditRow(int row) const {
  if (!CanUpdate()) return false;
  return IsAppendRow(row) || RecordOfRow(row) >= 0;
}

bool CTableBrowser::SetPendingText(int row, int field, const std::string& text) {
  if (field < 0 || field >= m_columns.FieldCount() || !CanEditRow(row)) return false;
  // One session covers one row: the caller has to flush or cancel it before another row accepts
  // text.
  if (m_mode != EditMode::kNone && row != m_editRow) return false;
  if (CellStyle(row, field).readOnly) return false;
  // The first accepted text opens the session. The key bytes are copied because the table's own
  // buffer may be replaced before the session ends.
  if (m_mode == EditMode::kNone) {
    m_mode = IsAppendRow(row) ? EditMode::kAdding : EditMode::kEditing;
    m_editRow = row;
    m_editRecord = RecordOfRow(row);
    m_editKey.clear();
    if (m_editRecord >= 0) {
      const CBaseData* table = Table();
      const uint8_t* key = table->GetKey(m_editRecord);
      m_editKey.assign(key, key + table->GetKeyLength());
    }
  }
  m_pending[field] = text;
  return true;
}

std::optional<std::string> CTableBrowser::PendingText(int field) const {
  if (auto it = m_pending.find(field); it != m_pending.end()) return it->second;
  return std::nullopt;
}

bool CTableBrowser::RestorePendingText(int row, int field, const std::optional<std::string>& text) {
  if (m_mode == EditMode::kNone || row != m_editRow) return false;
  if (text)
    m_pending[field] = *text;
  else
    m_pending.erase(field);
  // Taking back the last pending text leaves nothing to store, so the session closes and another
  // row can be edited.
  if (m_pending.empty()) CancelEdit();
  return true;
}

void CTableBrowser::CancelEdit() {
  m_mode = EditMode::kNone;
  m_editRow = -1;
  m_editRecord = -1;
  m_editKey.clear();
  m_pending.clear();
}

bool CTableBrowser::FlushRecord(std::string& error) {
  error.clear();
  if (m_mode == EditMode::kNone) return true;
  CBaseData* table = Table();
  if (!table) return false;
  if (!CanUpdate()) {
    error = kNoPermission;
    return false;
  }
  const bool adding = m_mode == EditMode::kAdding;
  // When the edited record can no longer be read there is nothing to update. The session is
  // dropped and true returned, so the caller is not held on a row that is gone.
  const uint8_t* original = adding ? nullptr : table->GetRecord(m_editRecord);
  if (!adding && !original) {
    CancelEdit();
    return true;
  }
  // An update starts from the stored bytes so that fields nobody touched keep their values; a new
  // record starts zeroed.
  std::vector<uint8_t> buffer(table->GetRecordLength(), 0);
  if (original) std::memcpy(buffer.data(), original, buffer.size());
  // Fields left untouched in a new record get their default text as a pending one, so defaults
  // pass through the same conversion and checks as typed text.
  if (adding)
    for (int field = 0; field < m_columns.FieldCount(); ++field)
      if (!m_pending.count(field)) m_pending[field] = m_columns.GetNewRecordText(field);

  const RowTexts row(*this);
  // Conversion writes only to the local buffer and stops at the first refused field, so a failure
  // leaves both the table and the session as they were.
  for (const auto& [field, text] : m_pending) {
    // Text equal to what the record shows is skipped, so retyping the same value leaves the
    // field's stored bytes alone.
    if (!adding && text == m_columns.GetCellText(*table, original, field)) continue;
    if (!m_columns.StoreCellText(*table, field, text, buffer.data(), row, error)) return false;
  }

  if (!adding) {
    bool ok = false;
    // The columns may take over the update. True means they handled it, with ok as the result, and
    // a failed attempt keeps the session open. False falls through to the general change set.
    if (m_columns.FlushEditedRecord(m_host.server, *table, original, buffer.data(), row,
                                    IsReadOnly(), ok, error)) {
      if (ok) CancelEdit();
      return ok;
    }
  }

  // An update passes the stored record's key beside the new bytes, so it still names the old
  // record when a key field was edited.
  CDatabaseMsg changes;
  CBaseData* copy = changes.AddEmptyTableCopy(table);
  if (adding)
    copy->AddRecord(buffer.data());
  else
    copy->AddRecord(buffer.data(), table->GetKey(m_editRecord));
  const int16_t action = adding ? DB_ADDNEW : DB_UPDATE;
  // The session ends only after a successful send; otherwise the typed texts stay for another try.
  if (!m_host.send || !m_host.send(changes, action, kUpdateFailedId, &error)) return false;
  CancelEdit();
  return true;
}

bool CTableBrowser::DeleteRows(const std::vector<int>& rows, std::string& error) {
  error.clear();
  CBaseData* table = Table();
  if (!table) return false;
  std::vector<int> records;
  // Rows are reduced to distinct records: rows 3, 3 and the append row give a single deletion.
  for (int row : rows) {
    const int record = RecordOfRow(row);
    if (record >= 0 && std::find(records.begin(), records.end(), record) == records.end())
      records.push_back(record);
  }
  if (records.empty()) return true;
  // This happens before the send, so the edit stays cancelled even if the deletion fails.
  if (m_mode == EditMode::kEditing &&
      std::find(records.begin(), records.end(), m_editRecord) != records.end())
    CancelEdit();
  CDatabaseMsg changes;
  CBaseData* copy = changes.AddEmptyTableCopy(table);
  for (int record : records) copy->AddRecord(table->GetRecord(record), table->GetKey(record));
  return m_host.send && m_host.send(changes, DB_DELETE, kDeleteFailedId, &error);
}
