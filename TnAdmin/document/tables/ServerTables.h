#pragma once

// The record classes of the server tables, one C<Table>Data per table of ServerTables.def.
// Each derives from CBaseData, declares its fields in its constructor, answers its table id
// and name, and offers two typed read-only views on the base's buffers:
//   RecordView()[i]  record i as C<Table>Data::Record (valid while i < GetRecordCount())
//   KeyView()[i]     key entry i as C<Table>Data::Key (null for a table without key)
// The views are read from the buffers on every call rather than stored: the base replaces
// or frees its buffers in non-virtual operations too (ClearRecords, AllocateRecords,
// DeleteCurrentRecord, CopyTable), and a stored view would dangle after those. A view is
// valid until the next operation that changes the record count.

#include "ServerTableRecords.h"

#include "data/CBaseData.h"

#include <cstdint>

#define TABLE(id, name, cls, fieldCount, recordBytes, keyBytes)                   \
  class cls : public CBaseData {                                                  \
   public:                                                                        \
    using Record = name##Record;                                                  \
    using Key = name##Key;                                                        \
    static constexpr int16_t kTableId = (id);                                     \
    static constexpr const char* kTableName = #name;                              \
    static constexpr int kFieldCount = (fieldCount);                              \
    static constexpr uint32_t kRecordLength = (recordBytes);                      \
    static constexpr uint32_t kKeyLength = (keyBytes);                            \
                                                                                  \
    cls();                                                                        \
                                                                                  \
    int16_t GetTableId() const override { return kTableId; }                      \
    const char* GetTableName() const override { return kTableName; }              \
                                                                                  \
    const Record* RecordView() const {                                            \
      return reinterpret_cast<const Record*>(GetRecordBuffer());                  \
    }                                                                             \
    const Key* KeyView() const {                                                  \
      return kKeyLength ? reinterpret_cast<const Key*>(GetKeyBuffer()) : nullptr; \
    }                                                                             \
  };
#define FIELD(name, size, type, key)
#define END_TABLE()
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE
