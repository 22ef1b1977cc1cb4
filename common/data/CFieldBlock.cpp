/*
 * Cuts the table name to kTableNameLength; the zero-filled array keeps it terminated.
 */
#include "data/CFieldBlock.h"

#include <cstring>

CFieldBlock::CFieldBlock(const char* tableName, int16_t tableId) : m_id(tableId) {
  if (tableName != nullptr) std::memcpy(m_name, tableName, strnlen(tableName, kTableNameLength));
}
