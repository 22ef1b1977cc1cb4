/*
 * Expands ServerTables.def twice, into a constant catalogue and into the cases of a factory
 * switch, so one entry there serves both the lookups and the creation of records.
 */
#include "ServerTableFactory.h"

#include "ServerTables.h"

#include <cstring>

namespace {

constexpr ServerTableInfo kCatalogue[] = {
#define TABLE(id, name, cls, fieldCount, recordBytes, keyBytes) \
  {(id), #name, #cls, (fieldCount), (recordBytes), (keyBytes)},
#define FIELD(name, size, type, key)
#define END_TABLE()
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE
};

}  // namespace

std::span<const ServerTableInfo> GetServerTableCatalogue() { return kCatalogue; }

const ServerTableInfo* FindServerTable(int tableId) {
  for (const ServerTableInfo& info : kCatalogue) {
    // The pointer leads into the constant catalogue: it stays valid for the whole run and must not
    // be freed.
    if (info.id == tableId) return &info;
  }
  return nullptr;
}

const ServerTableInfo* FindServerTable(const char* tableName) {
  if (!tableName) return nullptr;
  for (const ServerTableInfo& info : kCatalogue) {
    if (std::strcmp(info.name, tableName) == 0) return &info;
  }
  return nullptr;
}

std::unique_ptr<CBaseData> CreateServerTable(int tableId) {
  // Two tables with the same id would give duplicate case labels and fail to compile.
  switch (tableId) {
#define TABLE(id, name, cls, fieldCount, recordBytes, keyBytes) \
  case (id):                                                    \
    return std::make_unique<cls>();
#define FIELD(name, size, type, key)
#define END_TABLE()
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE
    default:
      return std::make_unique<CBaseData>();
  }
}

std::unique_ptr<CBaseData> CreateServerTable(const char* tableName) {
  const ServerTableInfo* info = FindServerTable(tableName);
  // The name is first turned into its id; a null name finds nothing and so gets the plain
  // CBaseData.
  return info ? CreateServerTable(info->id) : std::make_unique<CBaseData>();
}
