// Rows and their order: adding, copying and deleting rows, and the slots that deletions
// leave in place in a large table until it is packed again.

#include "data/CBaseData.h"

#include "data/CBaseDataInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace table_detail;

// ---------------------------------------------------------------------------------------
// Storage

void CBaseData::ReallocKeepingPrefix(size_t newRecords, size_t newKeys) {
  // Storage grows geometrically underneath so that repeated additions stay linear; the
  // visible capacity follows the table's own growth rule. The room beyond the rows is not
  // filled: every added row is written whole, and untouched pages of a large table cost
  // nothing until rows reach them.
  size_t needRecords = newRecords * m_recordLength;
  if (m_split != 0 ||
      (m_records && m_records.get_deleter().borrowed && m_recordsSize < needRecords)) {
    GrowPastReadRows(std::max(newRecords, newKeys));
    return;
  }
  if (!m_records || m_recordsSize < needRecords) {
    size_t bytes = std::max(needRecords, m_recordsSize + m_recordsSize / 2);
    if (m_records && m_records.get_deleter().borrowed) {
      auto grown = NewUnfilled(bytes);
      std::memcpy(grown.get(), m_records.get(), std::min(m_recordsSize, bytes));
      m_records = std::move(grown);
    } else if (m_records) {
      // realloc moves large tables by remapping their pages instead of copying them.
      void* grown = std::realloc(m_records.get(), bytes ? bytes : 1);
      if (grown == nullptr) throw std::bad_alloc();
      (void)m_records.release();
      m_records.reset(static_cast<uint8_t*>(grown));
    } else {
      m_records = NewFilled(bytes, 0);
    }
    m_recordsSize = bytes;
  }
  size_t needKeys = newKeys * m_keyLength;
  if (m_keyLength != 0 && (!m_keys || m_keysSize < needKeys)) {
    size_t bytes = std::max(needKeys, m_keysSize + m_keysSize / 2);
    auto grown = NewFilled(bytes, 0);
    if (m_keys) std::memcpy(grown.get(), m_keys.get(), std::min(m_keysSize, bytes));
    m_keys = std::move(grown);
    m_keysSize = bytes;
  }
  DropArenaIfUnused();
}

// ---------------------------------------------------------------------------------------
// Adding and copying rows

const uint8_t* CBaseData::AddRecord(const void* record, const void* key) {
  if (m_count >= kMaxRecords) return nullptr;
  if (m_count == 0 || m_count >= m_capacity) m_capacity = m_count + m_growth;
  // A new row takes the slot after the last one in use, dead or not. (Deletions pack the
  // rows before as many slots are dead as live, so the slots stay below twice the rows.)
  if (!m_slotOf.empty() && m_slots >= 2 * kMaxRecords) Settle();
  const size_t slot = m_slotOf.empty() ? m_count : m_slots;
  ReallocKeepingPrefix(slot + 1, slot + 1);
  if (!m_slotOf.empty()) {
    m_slotOf.push_back(static_cast<uint32_t>(slot));
    m_rowOf.push_back(m_count);
    ++m_slots;
  }
  m_cursor = m_count;
  ++m_count;
  uint8_t* at = WritableRecord(m_cursor);
  if (record)
    std::memcpy(at, record, m_recordLength);
  else
    std::memset(at, 0, m_recordLength);
  if (m_keyLength != 0) {
    if (key)
      std::memcpy(WritableKey(m_cursor), key, m_keyLength);
    else
      BuildKeyOfSlot(slot);
  }
  Reindex(slot, kAllIndexes);
  m_atBegin = m_atEnd = 0;
  return m_records.get();
}

const uint8_t* CBaseData::AppendRecords(const CBaseData* source, int n) {
  if (source == nullptr || !source->m_records || (source->m_keyLength != 0 && !source->m_keys))
    return m_records.get();
  // Rows of another layout would be cut or run past the records: refuse them.
  if (source->m_recordLength != m_recordLength || source->m_keyLength != m_keyLength)
    return nullptr;
  n = std::min<int>(n, source->m_count);
  if (n <= 0) return m_records.get();
  if (size_t(m_count) + n > kMaxRecords) return nullptr;
  Settle();
  source->Packed();
  // Copy first: the source may be this table.
  std::vector<uint8_t> rows(source->m_records.get(),
                            source->m_records.get() + size_t(n) * m_recordLength);
  std::vector<uint8_t> keys;
  if (m_keyLength)
    keys.assign(source->m_keys.get(), source->m_keys.get() + size_t(n) * m_keyLength);
  size_t total = size_t(m_count) + n;
  ReallocKeepingPrefix(total, total);
  if (!rows.empty()) std::memcpy(WritableRecord(m_count), rows.data(), rows.size());
  if (!keys.empty()) std::memcpy(WritableKey(m_count), keys.data(), keys.size());
  for (size_t slot = m_count; slot < total; ++slot) Reindex(slot, kAllIndexes);
  m_count = static_cast<uint16_t>(total);
  m_capacity = m_count;
  m_atBegin = m_atEnd = 0;
  return m_records.get();
}

