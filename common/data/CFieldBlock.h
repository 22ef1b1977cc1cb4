#pragma once

// A field block of a request message: a CAdditionalData that carries its own table name and
// id, so that the block goes onto the wire under them and received blocks of the same name
// merge into it.

#include "data/CAdditionalData.h"

#include <cstdint>

class CFieldBlock : public CAdditionalData {
 public:
  // The name is cut to 32 characters.
  CFieldBlock(const char* tableName, int16_t tableId);
  ~CFieldBlock() override = default;

  int16_t GetTableId() const override { return m_id; }
  const char* GetTableName() const override { return m_name; }

 private:
  int16_t m_id;
  char m_name[kTableNameLength + 1] = {};
};
