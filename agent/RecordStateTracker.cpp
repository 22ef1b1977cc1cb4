/*
 * Steps a cursor over a cached table and keeps edits beside it. m_row counts in the cached table,
 * m_changedRow in the same table's copy inside the changed set, and m_state says how the two
 * relate. SetField, AddNew and Delete fill the changed set; moving the cursor drops only the state
 * and the link to the copy, so copies gather until Reset. The cache's merges must report through
 * OnRecordChanged to keep the cursor on its record.
 */
#include "RecordStateTracker.h"

#include "QRMTableCache.h"

#include <cstdio>
#include <cstring>

// The cache and table are borrowed and must outlive the record set. A read-only set has no changed
// set, which is why each editing method tests m_readOnly before it touches m_changedSet.
RecordStateTracker::RecordStateTracker(QRMTableCache& cache, CBaseData& table, bool readOnly)
    : m_cache(cache), m_table(&table), m_readOnly(readOnly) {
  if (!readOnly) m_changedSet = std::make_unique<CDatabaseMsg>();
}

RecordStateTracker::~RecordStateTracker() = default;

const char* RecordStateTracker::StateName(int32_t state) {
  switch (state) {
    case RS_UNTOUCHED:
      return "RS_UNTOUCHED";
    case RS_ADDED:
      return "RS_ADDED";
    case RS_DELETED:
      return "RS_DELETED";
    case RS_UPDATED:
      return "RS_UPDATED";
    default:
      return "Unknown";
  }
}

// Unlike MoveFirst, this also throws away the gathered copies.
void RecordStateTracker::Reset() {
  m_row = 0;
  m_state = RS_UNTOUCHED;
  m_changedRow = -1;
  if (m_changedSet) m_changedSet->RemoveAll();
}

void RecordStateTracker::OnRecordChanged(int16_t tableId, int row, bool removed) {
  if (tableId != m_table->GetTableId()) return;
  if (row == m_row) {
    // The record under the cursor changed under us: its pending copy no longer applies.
    m_state = RS_UNTOUCHED;
    m_changedRow = -1;
  } else if (removed && row < m_row) {
    // With the cursor on row 5, removing row 2 shifts its record to row 4. Removing the cursor's
    // own row leaves m_row alone, so it then stands on the following record or at the end.
    --m_row;
  }
}

void RecordStateTracker::CheckUsable() const {
  if (!m_cache.HasTables()) throw DBException(DBException::kNoTables, "");
}

// The check for tables comes first, so an emptied cache reports kNoTables and not kReadAtEnd.
void RecordStateTracker::CheckOnRecord() const {
  CheckUsable();
  if (IsEOF()) throw DBException(DBException::kReadAtEnd, "");
}

void RecordStateTracker::MoveFirst() {
  CheckUsable();
  m_row = 0;
  m_state = RS_UNTOUCHED;
  m_changedRow = -1;
}

// Stepping off the last record is allowed: with 3 records the third call reaches row 3, the end,
// and the fourth throws.
void RecordStateTracker::MoveNext() {
  CheckUsable();
  if (IsEOF()) throw DBException(DBException::kMoveAtEnd, "MoveNext called in EOF state");
  ++m_row;
  m_state = RS_UNTOUCHED;
  m_changedRow = -1;
}

bool RecordStateTracker::IsEOF() const { return m_row >= m_table->GetRecordCount(); }

int RecordStateTracker::GetFieldCount() const { return m_table->GetFieldCount(); }

std::string RecordStateTracker::GetFieldName(int index) const {
  CheckOnRecord();
  const char* name = m_table->GetFieldName(index);
  return name ? name : "";
}

int32_t RecordStateTracker::GetFieldType(int index) const {
  CheckOnRecord();
  return m_table->GetFieldType(index);
}

uint16_t RecordStateTracker::GetFieldSize(int index) const {
  CheckOnRecord();
  return m_table->GetFieldSizeByIndex(index);
}

// Null means there is no copy to show: a read-only set, no linked row, or a row the set no longer
// has. After Delete the link is -1, so readers see the cached record.
const uint8_t* RecordStateTracker::ChangedCopy() const {
  if (!m_changedSet || m_changedRow < 0) return nullptr;
  CBaseData* table = m_changedSet->FindTableById(m_table->GetTableId());
  if (table == nullptr || m_changedRow >= table->GetRecordCount()) return nullptr;
  return table->GetRecord(m_changedRow);
}

const uint8_t* RecordStateTracker::GetFieldValue(int index) const {
  // A new record lives only in the changed set, so it can be read even when the cursor is at the
  // end or the table is empty.
  if (m_state == RS_ADDED) {
    CheckUsable();
  } else {
    CheckOnRecord();
  }
  if (index < 0 || index >= m_table->GetFieldCount()) return nullptr;
  const uint8_t* record = ChangedCopy();
  if (record == nullptr) record = m_table->GetRecord(m_row);
  return record + m_table->GetFieldOffset(index);
}