const uint8_t* CBaseData::SetRecords(const uint8_t* records, size_t recordBytes,
                                     const uint8_t* keys, size_t keyBytes) {
  FreeRows();
  m_descriptorCache.clear();
  m_cursor = 0;
  if (records == nullptr || recordBytes == 0 || m_recordLength == 0 ||
      recordBytes / m_recordLength > kMaxRecords) {
    ResetFlagsByCount();
    return nullptr;
  }
  size_t count = recordBytes / m_recordLength;
  if (count == 0) {
    ResetFlagsByCount();
    return nullptr;
  }
  m_records = NewUnfilled(count * m_recordLength);
  m_recordsSize = count * m_recordLength;
  std::memcpy(m_records.get(), records, m_recordsSize);
  m_count = m_capacity = static_cast<uint16_t>(count);
  if (m_keyLength != 0) {
    m_keysSize = count * m_keyLength;
    if (keys != nullptr && keyBytes >= m_keysSize) {
      m_keys = NewUnfilled(m_keysSize);
      std::memcpy(m_keys.get(), keys, m_keysSize);
    } else {
      m_keys = NewFilled(m_keysSize, 0);
      BuildKeys(false);
    }
  }
  m_cursor = 0;
  m_atBegin = m_atEnd = 0;
  return m_records.get();
}

bool CBaseData::CopyFrom(const CBaseData* source, int n) {
  if (source == this) {
    // A copy onto itself keeps the rows; only a shorter count has anything to drop, and
    // freeing the rows first would lose the source.
    if (n < 0 || size_t(n) >= m_count) return true;
    CBaseData whole;
    whole.CopyFrom(this, -1);
    return CopyFrom(&whole, n);
  }
  if (source != nullptr) source->Packed();
  FreeRows();
  m_cursor = 0;
  if (source == nullptr) {
    ResetFlagsByCount();
    return false;
  }
  CopyFieldDefinitions(source);
  if (!source->m_records || (source->m_keyLength != 0 && !source->m_keys)) {
    ResetFlagsByCount();
    return true;
  }
  size_t count = (n < 0) ? source->m_count : std::min<size_t>(n, source->m_count);
  if (count == 0 || m_recordLength == 0) {
    ResetFlagsByCount();
    return true;
  }
  m_records = NewUnfilled(count * m_recordLength);
  m_recordsSize = count * m_recordLength;
  std::memcpy(m_records.get(), source->m_records.get(), m_recordsSize);
  if (m_keyLength != 0) {
    m_keys = NewUnfilled(count * m_keyLength);
    m_keysSize = count * m_keyLength;
    std::memcpy(m_keys.get(), source->m_keys.get(), m_keysSize);
  }
  m_count = m_capacity = static_cast<uint16_t>(count);
  m_cursor = 0;
  m_atBegin = m_atEnd = 0;
  return true;
}

bool CBaseData::CopyTable(const CBaseData* source) {
  CopyFrom(source, -1);
  if (source != nullptr && source != this) {
    m_descriptorCache = source->m_descriptorCache;
    m_growth = source->m_growth;
    m_charWidth = source->m_charWidth;
    // Same fields, rows and keys: what was derived from the source holds for the copy (a
    // source whose rows could not be copied, having no record bytes, keeps its own).
    if (m_count == source->m_count) m_contentStamp = source->GetContentStamp();
  }
  ResetFlagsByCount();
  return true;
}

void CBaseData::Reserve(int rows) {
  if (m_count != 0 || m_records || m_keys || m_recordLength == 0 || rows <= 0) return;
  const size_t n = std::min<size_t>(size_t(rows), kMaxRecords);
  // Every added row is written whole; pages of the room never reached cost nothing.
  m_records = NewUnfilled(n * m_recordLength);
  m_recordsSize = n * m_recordLength;
  if (m_keyLength != 0) {
    m_keys = NewFilled(n * m_keyLength, 0);
    m_keysSize = n * m_keyLength;
  }
}

