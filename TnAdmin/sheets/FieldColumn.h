#pragma once

// A field of a server table, located once for many rows: the node pages read a field of
// every selected (or every) node.

#include "data/CBaseData.h"

#include <bitset>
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

// The values a one-byte field holds over a whole table, each as Int reads it (cut to a
// byte). Worked out once for each state of the table: its content stamp moves with every
// write, so the answer holds exactly as long as the rows do. A merge of thousands of rows
// stops looking further once no row of the table could change what it merged.
struct ByteFieldValues {
  std::bitset<256> present;
  // Whether every row holds `value` (or there are none).
  bool OnlyHolds(uint8_t value) const {
    return present.none() || (present.count() == 1 && present.test(value));
  }
};
const ByteFieldValues& ByteValuesOf(const CBaseData* table, const char* field);
