#pragma once

// One server table in memory and on the wire: named, typed, fixed-width fields, a buffer of
// packed records of one layout, a parallel buffer holding each record's key fields, a row
// cursor, a table id and a table name. Little-endian and packed, in memory as on the wire.
// Every record class C<Table>Data derives from it and declares its fields in its constructor.
//
// Rows are handed out read-only; every write goes through the table (the setters on the
// cursor, SetRecordAt, SetFieldAt, the deletions), which keeps its value indexes in step.
// The class is built from several files, one per concern: CBaseData.cpp (fields, values,
// cursor, scans), CBaseDataRows.cpp (rows and their order), CBaseDataIndexes.cpp (value
// indexes), CBaseDataKeys.cpp (keys), CBaseDataViews.cpp (views of other tables and of
// inflated messages), CBaseDataWire.cpp (the wire block).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class CUnicodeMultibyteHelper;

// Field type codes.
enum FieldType : int32_t {
  FT_BOOL = 1,
  FT_INT8 = 2,
  FT_INT16 = 3,
  FT_INT32 = 4,
  FT_DOUBLE = 5,
  FT_FLOAT = 6,
  FT_INT64 = 7,
  FT_TIME = 8,
  FT_TEXT = 10,
};

// The one rule for a type-10 field of `size` bytes, used when reading, writing, comparing,
// dumping and indexing: the text ends at its first NUL and never reaches the field's last
// byte, which is its terminator whatever it holds. A text cut there backs off over a
// well-formed UTF-8 character the cut would split; any other byte (Latin-1 text) is kept.
// Length of the text that a field of `size` bytes holds for `source`, whose text ends at
// its first NUL or after `available` bytes.
size_t FieldTextLength(const uint8_t* source, size_t available, size_t size);
// The same for a stored field: at most its `size` bytes are looked at.
inline size_t FieldTextLength(const uint8_t* field, size_t size) {
  return FieldTextLength(field, size, size);
}
// Compares two stored type-10 values by that rule; ASCII letters fold when ignoreCase.
int CompareFieldText(const uint8_t* a, const uint8_t* b, size_t size, bool ignoreCase);
// The signed value of a stored integer field of 1, 2, 4 or 8 bytes (a 1-byte bool field reads
// unsigned); 0 for any other size. Inline: merges and fills read one of every row.
inline int64_t FieldIntValue(const uint8_t* field, size_t size, bool isBool) {
  switch (size) {
    case 1:
      return isBool ? field[0] : int8_t(field[0]);
    case 2: {
      int16_t v;
      std::memcpy(&v, field, 2);
      return v;
    }
    case 4: {
      int32_t v;
      std::memcpy(&v, field, 4);
      return v;
    }
    case 8: {
      int64_t v;
      std::memcpy(&v, field, 8);
      return v;
    }
    default:
      return 0;
  }
}

struct FIELD_DESCRIPTION {
  std::string name;
  uint16_t size = 0;
  int32_t type = 0;
};

// Wire block layout.
constexpr size_t kBlockHeaderSize = 88;
constexpr size_t kFieldDescriptorSize = 71;
constexpr uint8_t kBlockMsgId = 18;
constexpr uint8_t kBlockAlternateMsgId = 31;
constexpr size_t kTableNameLength = 32;
constexpr size_t kDescriptorNameLength = 64;

class CBaseData {
 public:
  CBaseData();
  // Virtual so that tables owned through a base pointer (a database message's list) are
  // destroyed as what they are.
  virtual ~CBaseData();
  CBaseData(const CBaseData&) = delete;
  CBaseData& operator=(const CBaseData&) = delete;

  // Buffers come from malloc so that a growing table can be realloc'ed in place.
  struct FreeBuffer {
    constexpr FreeBuffer() : borrowed(false) {}
    constexpr explicit FreeBuffer(bool isBorrowed) : borrowed(isBorrowed) {}
    bool borrowed;  // a view of another table's buffer: never freed here
    void operator()(uint8_t* p) const;
  };
  using Buffer = std::unique_ptr<uint8_t[], FreeBuffer>;
  static Buffer NewBuffer(size_t bytes);