bool CBaseData::AllocateRecords(int n) {
  FreeRows();
  if (n < 1 || size_t(n) > kMaxRecords) return false;
  m_records = NewFilled(size_t(n) * m_recordLength, 0);
  m_recordsSize = size_t(n) * m_recordLength;
  if (m_keyLength != 0) {
    m_keys = NewFilled(size_t(n) * m_keyLength, 0);
    m_keysSize = size_t(n) * m_keyLength;
  }
  m_count = m_capacity = static_cast<uint16_t>(n);
  return true;
}

// ---------------------------------------------------------------------------------------
// Writes over many rows and deletions

void CBaseData::SetFieldInAllRecords(const char* name, const void* value) {
  for (int i = 0; i < m_count; ++i) {
    m_cursor = static_cast<uint16_t>(i);
    SetField(name, value);
  }
  m_cursor = 0;
  ResetFlagsByCount();
}

bool CBaseData::ReplaceFieldValue(const char* name, const void* oldValue, const void* newValue) {
  int index = GetFieldIndex(name);
  bool any = false;
  if (index >= 0 && oldValue && newValue && m_records && FieldInRecord(index)) {
    const FIELD_DESCRIPTION& field = m_fields[index];
    uint32_t offset = GetFieldOffset(index);
    for (int i = 0; i < m_count; ++i) {
      const uint8_t* at = GetRecord(i) + offset;
      const uint8_t* old = static_cast<const uint8_t*>(oldValue);
      bool equal = IsTextType(field.type) ? CompareTextExact(at, old, field.size) == 0
                                          : std::memcmp(at, old, field.size) == 0;
      if (!equal) continue;
      m_cursor = static_cast<uint16_t>(i);
      any = SetField(name, newValue) || any;
    }
  }
  m_cursor = 0;
  ResetFlagsByCount();
  return any;
}

void CBaseData::DeleteWhere(const char* name, const void* value) {
  int index = GetFieldIndex(name);
  if (index < 0 || value == nullptr) return;
  if (m_records && FieldInRecord(index)) {
    const FIELD_DESCRIPTION& field = m_fields[index];
    uint32_t offset = GetFieldOffset(index);
    const uint8_t* wanted = static_cast<const uint8_t*>(value);
    for (int i = m_count - 1; i >= 0; --i) {
      if (!m_records) break;
      const uint8_t* at = GetRecord(i) + offset;
      bool equal = IsTextType(field.type) ? CompareTextExact(at, wanted, field.size) == 0
                                          : std::memcmp(at, wanted, field.size) == 0;
      if (equal) DeleteRecord(i);
    }
  }
  m_cursor = 0;
  ResetFlagsByCount();
}

bool CBaseData::DeleteCurrentRecord() {
  if (m_count == 0 || m_cursor >= m_count) return true;
  if (m_count == 1) return ClearRecords();
  Unindex(SlotOf(m_cursor), kAllIndexes);
  if (KeepsRowsInPlace(m_count - 1 - m_cursor)) {
    DropFromOrder({int(m_cursor)});
    if (m_cursor == m_count - 1) {
      if (m_cursor > 0) --m_cursor;
      m_atEnd = 1;
    } else if (m_cursor == 0) {
      m_atBegin = 1;
    }
    --m_count;
    SettleIfMostlyDead();
    return true;
  }
  OwnBuffers();  // a view deletes from its own copy
  if (m_cursor == m_count - 1) {
    std::memset(WritableRecord(m_cursor), 0, m_recordLength);
    if (m_keys && m_keyLength) std::memset(WritableKey(m_cursor), 0, m_keyLength);
    if (m_cursor > 0) --m_cursor;
    --m_count;
    m_atEnd = 1;
    return true;
  }
  size_t after = size_t(m_count - 1 - m_cursor);
  std::memmove(WritableRecord(m_cursor), GetRecord(m_cursor + 1), after * m_recordLength);
  std::memset(WritableRecord(m_count - 1), 0, m_recordLength);
  if (m_keys && m_keyLength) {
    std::memmove(WritableKey(m_cursor), GetKey(m_cursor + 1), after * m_keyLength);
    std::memset(WritableKey(m_count - 1), 0, m_keyLength);
  }
  if (m_cursor == 0) m_atBegin = 1;
  --m_count;
  return true;
}

bool CBaseData::DeleteRecord(int i) {
  if (i < 0 || i >= m_count) return false;
  m_cursor = static_cast<uint16_t>(i);
  return DeleteCurrentRecord();
}

