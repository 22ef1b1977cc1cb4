#include "FieldColumn.h"

#include <string>

const ByteFieldValues& ByteValuesOf(const CBaseData* table, const char* field) {
  static const ByteFieldValues kNone;
  if (table == nullptr || field == nullptr) return kNone;
  struct Entry {
    const CBaseData* table = nullptr;
    uint64_t layout = 0, content = 0;
    std::string field;
    ByteFieldValues values;
  };
  // A few tables' columns at once; content stamps are never reused, so a table freed and
  // another made at its address never matches an old entry.
  thread_local Entry entries[4];
  thread_local unsigned next = 0;
  const uint64_t layout = table->GetLayoutStamp();
  const uint64_t content = table->GetContentStamp();
  for (Entry& entry : entries)
    if (entry.table == table && entry.layout == layout && entry.content == content &&
        entry.field == field)
      return entry.values;
  Entry& entry = entries[next++ % 4];
  entry.table = table;
  entry.layout = layout;
  entry.content = content;
  entry.field = field;
  entry.values = {};
  const FieldColumn column(table, field);
  for (int r = 0; r < table->GetRecordCount(); ++r)
    entry.values.present.set(uint8_t(column.Int(table->GetRecord(r))));
  return entry.values;
}