  // Virtual slots, in order; record classes override 2 to 7.
  virtual bool SetFieldByIndex(int index, const void* source);
  virtual bool SetField(const char* name, const void* source);
  virtual const uint8_t* SetRecords(const uint8_t* records, size_t recordBytes, const uint8_t* keys,
                                    size_t keyBytes);
  virtual bool CopyFrom(const CBaseData* source, int n = -1);
  // Both return the record buffer, null when the rows were refused.
  virtual const uint8_t* AddRecord(const void* record = nullptr, const void* key = nullptr);
  virtual const uint8_t* AppendRecords(const CBaseData* source, int n);
  virtual int16_t GetTableId() const;
  virtual const char* GetTableName() const;

  // Field definition.
  bool AddField(const char* name, uint16_t size, int32_t type, uint8_t isKey, uint8_t growNow);
  void CopyFieldDefinitions(const CBaseData* source);

  // Field lookups; names compare exactly.
  int GetFieldIndex(const char* name) const;
  int GetKeyFieldIndex(const char* name) const;
  const char* GetFieldName(int index) const;
  const char* GetKeyFieldName(int position) const;
  uint16_t GetFieldSize(const char* name) const;
  uint16_t GetFieldSizeByIndex(int index) const;
  int32_t GetFieldType(int index) const;
  // The sum of the sizes of the fields before it (of all fields for an index past them).
  uint32_t GetFieldOffset(int index) const {
    if (index <= 0 || m_fields.empty()) return 0;
    if (size_t(index) >= m_fields.size()) return m_fieldOffsets.back() + m_fields.back().size;
    return m_fieldOffsets[size_t(index)];
  }
  // The field (key component) of the current row.
  const uint8_t* GetFieldPtr(const char* name) const;
  const uint8_t* GetFieldPtrByIndex(int index) const;
  const uint8_t* GetKeyFieldPtr(const char* keyFieldName) const;
  bool GetKeyValue(const char* keyFieldName, void* destination) const;
  int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
  // Where a field lies in a record; index -1 when there is no such field or it does not fit
  // in the record.
  struct FieldLocation {
    int index = -1;
    uint32_t offset = 0;
    uint16_t size = 0;
    int32_t type = 0;
  };
  FieldLocation LocateField(const char* name) const;
  // Changes whenever the fields change, and no two tables of one process share one: field
  // places remembered with it hold while it does.
  uint64_t GetLayoutStamp() const { return m_layoutStamp; }
  int GetKeyFieldCount() const { return static_cast<int>(m_keyFields.size()); }
  const std::vector<FIELD_DESCRIPTION>& GetFields() const { return m_fields; }
  const std::vector<std::string>& GetKeyFields() const { return m_keyFields; }
  // Offset of a key component inside a key entry, or -1 for a name that is not a key field.
  int GetKeyComponentOffset(const char* keyFieldName) const;

  // Buffers and sizes. Pointers stay valid until the next change of the record count. The
  // buffers hold the rows packed in table order: asking for them packs rows that deletions
  // left in place (Settle).
  const uint8_t* GetRecordBuffer() const { return Packed().m_records.get(); }
  const uint8_t* GetKeyBuffer() const { return Packed().m_keys.get(); }
  bool HasRecordBuffer() const { return m_records != nullptr; }
  bool HasKeyBuffer() const { return m_keys != nullptr; }
  uint16_t GetRecordCount() const { return m_count; }
  uint32_t GetRecordLength() const { return m_recordLength; }
  uint32_t GetKeyLength() const { return m_keyLength; }
  uint16_t GetCursor() const { return m_cursor; }
  uint16_t GetCapacity() const { return m_capacity; }
  int32_t GetCharWidth() const { return m_charWidth; }
  bool DescriptorsIncluded() const { return m_descriptorsIncluded != 0; }
  // No range check: callers stay below the record count.
  const uint8_t* GetRecord(int i) const { return RecordAt(SlotOf(i)); }
  const uint8_t* GetCurrentRecord() const { return GetRecord(m_cursor); }
  const uint8_t* GetKey(int i) const { return KeyAt(SlotOf(i)); }
  const uint8_t* GetCurrentKey() const { return GetKey(m_cursor); }

