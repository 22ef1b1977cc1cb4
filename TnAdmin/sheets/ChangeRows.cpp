/*
 * Finds or creates the change-set rows that stand for server rows, and builds the key images used
 * to look them up. GetChangeTable supplies the table, then GetChangeRecord matches by key, so a
 * keyed server row is copied once. Key images come from a scratch table with the same field
 * definitions, which leaves the key layout to CBaseData.
 */
#include "ChangeRows.h"

#include "CKernelData.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"

#include <cstring>

std::vector<uint8_t> KeyImageOf(const CBaseData& layout, const uint8_t* record) {
  CBaseData scratch;
  scratch.CopyFieldDefinitions(&layout);
  scratch.AddRecord(record);
  // An empty result means that the layout has no key; callers test for it before using the bytes.
  if (scratch.GetRecordCount() == 0 || scratch.GetKeyLength() == 0) return {};
  const uint8_t* key = scratch.GetKey(0);
  return std::vector<uint8_t>(key, key + scratch.GetKeyLength());
}

CBaseData* GetChangeTable(CDatabaseMsg& set, int16_t tableId, CKernelData* server) {
  if (CBaseData* table = set.FindTableById(tableId)) return table;
  if (server == nullptr || server->GetTables() == nullptr) return nullptr;
  return set.CloneTableById(*server->GetTables(), tableId);
}

const uint8_t* GetChangeRecord(CBaseData& changeTable, const uint8_t* serverRow, bool* added) {
  if (serverRow == nullptr) return nullptr;
  const std::vector<uint8_t> key = KeyImageOf(changeTable, serverRow);
  // Without a key no earlier copy can be recognised, and the row is appended on each call.
  if (!key.empty())
    if (const uint8_t* row = changeTable.FindByKey(key.data())) return row;
  // AddRecord answers the table's first row; the cursor is on the new one.
  if (changeTable.AddRecord(serverRow) == nullptr) return nullptr;
  // Set on an append and otherwise left alone, so the caller must start it at false.
  if (added) *added = true;
  return changeTable.GetCurrentRecord();
}

std::vector<uint8_t> KeyImageOfText(const CBaseData& layout, const std::string& text) {
  if (layout.GetKeyFieldCount() == 0) return {};
  CBaseData scratch;
  scratch.CopyFieldDefinitions(&layout);
  scratch.AddRecord();
  scratch.SetText(layout.GetKeyFieldName(0), text);
  // The text is written after the row was added, so the keys must be built again to include it.
  scratch.BuildKeys(true);
  if (scratch.GetRecordCount() == 0 || scratch.GetKeyLength() == 0) return {};
  const uint8_t* key = scratch.GetKey(0);
  return std::vector<uint8_t>(key, key + scratch.GetKeyLength());
}

bool TableHoldsKey(CBaseData& table, const std::string& text) {
  if (table.GetKeyFieldCount() == 0 || table.GetRecordCount() == 0) return false;
  const std::vector<uint8_t> key = KeyImageOfText(table, text);
  if (key.empty()) return false;
  // With several key fields the image is filled only for the first, so a whole-key search would
  // miss; just that part is compared.
  if (table.GetKeyFieldCount() == 1) return table.FindIndexByKey(key.data()) >= 0;
  return table.FindByKeyPart(table.GetKeyFieldName(0), key.data()) != nullptr;
}

std::string KeyTextBefore(CBaseData& received, int row, const char* field) {
  const int offset = received.GetKeyComponentOffset(field);
  if (offset < 0) return CKernelData::RowText(&received, received.GetRecord(row), field);
  const char* key = reinterpret_cast<const char*>(received.GetKey(row)) + offset;
  // The length is capped at the field size, since the key bytes may lack a terminating zero.
  return std::string(key, strnlen(key, received.GetFieldSize(field)));
}
