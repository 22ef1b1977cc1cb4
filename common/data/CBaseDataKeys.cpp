// Keys: the key entry each row carries beside its record, built from the key fields, and
// the look-ups and deletions by key that the cascades of a database message run per row.

#include "data/CBaseData.h"

#include "data/CBaseDataInternal.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace table_detail;

// Lays out key entries, fills them from the records, and finds, updates or deletes rows by key.
// KeyComponents turns the key field names into offsets once and caches them; the other methods
// take their positions from that layout. Each key is a separate copy of record bytes, so it
// changes only when it is built or written, and the key indexes must follow. Where several rows
// share a key, the single-row look-ups and deletions here settle on the last one.
const std::vector<CBaseData::KeyComponent>& CBaseData::KeyComponents() const {
  if (!m_keyComponentsValid) {
    m_keyComponents.clear();
    uint32_t offset = 0;
    // Components lie end to end in name order: sizes 4, 2 and 8 give offsets 0, 4 and 6. One is
    // added even for an unknown name, so positions match m_keyFields.
    for (const std::string& name : m_keyFields) {
      int index = GetFieldIndex(name.c_str());
      uint16_t size = GetFieldSizeByIndex(index);
      m_keyComponents.push_back({index, offset, size});
      offset += size;
    }
    m_keyComponentsValid = true;
  }
  return m_keyComponents;
}

// Returns -1 for an unknown name or a component running past the key length. Callers test this
// first, which makes their later use of GetKeyFieldIndex as a subscript valid.
int CBaseData::GetKeyComponentOffset(const char* keyFieldName) const {
  int position = GetKeyFieldIndex(keyFieldName);
  if (position < 0) return -1;
  const KeyComponent& c = KeyComponents()[position];
  if (uint64_t(c.offset) + c.size > m_keyLength) return -1;
  return static_cast<int>(c.offset);
}

const uint8_t* CBaseData::GetKeyFieldPtr(const char* keyFieldName) const {
  int offset = GetKeyComponentOffset(keyFieldName);
  if (offset < 0 || !m_keys || m_cursor >= m_count) return nullptr;
  return GetCurrentKey() + offset;
}

bool CBaseData::GetKeyValue(const char* keyFieldName, void* destination) const {
  int offset = GetKeyComponentOffset(keyFieldName);
  if (offset < 0 || !m_keys || m_cursor >= m_count || destination == nullptr) return false;
  const KeyComponent& c = KeyComponents()[GetKeyFieldIndex(keyFieldName)];
  std::memcpy(destination, GetKey(m_cursor) + offset, c.size);
  return true;
}

// Writes the current row's key entry and leaves its record alone, so building the key again from
// the record replaces this value.
bool CBaseData::SetKeyField(const char* keyFieldName, const void* source) {
  int offset = GetKeyComponentOffset(keyFieldName);
  if (offset < 0 || source == nullptr || !m_keys || m_cursor >= m_count) return false;
  const KeyComponent& c = KeyComponents()[GetKeyFieldIndex(keyFieldName)];
  if (c.fieldIndex < 0) return false;
  Unindex(SlotOf(m_cursor), kKeyIndexes);
  WriteFieldBytes(WritableKey(m_cursor) + offset, m_fields[c.fieldIndex], source, c.size);
  Reindex(SlotOf(m_cursor), kKeyIndexes);
  return true;
}

// Does not touch the indexes: callers take the slot out before and put it back after, or drop the
// key indexes altogether.
void CBaseData::BuildKeyOfSlot(size_t slot) {
  Touch();
  uint8_t* record = RecordAt(slot);
  uint8_t* key = KeyAt(slot);
  for (const KeyComponent& c : KeyComponents()) {
    // A skipped component keeps whatever bytes the key entry already held.
    if (c.fieldIndex < 0 || !FieldInRecord(c.fieldIndex) ||
        uint64_t(c.offset) + c.size > m_keyLength)
      continue;
    const FIELD_DESCRIPTION& field = m_fields[c.fieldIndex];
    // A text component is cut as the field reads: the record stays as it is.
    WriteFieldBytes(key + c.offset, field, record + GetFieldOffset(c.fieldIndex), field.size);
  }
}

void CBaseData::BuildKeys(bool currentOnly) {
  if (m_keyLength == 0 || !m_records || !m_keys || m_count == 0) return;
  if (currentOnly) {
    if (m_cursor >= m_count) return;
    const size_t slot = SlotOf(m_cursor);
    Unindex(slot, kKeyIndexes);
    BuildKeyOfSlot(slot);
    Reindex(slot, kKeyIndexes);
    return;
  }
  for (int i = 0; i < m_count; ++i) BuildKeyOfSlot(SlotOf(i));
  // Every key may have moved: the key indexes are built again when next asked.
  m_indexes.erase(std::remove_if(m_indexes.begin(), m_indexes.end(),
                                 [](const auto& index) { return index->inKey; }),
                  m_indexes.end());
  m_cursor = 0;
  ResetFlagsByCount();
}