int CBaseData::DeleteRecords(const std::vector<int>& rows) {
  // The rows to delete, ascending, and each first mention of one in the order given; the
  // work is in proportion to them, not to the table.
  std::vector<int> ascending;
  ascending.reserve(rows.size());
  for (int i : rows)
    if (i >= 0 && i < m_count) ascending.push_back(i);
  std::sort(ascending.begin(), ascending.end());
  ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
  if (ascending.empty()) return 0;
  auto rankOf = [&](int i) {
    return size_t(std::lower_bound(ascending.begin(), ascending.end(), i) - ascending.begin());
  };
  std::vector<uint8_t> taken(ascending.size(), 0);
  std::vector<int> order;
  order.reserve(ascending.size());
  for (int i : rows) {
    if (i < 0 || i >= m_count || taken[rankOf(i)]) continue;
    taken[rankOf(i)] = 1;
    order.push_back(i);
  }
  const int n = static_cast<int>(order.size());

  // The cursor and flags as one-by-one deletion leaves them: each row's index at its turn
  // is its original index less the earlier-deleted rows before it (counted with a Fenwick
  // tree over the ranks of the deleted rows).
  const int ranks = static_cast<int>(ascending.size());
  std::vector<int> tree(size_t(ranks) + 1, 0);
  int count = m_count, cursor = m_cursor;
  uint8_t atBegin = m_atBegin, atEnd = m_atEnd;
  for (int original : order) {
    const int rank = static_cast<int>(rankOf(original));
    int before = 0;
    for (int j = rank; j > 0; j -= j & -j) before += tree[j];
    for (int j = rank + 1; j <= ranks; j += j & -j) ++tree[j];
    const int at = original - before;
    if (count == 1) {
      cursor = 0;
      atBegin = atEnd = 1;
    } else if (at == count - 1) {
      cursor = at > 0 ? at - 1 : at;
      atEnd = 1;
    } else {
      cursor = at;
      if (at == 0) atBegin = 1;
    }
    --count;
  }

  if (count == 0) {
    ClearRecords();
    return n;
  }
  for (int i : order) Unindex(SlotOf(i), kAllIndexes);
  if (KeepsRowsInPlace(count - ascending.front())) {
    DropFromOrder(ascending);
    m_count = static_cast<uint16_t>(count);
    m_cursor = static_cast<uint16_t>(cursor);
    m_atBegin = atBegin;
    m_atEnd = atEnd;
    SettleIfMostlyDead();
    return n;
  }
  OwnBuffers();  // a view deletes from its own copy
  // One compaction pass; the freed slots at the end are zeroed as single deletions do.
  // Runs of kept rows move as one block each.
  std::vector<uint8_t> doomed(m_count, 0);
  for (int i : ascending) doomed[size_t(i)] = 1;
  int kept = 0;
  while (kept < m_count && !doomed[kept]) ++kept;
  for (int i = kept; i < m_count;) {
    if (doomed[i]) {
      ++i;
      continue;
    }
    int end = i;
    while (end < m_count && !doomed[end]) ++end;
    const size_t run = size_t(end - i);
    std::memmove(WritableRecord(kept), GetRecord(i), run * m_recordLength);
    if (m_keys && m_keyLength) std::memmove(WritableKey(kept), GetKey(i), run * m_keyLength);
    kept += int(run);
    i = end;
  }
  std::memset(WritableRecord(kept), 0, size_t(m_count - kept) * m_recordLength);
  if (m_keys && m_keyLength)
    std::memset(WritableKey(kept), 0, size_t(m_count - kept) * m_keyLength);
  m_count = static_cast<uint16_t>(kept);
  m_cursor = static_cast<uint16_t>(cursor);
  m_atBegin = atBegin;
  m_atEnd = atEnd;
  return n;
}

void CBaseData::FreeRows() {
  DropRowState();
  m_records.reset();
  m_recordsSize = 0;
  m_keys.reset();
  m_keysSize = 0;
  m_arena.reset();
  m_count = m_capacity = 0;
}

bool CBaseData::ClearRecords() {
  FreeRows();
  m_cursor = 0;
  m_atBegin = m_atEnd = 1;
  return true;
}

bool CBaseData::ReleaseBuffers() {
  ClearRecords();
  m_descriptorCache.clear();
  m_descriptorsIncluded = 0;
  return true;
}

// ---------------------------------------------------------------------------------------
// Rows left in place

CBaseData& CBaseData::Packed() const {
  // Packing moves rows but changes no row's content or place in the table order.
  auto* self = const_cast<CBaseData*>(this);
  self->Settle();
  return *self;
}