  // Values of the current record.
  bool SetKeyField(const char* keyFieldName, const void* source);
  // Copies the field out; a text field's stored bytes get their terminator where the text
  // ends (its value, and so every index, stays as it was).
  bool GetFieldValue(const char* name, void* destination);
  void SetCurrentRecord(const void* recordImage);

  // Typed access by field name on the current record: raw values, no conversion; the
  // smaller of the value's width and the field's size is copied, the rest zeroed.
  bool GetChar(const char* name, char& value) const;
  bool SetChar(const char* name, char value);
  bool GetByte(const char* name, uint8_t& value) const;
  bool SetByte(const char* name, uint8_t value);
  bool GetBool(const char* name, bool& value) const;
  bool SetBool(const char* name, bool value);
  bool GetShort(const char* name, int16_t& value) const;
  bool SetShort(const char* name, int16_t value);
  bool GetLong(const char* name, int32_t& value) const;
  bool SetLong(const char* name, int32_t value);
  bool GetInt(const char* name, int32_t& value) const { return GetLong(name, value); }
  bool SetInt(const char* name, int32_t value) { return SetLong(name, value); }
  bool GetULong(const char* name, uint32_t& value) const;
  bool SetULong(const char* name, uint32_t value);
  bool GetInt64(const char* name, int64_t& value) const;
  bool SetInt64(const char* name, int64_t value);
  bool GetDouble(const char* name, double& value) const;
  bool SetDouble(const char* name, double value);
  // Copies the whole field (its size) into destination.
  bool GetString(const char* name, void* destination) const;
  bool SetValue(const char* name, const void* source);
  // Text convenience: the field's bytes up to the first NUL (UTF-8).
  bool GetText(const char* name, std::string& value) const;
  std::string GetText(const char* name) const;
  bool SetText(const char* name, const std::string& value);

  // Cursor.
  bool MoveFirst();
  bool First() { return MoveFirst(); }
  bool MoveLast();
  bool MoveNext();
  bool Next() { return MoveNext(); }
  bool MovePrev();
  void SetCursor(int i);
  bool IsEOF();
  bool IsEnd() { return IsEOF(); }
  bool IsBOF();

  // Records and keys.
  bool AllocateRecords(int n);
  // Room for `rows` rows in an empty table that holds no buffer yet, so that a builder who
  // knows its row count adds them without regrowing; nothing else changes.
  void Reserve(int rows);
  bool SetRecordCount(int n) { return AllocateRecords(n); }
  void BuildKeys(bool currentOnly = false);
  // Rebuilds the keys of the given rows only, ending like BuildKeys(false) (cursor on the
  // first row): for changes that can only have moved those rows' keys.
  void BuildKeysOf(const std::vector<int>& rows);
  void SetFieldInAllRecords(const char* name, const void* value);
  bool ReplaceFieldValue(const char* name, const void* oldValue, const void* newValue);
  void DeleteWhere(const char* name, const void* value);
  bool DeleteCurrentRecord();
  bool DeleteRecord(int i);
  // Deletes the rows, given by their present index in the order in which they would have
  // been deleted one by one, in a single pass. Records, keys, cursor and flags end as after
  // DeleteRecord for each row in turn (indexes adjusted). Out-of-range or repeated indexes
  // are ignored. Returns the number of rows deleted.
  int DeleteRecords(const std::vector<int>& rows);
  bool ClearRecords();
  bool ReleaseBuffers();
  bool CopyTable(const CBaseData* source);
  // A table of the same layout and state that reads this table's records and keys in place
  // (no copy). It stays valid until this table's buffers change or go; a view that grows
  // copies first, OwnBuffers makes it independent.
  std::unique_ptr<CBaseData> NewView() const;
  bool IsView() const { return m_records.get_deleter().borrowed || m_keys.get_deleter().borrowed; }
  void OwnBuffers();
  // Leaves the table's rows as they are and the rest as CopyTable leaves a copy of it:
  // cursor on the first row, capacity at the row count, no wire block or descriptor flag.
  void SettleAsCopy();

  // A large table's deletions leave the rows where they are and only drop them from the
  // table order; the rows are packed again once as many are dead as live, or when the
  // buffers are asked for. Settle packs them now.
  void Settle();

  // Searches. Large tables answer the look-ups by key and by value through indexes built
  // on first use and kept in step by every write, all of which go through the table.

