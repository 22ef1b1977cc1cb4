// Views: tables that read rows where another table or an inflated message holds them,
// and copy them only when they change.

#include "data/CBaseData.h"

#include "data/CBaseDataInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

using namespace table_detail;

void CBaseData::GrowPastReadRows(size_t slots) {
  // The rows read in place stay there: copying a large table out of a received message at
  // its first new row would cost as much as the message.
  if (m_split == 0) m_split = SlotsInUse();
  auto grow = [&](Buffer& buffer, size_t& size, size_t length) {
    const size_t need = (slots - m_split) * length;
    if (length == 0 || (buffer && size >= need)) return;
    const size_t bytes = std::max({need, size + size / 2, 16 * length});
    void* grown = std::realloc(buffer.get(), bytes);
    if (grown == nullptr) throw std::bad_alloc();
    (void)buffer.release();
    buffer.reset(static_cast<uint8_t*>(grown));
    size = bytes;
  };
  grow(m_more, m_moreSize, m_recordLength);
  if (m_keys) grow(m_moreKeys, m_moreKeysSize, m_keyLength);
}

std::unique_ptr<CBaseData> CBaseData::NewView() const {
  Packed();
  auto view = std::make_unique<CBaseData>();
  view->CopyFieldDefinitions(this);
  view->m_records = Buffer(m_records.get(), FreeBuffer{true});
  // Sized to the rows, so that a view that grows copies instead of writing past them.
  view->m_recordsSize = size_t(m_count) * m_recordLength;
  view->m_keys = Buffer(m_keys.get(), FreeBuffer{true});
  view->m_keysSize = size_t(m_count) * m_keyLength;
  view->m_count = m_count;
  view->m_cursor = m_cursor;
  view->m_capacity = m_capacity;
  view->m_growth = m_growth;
  view->m_charWidth = m_charWidth;
  view->m_descriptorCache = m_descriptorCache;
  view->m_descriptorsIncluded = m_descriptorsIncluded;
  view->m_atBegin = m_atBegin;
  view->m_atEnd = m_atEnd;
  view->m_arena = m_arena;
  return view;
}

void CBaseData::DropArenaIfUnused() {
  if (m_arena && !IsView()) m_arena.reset();
}

void CBaseData::OwnBuffers() {
  // Rows that move take a new content stamp: readers keep row addresses by it.
  if (m_split != 0 || (m_records && m_records.get_deleter().borrowed)) Touch();
  if (m_split != 0) {
    // One buffer again, every slot where it was.
    const size_t slots = SlotsInUse();
    auto join = [&](Buffer& first, const Buffer& more, size_t& size, size_t length) {
      auto joined = NewUnfilled(std::max<size_t>(slots * length, 1));
      std::memcpy(joined.get(), first.get(), m_split * length);
      if (slots > m_split)
        std::memcpy(joined.get() + m_split * length, more.get(), (slots - m_split) * length);
      first = std::move(joined);
      size = slots * length;
    };
    join(m_records, m_more, m_recordsSize, m_recordLength);
    if (m_keyLength != 0 && m_keys) join(m_keys, m_moreKeys, m_keysSize, m_keyLength);
    m_split = 0;
    m_more.reset();
    m_moreKeys.reset();
    m_moreSize = m_moreKeysSize = 0;
  }
  if (m_records && m_records.get_deleter().borrowed) {
    auto own = NewUnfilled(std::max<size_t>(m_recordsSize, 1));
    std::memcpy(own.get(), m_records.get(), m_recordsSize);
    m_records = std::move(own);
  }
  if (m_keys && m_keys.get_deleter().borrowed) {
    auto own = NewUnfilled(std::max<size_t>(m_keysSize, 1));
    std::memcpy(own.get(), m_keys.get(), m_keysSize);
    m_keys = std::move(own);
  }
  DropArenaIfUnused();
}

void CBaseData::SettleAsCopy() {
  FreeWireBlock();
  m_capacity = m_count;
  m_cursor = 0;
  m_descriptorsIncluded = 0;
  ResetFlagsByCount();
}

void CBaseData::ReadRowsInPlace(uint8_t* records, uint8_t* keys, size_t rows) {
  // The rows stay where they were inflated, as SetRecords would leave a copy of them.
  SetRecords(nullptr, 0, nullptr, 0);
  m_records = Buffer(records, FreeBuffer(true));
  m_recordsSize = rows * m_recordLength;
  if (keys != nullptr) {
    m_keys = Buffer(keys, FreeBuffer(true));
    m_keysSize = rows * m_keyLength;
  }
  m_count = m_capacity = static_cast<uint16_t>(rows);
  m_cursor = 0;
  m_atBegin = m_atEnd = 0;
  m_arena = *m_parseArena;
}

bool CBaseData::ParseDataBlock(const uint8_t* block, size_t available,
                               const std::shared_ptr<uint8_t>& arena) {
  m_parseArena = arena ? &arena : nullptr;
  const bool parsed = ParseDataBlock(block, available);
  m_parseArena = nullptr;
  return parsed;
}