void CBaseData::Settle() {
  if (m_slotOf.empty() && m_split == 0) return;
  OwnBuffers();  // rows read in place elsewhere stay where they are
  if (m_slotOf.empty()) return;
  if (m_records) {
    // Runs of consecutive slots move as one block each.
    size_t row = 0;
    while (row < m_count && m_slotOf[row] == row) ++row;
    while (row < m_count) {
      size_t end = row + 1;
      while (end < m_count && m_slotOf[end] == m_slotOf[end - 1] + 1) ++end;
      const size_t from = m_slotOf[row], n = end - row;
      std::memmove(m_records.get() + row * m_recordLength, m_records.get() + from * m_recordLength,
                   n * m_recordLength);
      if (m_keys && m_keyLength)
        std::memmove(m_keys.get() + row * m_keyLength, m_keys.get() + from * m_keyLength,
                     n * m_keyLength);
      row = end;
    }
    // The freed slots are zeroed, as deletions that move rows leave them.
    std::memset(m_records.get() + size_t(m_count) * m_recordLength, 0,
                (m_slots - m_count) * m_recordLength);
    if (m_keys && m_keyLength)
      std::memset(m_keys.get() + size_t(m_count) * m_keyLength, 0,
                  (m_slots - m_count) * m_keyLength);
  }
  DropRowState();
}

void CBaseData::DropRowState() {
  Touch();
  m_slotOf.clear();
  m_slotOf.shrink_to_fit();
  m_rowOf.clear();
  m_rowOf.shrink_to_fit();
  m_slots = 0;
  m_indexes.clear();
  m_split = 0;
  m_more.reset();
  m_moreKeys.reset();
  m_moreSize = m_moreKeysSize = 0;
}

int CBaseData::RowOfSlot(size_t slot) const {
  if (m_slotOf.empty()) return slot < m_count ? int(slot) : -1;
  return slot < m_rowOf.size() && m_rowOf[slot] != kDeadSlot ? int(m_rowOf[slot]) : -1;
}

bool CBaseData::KeepsRowsInPlace(int movedRows) const {
  // Rows read in place (a view) are dropped without copying them.
  if (!m_slotOf.empty() || IsView()) return true;
  if (movedRows <= 0) return false;
  // Moving rows would renumber the slots the indexes hold.
  return !m_indexes.empty() ||
         size_t(movedRows) * (size_t(m_recordLength) + m_keyLength) > kInPlaceBytes;
}

void CBaseData::DropFromOrder(const std::vector<int>& ascending) {
  if (ascending.empty()) return;
  if (m_slotOf.empty()) {
    m_slotOf.resize(m_count);
    m_rowOf.resize(m_count);
    for (size_t i = 0; i < m_count; ++i) m_slotOf[i] = m_rowOf[i] = static_cast<uint32_t>(i);
    m_slots = m_count;
  }
  // Rows before the first dropped one keep their numbers; the run after the k-th dropped
  // row moves down k + 1 rows, as one block in the order and one pass over its slots.
  const size_t rows = m_slotOf.size(), slots = m_rowOf.size();
  uint32_t* slotOf = m_slotOf.data();
  uint32_t* rowOf = m_rowOf.data();
  size_t out = size_t(ascending.front());
  for (size_t k = 0; k < ascending.size(); ++k) {
    const size_t dropped = size_t(ascending[k]);
    const size_t end = k + 1 < ascending.size() ? size_t(ascending[k + 1]) : rows;
    const size_t deadSlot = slotOf[dropped];
    const size_t slotEnd = end < rows ? slotOf[end] : slots;
    rowOf[deadSlot] = kDeadSlot;
    const uint32_t by = uint32_t(k + 1);
    for (size_t s = deadSlot + 1; s < slotEnd; ++s)
      rowOf[s] = rowOf[s] == kDeadSlot ? kDeadSlot : rowOf[s] - by;
    std::memmove(slotOf + out, slotOf + dropped + 1, (end - dropped - 1) * sizeof(uint32_t));
    out += end - dropped - 1;
  }
  m_slotOf.resize(out);
}

void CBaseData::SettleIfMostlyDead() {
  // Packing costs a pass over the slots; once as many are dead as live it is paid for by
  // the deletions since the last one.
  if (!m_slotOf.empty() && m_slots - m_count > m_count) Settle();
}

long CBaseData::SlotOfRecord(const uint8_t* record) const {
  if (record == nullptr || m_recordLength == 0) return -1;
  const size_t inUse = SlotsInUse();
  auto within = [&](const uint8_t* base, size_t first, size_t end) -> long {
    if (base == nullptr || record < base) return -1;
    const size_t bytes = size_t(record - base);
    if (bytes % m_recordLength != 0) return -1;
    const size_t slot = first + bytes / m_recordLength;
    return slot < end ? long(slot) : -1;
  };
  if (m_split == 0) return within(m_records.get(), 0, inUse);
  const long slot = within(m_records.get(), 0, m_split);
  return slot >= 0 ? slot : within(m_more.get(), m_split, inUse);
}