  // Rows, ascending, whose field holds `value` as CompareFieldValue compares values; with
  // `inKey` the field's component in the key entries (nothing for a field that is no key
  // field).
  void FindRowsWithValue(const char* fieldName, const void* value, bool inKey,
                         std::vector<int>& rows) const;
  // The same by the field's index (GetFieldIndex), for callers that look it up once.
  void FindRowsWithValue(int fieldIndex, const void* value, bool inKey,
                         std::vector<int>& rows) const;
  // Rows, ascending, whose key entry equals the image (KeyEquals).
  void FindRowsByKey(const void* keyImage, std::vector<int>& rows) const;
  // Overwrites row i with a record image and rebuilds its key; the cursor stays.
  void SetRecordAt(int i, const void* recordImage);
  // Writes one field of row i from `sourceWidth` bytes at `source` as SetFieldByIndex writes
  // it (text cut by the field's rule, the rest zero-filled), keeping the indexes in step;
  // the cursor and the key entry stay (BuildKeysOf brings a moved key along). False for a
  // row or field out of range.
  bool SetFieldAt(int i, int fieldIndex, const void* source, size_t sourceWidth);
  // The same for the row whose record pointer GetRecord or FindByKey handed out; false for a
  // pointer that is no live row of this table.
  bool SetFieldOfRecord(const uint8_t* record, int fieldIndex, const void* source,
                        size_t sourceWidth);
  int FindIndexByKey(const void* keyImage) const;
  const uint8_t* FindByKey(const void* keyImage) const;
  const uint8_t* FindByKeyPart(const char* keyFieldName, const void* keyImage);
  bool UpdateRecordByKey(const void* recordImage, const void* keyImage);
  bool DeleteByKey(const void* keyImage);
  // value: the key field's value (its field's size).
  bool DeleteByKeyField(const char* keyFieldName, const void* value);
  const uint8_t* FindFirst(const char* name, const void* value);
  const uint8_t* FindFirst(const char* name, int8_t value);
  const uint8_t* FindFirst(const char* name, int16_t value);
  const uint8_t* FindFirst(const char* name, int32_t value);
  const uint8_t* FindFirst(const char* name, int64_t value);
  void Select(CBaseData* output, const char* name, const void* value, bool firstOnly) const;
  void Select(CBaseData* output, const char* name, int8_t value, bool firstOnly) const;
  void Select(CBaseData* output, const char* name, int16_t value, bool firstOnly) const;
  void Select(CBaseData* output, const char* name, int32_t value, bool firstOnly) const;
  void Select(CBaseData* output, const char* name, int64_t value, bool firstOnly) const;
  bool IsRecordEqual(int i, const void* recordImage) const;
  bool IsEqual(const CBaseData* other) const;
  // 0 when equal: type 10 as case-insensitive text, others byte-wise over the field's size.
  int CompareFieldValue(const void* a, const void* b, int fieldIndex) const;

  // The uncompressed wire block in its parts, in wire order, without building it: the header
  // and where the records, keys and field descriptors lie (valid until the table changes).
  struct BlockParts {
    uint8_t header[kBlockHeaderSize];
    const uint8_t* records = nullptr;
    size_t recordBytes = 0;
    const uint8_t* keys = nullptr;
    size_t keyBytes = 0;
    const uint8_t* descriptors = nullptr;
    size_t descriptorBytes = 0;
    size_t Length() const { return kBlockHeaderSize + recordBytes + keyBytes + descriptorBytes; }
  };
  bool GetBlockParts(int16_t moreInfo, bool alternateId, bool withDescriptors, BlockParts& parts);
  // Changes whenever the table's rows, keys or fields may have changed or its rows moved (a
  // process-wide unique value); a copy made by CopyTable takes its source's. Lets a reader keep
  // what it derived from this table (row addresses too) until the table changes. Writes only
  // clear it; the next read draws a new value (so, like the writes, not to be called from two
  // threads at once).
  uint64_t GetContentStamp() const;

