#pragma once

// The one-record field block of the login messages: a table that declares its fields at run
// time and always holds exactly one record.

#include "data/CBaseData.h"

class CAdditionalData : public CBaseData {
 public:
  CAdditionalData() = default;
  // Loaded from a wire block; a refused block leaves it empty.
  CAdditionalData(const uint8_t* block, size_t available);
  // A copy of another table: fields declared again (no key fields) and values copied by name.
  explicit CAdditionalData(const CBaseData& other);
  CAdditionalData(const CAdditionalData& other)
      : CAdditionalData(static_cast<const CBaseData&>(other)) {}
  CAdditionalData& operator=(const CBaseData& other) { return Assign(other); }
  CAdditionalData& operator=(const CAdditionalData& other) { return Assign(other); }
  ~CAdditionalData() override = default;

  // Refuses a field of size 0.
  bool AddField(const char* name, uint16_t size, int32_t type, uint8_t isKey, uint8_t growNow);

  // Replaces the content by a copy of another table, as the copying constructor does.
  CAdditionalData& Assign(const CBaseData& other);
  // Replaces the content by CopyFrom of all the other's records.
  CAdditionalData& AssignCopy(const CBaseData& other);
};
