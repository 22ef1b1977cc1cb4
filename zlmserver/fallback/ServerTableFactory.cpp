/*
 * Expands ServerTables.def twice: into a constant catalogue of table descriptions, and into the
 * statements that add fields to a new table. Creating by name looks up the id in the catalogue,
 * then creating by id builds the table and declares its fields.
 */
#include "ServerTableFactory.h"

#include <cstring>

namespace {

constexpr ServerTableInfo kCatalogue[] = {
#define TABLE(id, name, cls, fieldCount, recordBytes, keyBytes) \
  {id, #name, #cls, fieldCount, recordBytes, keyBytes},
#define FIELD(name, size, type, key)
#define END_TABLE()
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE
};

class GenericTable : public CBaseData {
 public:
  explicit GenericTable(const ServerTableInfo& info) : m_info(info) {}
  int16_t GetTableId() const override { return m_info.id; }
  const char* GetTableName() const override { return m_info.name; }

 private:
  // A reference suffices because catalogue entries have static storage.
  const ServerTableInfo& m_info;
};

// The "te" test must precede the plain "t" test, or 10 could not be returned. The name int16 gives
// 3 through its fourth character.
constexpr int32_t TypeCode(const char* type) {
  return type[0] == 'b' ? 1
         : type[0] == 't' && type[1] == 'e' ? 10
         : type[0] == 't' ? 8
         : type[3] == '8' ? 2
         : type[3] == '1' ? 3
         : type[3] == '3' ? 4
                          : 7;
}

void DeclareFields(int16_t id, CBaseData& table) {
  int16_t current = 0;
#define TABLE(tid, name, cls, fieldCount, recordBytes, keyBytes) current = tid;
// Expands for the fields of all tables, so this test keeps those after the matching TABLE line.
#define FIELD(fname, size, type, key) \
  if (current == id) table.AddField(#fname, size, TypeCode(#type), (key) != 0, 0);
#define END_TABLE()
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE
}

}  // namespace

std::span<const ServerTableInfo> GetServerTableCatalogue() { return kCatalogue; }

const ServerTableInfo* FindServerTable(int tableId) {
  for (const ServerTableInfo& info : kCatalogue)
    if (info.id == tableId) return &info;
  return nullptr;
}

const ServerTableInfo* FindServerTable(const char* tableName) {
  // A null name matches nothing and never reaches strcmp.
  for (const ServerTableInfo& info : kCatalogue)
    if (tableName && std::strcmp(info.name, tableName) == 0) return &info;
  return nullptr;
}

// An unknown id yields a plain CBaseData, not null.
std::unique_ptr<CBaseData> CreateServerTable(int tableId) {
  const ServerTableInfo* info = FindServerTable(tableId);
  if (info == nullptr) return std::make_unique<CBaseData>();
  auto table = std::make_unique<GenericTable>(*info);
  DeclareFields(info->id, *table);
  return table;
}

std::unique_ptr<CBaseData> CreateServerTable(const char* tableName) {
  const ServerTableInfo* info = FindServerTable(tableName);
  return info ? CreateServerTable(info->id) : std::make_unique<CBaseData>();
}