// Without replace, a copy already in the set wins and keeps its earlier edits; with replace, it is
// dropped for the source's present record.
const uint8_t* RecordStateTracker::CopyIntoChangedSet(CDatabaseMsg& set, CBaseData& source, int row,
                                                      bool replace) {
  CBaseData* table = set.FindTableById(source.GetTableId());
  if (table == nullptr) table = set.AddEmptyTableCopy(&source);
  if (table == nullptr) return nullptr;
  const uint8_t* key = source.GetKey(row);
  int found = table->FindIndexByKey(key);
  if (found >= 0) {
    if (!replace) return table->GetRecord(found);
    table->DeleteRecord(found);
  }
  if (table->AddRecord(source.GetRecord(row), key) == nullptr) return nullptr;
  return table->GetCurrentRecord();
}

void RecordStateTracker::SetField(const char* name, const void* value) {
  SetField(m_table->GetFieldIndex(name), value);
}

void RecordStateTracker::SetField(int index, const void* value) {
  if (m_readOnly) throw DBException(DBException::kNotUpdatable, "");
  CheckUsable();
  if (index < 0 || index >= m_table->GetFieldCount() || value == nullptr)
    throw DBException(DBException::kNotUpdatable, "");
  const FIELD_DESCRIPTION& field = m_table->GetFields()[size_t(index)];
  // Text must leave room for its NUL: a 32-byte field takes at most 31 characters.
  if (field.type == FT_TEXT && strnlen(static_cast<const char*>(value), field.size) >= field.size) {
    char text[128];
    std::snprintf(text, sizeof text, "Field name is %s", field.name.c_str());
    throw DBException(DBException::kTextTooLong, text);
  }
  const bool isKey = m_table->GetKeyFieldIndex(field.name.c_str()) >= 0;
  // A new record needs its key; a stored record keeps it.
  if (isKey && m_state != RS_ADDED)
    throw DBException(DBException::kNotUpdatable, "You cannot change key field values");
  if (m_state == RS_DELETED)
    throw DBException(DBException::kDeletedRecord,
                      "Trying to update a field of a deleted record ?!");
  // The first write to a stored record makes its copy. A copy left from before the cursor moved
  // away is reused, so edits from both visits add up.
  if (m_state == RS_UNTOUCHED) {
    if (IsEOF()) throw DBException(DBException::kReadAtEnd, "");
    if (CopyIntoChangedSet(*m_changedSet, *m_table, m_row, false) == nullptr)
      throw DBException(DBException::kChangedCopyMissing,
                        std::string("Record state is ") + StateName(m_state) +
                            " and changed set not found (internal)");
    CBaseData* table = m_changedSet->FindTableById(m_table->GetTableId());
    // The row is looked up by key because the reused copy may stand anywhere in the set's table.
    m_changedRow = table->FindIndexByKey(m_table->GetKey(m_row));
    m_state = RS_UPDATED;
  }
  const uint8_t* copy = ChangedCopy();
  if (copy == nullptr) {
    const char* text =
        m_state == RS_ADDED     ? "Record state is RS_ADDED and changed set not found (internal)"
        : m_state == RS_UPDATED ? "Record state is RS_UPDATED and changed set not found (internal)"
                                : nullptr;
    throw DBException(DBException::kChangedCopyMissing,
                      text ? text
                           : std::string("Record state is ") + StateName(m_state) +
                                 " and changed set not found (internal)");
  }
  CBaseData* table = m_changedSet->FindTableById(m_table->GetTableId());
  // The write goes to the table's current record, so the cursor must be on the copy first.
  table->SetCursor(m_changedRow);
  table->SetFieldByIndex(index, value);
  // Only a new record gets here with a key field; its key must be rebuilt to match the written
  // value.
  if (isKey) table->BuildKeys(true);
}

// The cursor stays where it was; moving it leaves the new record in the changed set but no longer
// linked.
void RecordStateTracker::AddNew() {
  if (m_readOnly) throw DBException(DBException::kNotUpdatable, "");
  CheckUsable();
  CBaseData* table = m_changedSet->FindTableById(m_table->GetTableId());
  if (table == nullptr) table = m_changedSet->AddEmptyTableCopy(m_table);
  if (table == nullptr || table->AddRecord() == nullptr)
    throw DBException(DBException::kChangedCopyMissing,
                      "Record state is RS_ADDED and changed set not found (internal)");
  m_changedRow = table->GetRecordCount() - 1;
  m_state = RS_ADDED;
}

void RecordStateTracker::Delete() {
  if (m_readOnly) throw DBException(DBException::kNotUpdatable, "");
  CheckOnRecord();
  // Replacing discards pending edits, so the set holds the record as cached. The cached row itself
  // stays, and the cursor does not advance.
  CopyIntoChangedSet(*m_changedSet, *m_table, m_row, true);
  m_changedRow = -1;
  m_state = RS_DELETED;
}
