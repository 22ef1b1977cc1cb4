/*
 * Moves a table's record and key storage into the helper, leaving the table empty but still
 * holding its field lists.
 */
#include "util/CUnicodeMultibyteHelper.h"

#include <utility>

void CUnicodeMultibyteHelper::Attach(CBaseData& table) {
  // Moving the storage does not reset the plain numbers beside it, so each is exchanged for 0.
  m_records = std::move(table.m_records);
  m_recordsSize = std::exchange(table.m_recordsSize, 0);
  m_keys = std::move(table.m_keys);
  m_keysSize = std::exchange(table.m_keysSize, 0);
  m_count = std::exchange(table.m_count, 0);
  m_capacity = std::exchange(table.m_capacity, 0);
  m_recordLength = std::exchange(table.m_recordLength, 0);
  m_keyLength = std::exchange(table.m_keyLength, 0);
  m_cursor = std::exchange(table.m_cursor, 0);
  m_fields = table.m_fields;
  m_fieldOffsets = table.m_fieldOffsets;
  m_keyFields = table.m_keyFields;
  m_charWidth = table.m_charWidth;
  m_keyComponentsValid = false;
  table.m_keyComponentsValid = false;
  table.m_atBegin = table.m_atEnd = 1;
}
