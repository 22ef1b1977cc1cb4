#pragma once

// The chained copy a table moves its records into while it lays them out again under its
// current field list (character width changes); see CBaseData::RelayoutRecords.

#include "data/CBaseData.h"

class CUnicodeMultibyteHelper : public CBaseData {
 public:
  CUnicodeMultibyteHelper() = default;
  // Takes over the table's records, keys, count, lengths and cursor and copies its field
  // and key lists; the table is left with no records and zero lengths.
  void Attach(CBaseData& table);
};
