#pragma once

// Copies of server rows in a sheet's change sets: the change table of a table id and the
// change row of a server row. A copy keeps the key its server row had, so a page may
// change key fields and the update still names the old row.

#include <cstdint>
#include <string>
#include <vector>

class CBaseData;
class CDatabaseMsg;
class CKernelData;

// The key entry a row of that layout would get.
std::vector<uint8_t> KeyImageOf(const CBaseData& layout, const uint8_t* record);

// The set's table of that id, else an empty copy of the server's table added to the set;
// null when the server has no such table.
CBaseData* GetChangeTable(CDatabaseMsg& set, int16_t tableId, CKernelData* server);

// The change table's row with the server row's key, else a copy of the server row appended
// (and *added set).
const uint8_t* GetChangeRecord(CBaseData& changeTable, const uint8_t* serverRow, bool* added);

// The key image of a row of that layout whose first key field holds the text.
std::vector<uint8_t> KeyImageOfText(const CBaseData& layout, const std::string& text);
// Whether the table holds a row whose first key field is the text.
bool TableHoldsKey(CBaseData& table, const std::string& text);
// The text a received row's key holds for the key field (an update names the row by its key
// as it stood before); the row's own text when the field is not part of the key.
std::string KeyTextBefore(CBaseData& received, int row, const char* field);
