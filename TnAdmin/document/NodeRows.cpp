/*
 * Converts values given as text or numbers into the raw bytes of a table field and back, and uses
 * those bytes to search and edit rows. FieldImage is the shared conversion: RowsWithValue searches
 * with its image and SetValue stores it, so both spell a value the same way. The writers return
 * silently when the field is unknown, the row is out of range or the value has no image, so a
 * caller gets no sign that nothing changed.
 */
#include "NodeRows.h"

#include "CKernelData.h"
#include "CNodeSelection.h"
#include "NodeItemTypes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace noderows {

namespace {

bool IsTextField(int32_t type) { return type == FT_TEXT; }
bool IsIntegerField(int32_t type) {
  return type == FT_BOOL || type == FT_INT8 || type == FT_INT16 || type == FT_INT32 ||
         type == FT_INT64 || type == FT_TIME;
}

}  // namespace

bool FieldImage(const CBaseData& table, int fieldIndex, const std::string& value,
                std::vector<uint8_t>& image) {
  if (fieldIndex < 0 || fieldIndex >= table.GetFieldCount()) return false;
  const uint16_t size = table.GetFieldSizeByIndex(fieldIndex);
  const int32_t type = table.GetFieldType(fieldIndex);
  // The image spans the full field width and starts zeroed, so a shorter text is padded to the end
  // of the field. A failure further down leaves this zeroed image behind, so only the return value
  // tells whether it can be used.
  image.assign(size, 0);
  if (size == 0) return false;
  if (IsTextField(type)) {
    // At most size - 1 bytes are taken so that the last one stays a terminator: in a 4-byte field
    // "12345" becomes "123".
    std::memcpy(image.data(), value.data(), std::min<size_t>(value.size(), size - 1u));
    return true;
  }
  if (!IsIntegerField(type) || value.empty()) return false;
  // strtoll reports overflow only through errno, which must be cleared first. Leading blanks and a
  // sign pass, but anything after the digits rejects the value, so "12a" has no image.
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(value.c_str(), &end, 10);
  if (errno != 0 || end == nullptr || *end != '\0') return false;
  const int64_t wide = number;
  // Takes the low-order bytes, which come first on little-endian Windows: 258 in a 2-byte field is
  // stored as 02 01.
  std::memcpy(image.data(), &wide, std::min<size_t>(size, sizeof wide));
  return true;
}

std::vector<int> RowsWithValue(const CBaseData& table, const char* field,
                               const std::string& value) {
  std::vector<int> rows;
  std::vector<uint8_t> image;
  const int index = table.GetFieldIndex(field);
  if (FieldImage(table, index, value, image))
    table.FindRowsWithValue(index, image.data(), false, rows);
  return rows;
}

std::vector<int> RowsWithInt(const CBaseData& table, const char* field, int64_t value) {
  return RowsWithValue(table, field, std::to_string(value));
}

void SetText(CBaseData& table, int row, const char* field, const std::string& value) {
  const int index = table.GetFieldIndex(field);
  if (index < 0 || row < 0 || row >= table.GetRecordCount()) return;
  table.SetFieldAt(row, index, value.c_str(), value.size() + 1);
}

void SetInt(CBaseData& table, int row, const char* field, int64_t value) {
  const int index = table.GetFieldIndex(field);
  if (index < 0 || row < 0 || row >= table.GetRecordCount()) return;
  table.SetFieldAt(row, index, &value,
                   std::min<size_t>(sizeof value, table.GetFieldSizeByIndex(index)));
}

void SetValue(CBaseData& table, int row, const char* field, const std::string& value) {
  const int index = table.GetFieldIndex(field);
  std::vector<uint8_t> image;
  if (row < 0 || row >= table.GetRecordCount() || !FieldImage(table, index, value, image)) return;
  table.SetFieldAt(row, index, image.data(), image.size());
}

void CopyField(CBaseData& to, int toRow, const CBaseData& from, int fromRow, const char* field) {
  const CBaseData::FieldLocation target = to.LocateField(field);
  const CBaseData::FieldLocation source = from.LocateField(field);
  // Offsets may differ between the two tables, but size and type must agree because the bytes are
  // copied raw.
  if (target.index < 0 || source.index < 0 || target.size != source.size ||
      target.type != source.type || toRow < 0 || toRow >= to.GetRecordCount() || fromRow < 0 ||
      fromRow >= from.GetRecordCount())
    return;
  to.SetFieldAt(toRow, target.index, from.GetRecord(fromRow) + source.offset, source.size);
}

std::string Text(const CBaseData& table, int row, const char* field) {
  const CBaseData::FieldLocation where = table.LocateField(field);
  if (where.index < 0 || row < 0 || row >= table.GetRecordCount() || where.size == 0) return {};
  const uint8_t* p = table.GetRecord(row) + where.offset;
  return std::string(reinterpret_cast<const char*>(p), FieldTextLength(p, where.size));
}

int64_t Int(const CBaseData& table, int row, const char* field) {
  const CBaseData::FieldLocation where = table.LocateField(field);
  if (where.index < 0 || row < 0 || row >= table.GetRecordCount()) return 0;
  return FieldIntValue(table.GetRecord(row) + where.offset, where.size, where.type == FT_BOOL);
}

std::unique_ptr<CBaseData> EmptyCopy(const CBaseData& source) {
  auto copy = std::make_unique<CBaseData>();
  copy->CopyFieldDefinitions(&source);
  return copy;
}

std::unique_ptr<CBaseData> CopyOfRows(const CBaseData& source, const std::vector<int>& rows) {
  std::unique_ptr<CBaseData> copy = EmptyCopy(source);
  // The row indexes are not range-checked here, so they must be valid for the source.
  for (int row : rows) copy->AddRecord(source.GetRecord(row), source.GetKey(row));
  return copy;
}

int32_t SelectedZoneId(const CNodeSelection& selection) {
  if (selection.GetCount() != 1 || selection.GetType(0) != ITEM_ZONE) return -1;
  const CKernelData* server = selection.GetServer(0);
  if (server == nullptr) return -1;
  const CBaseData* nodes = server->GetTable(kNodeBase);
  const uint8_t* row = server->FindRecord(selection.GetKey(0), kNodeBase);
  return row ? int32_t(CKernelData::RowInt(nodes, row, "UniqueID")) : -1;
}

// Arguments are inserted without being scanned again. Once they run out, a placeholder is copied
// as it stands, as is any other % sequence; surplus arguments are ignored. The pattern "%s: %d%%"
// with "A" and "5" gives "A: 5%".
std::string FormatPrintf(const std::string& pattern, std::initializer_list<std::string> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      const char c = pattern[i + 1];
      if (c == '%') {
        out += '%';
        ++i;
        continue;
      }
      const bool longInt = c == 'l' && i + 2 < pattern.size() && pattern[i + 2] == 'd';
      if ((c == 's' || c == 'd' || longInt) && next != args.end()) {
        out += *next++;
        i += longInt ? 2 : 1;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace noderows
