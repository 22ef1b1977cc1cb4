#pragma once

// Small helpers of the node commands over server tables and change sets: field images for
// value look-ups, writes into a row of a change-set table, table copies of a layout, and the
// printf-style texts of the few messages that carry "%s" and "%d".

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class CNodeSelection;

namespace noderows {

// Table ids the node commands read and write.
constexpr int16_t kAccordMeetingRoom = 2;
constexpr int16_t kAdministrativeGroups = 4;
constexpr int16_t kQuillGeneral = 39;
constexpr int16_t kGroups = 48;
constexpr int16_t kH323 = 49;
constexpr int16_t kH323EndPoint = 50;
constexpr int16_t kH323PhysicalDevice = 53;
constexpr int16_t kHuntingGroups = 58;
constexpr int16_t kHuntingGroupsDir = 59;
constexpr int16_t kLDAPEntries = 63;
constexpr int16_t kLoginStatus = 71;
constexpr int16_t kMitelPhone = 74;
constexpr int16_t kNodeBase = 76;
constexpr int16_t kTnBridgeMCU = 101;
constexpr int16_t kTnBridgeService = 102;
constexpr int16_t kTolvan = 103;
constexpr int16_t kZRTHWGeneral = 126;

constexpr uint64_t Bit(int n) { return uint64_t(1) << n; }

// The image of a value as the field of the table holds it: a text field takes the text, an
// integer field the number the text spells (false when it spells none or the field is
// neither).
bool FieldImage(const CBaseData& table, int fieldIndex, const std::string& value,
                std::vector<uint8_t>& image);
// Rows, ascending, whose field holds the value (nothing for an unknown field).
std::vector<int> RowsWithValue(const CBaseData& table, const char* field, const std::string& value);
std::vector<int> RowsWithInt(const CBaseData& table, const char* field, int64_t value);

// Writes of one field of row i (unknown fields are ignored).
void SetText(CBaseData& table, int row, const char* field, const std::string& value);
void SetInt(CBaseData& table, int row, const char* field, int64_t value);
// Writes the value spelled as text into the field whatever its type (FieldImage).
void SetValue(CBaseData& table, int row, const char* field, const std::string& value);
// Copies one field's stored value from a row of another table of the same field layout.
void CopyField(CBaseData& to, int toRow, const CBaseData& from, int fromRow, const char* field);
std::string Text(const CBaseData& table, int row, const char* field);
int64_t Int(const CBaseData& table, int row, const char* field);

// An empty table of the source's layout, id and name.
std::unique_ptr<CBaseData> EmptyCopy(const CBaseData& source);
// A table of the source's layout holding copies of those rows under their keys.
std::unique_ptr<CBaseData> CopyOfRows(const CBaseData& source, const std::vector<int>& rows);

// The UniqueID of the selected zone when the selection is exactly one zone item, else -1.
int32_t SelectedZoneId(const CNodeSelection& selection);

// "%s", "%d" and "%ld" in order from the arguments (each taken as text); "%%" stays one "%".
std::string FormatPrintf(const std::string& pattern, std::initializer_list<std::string> args);

}  // namespace noderows
