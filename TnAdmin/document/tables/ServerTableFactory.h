#pragma once

// The catalogue of the server tables the console knows, and the factory that makes the
// record class of a table from its id or name (for a received block that should be read
// with typed access). Ids and names are those of ServerTables.def; names compare exactly.

#include "data/CBaseData.h"

#include <cstdint>
#include <memory>
#include <span>

struct ServerTableInfo {
  int16_t id;
  const char* name;       // table name, as on the wire
  const char* className;  // record class
  int fieldCount;
  uint32_t recordLength;
  uint32_t keyLength;
};

// All known tables in id order.
std::span<const ServerTableInfo> GetServerTableCatalogue();
// Null for a table the catalogue does not know.
const ServerTableInfo* FindServerTable(int tableId);
const ServerTableInfo* FindServerTable(const char* tableName);

// A new object of the table's record class; a plain CBaseData (no fields, layout to come
// from a block with descriptors) for an id or name the catalogue does not know.
std::unique_ptr<CBaseData> CreateServerTable(int tableId);
std::unique_ptr<CBaseData> CreateServerTable(const char* tableName);
