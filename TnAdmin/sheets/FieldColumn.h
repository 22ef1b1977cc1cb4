#pragma once

// A field of a server table, located once for many rows: the node pages read a field of
// every selected (or every) node.

#include "data/CBaseData.h"

#include <cstdint>
#include <cstring>
#include <string_view>

class FieldColumn {
 public:
  FieldColumn(const CBaseData* table, const char* name)
      : m_at(table ? table->LocateField(name) : CBaseData::FieldLocation{}) {}
  std::string_view Text(const uint8_t* row) const {
    if (row == nullptr || m_at.index < 0) return {};
    const uint8_t* p = row + m_at.offset;
    return {reinterpret_cast<const char*>(p), FieldTextLength(p, m_at.size)};
  }
  // Whether the field holds `text` exactly, read no further than the text's end: the merges
  // compare thousands of rows against their first.
  bool Is(const uint8_t* row, std::string_view text) const {
    if (row == nullptr || m_at.index < 0) return text.empty();
    if (text.size() >= m_at.size) return Text(row) == text;
    const uint8_t* p = row + m_at.offset;
    return std::memcmp(p, text.data(), text.size()) == 0 && p[text.size()] == 0;
  }
  int64_t Int(const uint8_t* row) const {
    if (row == nullptr || m_at.index < 0) return 0;
    return FieldIntValue(row + m_at.offset, m_at.size, m_at.type == FT_BOOL);
  }

 private:
  CBaseData::FieldLocation m_at;
};
