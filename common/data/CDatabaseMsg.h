#pragma once

// A database message: an ordered list of tables, an action code and the relation entries
// a received message may carry. Wire form: MSG_HEADER, 12 more header bytes (tag, relation
// count, block count, action), one table block per table, then the relation entries;
// everything after the 42-byte header may be LZO-compressed as one piece.

#include "data/CBaseData.h"
#include "link/MessageLimits.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum DbAction : int16_t {
  DB_ADDNEW = 1,
  DB_UPDATE = 2,
  DB_DELETE = 3,
  DB_DESTROY = 4,
  DB_CREATENEW = 5,
  DB_REFRESH = 9,
};

constexpr uint32_t kDatabaseTag = 0x45005A9F;
constexpr size_t kDatabaseHeaderSize = 42;
constexpr size_t kRelationEntrySize = 144;
constexpr uint8_t kDatabaseMsgId = 18;
constexpr int32_t kDatabaseMoreInfo = 65;
constexpr int16_t kBlockMoreInfo = 2;

#pragma pack(push, 1)
// A field of one table holds values of a field of another table.
struct DB_RELATION_ENTRY {
  int32_t tableId;
  char fieldName[68];
  int32_t relatedTableId;
  char relatedFieldName[65];
  // 1: the related field is a key field naming one row; 0: any number of rows hold the value.
  uint8_t relatedIsKey;
  uint8_t unused[2];
};
#pragma pack(pop)
static_assert(sizeof(DB_RELATION_ENTRY) == kRelationEntrySize, "relation entry is 144 bytes");

class CDatabaseMsg {
 public:
  CDatabaseMsg();
  ~CDatabaseMsg();
  CDatabaseMsg(const CDatabaseMsg&) = delete;
  CDatabaseMsg& operator=(const CDatabaseMsg&) = delete;

  void CopyConstruct(const CDatabaseMsg& other);
  void RemoveAll();

  // Takes ownership. A table whose name is already in the list has its records appended to
  // that table and is freed; the result is the table in the list. A table of another layout
  // under a name already present is refused: it is freed and null returned.
  CBaseData* AddTable(CBaseData* table);
  CBaseData* AddTableCopy(const CBaseData* table);
  CBaseData* AddEmptyTableCopy(const CBaseData* table);
  CBaseData* CloneTableById(const CDatabaseMsg& other, int16_t tableId);
  void Assign(CDatabaseMsg& other);

  void CopyRelations(const CDatabaseMsg& other);
  void SetRelations(const DB_RELATION_ENTRY* entries, int count);
  const DB_RELATION_ENTRY* GetRelations() const;
  int GetRelationCount() const { return static_cast<int>(m_relations.size()); }

  int GetTableCount() const { return static_cast<int>(m_tables.size()); }
  CBaseData* GetTable(int index) const;
  CBaseData* FindTableById(int16_t tableId) const;
  CBaseData* FindTableByName(const char* name) const;
  void RemoveTableById(int16_t tableId);
  // Takes the table at the index out of the list and hands it over (null when out of range).
  std::unique_ptr<CBaseData> ReleaseTable(int index);
  // Hands the table at `index` over without copying it and keeps a view of it in its place
  // (CBaseData::NewView), so that readers of this message still find it.
  std::unique_ptr<CBaseData> LendTable(int index);
  void ClearAllRecords();
  void SelectFromTable(CBaseData* output, int16_t tableId, const char* field, const void* value,
                       bool firstOnly);
  void SelectFromTable(CBaseData* output, int16_t tableId, const char* field, int8_t value,
                       bool firstOnly);
  void SelectFromTable(CBaseData* output, int16_t tableId, const char* field, int16_t value,
                       bool firstOnly);
  void SelectFromTable(CBaseData* output, int16_t tableId, const char* field, int32_t value,
                       bool firstOnly);
  void SelectFromTable(CBaseData* output, int16_t tableId, const char* field, int64_t value,
                       bool firstOnly);

  // Table cursor.
  bool MoveFirstTable();
  bool MoveNextTable();
  bool IsEndOfTables() const;
  CBaseData* GetCurrentTable() const;
  bool RemoveCurrentTable();

  int16_t GetAction() const { return m_action; }
  void SetAction(int16_t action) { m_action = action; }

