/*
 * Builds a table from a wire block or from another table, declaring the fields afresh so that key
 * fields become ordinary ones. Values are then carried over record by record, by field name,
 * through the base class's setters.
 */
#include "data/CAdditionalData.h"

#include <vector>

CAdditionalData::CAdditionalData(const uint8_t* block, size_t available) {
  ParseDataBlock(block, available);
}

CAdditionalData::CAdditionalData(const CBaseData& other) { Assign(other); }

bool CAdditionalData::AddField(const char* name, uint16_t size, int32_t type, uint8_t isKey,
                               uint8_t growNow) {
  if (size < 1) return false;
  return CBaseData::AddField(name, size, type, isKey, growNow);
}

CAdditionalData& CAdditionalData::Assign(const CBaseData& other) {
  // Without this check, releasing the buffers would destroy the source as well.
  if (&other == this) return *this;
  ReleaseBuffers();
  // Start from an empty layout: a fresh copy of the fields of the other table.
  CBaseData empty;
  CopyFieldDefinitions(&empty);
  for (const FIELD_DESCRIPTION& field : other.GetFields()) {
    // The source's text sizes already include its character width, and AddField multiplies by this
    // table's own. A 40-byte text at width 2 is therefore declared as 20.
    uint16_t size = field.size;
    if (field.type == FT_TEXT && other.GetCharWidth() > 1)
      size = static_cast<uint16_t>(size / other.GetCharWidth());
    AddField(field.name.c_str(), size, field.type, 0, 0);
  }
  int count = other.GetRecordCount();
  if (count < 1 || other.GetRecordBuffer() == nullptr) return *this;
  AllocateRecords(count);
  for (int i = 0; i < count; ++i) {
    SetCursor(i);
    uint32_t offset = 0;
    for (const FIELD_DESCRIPTION& field : other.GetFields()) {
      if (uint64_t(offset) + field.size > other.GetRecordLength()) break;
      if (field.size > 0) SetField(field.name.c_str(), other.GetRecord(i) + offset);
      offset += field.size;
    }
  }
  SetCursor(0);
  return *this;
}

CAdditionalData& CAdditionalData::AssignCopy(const CBaseData& other) {
  CopyFrom(&other, -1);
  return *this;
}