  // Wire block. The block stays owned by the table until the next build or FreeWireBlock.
  const uint8_t* BuildDataBlock(int16_t moreInfo, bool alternateId, bool withDescriptors,
                                bool compress);
  size_t GetDataBlockSize(bool withDescriptors) const;
  size_t GetWireBlockLength() const { return m_wireBlockLength; }
  void FreeWireBlock();
  // Loads the table from a block of at most `available` bytes. A block that does not fit,
  // does not decompress, contradicts this table's layout or gives a key field a name that
  // another field has too is refused (false) and the table is left as it was.
  bool ParseDataBlock(const uint8_t* block, size_t available);
  // The same, for a block inside `arena` (memory this process owns and may write): an
  // uncompressed block's records and keys are read where they lie instead of being copied,
  // and the table keeps the arena alive while it does (see NewView for how it grows).
  bool ParseDataBlock(const uint8_t* block, size_t available,
                      const std::shared_ptr<uint8_t>& arena);
  void BuildFieldDescriptors();

  // Moves the records into a chained helper and copies them back field by field under the
  // table's current field list.
  void RelayoutRecords();

  // Key comparison of one stored key entry against an image, components from the last.
  bool KeyEquals(int i, const void* keyImage) const;

  // A field's value in its trace form (see the field type table); `value` points at the
  // field inside a record.
  std::string FormatFieldValue(int fieldIndex, const uint8_t* value) const;

 protected:
  // Writes `source` into a field at `at`: type 10 copies at most size - 1 bytes without
  // cutting a UTF-8 character and zero-fills the rest; others copy the size in bytes.
  static void WriteFieldBytes(uint8_t* at, const FIELD_DESCRIPTION& field, const void* source,
                              size_t sourceWidth);

 private:
  friend class CUnicodeMultibyteHelper;
  struct KeyComponent {
    int fieldIndex;
    uint32_t offset;
    uint16_t size;
  };

  struct ValueIndex;
  size_t SlotOf(int i) const { return m_slotOf.empty() ? size_t(i) : m_slotOf[size_t(i)]; }
  uint8_t* RecordAt(size_t slot) const {
    return m_split != 0 && slot >= m_split ? m_more.get() + (slot - m_split) * m_recordLength
                                           : m_records.get() + slot * m_recordLength;
  }
  uint8_t* KeyAt(size_t slot) const {
    return m_split != 0 && slot >= m_split ? m_moreKeys.get() + (slot - m_split) * m_keyLength
                                           : m_keys.get() + slot * m_keyLength;
  }
  size_t SlotsInUse() const { return m_slotOf.empty() ? m_count : m_slots; }
  // Rows added to a table whose rows are read in place go to slots of their own.
  void GrowPastReadRows(size_t slots);
  // The table with its rows packed; const callers see the same rows either way.
  CBaseData& Packed() const;
  // Row of a physical slot (-1 for a dead one).
  int RowOfSlot(size_t slot) const;
  // Slot of a record pointer into this table's buffers, or -1.
  long SlotOfRecord(const uint8_t* record) const;
  void DropRowState();
  // No rows and no buffers (cursor and flags left to the caller).
  void FreeRows();
  const ValueIndex* IndexOn(int fieldIndex, bool inKey) const;
  // Rows, ascending, that `holds` accepts, each handed to `take`: all scanned in a small
  // table, else those the index lists under the probe (a value of the field, or a whole key
  // entry). Look-ups by key run per change row, so nothing here allocates.
  template <typename Holds, typename Take>
  void FindRows(int fieldIndex, bool inKey, const uint8_t* probe, bool wholeEntry, Holds holds,
                Take take) const;
  bool KeyPartOf(int fieldIndex, bool inKey, uint32_t& offset, uint16_t& size) const;
  bool KeyEntryEquals(const uint8_t* key, const void* keyImage) const;
  // Index upkeep around a change of one slot: which indexes (record fields, one record
  // field, key entries) the change can touch.
  enum IndexScope { kRecordIndexes = 1, kKeyIndexes = 2, kAllIndexes = 3 };
  // Every change of a slot passes here, so this is where the content stamp moves.
  void Unindex(size_t slot, int scope, int onlyField = -1) {
    Touch();
    if (!m_indexes.empty()) UnindexSlot(slot, scope, onlyField);
  }
  void Reindex(size_t slot, int scope, int onlyField = -1) {
    Touch();
    if (!m_indexes.empty()) ReindexSlot(slot, scope, onlyField);
  }
  void Touch() const { m_contentStamp = 0; }
  void UnindexSlot(size_t slot, int scope, int onlyField);
  void ReindexSlot(size_t slot, int scope, int onlyField);
  void BuildKeyOfSlot(size_t slot);
  // Drops rows (ascending present indexes) from the table order without moving records.
  void DropFromOrder(const std::vector<int>& ascending);
  bool KeepsRowsInPlace(int movedRows) const;
  void SettleIfMostlyDead();
  void ResetFlagsByCount();
  void InvalidateLayoutCaches();
  const std::vector<KeyComponent>& KeyComponents() const;
  bool GetTyped(const char* name, void* value, size_t width) const;
  bool SetTyped(const char* name, const void* value, size_t width);
  const uint8_t* FindFirstImpl(int index, const void* value);
  // Row i's record and key entry where the table itself writes them.
  uint8_t* WritableRecord(int i) const {
    Touch();
    return RecordAt(SlotOf(i));
  }
  uint8_t* WritableKey(int i) const {
    Touch();
    return KeyAt(SlotOf(i));
  }
  bool WriteFieldOfSlot(size_t slot, int fieldIndex, const void* source, size_t sourceWidth);
  void SelectImpl(CBaseData* output, int index, const void* value, bool firstOnly) const;
  bool FieldInRecord(int index) const {
    if (index < 0 || size_t(index) >= m_fields.size()) return false;
    return uint64_t(m_fieldOffsets[size_t(index)]) + m_fields[size_t(index)].size <= m_recordLength;
  }
  bool CompareComponent(const KeyComponent& c, const uint8_t* a, const uint8_t* b) const;
  void ReallocKeepingPrefix(size_t newRecords, size_t newKeys);