  // Wire form. The message stays owned by this object until the next build or destruction;
  // its length is its Length field (GetWireLength).
  size_t GetWireSize(bool withDescriptors) const;
  const uint8_t* BuildWireMessage(int16_t action, uint8_t compress, bool withDescriptors);
  // The uncompressed message, handed over (nothing kept here), with room reserved for
  // `tailRoom` more bytes behind it; empty when it cannot be built.
  std::vector<uint8_t> BuildPlainMessage(int16_t action, bool withDescriptors, size_t tailRoom);
  const uint8_t* BuildWireMessageAlt(int16_t action, uint8_t compress, bool withDescriptors);
  size_t GetWireLength() const { return m_wire.size(); }
  // What becomes of a well-formed block that cannot join the table of its name here (another
  // layout, or too many rows): a database message is refused as a whole; a login message
  // leaves that block out with a trace and keeps the rest.
  enum class OddBlocks { RefuseMessage, LeaveOut };
  // Adds the tables, action and relations of a received message of at most `available`
  // bytes. A message that does not fit, does not inflate, or holds a bad block is refused
  // as a whole (false) and nothing is added.
  bool ParseWireMessage(const uint8_t* message, size_t available,
                        OddBlocks oddBlocks = OddBlocks::RefuseMessage);

  // The dump written by TraceContent, without the level test.
  std::string FormatContent();
  void TraceContent(int module, unsigned level);

  // Carry a key change or a deletion of a row of table `tableId` along the relations.
  void CascadeKeyChange(int16_t tableId, const void* newRecord, const void* oldKey);
  void CascadeDelete(int16_t tableId, const void* oldKey);
  // The deletions of rows of `tableId` can be carried as a batch: the cascade never comes
  // back to `tableId`, and on every table it reaches it either only deletes the rows holding
  // a value or only deletes by one and the same key field, so the order of the deletions
  // does not matter. (Value-independent: depends on the relations and layouts only.)
  bool CanBatchDeletes(int16_t tableId) const;
  // The same as CascadeDelete for each key in turn, in one pass per related table when
  // CanBatchDeletes holds.
  void CascadeDeletes(int16_t tableId, const std::vector<const uint8_t*>& oldKeys);
  // The key changes of rows of `tableId` can be carried after all the rows are updated: the
  // cascade never comes back to `tableId` and keeps the key fields' types along the way.
  bool CanBatchKeyChanges(int16_t tableId) const;
  // A row's key change: its new record and its old key entry.
  struct KeyChange {
    const uint8_t* newRecord;
    const uint8_t* oldKey;
  };
  // The same as CascadeKeyChange for each change in turn. When no old value repeats and no
  // new value equals an old one (as the narrowest related field compares them), so that
  // the order of the changes cannot matter, in one pass per related table.
  void CascadeKeyChanges(int16_t tableId, const std::vector<KeyChange>& changes);

 private:
  struct Visit;
  // Marks (tableId, field) as reached; false when it already was, which ends a cycle.
  static bool FirstVisit(std::vector<Visit>& visited, int16_t tableId, const std::string& field);
  // A relation from a field, resolved to a field of a related table held in this message.
  struct RelatedField {
    const DB_RELATION_ENTRY* relation;
    int16_t tableId;
    CBaseData* table;
    std::string field;
    int index;
    uint16_t size;
    uint32_t offset;
  };
  // The relations leaving `field` of `tableId` whose related table and field exist here
  // and lie inside the related record, in relation order.
  std::vector<RelatedField> RelationsFrom(int16_t tableId, const std::string& field) const;
  void CarryChange(int16_t tableId, const std::string& field, const std::vector<uint8_t>& oldValue,
                   const std::vector<uint8_t>& newValue, std::vector<Visit>& visited);
  void CarryDelete(int16_t tableId, const std::string& field, const std::vector<uint8_t>& value,
                   std::vector<Visit>& visited);
  // Values of one size, back to back.
  struct Values {
    std::vector<uint8_t> bytes;
    size_t size;
  };
  void CarryDeletes(int16_t tableId, const std::string& field, const Values& values,
                    std::vector<Visit>& visited);
  void CarryChanges(int16_t tableId, const std::string& field, const Values& oldValues,
                    const Values& newValues, std::vector<Visit>& visited);
  // Walks the relations from a field: false when the walk reaches `avoid` or a field of
  // another type; else lowers `smallest` to the narrowest field reached.
  bool WalkChanges(int16_t tableId, const std::string& field, int32_t type, int16_t avoid,
                   std::vector<Visit>& visited, size_t& smallest) const;
  bool OrderFreeChanges(const CBaseData& table, const std::vector<KeyChange>& changes) const;
  struct DeleteShape;
  void WalkDeletes(int16_t tableId, const std::string& field, std::vector<Visit>& visited,
                   DeleteShape& shape) const;

  // Table ids below this are looked up through m_byId; others by a walk of the list.
  static constexpr int16_t kIndexedTableIds = 1024;
  void IndexTables();

  std::vector<std::unique_ptr<CBaseData>> m_tables;
  std::vector<CBaseData*> m_byId;  // kept in step with every change of m_tables
  std::vector<uint8_t> m_wire;
  std::vector<DB_RELATION_ENTRY> m_relations;
  size_t m_lastTotal = 0;
  int m_tableCursor = 0;
  int16_t m_action = 0;
};