// Rows are handed to BuildKeys through the cursor, which therefore ends at row 0 and not where it
// was. A repeated row only repeats the work.
void CBaseData::BuildKeysOf(const std::vector<int>& rows) {
  if (m_keyLength == 0 || !m_records || !m_keys || m_count == 0) return;
  for (int row : rows) {
    if (row < 0 || row >= m_count) continue;
    m_cursor = static_cast<uint16_t>(row);
    BuildKeys(true);
  }
  m_cursor = 0;
  ResetFlagsByCount();
}

bool CBaseData::CompareComponent(const KeyComponent& c, const uint8_t* a, const uint8_t* b) const {
  if (c.fieldIndex < 0) return true;
  return CompareFieldValue(a + c.offset, b + c.offset, c.fieldIndex) == 0;
}

bool CBaseData::KeyEquals(int i, const void* keyImage) const {
  return KeyEntryEquals(GetKey(i), keyImage);
}

// With no component that can be compared, the key equals any image.
bool CBaseData::KeyEntryEquals(const uint8_t* key, const void* keyImage) const {
  const auto& components = KeyComponents();
  const uint8_t* image = static_cast<const uint8_t*>(keyImage);
  for (size_t c = components.size(); c-- > 0;) {
    if (uint64_t(components[c].offset) + components[c].size > m_keyLength) continue;
    if (!CompareComponent(components[c], key, image)) return false;
  }
  return true;
}

// Both paths return the highest matching row: for duplicates in rows 3 and 20, the scan meets 20
// first going down, while the index yields ascending slots and the last one taken wins.
int CBaseData::FindIndexByKey(const void* keyImage) const {
  if (keyImage == nullptr || m_keyLength == 0 || !m_keys) return -1;
  if (m_count < kIndexedRows) {
    for (int i = m_count - 1; i >= 0; --i)
      if (KeyEquals(i, keyImage)) return i;
    return -1;
  }
  int last = -1;
  auto holds = [&](const uint8_t* key) { return KeyEntryEquals(key, keyImage); };
  FindRows(-1, true, static_cast<const uint8_t*>(keyImage), true, holds,
           [&](int row) { last = row; });
  return last;
}

const uint8_t* CBaseData::FindByKey(const void* keyImage) const {
  int i = FindIndexByKey(keyImage);
  return i < 0 ? nullptr : GetRecord(i);
}

// keyImage is a whole key image, not a lone value, because the component's offset is applied to
// both sides. This scans at any table size, and a match moves the cursor.
const uint8_t* CBaseData::FindByKeyPart(const char* keyFieldName, const void* keyImage) {
  int offset = GetKeyComponentOffset(keyFieldName);
  if (offset < 0 || keyImage == nullptr || !m_keys) return nullptr;
  const KeyComponent& c = KeyComponents()[GetKeyFieldIndex(keyFieldName)];
  for (int i = m_count - 1; i >= 0; --i) {
    if (CompareComponent(c, GetKey(i), static_cast<const uint8_t*>(keyImage))) {
      m_cursor = static_cast<uint16_t>(i);
      m_atBegin = m_atEnd = 0;
      return GetRecord(i);
    }
  }
  return nullptr;
}

// The key is rebuilt from the new record, so afterwards the row may no longer answer to keyImage.
bool CBaseData::UpdateRecordByKey(const void* recordImage, const void* keyImage) {
  int i = FindIndexByKey(keyImage);
  if (i < 0 || recordImage == nullptr) return false;
  SetRecordAt(i, recordImage);
  return true;
}

bool CBaseData::DeleteByKey(const void* keyImage) {
  int i = FindIndexByKey(keyImage);
  if (i < 0) return false;
  return DeleteRecord(i);
}

bool CBaseData::DeleteByKeyField(const char* keyFieldName, const void* value) {
  int offset = GetKeyComponentOffset(keyFieldName);
  if (offset < 0 || value == nullptr || !m_keys || m_count == 0) return false;
  const KeyComponent& c = KeyComponents()[GetKeyFieldIndex(keyFieldName)];
  // A component without a field compares equal to everything, so the last row is the match, as in
  // FindByKeyPart.
  if (c.fieldIndex < 0) return DeleteRecord(m_count - 1);
  std::vector<int> rows;
  FindRowsWithValue(keyFieldName, value, true, rows);
  // Rows come in ascending order, so this deletes just the last match; earlier ones stay.
  return !rows.empty() && DeleteRecord(rows.back());
}
