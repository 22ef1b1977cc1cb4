/*
 * Compares a table's layout with the one the catalogue builds for the same table id.
 * MatchesCatalogue looks the table up, creates an empty reference table and hands both to Same,
 * which stops at the first difference. The reason text is written only on failure, so a caller
 * reads it only after a false result.
 */
#include "TableLayout.h"

#include "ServerTableFactory.h"

#include <cstring>

namespace TableLayout {

bool Same(const CBaseData& expected, const CBaseData& actual, std::string& why) {
  // The counts are compared first because the loop below uses one index for both field lists.
  if (expected.GetFieldCount() != actual.GetFieldCount()) {
    why = std::to_string(actual.GetFieldCount()) + " fields instead of " +
          std::to_string(expected.GetFieldCount());
    return false;
  }
  for (int i = 0; i < expected.GetFieldCount(); ++i) {
    const FIELD_DESCRIPTION& want = expected.GetFields()[size_t(i)];
    const FIELD_DESCRIPTION& have = actual.GetFields()[size_t(i)];
    if (want.name != have.name) {
      why = "field " + std::to_string(i) + " is " + have.name + " instead of " + want.name;
      return false;
    }
    if (want.size != have.size || want.type != have.type) {
      why = "field " + want.name + " has size " + std::to_string(have.size) + " and type " +
            std::to_string(have.type) + " instead of " + std::to_string(want.size) + " and " +
            std::to_string(want.type);
      return false;
    }
  }
  if (expected.GetRecordLength() != actual.GetRecordLength()) {
    why = "record length " + std::to_string(actual.GetRecordLength()) + " instead of " +
          std::to_string(expected.GetRecordLength());
    return false;
  }
  // Names and sizes can agree while the key is built from other fields, so keys are compared on
  // their own.
  if (expected.GetKeyFields() != actual.GetKeyFields() ||
      expected.GetKeyLength() != actual.GetKeyLength()) {
    why = "other key fields";
    return false;
  }
  return true;
}

bool MatchesCatalogue(const CBaseData& table, std::string& why) {
  const ServerTableInfo* info = FindServerTable(table.GetTableId());
  // The id alone is not enough: a known id under another name is refused before a reference table
  // is built.
  if (info == nullptr || std::strcmp(info->name, table.GetTableName()) != 0) {
    why = "table " + std::to_string(table.GetTableId()) + " " + table.GetTableName() +
          " is not in the catalogue";
    return false;
  }
  const std::unique_ptr<CBaseData> reference = CreateServerTable(info->id);
  std::string difference;
  // The reference goes in as the expected side, which makes the reason read as the table's value
  // "instead of" the catalogue's.
  if (!Same(*reference, table, difference)) {
    why = std::string("table ") + info->name + ": " + difference;
    return false;
  }
  return true;
}

}  // namespace TableLayout