  Buffer m_records;
  size_t m_recordsSize = 0;
  Buffer m_keys;
  size_t m_keysSize = 0;
  std::vector<std::string> m_keyFields;
  std::vector<FIELD_DESCRIPTION> m_fields;
  std::vector<uint32_t> m_fieldOffsets;  // beside m_fields: where each field starts
  uint32_t m_recordLength = 0;
  uint32_t m_keyLength = 0;
  uint16_t m_count = 0;
  uint16_t m_cursor = 0;
  int32_t m_charWidth = 1;
  std::vector<uint8_t> m_descriptorCache;
  Buffer m_wireBlock;
  size_t m_wireBlockLength = 0;
  uint16_t m_capacity = 0;
  uint16_t m_growth = 1;
  uint8_t m_descriptorsIncluded = 0;
  uint8_t m_atBegin = 1;
  uint8_t m_atEnd = 1;
  int16_t m_tableId = 0;
  char m_tableName[kTableNameLength + 1] = {};
  std::unique_ptr<CUnicodeMultibyteHelper> m_relayoutCopy;
  // Memory that borrowed buffers point into, held while any does.
  std::shared_ptr<uint8_t> m_arena;
  const std::shared_ptr<uint8_t>* m_parseArena = nullptr;  // set during ParseDataBlock only
  void DropArenaIfUnused();
  // Takes `rows` rows that lie in the arena being parsed (keys null for a table without).
  void ReadRowsInPlace(uint8_t* records, uint8_t* keys, size_t rows);
  mutable std::vector<KeyComponent> m_keyComponents;
  mutable bool m_keyComponentsValid = false;
  uint64_t m_layoutStamp;
  mutable uint64_t m_contentStamp = 0;
  // Physical slot of each row while deletions have left dead slots, else empty; then
  // m_slots is the number of slots in use. Slots ascend with the rows.
  std::vector<uint32_t> m_slotOf;
  // The row of each slot (kDeadSlot for a dead one) beside m_slotOf: index look-ups turn
  // slots into rows once per candidate.
  static constexpr uint32_t kDeadSlot = 0xffffffffu;
  std::vector<uint32_t> m_rowOf;
  size_t m_slots = 0;
  // While the first rows are read in place (a view), slots from m_split on are held here.
  size_t m_split = 0;
  Buffer m_more, m_moreKeys;
  size_t m_moreSize = 0, m_moreKeysSize = 0;
  mutable std::vector<std::unique_ptr<ValueIndex>> m_indexes;
};
