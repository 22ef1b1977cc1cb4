// The value indexes: built on a large table's first look-up by value or key, and kept in
// step by every change the table makes to its rows.

#include "data/CBaseData.h"

#include "data/CBaseDataInternal.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace table_detail;

// Finds rows by field value or key through hash indexes, and writes stored rows without leaving
// those indexes stale. Look-ups hand a matching test to FindRows, which scans small tables and
// otherwise asks IndexOn for an index, created on demand and cached in m_indexes. Indexes hold
// slots, not row numbers, so they stay valid when a deletion leaves rows in place. Writers erase
// an entry by the hash of its old bytes and insert it by the new, so the old bytes must be hashed
// before being overwritten, or from a copy.
const CBaseData::ValueIndex* CBaseData::IndexOn(int fieldIndex, bool inKey) const {
  for (const auto& index : m_indexes)
    if (index->fieldIndex == fieldIndex && index->inKey == inKey) return index.get();
  auto index = std::make_unique<ValueIndex>();
  index->fieldIndex = fieldIndex;
  index->inKey = inKey;
  if (fieldIndex < 0) {
    for (const KeyComponent& c : KeyComponents()) {
      // KeyEntryEquals passes over the same components, so keys that compare equal also hash
      // equal. The 64-bit sum cannot wrap past the length test.
      if (c.fieldIndex < 0 || uint64_t(c.offset) + c.size > m_keyLength) continue;
      index->parts.push_back({c.offset, c.size, IsTextType(m_fields[c.fieldIndex].type)});
    }
  } else {
    uint32_t offset = 0;
    uint16_t size = 0;
    if (!KeyPartOf(fieldIndex, inKey, offset, size)) return nullptr;
    index->parts.push_back({offset, size, IsTextType(m_fields[fieldIndex].type)});
  }
  if ((inKey ? m_keys : m_records) == nullptr) return nullptr;
  // Sized for all values being distinct: 100 rows need at least 202 entries, so doubling from 64
  // gives 256 and the loop below never grows the table.
  index->Reserve(m_count);
  for (int i = 0; i < m_count; ++i) {
    const size_t slot = SlotOf(i);
    index->Insert(index->Hash(inKey ? KeyAt(slot) : RecordAt(slot)), static_cast<uint32_t>(slot));
  }
  m_indexes.push_back(std::move(index));
  return m_indexes.back().get();
}

bool CBaseData::KeyPartOf(int fieldIndex, bool inKey, uint32_t& offset, uint16_t& size) const {
  if (fieldIndex < 0 || size_t(fieldIndex) >= m_fields.size()) return false;
  if (!inKey) {
    if (!FieldInRecord(fieldIndex)) return false;
    offset = GetFieldOffset(fieldIndex);
    size = m_fields[fieldIndex].size;
    return true;
  }
  const int position = GetKeyFieldIndex(m_fields[fieldIndex].name.c_str());
  if (position < 0) return false;
  const KeyComponent& c = KeyComponents()[position];
  // Key parts are found by name, so a name that leads to a different field is refused here.
  if (c.fieldIndex != fieldIndex || uint64_t(c.offset) + c.size > m_keyLength) return false;
  offset = c.offset;
  size = c.size;
  return true;
}

// Must run while the slot still holds its old bytes, since hashing them is how the entry is found.
// A non-negative onlyField limits the work to that field's record index.
void CBaseData::UnindexSlot(size_t slot, int scope, int onlyField) {
  for (auto& index : m_indexes) {
    if (!(scope & (index->inKey ? kKeyIndexes : kRecordIndexes))) continue;
    if (onlyField >= 0 && (index->inKey || index->fieldIndex != onlyField)) continue;
    const uint8_t* base = index->inKey ? KeyAt(slot) : RecordAt(slot);
    index->Erase(index->Hash(base), static_cast<uint32_t>(slot));
  }
}

// Runs once the new bytes are in place; a slot already listed under its hash is not added twice.
void CBaseData::ReindexSlot(size_t slot, int scope, int onlyField) {
  for (auto& index : m_indexes) {
    if (!(scope & (index->inKey ? kKeyIndexes : kRecordIndexes))) continue;
    if (onlyField >= 0 && (index->inKey || index->fieldIndex != onlyField)) continue;
    const uint8_t* base = index->inKey ? KeyAt(slot) : RecordAt(slot);
    index->Insert(index->Hash(base), static_cast<uint32_t>(slot));
  }
}

void CBaseData::FindRowsWithValue(const char* fieldName, const void* value, bool inKey,
                                  std::vector<int>& rows) const {
  FindRowsWithValue(GetFieldIndex(fieldName), value, inKey, rows);
}

// Appends to rows without clearing it, in ascending row order because slots keep the order of the
// rows. A non-text value must fill the field's whole size, as all of it is hashed.
void CBaseData::FindRowsWithValue(int fieldIndex, const void* value, bool inKey,
                                  std::vector<int>& rows) const {
  uint32_t offset = 0;
  uint16_t size = 0;
  if (value == nullptr || m_count == 0 || !KeyPartOf(fieldIndex, inKey, offset, size)) return;
  if ((inKey ? m_keys : m_records) == nullptr) return;
  auto holds = [&](const uint8_t* at) {
    return CompareFieldValue(at + offset, value, fieldIndex) == 0;
  };
  FindRows(fieldIndex, inKey, static_cast<const uint8_t*>(value), false, holds,
           [&](int row) { rows.push_back(row); });
}

