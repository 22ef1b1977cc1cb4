#pragma once

// Reading and writing named fields of a record image of a table, by the table's own field
// layout. An unknown field reads as "" / 0 and is never written.

#include <cstdint>
#include <string>

class CBaseData;

namespace RecordFields {

std::string Text(const CBaseData& table, const uint8_t* record, const char* field);
int64_t Int(const CBaseData& table, const uint8_t* record, const char* field);
// Texts are cut to the field's size with its terminating NUL kept; the rest is zero-filled.
bool SetText(const CBaseData& table, uint8_t* record, const char* field, const std::string& text);
bool SetInt(const CBaseData& table, uint8_t* record, const char* field, int64_t value);

}  // namespace RecordFields
