#pragma once

// Stop-gap for builds without the console's record classes (tnadmin_tables): the same
// catalogue and factory interface, tables built from ServerTables.def as plain field lists.
// Unused as soon as tnadmin_tables exists.

#include "CBaseData.h"

#include <cstdint>
#include <memory>
#include <span>

struct ServerTableInfo {
  int16_t id;
  const char* name;
  const char* className;
  int fieldCount;
  uint32_t recordLength;
  uint32_t keyLength;
};

std::span<const ServerTableInfo> GetServerTableCatalogue();
const ServerTableInfo* FindServerTable(int tableId);
const ServerTableInfo* FindServerTable(const char* tableName);
std::unique_ptr<CBaseData> CreateServerTable(int tableId);
std::unique_ptr<CBaseData> CreateServerTable(const char* tableName);
