/*
 * Reads and writes fields of a raw record by name: reads go through CKernelData, while writes ask
 * the table for the field's offset and size and change the bytes in place.
 */
#include "RecordFields.h"

#include "CKernelData.h"

#include "data/CBaseData.h"

#include <cstring>

namespace RecordFields {

std::string Text(const CBaseData& table, const uint8_t* record, const char* field) {
  return CKernelData::RowText(&table, record, field);
}

int64_t Int(const CBaseData& table, const uint8_t* record, const char* field) {
  return CKernelData::RowInt(&table, record, field);
}

bool SetText(const CBaseData& table, uint8_t* record, const char* field, const std::string& text) {
  const CBaseData::FieldLocation at = table.LocateField(field);
  if (at.index < 0 || at.size == 0) return false;
  uint8_t* p = record + at.offset;
  // Clearing the whole field first keeps the tail of a longer old text from staying behind the new
  // one.
  std::memset(p, 0, at.size);
  const size_t n =
      FieldTextLength(reinterpret_cast<const uint8_t*>(text.data()), text.size(), at.size);
  std::memcpy(p, text.data(), n);
  return true;
}

bool SetInt(const CBaseData& table, uint8_t* record, const char* field, int64_t value) {
  const CBaseData::FieldLocation at = table.LocateField(field);
  if (at.index < 0) return false;
  uint8_t* p = record + at.offset;
  // Stored low byte first and cut to the field's size: 300 in a two-byte field becomes 2C 01.
  for (size_t i = 0; i < at.size; ++i) p[i] = uint8_t(uint64_t(value) >> (8 * i));
  return true;
}

}  // namespace RecordFields