// keyImage is laid out like a whole key entry, so it is hashed at the same component offsets as
// the stored keys.
void CBaseData::FindRowsByKey(const void* keyImage, std::vector<int>& rows) const {
  if (keyImage == nullptr || m_keyLength == 0 || !m_keys || m_count == 0) return;
  auto holds = [&](const uint8_t* key) { return KeyEntryEquals(key, keyImage); };
  FindRows(-1, true, static_cast<const uint8_t*>(keyImage), true, holds,
           [&](int row) { rows.push_back(row); });
}

// ---------------------------------------------------------------------------------------
// Writes of stored rows

void CBaseData::SetRecordAt(int i, const void* recordImage) {
  if (i < 0 || i >= m_count || recordImage == nullptr || !m_records) return;
  Touch();
  const size_t slot = SlotOf(i);
  uint8_t* record = RecordAt(slot);
  const bool keyed = m_keyLength != 0 && m_keys;
  if (m_indexes.empty()) {
    std::memcpy(record, recordImage, m_recordLength);
    if (keyed) BuildKeyOfSlot(slot);
    return;
  }
  // An update mostly leaves the indexed values as they were: only the indexes whose bytes
  // change are hashed, once for the old value and once for the new.
  auto differs = [](const ValueIndex& index, const uint8_t* a, const uint8_t* b) {
    // Raw bytes are a stricter test than the hash: abc changed to ABC counts as a change, although
    // folding puts the entry back under the same hash.
    for (const ValueIndex::Part& part : index.parts)
      if (std::memcmp(a + part.offset, b + part.offset, part.size) != 0) return true;
    return false;
  };
  // Updates run per change row: the moved indexes and the old key stay on the stack unless
  // a table is unusually wide.
  const auto* image = static_cast<const uint8_t*>(recordImage);
  constexpr size_t kInline = 16;
  ValueIndex* movedInline[kInline];
  std::vector<ValueIndex*> movedMore;
  size_t moved = 0;
  bool keyIndexes = false;
  for (auto& index : m_indexes) {
    keyIndexes = keyIndexes || index->inKey;
    if (index->inKey || !differs(*index, record, image)) continue;
    index->Erase(index->Hash(record), static_cast<uint32_t>(slot));
    if (moved < kInline)
      movedInline[moved] = index.get();
    else
      movedMore.push_back(index.get());
    ++moved;
  }
  keyIndexes = keyIndexes && keyed;
  uint8_t oldKeyInline[256];
  std::vector<uint8_t> oldKeyMore;
  const uint8_t* oldKey = nullptr;
  // BuildKeyOfSlot overwrites the key in place, so a copy of the old one is needed to see which
  // indexes changed and which entries to erase.
  if (keyIndexes) {
    if (m_keyLength <= sizeof oldKeyInline) {
      std::memcpy(oldKeyInline, KeyAt(slot), m_keyLength);
      oldKey = oldKeyInline;
    } else {
      oldKeyMore.assign(KeyAt(slot), KeyAt(slot) + m_keyLength);
      oldKey = oldKeyMore.data();
    }
  }
  std::memcpy(record, image, m_recordLength);
  if (keyed) BuildKeyOfSlot(slot);
  for (size_t m = 0; m < moved; ++m) {
    ValueIndex* index = m < kInline ? movedInline[m] : movedMore[m - kInline];
    index->Insert(index->Hash(record), static_cast<uint32_t>(slot));
  }
  if (!keyIndexes) return;
  const uint8_t* key = KeyAt(slot);
  for (auto& index : m_indexes) {
    if (!index->inKey || !differs(*index, oldKey, key)) continue;
    index->Erase(index->Hash(oldKey), static_cast<uint32_t>(slot));
    index->Insert(index->Hash(key), static_cast<uint32_t>(slot));
  }
}

// Changes the record only. The key entry keeps its bytes until keys are built again, so key
// indexes need no update here.
bool CBaseData::WriteFieldOfSlot(size_t slot, int fieldIndex, const void* source,
                                 size_t sourceWidth) {
  if (source == nullptr || !FieldInRecord(fieldIndex)) return false;
  Unindex(slot, kRecordIndexes, fieldIndex);
  WriteFieldBytes(RecordAt(slot) + GetFieldOffset(fieldIndex), m_fields[fieldIndex], source,
                  sourceWidth);
  Reindex(slot, kRecordIndexes, fieldIndex);
  return true;
}

bool CBaseData::SetFieldAt(int i, int fieldIndex, const void* source, size_t sourceWidth) {
  if (i < 0 || i >= m_count || !m_records) return false;
  return WriteFieldOfSlot(SlotOf(i), fieldIndex, source, sourceWidth);
}

bool CBaseData::SetFieldOfRecord(const uint8_t* record, int fieldIndex, const void* source,
                                 size_t sourceWidth) {
  const long slot = SlotOfRecord(record);
  // The pointer must be the exact start of a slot that still has a row: with 40-byte records, 80
  // bytes in is slot 2, while 85 bytes in is refused.
  if (slot < 0 || RowOfSlot(size_t(slot)) < 0) return false;
  return WriteFieldOfSlot(size_t(slot), fieldIndex, source, sourceWidth);
}
