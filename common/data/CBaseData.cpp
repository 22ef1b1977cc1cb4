#include "data/CBaseData.h"

#include "util/CUnicodeMultibyteHelper.h"
#include "data/LzoCompressor.h"
#include "link/MsgHeader.h"

#include <strings.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

constexpr size_t kMaxRecords = 0xFFFF;
// Below this many rows a look-up scans; from it on it goes through an index.
constexpr int kIndexedRows = 32;
// A deletion that would move more bytes than this leaves the rows in place instead.
constexpr size_t kInPlaceBytes = size_t(256) << 10;
// LZO1X cannot expand input by more than about 255 times; a block claiming more is forged.
constexpr uint64_t kMaxInflation = 256;
constexpr uint64_t kInflationSlack = 4096;

bool IsTextType(int32_t type) { return type == FT_TEXT; }

size_t BoundedLength(const uint8_t* text, size_t limit) {
  const void* nul = std::memchr(text, 0, limit);
  return nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - text) : limit;
}

int CompareTextNoCase(const uint8_t* a, const uint8_t* b, size_t size) {
  return CompareFieldText(a, b, size, true);
}

int CompareTextExact(const uint8_t* a, const uint8_t* b, size_t size) {
  return CompareFieldText(a, b, size, false);
}

// Bytes of the UTF-8 character a lead byte opens, 0 for a byte that opens none.
size_t Utf8SequenceLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A complete, well-formed UTF-8 character of `length` bytes at `p`.
bool IsUtf8Character(const uint8_t* p, size_t length) {
  for (size_t i = 1; i < length; ++i)
    if ((p[i] & 0xC0) != 0x80) return false;
  if (length > 2) {
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    const uint8_t lead = p[0], second = p[1];
    if (lead == 0xE0 && second < 0xA0) return false;
    if (lead == 0xED && second > 0x9F) return false;
    if (lead == 0xF0 && second < 0x90) return false;
    if (lead == 0xF4 && second > 0x8F) return false;
  }
  return true;
}

// For buffers that are copied over in full right away: no fill pass.
CBaseData::Buffer NewUnfilled(size_t bytes) { return CBaseData::NewBuffer(bytes); }

CBaseData::Buffer NewFilled(size_t bytes, uint8_t fill) {
  CBaseData::Buffer buffer = CBaseData::NewBuffer(bytes);
  std::memset(buffer.get(), fill, bytes ? bytes : 1);
  return buffer;
}

}  // namespace

size_t FieldTextLength(const uint8_t* source, size_t available, size_t size) {
  if (source == nullptr || size == 0) return 0;
  const size_t room = size - 1;
  const size_t n = BoundedLength(source, std::min(available, size));
  if (n <= room) return n;
  // The text runs into the terminator's byte: cut it at `room`, unless that splits a
  // character, whose lead byte then lies at most three bytes before the cut.
  for (size_t back = 1; back <= 3 && back <= room; ++back) {
    const size_t start = room - back;
    const uint8_t b = source[start];
    if ((b & 0xC0) == 0x80) continue;
    const size_t length = Utf8SequenceLength(b);
    if (length > back && start + length <= n && IsUtf8Character(source + start, length))
      return start;
    break;
  }
  return room;
}

int CompareFieldText(const uint8_t* a, const uint8_t* b, size_t size, bool ignoreCase) {
  if (size == 0) return 0;
  auto fold = [ignoreCase](int c) { return ignoreCase && c >= 'A' && c <= 'Z' ? c + 32 : c; };
  // No cut reaches below the last four bytes before the terminator: up to there the first
  // difference decides; a NUL in both ends equal texts anywhere.
  const size_t room = size - 1;
  const size_t safe = room > 3 ? room - 3 : 0;
  for (size_t i = 0; i < room; ++i) {
    const int x = fold(a[i]), y = fold(b[i]);
    if (x != y) {
      if (i < safe) return x - y;
      break;
    }
    if (x == 0) return 0;
  }
  // A difference in the last bytes, or texts that run into the terminator: the cut decides.
  const size_t na = FieldTextLength(a, size), nb = FieldTextLength(b, size);
  for (size_t i = safe; i < std::min(na, nb); ++i) {
    const int x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x - y;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

int64_t FieldIntValue(const uint8_t* p, size_t size, bool isBool) {
  switch (size) {
    case 1:
      return isBool ? p[0] : int8_t(p[0]);
    case 2: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 4: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case 8: {
      int64_t v;
      std::memcpy(&v, p, 8);
      return v;
    }
    default:
      return 0;
  }
}

void CBaseData::FreeBuffer::operator()(uint8_t* p) const {
  if (!borrowed) std::free(p);
}

CBaseData::Buffer CBaseData::NewBuffer(size_t bytes) {
  void* p = std::malloc(bytes ? bytes : 1);
  if (p == nullptr) throw std::bad_alloc();
  return Buffer(static_cast<uint8_t*>(p));
}

void CBaseData::AdviseHugePages(void* p, size_t bytes) {
  // A large server's database arrives as tens of megabytes of fresh memory: faulting it in
  // by 2 MB pages instead of 4 KB ones spares most of the kernel's per-page work. Only the
  // short-lived inflation buffer asks for it; on long-lived tables it slowed later merges.
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  if (bytes < 4 * kHuge) return;
  const uintptr_t begin = (uintptr_t(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (uintptr_t(p) + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

namespace {
uint64_t NewLayoutStamp() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

CBaseData::CBaseData() : m_layoutStamp(NewLayoutStamp()) {}

CBaseData::~CBaseData() = default;

// ---------------------------------------------------------------------------------------
// Field definition

void CBaseData::InvalidateLayoutCaches() {
  m_layoutStamp = NewLayoutStamp();
  m_keyComponentsValid = false;
  m_descriptorCache.clear();
}

bool CBaseData::AddField(const char* name, uint16_t size, int32_t type, uint8_t isKey,
                         uint8_t growNow) {
  if (IsTextType(type)) size = static_cast<uint16_t>(size * m_charWidth);
  Settle();
  m_indexes.clear();
  m_fields.push_back({name ? name : "", size, type});
  // Records already held get the new field zero-filled at the end of each record (and of
  // each key entry), so the packed layout never runs past its buffers.
  const bool relayout = growNow == 1 || (m_count > 0 && m_records);
  if (relayout && m_records) {
    size_t n = std::max<size_t>(m_count, 1);
    size_t newLength = size_t(m_recordLength) + size;
    auto grown = NewFilled(n * newLength, 0);
    for (size_t i = 0; i < n && (i + 1) * m_recordLength <= m_recordsSize; ++i)
      std::memcpy(grown.get() + i * newLength, m_records.get() + i * m_recordLength,
                  m_recordLength);
    m_records = std::move(grown);
    m_recordsSize = n * newLength;
  }
  if (isKey) {
    if (relayout && m_keys && m_keyLength > 0) {
      size_t n = std::max<size_t>(m_count, 1);
      size_t newLength = size_t(m_keyLength) + size;
      auto grown = NewFilled(n * newLength, 0);
      for (size_t i = 0; i < n && (i + 1) * m_keyLength <= m_keysSize; ++i)
        std::memcpy(grown.get() + i * newLength, m_keys.get() + i * m_keyLength, m_keyLength);
      m_keys = std::move(grown);
      m_keysSize = n * newLength;
    } else if (relayout && m_records) {
      size_t n = std::max<size_t>(m_count, 1);
      m_keys = NewFilled(n * size, 0);
      m_keysSize = n * size;
    }
    m_keyFields.push_back(name ? name : "");
    m_keyLength += size;
  }
  m_recordLength += size;
  InvalidateLayoutCaches();
  return true;
}

void CBaseData::CopyFieldDefinitions(const CBaseData* source) {
  if (source == nullptr || source == this) return;
  m_indexes.clear();
  m_fields = source->m_fields;
  m_keyFields = source->m_keyFields;
  m_recordLength = source->m_recordLength;
  m_keyLength = source->m_keyLength;
  m_tableId = source->GetTableId();
  std::memset(m_tableName, 0, sizeof m_tableName);
  if (const char* name = source->GetTableName())
    std::memcpy(m_tableName, name, strnlen(name, kTableNameLength));
  InvalidateLayoutCaches();
}

// ---------------------------------------------------------------------------------------
// Lookups

int CBaseData::GetFieldIndex(const char* name) const {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < m_fields.size(); ++i)
    if (m_fields[i].name == name) return static_cast<int>(i);
  return -1;
}

CBaseData::FieldLocation CBaseData::LocateField(const char* name) const {
  FieldLocation place;
  place.index = GetFieldIndex(name);
  if (place.index < 0) return place;
  place.offset = GetFieldOffset(place.index);
  place.size = GetFieldSizeByIndex(place.index);
  place.type = GetFieldType(place.index);
  if (uint64_t(place.offset) + place.size > GetRecordLength()) place.index = -1;
  return place;
}

int CBaseData::GetKeyFieldIndex(const char* name) const {
  if (name == nullptr) return -1;
  for (size_t i = m_keyFields.size(); i-- > 0;)
    if (m_keyFields[i] == name) return static_cast<int>(i);
  return -1;
}

const char* CBaseData::GetFieldName(int index) const {
  if (index < 0 || size_t(index) >= m_fields.size()) return nullptr;
  return m_fields[index].name.c_str();
}

const char* CBaseData::GetKeyFieldName(int position) const {
  if (position < 0 || size_t(position) >= m_keyFields.size()) return nullptr;
  return m_keyFields[position].c_str();
}

uint16_t CBaseData::GetFieldSize(const char* name) const {
  return GetFieldSizeByIndex(GetFieldIndex(name));
}

uint16_t CBaseData::GetFieldSizeByIndex(int index) const {
  if (index < 0 || size_t(index) >= m_fields.size()) return 0;
  return m_fields[index].size;
}

int32_t CBaseData::GetFieldType(int index) const {
  if (index < 0 || size_t(index) >= m_fields.size()) return 0;
  return m_fields[index].type;
}

uint32_t CBaseData::GetFieldOffset(int index) const {
  uint32_t offset = 0;
  for (int i = 0; i < index && size_t(i) < m_fields.size(); ++i) offset += m_fields[i].size;
  return offset;
}

bool CBaseData::FieldInRecord(int index) const {
  if (index < 0 || size_t(index) >= m_fields.size()) return false;
  return uint64_t(GetFieldOffset(index)) + m_fields[index].size <= m_recordLength;
}

uint8_t* CBaseData::GetFieldPtr(const char* name) {
  return GetFieldPtrByIndex(GetFieldIndex(name));
}

uint8_t* CBaseData::GetFieldPtrByIndex(int index) {
  if (!m_records || m_cursor >= m_count || !FieldInRecord(index)) return nullptr;
  return GetCurrentRecord() + GetFieldOffset(index);
}

const std::vector<CBaseData::KeyComponent>& CBaseData::KeyComponents() const {
  if (!m_keyComponentsValid) {
    m_keyComponents.clear();
    uint32_t offset = 0;
    for (const std::string& name : m_keyFields) {
      int index = GetFieldIndex(name.c_str());
      uint16_t size = GetFieldSizeByIndex(index);
      m_keyComponents.push_back({index, offset, size});
      offset += size;
    }
    m_keyComponentsValid = true;
  }
  return m_keyComponents;
}

int CBaseData::GetKeyComponentOffset(const char* keyFieldName) const {
  int position = GetKeyFieldIndex(keyFieldName);
  if (position < 0) return -1;
  const KeyComponent& c = KeyComponents()[position];
  if (uint64_t(c.offset) + c.size > m_keyLength) return -1;
  return static_cast<int>(c.offset);
}

uint8_t* CBaseData::GetKeyFieldPtr(const char* keyFieldName) {
  int offset = GetKeyComponentOffset(keyFieldName);
  if (offset < 0 || !m_keys || m_cursor >= m_count) return nullptr;
  return GetCurrentKey() + offset;
}

bool CBaseData::GetKeyValue(const char* keyFieldName, void* destination) const {
  int offset = GetKeyComponentOffset(keyFieldName);
  if (offset < 0 || !m_keys || m_cursor >= m_count || destination == nullptr) return false;
  const KeyComponent& c = KeyComponents()[GetKeyFieldIndex(keyFieldName)];
  std::memcpy(destination, GetKey(m_cursor) + offset, c.size);
  return true;
}

// ---------------------------------------------------------------------------------------
// Values

void CBaseData::WriteFieldBytes(uint8_t* at, const FIELD_DESCRIPTION& field, const void* source,
                                size_t sourceWidth) {
  const uint8_t* src = static_cast<const uint8_t*>(source);
  size_t width = std::min<size_t>(sourceWidth, field.size);
  if (IsTextType(field.type)) {
    if (field.size == 0) return;
    const size_t n = FieldTextLength(src, width, field.size);
    std::memmove(at, src, n);
    std::memset(at + n, 0, field.size - n);
    return;
  }
  std::memcpy(at, src, width);
  if (width < field.size) std::memset(at + width, 0, field.size - width);
}

bool CBaseData::SetFieldByIndex(int index, const void* source) {
  if (source == nullptr || !m_records || m_cursor >= m_count || !FieldInRecord(index)) return false;
  Unindex(SlotOf(m_cursor), kRecordIndexes, index);
  WriteFieldBytes(GetCurrentRecord() + GetFieldOffset(index), m_fields[index], source,
                  m_fields[index].size);
  Reindex(SlotOf(m_cursor), kRecordIndexes, index);
  return true;
}

bool CBaseData::SetField(const char* name, const void* source) {
  int index = GetFieldIndex(name);
  if (index < 0) return false;
  return SetFieldByIndex(index, source);
}

bool CBaseData::SetKeyField(const char* keyFieldName, const void* source) {
  int offset = GetKeyComponentOffset(keyFieldName);
  if (offset < 0 || source == nullptr || !m_keys || m_cursor >= m_count) return false;
  const KeyComponent& c = KeyComponents()[GetKeyFieldIndex(keyFieldName)];
  if (c.fieldIndex < 0) return false;
  Unindex(SlotOf(m_cursor), kKeyIndexes);
  WriteFieldBytes(GetCurrentKey() + offset, m_fields[c.fieldIndex], source, c.size);
  Reindex(SlotOf(m_cursor), kKeyIndexes);
  return true;
}

bool CBaseData::GetFieldValue(const char* name, void* destination) {
  int index = GetFieldIndex(name);
  if (index < 0 || destination == nullptr) return false;
  const FIELD_DESCRIPTION& field = m_fields[index];
  uint64_t position = GetFieldOffset(index) + uint64_t(m_cursor) * m_recordLength;
  if (position >= field.size + uint64_t(m_count) * m_recordLength) return false;
  if (!m_records) return true;
  if (m_cursor >= m_count || !FieldInRecord(index)) return false;
  uint8_t* at = GetCurrentRecord() + GetFieldOffset(index);
  if (IsTextType(field.type)) {
    if (field.size == 0) return true;
    // The field's last byte is its terminator; the text keeps it, also when a cut backs off.
    const size_t n = FieldTextLength(at, field.size);
    at[n] = 0;
    at[field.size - 1] = 0;
    std::memcpy(destination, at, n);
    std::memset(static_cast<uint8_t*>(destination) + n, 0, field.size - n);
    return true;
  }
  std::memcpy(destination, at, field.size);
  return true;
}

void CBaseData::SetCurrentRecord(const void* recordImage) {
  if (recordImage == nullptr || !m_records || m_cursor >= m_count) return;
  Unindex(SlotOf(m_cursor), kRecordIndexes);
  std::memcpy(GetCurrentRecord(), recordImage, m_recordLength);
  Reindex(SlotOf(m_cursor), kRecordIndexes);
}

bool CBaseData::GetTyped(const char* name, void* value, size_t width) const {
  int index = GetFieldIndex(name);
  if (index < 0 || !m_records || m_count == 0 || m_cursor >= m_count || !FieldInRecord(index))
    return false;
  const uint8_t* at = GetRecord(m_cursor) + GetFieldOffset(index);
  size_t n = std::min<size_t>(width, m_fields[index].size);
  std::memset(value, 0, width);
  std::memcpy(value, at, n);
  return true;
}

bool CBaseData::SetTyped(const char* name, const void* value, size_t width) {
  int index = GetFieldIndex(name);
  if (index < 0) return false;
  std::vector<uint8_t> buffer(std::max<size_t>(m_fields[index].size, 1), 0);
  std::memcpy(buffer.data(), value, std::min<size_t>(width, m_fields[index].size));
  return SetField(name, buffer.data());
}

bool CBaseData::GetChar(const char* name, char& value) const { return GetTyped(name, &value, 1); }
bool CBaseData::SetChar(const char* name, char value) { return SetTyped(name, &value, 1); }
bool CBaseData::GetByte(const char* name, uint8_t& value) const {
  return GetTyped(name, &value, 1);
}
bool CBaseData::SetByte(const char* name, uint8_t value) { return SetTyped(name, &value, 1); }
bool CBaseData::GetBool(const char* name, bool& value) const {
  uint8_t raw = 0;
  if (!GetTyped(name, &raw, 1)) return false;
  value = raw != 0;
  return true;
}
bool CBaseData::SetBool(const char* name, bool value) {
  uint8_t raw = value ? 1 : 0;
  return SetTyped(name, &raw, 1);
}
bool CBaseData::GetShort(const char* name, int16_t& value) const {
  return GetTyped(name, &value, 2);
}
bool CBaseData::SetShort(const char* name, int16_t value) { return SetTyped(name, &value, 2); }
bool CBaseData::GetLong(const char* name, int32_t& value) const {
  return GetTyped(name, &value, 4);
}
bool CBaseData::SetLong(const char* name, int32_t value) { return SetTyped(name, &value, 4); }
bool CBaseData::GetULong(const char* name, uint32_t& value) const {
  return GetTyped(name, &value, 4);
}
bool CBaseData::SetULong(const char* name, uint32_t value) { return SetTyped(name, &value, 4); }
bool CBaseData::GetInt64(const char* name, int64_t& value) const {
  return GetTyped(name, &value, 8);
}
bool CBaseData::SetInt64(const char* name, int64_t value) { return SetTyped(name, &value, 8); }
bool CBaseData::GetDouble(const char* name, double& value) const {
  return GetTyped(name, &value, 8);
}
bool CBaseData::SetDouble(const char* name, double value) { return SetTyped(name, &value, 8); }

bool CBaseData::GetString(const char* name, void* destination) const {
  int index = GetFieldIndex(name);
  if (index < 0 || destination == nullptr || !m_records || m_cursor >= m_count ||
      !FieldInRecord(index))
    return false;
  std::memcpy(destination, GetRecord(m_cursor) + GetFieldOffset(index), m_fields[index].size);
  return true;
}

bool CBaseData::SetValue(const char* name, const void* source) {
  if (name == nullptr || source == nullptr) return false;
  return SetField(name, source);
}

bool CBaseData::GetText(const char* name, std::string& value) const {
  int index = GetFieldIndex(name);
  if (index < 0 || !m_records || m_cursor >= m_count || !FieldInRecord(index)) return false;
  const uint8_t* at = GetRecord(m_cursor) + GetFieldOffset(index);
  value.assign(reinterpret_cast<const char*>(at), FieldTextLength(at, m_fields[index].size));
  return true;
}

std::string CBaseData::GetText(const char* name) const {
  std::string value;
  GetText(name, value);
  return value;
}

bool CBaseData::SetText(const char* name, const std::string& value) {
  int index = GetFieldIndex(name);
  if (index < 0 || !m_records || m_cursor >= m_count || !FieldInRecord(index)) return false;
  Unindex(SlotOf(m_cursor), kRecordIndexes, index);
  WriteFieldBytes(GetCurrentRecord() + GetFieldOffset(index), m_fields[index], value.c_str(),
                  value.size() + 1);
  Reindex(SlotOf(m_cursor), kRecordIndexes, index);
  return true;
}

// ---------------------------------------------------------------------------------------
// Cursor

void CBaseData::ResetFlagsByCount() { m_atBegin = m_atEnd = (m_count == 0); }

bool CBaseData::MoveFirst() {
  m_cursor = 0;
  if (m_count == 0) {
    m_atBegin = m_atEnd = 1;
    return false;
  }
  m_atBegin = m_atEnd = 0;
  return true;
}

bool CBaseData::MoveLast() {
  if (m_count == 0) {
    m_cursor = 0;
    m_atBegin = m_atEnd = 1;
    return false;
  }
  m_cursor = m_count - 1;
  m_atBegin = m_atEnd = 0;
  return true;
}

bool CBaseData::MoveNext() {
  if (m_cursor + 1 < m_count) {
    ++m_cursor;
    m_atBegin = m_atEnd = 0;
    return true;
  }
  m_atEnd = 1;
  return false;
}

bool CBaseData::MovePrev() {
  if (m_cursor == 0) {
    m_atBegin = 1;
    return false;
  }
  --m_cursor;
  m_atBegin = m_atEnd = 0;
  return true;
}

void CBaseData::SetCursor(int i) {
  if (i >= 0 && i < m_count) m_cursor = static_cast<uint16_t>(i);
  ResetFlagsByCount();
}

bool CBaseData::IsEOF() {
  if (m_count == 0) m_atEnd = 1;
  return m_atEnd != 0;
}

bool CBaseData::IsBOF() {
  if (m_count == 0) m_atBegin = 1;
  return m_atBegin != 0;
}

// ---------------------------------------------------------------------------------------
// Records and keys

void CBaseData::ReallocKeepingPrefix(size_t newRecords, size_t newKeys) {
  // Storage grows geometrically underneath so that repeated additions stay linear; the
  // visible capacity follows the table's own growth rule. The room beyond the rows is not
  // filled: every added row is written whole, and untouched pages of a large table cost
  // nothing until rows reach them.
  size_t needRecords = newRecords * m_recordLength;
  if (m_split != 0 ||
      (m_records && m_records.get_deleter().borrowed && m_recordsSize < needRecords)) {
    GrowPastReadRows(std::max(newRecords, newKeys));
    return;
  }
  if (!m_records || m_recordsSize < needRecords) {
    size_t bytes = std::max(needRecords, m_recordsSize + m_recordsSize / 2);
    if (m_records && m_records.get_deleter().borrowed) {
      auto grown = NewUnfilled(bytes);
      std::memcpy(grown.get(), m_records.get(), std::min(m_recordsSize, bytes));
      m_records = std::move(grown);
    } else if (m_records) {
      // realloc moves large tables by remapping their pages instead of copying them.
      void* grown = std::realloc(m_records.get(), bytes ? bytes : 1);
      if (grown == nullptr) throw std::bad_alloc();
      (void)m_records.release();
      m_records.reset(static_cast<uint8_t*>(grown));
    } else {
      m_records = NewFilled(bytes, 0);
    }
    m_recordsSize = bytes;
  }
  size_t needKeys = newKeys * m_keyLength;
  if (m_keyLength != 0 && (!m_keys || m_keysSize < needKeys)) {
    size_t bytes = std::max(needKeys, m_keysSize + m_keysSize / 2);
    auto grown = NewFilled(bytes, 0);
    if (m_keys) std::memcpy(grown.get(), m_keys.get(), std::min(m_keysSize, bytes));
    m_keys = std::move(grown);
    m_keysSize = bytes;
  }
  DropArenaIfUnused();
}

void CBaseData::GrowPastReadRows(size_t slots) {
  // The rows read in place stay there: copying a large table out of a received message at
  // its first new row would cost as much as the message.
  if (m_split == 0) m_split = SlotsInUse();
  auto grow = [&](Buffer& buffer, size_t& size, size_t length) {
    const size_t need = (slots - m_split) * length;
    if (length == 0 || (buffer && size >= need)) return;
    const size_t bytes = std::max({need, size + size / 2, 16 * length});
    void* grown = std::realloc(buffer.get(), bytes);
    if (grown == nullptr) throw std::bad_alloc();
    (void)buffer.release();
    buffer.reset(static_cast<uint8_t*>(grown));
    size = bytes;
  };
  grow(m_more, m_moreSize, m_recordLength);
  if (m_keys) grow(m_moreKeys, m_moreKeysSize, m_keyLength);
}

uint8_t* CBaseData::AddRecord(const void* record, const void* key) {
  if (m_count >= kMaxRecords) return nullptr;
  if (m_count == 0 || m_count >= m_capacity) m_capacity = m_count + m_growth;
  // A new row takes the slot after the last one in use, dead or not. (Deletions pack the
  // rows before as many slots are dead as live, so the slots stay below twice the rows.)
  if (!m_slotOf.empty() && m_slots >= 2 * kMaxRecords) Settle();
  const size_t slot = m_slotOf.empty() ? m_count : m_slots;
  ReallocKeepingPrefix(slot + 1, slot + 1);
  if (!m_slotOf.empty()) {
    m_slotOf.push_back(static_cast<uint32_t>(slot));
    m_rowOf.push_back(m_count);
    ++m_slots;
  }
  m_cursor = m_count;
  ++m_count;
  uint8_t* at = GetRecord(m_cursor);
  if (record)
    std::memcpy(at, record, m_recordLength);
  else
    std::memset(at, 0, m_recordLength);
  if (m_keyLength != 0) {
    if (key)
      std::memcpy(GetKey(m_cursor), key, m_keyLength);
    else
      BuildKeyOfSlot(slot);
  }
  Reindex(slot, kAllIndexes);
  m_atBegin = m_atEnd = 0;
  return m_records.get();
}

uint8_t* CBaseData::AppendRecords(const CBaseData* source, int n) {
  if (source == nullptr || !source->m_records || (source->m_keyLength != 0 && !source->m_keys))
    return m_records.get();
  // Rows of another layout would be cut or run past the records: refuse them.
  if (source->m_recordLength != m_recordLength || source->m_keyLength != m_keyLength)
    return nullptr;
  n = std::min<int>(n, source->m_count);
  if (n <= 0) return m_records.get();
  if (size_t(m_count) + n > kMaxRecords) return nullptr;
  Settle();
  source->Packed();
  // Copy first: the source may be this table.
  std::vector<uint8_t> rows(source->m_records.get(),
                            source->m_records.get() + size_t(n) * m_recordLength);
  std::vector<uint8_t> keys;
  if (m_keyLength)
    keys.assign(source->m_keys.get(), source->m_keys.get() + size_t(n) * m_keyLength);
  size_t total = size_t(m_count) + n;
  ReallocKeepingPrefix(total, total);
  if (!rows.empty()) std::memcpy(GetRecord(m_count), rows.data(), rows.size());
  if (!keys.empty()) std::memcpy(GetKey(m_count), keys.data(), keys.size());
  for (size_t slot = m_count; slot < total; ++slot) Reindex(slot, kAllIndexes);
  m_count = static_cast<uint16_t>(total);
  m_capacity = m_count;
  m_atBegin = m_atEnd = 0;
  return m_records.get();
}

uint8_t* CBaseData::SetRecords(const uint8_t* records, size_t recordBytes, const uint8_t* keys,
                               size_t keyBytes) {
  DropRowState();
  m_records.reset();
  m_recordsSize = 0;
  m_keys.reset();
  m_keysSize = 0;
  m_arena.reset();
  m_descriptorCache.clear();
  m_count = m_capacity = m_cursor = 0;
  if (records == nullptr || recordBytes == 0 || m_recordLength == 0 ||
      recordBytes / m_recordLength > kMaxRecords) {
    ResetFlagsByCount();
    return nullptr;
  }
  size_t count = recordBytes / m_recordLength;
  if (count == 0) {
    ResetFlagsByCount();
    return nullptr;
  }
  m_records = NewUnfilled(count * m_recordLength);
  m_recordsSize = count * m_recordLength;
  std::memcpy(m_records.get(), records, m_recordsSize);
  m_count = m_capacity = static_cast<uint16_t>(count);
  if (m_keyLength != 0) {
    m_keysSize = count * m_keyLength;
    if (keys != nullptr && keyBytes >= m_keysSize) {
      m_keys = NewUnfilled(m_keysSize);
      std::memcpy(m_keys.get(), keys, m_keysSize);
    } else {
      m_keys = NewFilled(m_keysSize, 0);
      BuildKeys(false);
    }
  }
  m_cursor = 0;
  m_atBegin = m_atEnd = 0;
  return m_records.get();
}

bool CBaseData::CopyFrom(const CBaseData* source, int n) {
  if (source != nullptr) source->Packed();
  DropRowState();
  m_records.reset();
  m_recordsSize = 0;
  m_keys.reset();
  m_keysSize = 0;
  m_arena.reset();
  m_count = m_capacity = m_cursor = 0;
  if (source == nullptr || source == this) {
    ResetFlagsByCount();
    return source == this;
  }
  CopyFieldDefinitions(source);
  if (!source->m_records || (source->m_keyLength != 0 && !source->m_keys)) {
    ResetFlagsByCount();
    return true;
  }
  size_t count = (n < 0) ? source->m_count : std::min<size_t>(n, source->m_count);
  if (count == 0 || m_recordLength == 0) {
    ResetFlagsByCount();
    return true;
  }
  m_records = NewUnfilled(count * m_recordLength);
  m_recordsSize = count * m_recordLength;
  std::memcpy(m_records.get(), source->m_records.get(), m_recordsSize);
  if (m_keyLength != 0) {
    m_keys = NewUnfilled(count * m_keyLength);
    m_keysSize = count * m_keyLength;
    std::memcpy(m_keys.get(), source->m_keys.get(), m_keysSize);
  }
  m_count = m_capacity = static_cast<uint16_t>(count);
  m_cursor = 0;
  m_atBegin = m_atEnd = 0;
  return true;
}

std::unique_ptr<CBaseData> CBaseData::NewView() const {
  Packed();
  auto view = std::make_unique<CBaseData>();
  view->CopyFieldDefinitions(this);
  view->m_records = Buffer(m_records.get(), FreeBuffer{true});
  // Sized to the rows, so that a view that grows copies instead of writing past them.
  view->m_recordsSize = size_t(m_count) * m_recordLength;
  view->m_keys = Buffer(m_keys.get(), FreeBuffer{true});
  view->m_keysSize = size_t(m_count) * m_keyLength;
  view->m_count = m_count;
  view->m_cursor = m_cursor;
  view->m_capacity = m_capacity;
  view->m_growth = m_growth;
  view->m_charWidth = m_charWidth;
  view->m_descriptorCache = m_descriptorCache;
  view->m_descriptorsIncluded = m_descriptorsIncluded;
  view->m_atBegin = m_atBegin;
  view->m_atEnd = m_atEnd;
  view->m_arena = m_arena;
  return view;
}

void CBaseData::DropArenaIfUnused() {
  if (m_arena && !IsView()) m_arena.reset();
}

void CBaseData::OwnBuffers() {
  if (m_split != 0) {
    // One buffer again, every slot where it was.
    const size_t slots = SlotsInUse();
    auto join = [&](Buffer& first, const Buffer& more, size_t& size, size_t length) {
      auto joined = NewUnfilled(std::max<size_t>(slots * length, 1));
      std::memcpy(joined.get(), first.get(), m_split * length);
      if (slots > m_split)
        std::memcpy(joined.get() + m_split * length, more.get(), (slots - m_split) * length);
      first = std::move(joined);
      size = slots * length;
    };
    join(m_records, m_more, m_recordsSize, m_recordLength);
    if (m_keyLength != 0 && m_keys) join(m_keys, m_moreKeys, m_keysSize, m_keyLength);
    m_split = 0;
    m_more.reset();
    m_moreKeys.reset();
    m_moreSize = m_moreKeysSize = 0;
  }
  if (m_records && m_records.get_deleter().borrowed) {
    auto own = NewUnfilled(std::max<size_t>(m_recordsSize, 1));
    std::memcpy(own.get(), m_records.get(), m_recordsSize);
    m_records = std::move(own);
  }
  if (m_keys && m_keys.get_deleter().borrowed) {
    auto own = NewUnfilled(std::max<size_t>(m_keysSize, 1));
    std::memcpy(own.get(), m_keys.get(), m_keysSize);
    m_keys = std::move(own);
  }
  DropArenaIfUnused();
}

void CBaseData::SettleAsCopy() {
  FreeWireBlock();
  m_capacity = m_count;
  m_cursor = 0;
  m_descriptorsIncluded = 0;
  ResetFlagsByCount();
}

bool CBaseData::CopyTable(const CBaseData* source) {
  CopyFrom(source, -1);
  if (source != nullptr && source != this) {
    m_descriptorCache = source->m_descriptorCache;
    m_growth = source->m_growth;
    m_charWidth = source->m_charWidth;
  }
  ResetFlagsByCount();
  return true;
}

void CBaseData::Reserve(int rows) {
  if (m_count != 0 || m_records || m_keys || m_recordLength == 0 || rows <= 0) return;
  const size_t n = std::min<size_t>(size_t(rows), kMaxRecords);
  // Every added row is written whole; pages of the room never reached cost nothing.
  m_records = NewUnfilled(n * m_recordLength);
  m_recordsSize = n * m_recordLength;
  if (m_keyLength != 0) {
    m_keys = NewFilled(n * m_keyLength, 0);
    m_keysSize = n * m_keyLength;
  }
}

bool CBaseData::AllocateRecords(int n) {
  DropRowState();
  m_records.reset();
  m_recordsSize = 0;
  m_keys.reset();
  m_keysSize = 0;
  m_arena.reset();
  m_count = m_capacity = 0;
  if (n < 1 || size_t(n) > kMaxRecords) return false;
  m_records = NewFilled(size_t(n) * m_recordLength, 0);
  m_recordsSize = size_t(n) * m_recordLength;
  if (m_keyLength != 0) {
    m_keys = NewFilled(size_t(n) * m_keyLength, 0);
    m_keysSize = size_t(n) * m_keyLength;
  }
  m_count = m_capacity = static_cast<uint16_t>(n);
  return true;
}

void CBaseData::BuildKeyOfSlot(size_t slot) {
  uint8_t* record = RecordAt(slot);
  uint8_t* key = KeyAt(slot);
  for (const KeyComponent& c : KeyComponents()) {
    if (c.fieldIndex < 0 || !FieldInRecord(c.fieldIndex) ||
        uint64_t(c.offset) + c.size > m_keyLength)
      continue;
    const FIELD_DESCRIPTION& field = m_fields[c.fieldIndex];
    // A text component is cut as the field reads: the record stays as it is.
    WriteFieldBytes(key + c.offset, field, record + GetFieldOffset(c.fieldIndex), field.size);
  }
}

void CBaseData::BuildKeys(bool currentOnly) {
  if (m_keyLength == 0 || !m_records || !m_keys || m_count == 0) return;
  if (currentOnly) {
    if (m_cursor >= m_count) return;
    const size_t slot = SlotOf(m_cursor);
    Unindex(slot, kKeyIndexes);
    BuildKeyOfSlot(slot);
    Reindex(slot, kKeyIndexes);
    return;
  }
  for (int i = 0; i < m_count; ++i) BuildKeyOfSlot(SlotOf(i));
  // Every key may have moved: the key indexes are built again when next asked.
  m_indexes.erase(std::remove_if(m_indexes.begin(), m_indexes.end(),
                                 [](const auto& index) { return index->inKey; }),
                  m_indexes.end());
  m_cursor = 0;
  ResetFlagsByCount();
}

void CBaseData::BuildKeysOf(const std::vector<int>& rows) {
  if (m_keyLength == 0 || !m_records || !m_keys || m_count == 0) return;
  for (int row : rows) {
    if (row < 0 || row >= m_count) continue;
    m_cursor = static_cast<uint16_t>(row);
    BuildKeys(true);
  }
  m_cursor = 0;
  ResetFlagsByCount();
}

void CBaseData::SetFieldInAllRecords(const char* name, const void* value) {
  for (int i = 0; i < m_count; ++i) {
    m_cursor = static_cast<uint16_t>(i);
    SetField(name, value);
  }
  m_cursor = 0;
  ResetFlagsByCount();
}

bool CBaseData::ReplaceFieldValue(const char* name, const void* oldValue, const void* newValue) {
  int index = GetFieldIndex(name);
  bool any = false;
  if (index >= 0 && oldValue && newValue && m_records && FieldInRecord(index)) {
    const FIELD_DESCRIPTION& field = m_fields[index];
    uint32_t offset = GetFieldOffset(index);
    for (int i = 0; i < m_count; ++i) {
      const uint8_t* at = GetRecord(i) + offset;
      const uint8_t* old = static_cast<const uint8_t*>(oldValue);
      bool equal = IsTextType(field.type) ? CompareTextExact(at, old, field.size) == 0
                                          : std::memcmp(at, old, field.size) == 0;
      if (!equal) continue;
      m_cursor = static_cast<uint16_t>(i);
      any = SetField(name, newValue) || any;
    }
  }
  m_cursor = 0;
  ResetFlagsByCount();
  return any;
}

void CBaseData::DeleteWhere(const char* name, const void* value) {
  int index = GetFieldIndex(name);
  if (index < 0 || value == nullptr) return;
  if (m_records && FieldInRecord(index)) {
    const FIELD_DESCRIPTION& field = m_fields[index];
    uint32_t offset = GetFieldOffset(index);
    const uint8_t* wanted = static_cast<const uint8_t*>(value);
    for (int i = m_count - 1; i >= 0; --i) {
      if (!m_records) break;
      const uint8_t* at = GetRecord(i) + offset;
      bool equal = IsTextType(field.type) ? CompareTextExact(at, wanted, field.size) == 0
                                          : std::memcmp(at, wanted, field.size) == 0;
      if (equal) DeleteRecord(i);
    }
  }
  m_cursor = 0;
  ResetFlagsByCount();
}

bool CBaseData::DeleteCurrentRecord() {
  if (m_count == 0 || m_cursor >= m_count) return true;
  if (m_count == 1) {
    OwnBuffers();
    DropRowState();
    m_records.reset();
    m_recordsSize = 0;
    m_keys.reset();
    m_keysSize = 0;
    m_count = m_cursor = m_capacity = 0;
    m_atBegin = m_atEnd = 1;
    return true;
  }
  Unindex(SlotOf(m_cursor), kAllIndexes);
  if (KeepsRowsInPlace(m_count - 1 - m_cursor)) {
    DropFromOrder({int(m_cursor)});
    if (m_cursor == m_count - 1) {
      if (m_cursor > 0) --m_cursor;
      m_atEnd = 1;
    } else if (m_cursor == 0) {
      m_atBegin = 1;
    }
    --m_count;
    SettleIfMostlyDead();
    return true;
  }
  OwnBuffers();  // a view deletes from its own copy
  if (m_cursor == m_count - 1) {
    std::memset(GetRecord(m_cursor), 0, m_recordLength);
    if (m_keys && m_keyLength) std::memset(GetKey(m_cursor), 0, m_keyLength);
    if (m_cursor > 0) --m_cursor;
    --m_count;
    m_atEnd = 1;
    return true;
  }
  size_t after = size_t(m_count - 1 - m_cursor);
  std::memmove(GetRecord(m_cursor), GetRecord(m_cursor + 1), after * m_recordLength);
  std::memset(GetRecord(m_count - 1), 0, m_recordLength);
  if (m_keys && m_keyLength) {
    std::memmove(GetKey(m_cursor), GetKey(m_cursor + 1), after * m_keyLength);
    std::memset(GetKey(m_count - 1), 0, m_keyLength);
  }
  if (m_cursor == 0) m_atBegin = 1;
  --m_count;
  return true;
}

bool CBaseData::DeleteRecord(int i) {
  if (i < 0 || i >= m_count) return false;
  m_cursor = static_cast<uint16_t>(i);
  return DeleteCurrentRecord();
}

int CBaseData::DeleteRecords(const std::vector<int>& rows) {
  // The rows to delete, ascending, and each first mention of one in the order given; the
  // work is in proportion to them, not to the table.
  std::vector<int> ascending;
  ascending.reserve(rows.size());
  for (int i : rows)
    if (i >= 0 && i < m_count) ascending.push_back(i);
  std::sort(ascending.begin(), ascending.end());
  ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
  if (ascending.empty()) return 0;
  auto rankOf = [&](int i) {
    return size_t(std::lower_bound(ascending.begin(), ascending.end(), i) - ascending.begin());
  };
  std::vector<uint8_t> taken(ascending.size(), 0);
  std::vector<int> order;
  order.reserve(ascending.size());
  for (int i : rows) {
    if (i < 0 || i >= m_count || taken[rankOf(i)]) continue;
    taken[rankOf(i)] = 1;
    order.push_back(i);
  }
  const int n = static_cast<int>(order.size());

  // The cursor and flags as one-by-one deletion leaves them: each row's index at its turn
  // is its original index less the earlier-deleted rows before it (counted with a Fenwick
  // tree over the ranks of the deleted rows).
  const int ranks = static_cast<int>(ascending.size());
  std::vector<int> tree(size_t(ranks) + 1, 0);
  int count = m_count, cursor = m_cursor;
  uint8_t atBegin = m_atBegin, atEnd = m_atEnd;
  for (int original : order) {
    const int rank = static_cast<int>(rankOf(original));
    int before = 0;
    for (int j = rank; j > 0; j -= j & -j) before += tree[j];
    for (int j = rank + 1; j <= ranks; j += j & -j) ++tree[j];
    const int at = original - before;
    if (count == 1) {
      cursor = 0;
      atBegin = atEnd = 1;
    } else if (at == count - 1) {
      cursor = at > 0 ? at - 1 : at;
      atEnd = 1;
    } else {
      cursor = at;
      if (at == 0) atBegin = 1;
    }
    --count;
  }

  if (count == 0) {
    ClearRecords();
    return n;
  }
  for (int i : order) Unindex(SlotOf(i), kAllIndexes);
  if (KeepsRowsInPlace(count - ascending.front())) {
    DropFromOrder(ascending);
    m_count = static_cast<uint16_t>(count);
    m_cursor = static_cast<uint16_t>(cursor);
    m_atBegin = atBegin;
    m_atEnd = atEnd;
    SettleIfMostlyDead();
    return n;
  }
  OwnBuffers();  // a view deletes from its own copy
  // One compaction pass; the freed slots at the end are zeroed as single deletions do.
  // Runs of kept rows move as one block each.
  std::vector<uint8_t> doomed(m_count, 0);
  for (int i : ascending) doomed[size_t(i)] = 1;
  int kept = 0;
  while (kept < m_count && !doomed[kept]) ++kept;
  for (int i = kept; i < m_count;) {
    if (doomed[i]) {
      ++i;
      continue;
    }
    int end = i;
    while (end < m_count && !doomed[end]) ++end;
    const size_t run = size_t(end - i);
    std::memmove(GetRecord(kept), GetRecord(i), run * m_recordLength);
    if (m_keys && m_keyLength) std::memmove(GetKey(kept), GetKey(i), run * m_keyLength);
    kept += int(run);
    i = end;
  }
  std::memset(GetRecord(kept), 0, size_t(m_count - kept) * m_recordLength);
  if (m_keys && m_keyLength) std::memset(GetKey(kept), 0, size_t(m_count - kept) * m_keyLength);
  m_count = static_cast<uint16_t>(kept);
  m_cursor = static_cast<uint16_t>(cursor);
  m_atBegin = atBegin;
  m_atEnd = atEnd;
  return n;
}

bool CBaseData::ClearRecords() {
  DropRowState();
  m_records.reset();
  m_recordsSize = 0;
  m_keys.reset();
  m_keysSize = 0;
  m_arena.reset();
  m_count = m_cursor = m_capacity = 0;
  m_atBegin = m_atEnd = 1;
  return true;
}

bool CBaseData::ReleaseBuffers() {
  ClearRecords();
  m_descriptorCache.clear();
  m_descriptorsIncluded = 0;
  return true;
}

// ---------------------------------------------------------------------------------------
// Rows left in place and value indexes

// Rows by the value of one field (or of the whole key entry), as the field compares values:
// text folded the way CompareFieldValue folds it and cut the way it cuts, other types byte
// for byte. A value is known by a 32-bit hash of that form; each hash lists its rows' slots
// in ascending order. Look-ups check every row they return against the value, so the rare
// values that share a hash only share a list.
struct CBaseData::ValueIndex {
  struct Part {
    uint32_t offset;
    uint16_t size;
    bool text;
  };
  int fieldIndex = -1;  // -1: the whole key entry
  bool inKey = false;
  std::vector<Part> parts;

  // Open addressing by a 32-bit hash (0: empty), linear probing, at most half full. An
  // entry is 8 bytes so that the indexes of a large server stay in the caches. Most values
  // have one row: its slot sits in the entry; a value with more rows keeps them in a list.
  static constexpr uint32_t kList = 0x80000000u;  // in `ref`: a list number, not a slot
  struct Entry {
    uint32_t hash;
    uint32_t ref;
  };
  struct Slots {
    const uint32_t* first;
    const uint32_t* last;
    const uint32_t* begin() const { return first; }
    const uint32_t* end() const { return last; }
  };
  std::vector<Entry> entries;
  size_t used = 0;
  std::vector<std::vector<uint32_t>> lists;
  std::vector<uint32_t> freeLists;

  static uint64_t Mix(uint64_t h, const Part& part, const uint8_t* p) {
    constexpr uint64_t kPrime = 0x100000001b3ull;
    if (!part.text) {
      for (size_t i = 0; i < part.size; ++i) h = (h ^ p[i]) * kPrime;
      return h;
    }
    const size_t n = FieldTextLength(p, part.size);
    for (size_t i = 0; i < n; ++i)
      h = (h ^ uint8_t(p[i] >= 'A' && p[i] <= 'Z' ? p[i] + 32 : p[i])) * kPrime;
    return (h ^ 0x100) * kPrime;  // ends the text
  }
  static uint32_t Finish(uint64_t h) {
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    return uint32_t(h) ? uint32_t(h) : 1;
  }
  // `base`: a record or key entry.
  uint32_t Hash(const uint8_t* base) const {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const Part& part : parts) h = Mix(h, part, base + part.offset);
    return Finish(h);
  }
  // A single field's value, laid out over the field's size.
  uint32_t HashValue(const uint8_t* value) const {
    return Finish(Mix(0xcbf29ce484222325ull, parts.front(), value));
  }

  size_t Probe(uint32_t hash) const {
    const size_t mask = entries.size() - 1;
    size_t i = size_t(hash) & mask;
    while (entries[i].hash != 0 && entries[i].hash != hash) i = (i + 1) & mask;
    return i;
  }
  // Slots listed under the hash, ascending; empty when none.
  Slots Find(uint32_t hash) const {
    if (entries.empty()) return {nullptr, nullptr};
    const Entry& e = entries[Probe(hash)];
    if (e.hash == 0) return {nullptr, nullptr};
    if (!(e.ref & kList)) return {&e.ref, &e.ref + 1};
    const std::vector<uint32_t>& list = lists[e.ref & ~kList];
    return {list.data(), list.data() + list.size()};
  }
  // Room for `values` distinct values without growing.
  void Reserve(size_t values) {
    size_t size = 64;
    while (size < 2 * values + 2) size *= 2;
    if (used == 0 && size > entries.size()) entries.assign(size, Entry{0, 0});
  }
  void Grow() {
    std::vector<Entry> old = std::move(entries);
    entries.assign(std::max<size_t>(64, old.size() * 2), Entry{0, 0});
    for (const Entry& e : old)
      if (e.hash != 0) entries[Probe(e.hash)] = e;
  }
  void Insert(uint32_t hash, uint32_t slot) {
    if ((used + 1) * 2 > entries.size()) Grow();
    Entry& e = entries[Probe(hash)];
    if (e.hash == 0) {
      e = Entry{hash, slot};
      ++used;
      return;
    }
    if (!(e.ref & kList)) {
      if (e.ref == slot) return;
      const uint32_t held = e.ref;
      uint32_t list;
      if (freeLists.empty()) {
        list = uint32_t(lists.size());
        lists.emplace_back();
      } else {
        list = freeLists.back();
        freeLists.pop_back();
      }
      e.ref = kList | list;
      lists[list].push_back(held);
    }
    std::vector<uint32_t>& list = lists[e.ref & ~kList];
    if (list.empty() || list.back() < slot) {
      list.push_back(slot);
      return;
    }
    auto at = std::lower_bound(list.begin(), list.end(), slot);
    if (*at != slot) list.insert(at, slot);
  }
  void Erase(uint32_t hash, uint32_t slot) {
    if (entries.empty()) return;
    size_t i = Probe(hash);
    if (entries[i].hash == 0) return;
    if (!(entries[i].ref & kList)) {
      if (entries[i].ref != slot) return;
    } else {
      const uint32_t number = entries[i].ref & ~kList;
      std::vector<uint32_t>& list = lists[number];
      auto at = std::lower_bound(list.begin(), list.end(), slot);
      if (at != list.end() && *at == slot) list.erase(at);
      if (!list.empty()) return;
      freeLists.push_back(number);
    }
    // Backward-shift deletion keeps every later entry of the probe run reachable.
    const size_t mask = entries.size() - 1;
    for (size_t j = (i + 1) & mask; entries[j].hash != 0; j = (j + 1) & mask) {
      const size_t home = size_t(entries[j].hash) & mask;
      if (((j - home) & mask) >= ((j - i) & mask)) {
        entries[i] = entries[j];
        i = j;
      }
    }
    entries[i] = Entry{0, 0};
    --used;
  }
};

CBaseData& CBaseData::Packed() const {
  // Packing moves rows but changes no row's content or place in the table order.
  auto* self = const_cast<CBaseData*>(this);
  self->Settle();
  return *self;
}

void CBaseData::Settle() {
  if (m_slotOf.empty() && m_split == 0) return;
  OwnBuffers();  // rows read in place elsewhere stay where they are
  if (m_slotOf.empty()) return;
  if (m_records) {
    // Runs of consecutive slots move as one block each.
    size_t row = 0;
    while (row < m_count && m_slotOf[row] == row) ++row;
    while (row < m_count) {
      size_t end = row + 1;
      while (end < m_count && m_slotOf[end] == m_slotOf[end - 1] + 1) ++end;
      const size_t from = m_slotOf[row], n = end - row;
      std::memmove(m_records.get() + row * m_recordLength, m_records.get() + from * m_recordLength,
                   n * m_recordLength);
      if (m_keys && m_keyLength)
        std::memmove(m_keys.get() + row * m_keyLength, m_keys.get() + from * m_keyLength,
                     n * m_keyLength);
      row = end;
    }
    // The freed slots are zeroed, as deletions that move rows leave them.
    std::memset(m_records.get() + size_t(m_count) * m_recordLength, 0,
                (m_slots - m_count) * m_recordLength);
    if (m_keys && m_keyLength)
      std::memset(m_keys.get() + size_t(m_count) * m_keyLength, 0,
                  (m_slots - m_count) * m_keyLength);
  }
  DropRowState();
}

void CBaseData::DropRowState() {
  m_slotOf.clear();
  m_slotOf.shrink_to_fit();
  m_rowOf.clear();
  m_rowOf.shrink_to_fit();
  m_slots = 0;
  m_indexes.clear();
  m_split = 0;
  m_more.reset();
  m_moreKeys.reset();
  m_moreSize = m_moreKeysSize = 0;
}

int CBaseData::RowOfSlot(size_t slot) const {
  if (m_slotOf.empty()) return slot < m_count ? int(slot) : -1;
  return slot < m_rowOf.size() && m_rowOf[slot] != kDeadSlot ? int(m_rowOf[slot]) : -1;
}

bool CBaseData::KeepsRowsInPlace(int movedRows) const {
  // Rows read in place (a view) are dropped without copying them.
  if (!m_slotOf.empty() || IsView()) return true;
  if (movedRows <= 0) return false;
  // Moving rows would renumber the slots the indexes hold.
  return !m_indexes.empty() ||
         size_t(movedRows) * (size_t(m_recordLength) + m_keyLength) > kInPlaceBytes;
}

void CBaseData::DropFromOrder(const std::vector<int>& ascending) {
  if (ascending.empty()) return;
  if (m_slotOf.empty()) {
    m_slotOf.resize(m_count);
    m_rowOf.resize(m_count);
    for (size_t i = 0; i < m_count; ++i) m_slotOf[i] = m_rowOf[i] = static_cast<uint32_t>(i);
    m_slots = m_count;
  }
  // Rows before the first dropped one keep their numbers; the run after the k-th dropped
  // row moves down k + 1 rows, as one block in the order and one pass over its slots.
  const size_t rows = m_slotOf.size(), slots = m_rowOf.size();
  uint32_t* slotOf = m_slotOf.data();
  uint32_t* rowOf = m_rowOf.data();
  size_t out = size_t(ascending.front());
  for (size_t k = 0; k < ascending.size(); ++k) {
    const size_t dropped = size_t(ascending[k]);
    const size_t end = k + 1 < ascending.size() ? size_t(ascending[k + 1]) : rows;
    const size_t deadSlot = slotOf[dropped];
    const size_t slotEnd = end < rows ? slotOf[end] : slots;
    rowOf[deadSlot] = kDeadSlot;
    const uint32_t by = uint32_t(k + 1);
    for (size_t s = deadSlot + 1; s < slotEnd; ++s)
      rowOf[s] = rowOf[s] == kDeadSlot ? kDeadSlot : rowOf[s] - by;
    std::memmove(slotOf + out, slotOf + dropped + 1, (end - dropped - 1) * sizeof(uint32_t));
    out += end - dropped - 1;
  }
  m_slotOf.resize(out);
}

void CBaseData::SettleIfMostlyDead() {
  // Packing costs a pass over the slots; once as many are dead as live it is paid for by
  // the deletions since the last one.
  if (!m_slotOf.empty() && m_slots - m_count > m_count) Settle();
}

void CBaseData::InvalidateIndexes() { m_indexes.clear(); }

const CBaseData::ValueIndex* CBaseData::IndexOn(int fieldIndex, bool inKey) const {
  for (const auto& index : m_indexes)
    if (index->fieldIndex == fieldIndex && index->inKey == inKey) return index.get();
  auto index = std::make_unique<ValueIndex>();
  index->fieldIndex = fieldIndex;
  index->inKey = inKey;
  if (fieldIndex < 0) {
    for (const KeyComponent& c : KeyComponents()) {
      if (c.fieldIndex < 0 || uint64_t(c.offset) + c.size > m_keyLength) continue;
      index->parts.push_back({c.offset, c.size, IsTextType(m_fields[c.fieldIndex].type)});
    }
  } else {
    uint32_t offset = 0;
    uint16_t size = 0;
    if (!KeyPartOf(fieldIndex, inKey, offset, size)) return nullptr;
    index->parts.push_back({offset, size, IsTextType(m_fields[fieldIndex].type)});
  }
  if ((inKey ? m_keys : m_records) == nullptr) return nullptr;
  index->Reserve(m_count);
  for (int i = 0; i < m_count; ++i) {
    const size_t slot = SlotOf(i);
    index->Insert(index->Hash(inKey ? KeyAt(slot) : RecordAt(slot)), static_cast<uint32_t>(slot));
  }
  m_indexes.push_back(std::move(index));
  return m_indexes.back().get();
}

bool CBaseData::KeyPartOf(int fieldIndex, bool inKey, uint32_t& offset, uint16_t& size) const {
  if (fieldIndex < 0 || size_t(fieldIndex) >= m_fields.size()) return false;
  if (!inKey) {
    if (!FieldInRecord(fieldIndex)) return false;
    offset = GetFieldOffset(fieldIndex);
    size = m_fields[fieldIndex].size;
    return true;
  }
  const int position = GetKeyFieldIndex(m_fields[fieldIndex].name.c_str());
  if (position < 0) return false;
  const KeyComponent& c = KeyComponents()[position];
  if (c.fieldIndex != fieldIndex || uint64_t(c.offset) + c.size > m_keyLength) return false;
  offset = c.offset;
  size = c.size;
  return true;
}

void CBaseData::Unindex(size_t slot, int scope, int onlyField) {
  for (auto& index : m_indexes) {
    if (!(scope & (index->inKey ? kKeyIndexes : kRecordIndexes))) continue;
    if (onlyField >= 0 && (index->inKey || index->fieldIndex != onlyField)) continue;
    const uint8_t* base = index->inKey ? KeyAt(slot) : RecordAt(slot);
    index->Erase(index->Hash(base), static_cast<uint32_t>(slot));
  }
}

void CBaseData::Reindex(size_t slot, int scope, int onlyField) {
  for (auto& index : m_indexes) {
    if (!(scope & (index->inKey ? kKeyIndexes : kRecordIndexes))) continue;
    if (onlyField >= 0 && (index->inKey || index->fieldIndex != onlyField)) continue;
    const uint8_t* base = index->inKey ? KeyAt(slot) : RecordAt(slot);
    index->Insert(index->Hash(base), static_cast<uint32_t>(slot));
  }
}

template <typename Holds, typename Take>
void CBaseData::FindRows(int fieldIndex, bool inKey, const uint8_t* probe, bool wholeEntry,
                         Holds holds, Take take) const {
  if (m_count < kIndexedRows) {
    for (int i = 0; i < m_count; ++i)
      if (holds(inKey ? GetKey(i) : GetRecord(i))) take(i);
    return;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    const ValueIndex* index = IndexOn(fieldIndex, inKey);
    if (index == nullptr) return;
    const uint32_t hash = wholeEntry ? index->Hash(probe) : index->HashValue(probe);
    const ValueIndex::Slots slots = index->Find(hash);
    if (slots.first == slots.last) return;
    bool found = false, stale = false;
    for (uint32_t slot : slots) {
      // The entry is checked where it lies; its row number is looked up only for a match.
      const uint8_t* base = inKey ? KeyAt(slot) : RecordAt(slot);
      if (!holds(base)) {
        // Another value of the same hash, or a row written behind the index's back.
        stale = stale || index->Hash(base) != hash;
        continue;
      }
      const int row = RowOfSlot(slot);
      if (row >= 0) {
        take(row);
        found = true;
      }
    }
    if (found || !stale) return;
    const_cast<CBaseData*>(this)->InvalidateIndexes();
  }
}

void CBaseData::FindRowsWithValue(const char* fieldName, const void* value, bool inKey,
                                  std::vector<int>& rows) const {
  FindRowsWithValue(GetFieldIndex(fieldName), value, inKey, rows);
}

void CBaseData::FindRowsWithValue(int fieldIndex, const void* value, bool inKey,
                                  std::vector<int>& rows) const {
  uint32_t offset = 0;
  uint16_t size = 0;
  if (value == nullptr || m_count == 0 || !KeyPartOf(fieldIndex, inKey, offset, size)) return;
  if ((inKey ? m_keys : m_records) == nullptr) return;
  auto holds = [&](const uint8_t* at) {
    return CompareFieldValue(at + offset, value, fieldIndex) == 0;
  };
  FindRows(fieldIndex, inKey, static_cast<const uint8_t*>(value), false, holds,
           [&](int row) { rows.push_back(row); });
}

void CBaseData::FindRowsByKey(const void* keyImage, std::vector<int>& rows) const {
  if (keyImage == nullptr || m_keyLength == 0 || !m_keys || m_count == 0) return;
  auto holds = [&](const uint8_t* key) { return KeyEntryEquals(key, keyImage); };
  FindRows(-1, true, static_cast<const uint8_t*>(keyImage), true, holds,
           [&](int row) { rows.push_back(row); });
}

// ---------------------------------------------------------------------------------------
// Searches

int CBaseData::CompareFieldValue(const void* a, const void* b, int fieldIndex) const {
  if (fieldIndex < 0 || size_t(fieldIndex) >= m_fields.size()) return 0;
  const FIELD_DESCRIPTION& field = m_fields[fieldIndex];
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  if (IsTextType(field.type)) return CompareTextNoCase(x, y, field.size);
  return std::memcmp(x, y, field.size);
}

bool CBaseData::CompareComponent(const KeyComponent& c, const uint8_t* a, const uint8_t* b) const {
  if (c.fieldIndex < 0) return true;
  return CompareFieldValue(a + c.offset, b + c.offset, c.fieldIndex) == 0;
}

bool CBaseData::KeyEquals(int i, const void* keyImage) const {
  return KeyEntryEquals(GetKey(i), keyImage);
}

bool CBaseData::KeyEntryEquals(const uint8_t* key, const void* keyImage) const {
  const auto& components = KeyComponents();
  const uint8_t* image = static_cast<const uint8_t*>(keyImage);
  for (size_t c = components.size(); c-- > 0;) {
    if (uint64_t(components[c].offset) + components[c].size > m_keyLength) continue;
    if (!CompareComponent(components[c], key, image)) return false;
  }
  return true;
}

int CBaseData::FindIndexByKey(const void* keyImage) const {
  if (keyImage == nullptr || m_keyLength == 0 || !m_keys) return -1;
  if (m_count < kIndexedRows) {
    for (int i = m_count - 1; i >= 0; --i)
      if (KeyEquals(i, keyImage)) return i;
    return -1;
  }
  int last = -1;
  auto holds = [&](const uint8_t* key) { return KeyEntryEquals(key, keyImage); };
  FindRows(-1, true, static_cast<const uint8_t*>(keyImage), true, holds,
           [&](int row) { last = row; });
  return last;
}

uint8_t* CBaseData::FindByKey(const void* keyImage) {
  int i = FindIndexByKey(keyImage);
  return i < 0 ? nullptr : GetRecord(i);
}

uint8_t* CBaseData::FindByKeyPart(const char* keyFieldName, const void* keyImage) {
  int offset = GetKeyComponentOffset(keyFieldName);
  if (offset < 0 || keyImage == nullptr || !m_keys) return nullptr;
  const KeyComponent& c = KeyComponents()[GetKeyFieldIndex(keyFieldName)];
  for (int i = m_count - 1; i >= 0; --i) {
    if (CompareComponent(c, GetKey(i), static_cast<const uint8_t*>(keyImage))) {
      m_cursor = static_cast<uint16_t>(i);
      m_atBegin = m_atEnd = 0;
      return GetRecord(i);
    }
  }
  return nullptr;
}

bool CBaseData::UpdateRecordByKey(const void* recordImage, const void* keyImage) {
  int i = FindIndexByKey(keyImage);
  if (i < 0 || recordImage == nullptr) return false;
  SetRecordAt(i, recordImage);
  return true;
}

void CBaseData::SetRecordAt(int i, const void* recordImage) {
  if (i < 0 || i >= m_count || recordImage == nullptr || !m_records) return;
  const size_t slot = SlotOf(i);
  uint8_t* record = RecordAt(slot);
  const bool keyed = m_keyLength != 0 && m_keys;
  if (m_indexes.empty()) {
    std::memcpy(record, recordImage, m_recordLength);
    if (keyed) BuildKeyOfSlot(slot);
    return;
  }
  // An update mostly leaves the indexed values as they were: only the indexes whose bytes
  // change are hashed, once for the old value and once for the new.
  auto differs = [](const ValueIndex& index, const uint8_t* a, const uint8_t* b) {
    for (const ValueIndex::Part& part : index.parts)
      if (std::memcmp(a + part.offset, b + part.offset, part.size) != 0) return true;
    return false;
  };
  // Updates run per change row: the moved indexes and the old key stay on the stack unless
  // a table is unusually wide.
  const auto* image = static_cast<const uint8_t*>(recordImage);
  constexpr size_t kInline = 16;
  ValueIndex* movedInline[kInline];
  std::vector<ValueIndex*> movedMore;
  size_t moved = 0;
  bool keyIndexes = false;
  for (auto& index : m_indexes) {
    keyIndexes = keyIndexes || index->inKey;
    if (index->inKey || !differs(*index, record, image)) continue;
    index->Erase(index->Hash(record), static_cast<uint32_t>(slot));
    if (moved < kInline)
      movedInline[moved] = index.get();
    else
      movedMore.push_back(index.get());
    ++moved;
  }
  keyIndexes = keyIndexes && keyed;
  uint8_t oldKeyInline[256];
  std::vector<uint8_t> oldKeyMore;
  const uint8_t* oldKey = nullptr;
  if (keyIndexes) {
    if (m_keyLength <= sizeof oldKeyInline) {
      std::memcpy(oldKeyInline, KeyAt(slot), m_keyLength);
      oldKey = oldKeyInline;
    } else {
      oldKeyMore.assign(KeyAt(slot), KeyAt(slot) + m_keyLength);
      oldKey = oldKeyMore.data();
    }
  }
  std::memcpy(record, image, m_recordLength);
  if (keyed) BuildKeyOfSlot(slot);
  for (size_t m = 0; m < moved; ++m) {
    ValueIndex* index = m < kInline ? movedInline[m] : movedMore[m - kInline];
    index->Insert(index->Hash(record), static_cast<uint32_t>(slot));
  }
  if (!keyIndexes) return;
  const uint8_t* key = KeyAt(slot);
  for (auto& index : m_indexes) {
    if (!index->inKey || !differs(*index, oldKey, key)) continue;
    index->Erase(index->Hash(oldKey), static_cast<uint32_t>(slot));
    index->Insert(index->Hash(key), static_cast<uint32_t>(slot));
  }
}

long CBaseData::SlotOfRecord(const uint8_t* record) const {
  if (record == nullptr || m_recordLength == 0) return -1;
  const size_t inUse = SlotsInUse();
  auto within = [&](const uint8_t* base, size_t first, size_t end) -> long {
    if (base == nullptr || record < base) return -1;
    const size_t bytes = size_t(record - base);
    if (bytes % m_recordLength != 0) return -1;
    const size_t slot = first + bytes / m_recordLength;
    return slot < end ? long(slot) : -1;
  };
  if (m_split == 0) return within(m_records.get(), 0, inUse);
  const long slot = within(m_records.get(), 0, m_split);
  return slot >= 0 ? slot : within(m_more.get(), m_split, inUse);
}

bool CBaseData::SetFieldOfRecord(uint8_t* record, int fieldIndex, const void* source,
                                 size_t sourceWidth) {
  if (source == nullptr || !FieldInRecord(fieldIndex)) return false;
  const long slot = SlotOfRecord(record);
  if (slot < 0 || RowOfSlot(size_t(slot)) < 0) return false;
  Unindex(size_t(slot), kRecordIndexes, fieldIndex);
  WriteFieldBytes(record + GetFieldOffset(fieldIndex), m_fields[fieldIndex], source, sourceWidth);
  Reindex(size_t(slot), kRecordIndexes, fieldIndex);
  return true;
}

bool CBaseData::DeleteByKey(const void* keyImage) {
  int i = FindIndexByKey(keyImage);
  if (i < 0) return false;
  return DeleteRecord(i);
}

bool CBaseData::DeleteByKeyField(const char* keyFieldName, const void* value) {
  int offset = GetKeyComponentOffset(keyFieldName);
  if (offset < 0 || value == nullptr || !m_keys || m_count == 0) return false;
  const KeyComponent& c = KeyComponents()[GetKeyFieldIndex(keyFieldName)];
  if (c.fieldIndex < 0) return DeleteRecord(m_count - 1);
  std::vector<int> rows;
  FindRowsWithValue(keyFieldName, value, true, rows);
  return !rows.empty() && DeleteRecord(rows.back());
}

uint8_t* CBaseData::FindFirstImpl(int index, const void* value) {
  m_cursor = 0;
  if (m_count == 0 || !m_records) {
    m_atBegin = m_atEnd = 1;
    return nullptr;
  }
  bool inRecord = FieldInRecord(index);
  uint32_t offset = inRecord ? GetFieldOffset(index) : 0;
  for (int i = 0; i < m_count; ++i) {
    if (!inRecord || CompareFieldValue(GetRecord(i) + offset, value, index) == 0) {
      m_cursor = static_cast<uint16_t>(i);
      m_atBegin = m_atEnd = 0;
      return GetRecord(i);
    }
  }
  m_cursor = m_count - 1;
  m_atEnd = 1;
  return nullptr;
}

namespace {
// A value passed by value, laid out over the field's size (lowest byte first, the rest 0).
std::vector<uint8_t> Widen(const void* value, size_t width, size_t fieldSize) {
  std::vector<uint8_t> buffer(std::max(width, fieldSize), 0);
  std::memcpy(buffer.data(), value, width);
  return buffer;
}
}  // namespace

uint8_t* CBaseData::FindFirst(const char* name, const void* value) {
  int index = GetFieldIndex(name);
  if (value == nullptr && index >= 0) return nullptr;
  return FindFirstImpl(index, value);
}
uint8_t* CBaseData::FindFirst(const char* name, int8_t value) {
  int index = GetFieldIndex(name);
  return FindFirstImpl(index, Widen(&value, 1, GetFieldSizeByIndex(index)).data());
}
uint8_t* CBaseData::FindFirst(const char* name, int16_t value) {
  int index = GetFieldIndex(name);
  return FindFirstImpl(index, Widen(&value, 2, GetFieldSizeByIndex(index)).data());
}
uint8_t* CBaseData::FindFirst(const char* name, int32_t value) {
  int index = GetFieldIndex(name);
  return FindFirstImpl(index, Widen(&value, 4, GetFieldSizeByIndex(index)).data());
}
uint8_t* CBaseData::FindFirst(const char* name, int64_t value) {
  int index = GetFieldIndex(name);
  return FindFirstImpl(index, Widen(&value, 8, GetFieldSizeByIndex(index)).data());
}

void CBaseData::SelectImpl(CBaseData* output, int index, const void* value, bool firstOnly) const {
  if (output == nullptr || output == this) return;
  output->ReleaseBuffers();
  // An output without fields takes the source's layout; any other layout must match.
  if (output->m_fields.empty() && output->m_recordLength == 0) output->CopyFieldDefinitions(this);
  if (output->m_recordLength != m_recordLength || output->m_keyLength != m_keyLength) return;
  if (!m_records) return;
  bool inRecord = FieldInRecord(index);
  uint32_t offset = inRecord ? GetFieldOffset(index) : 0;
  for (int i = m_count - 1; i >= 0; --i) {
    const uint8_t* key = (m_keyLength && m_keys) ? GetKey(i) : nullptr;
    if (output->AddRecord(GetRecord(i), key) == nullptr) return;
    bool equal =
        !inRecord || CompareFieldValue(output->GetCurrentRecord() + offset, value, index) == 0;
    if (!equal) {
      output->DeleteCurrentRecord();
    } else if (firstOnly) {
      break;
    }
  }
}

void CBaseData::Select(CBaseData* output, const char* name, const void* value,
                       bool firstOnly) const {
  int index = GetFieldIndex(name);
  if (value == nullptr && index >= 0) {
    if (output && output != this) output->ReleaseBuffers();
    return;
  }
  SelectImpl(output, index, value, firstOnly);
}
void CBaseData::Select(CBaseData* output, const char* name, int8_t value, bool firstOnly) const {
  int index = GetFieldIndex(name);
  SelectImpl(output, index, Widen(&value, 1, GetFieldSizeByIndex(index)).data(), firstOnly);
}
void CBaseData::Select(CBaseData* output, const char* name, int16_t value, bool firstOnly) const {
  int index = GetFieldIndex(name);
  SelectImpl(output, index, Widen(&value, 2, GetFieldSizeByIndex(index)).data(), firstOnly);
}
void CBaseData::Select(CBaseData* output, const char* name, int32_t value, bool firstOnly) const {
  int index = GetFieldIndex(name);
  SelectImpl(output, index, Widen(&value, 4, GetFieldSizeByIndex(index)).data(), firstOnly);
}
void CBaseData::Select(CBaseData* output, const char* name, int64_t value, bool firstOnly) const {
  int index = GetFieldIndex(name);
  SelectImpl(output, index, Widen(&value, 8, GetFieldSizeByIndex(index)).data(), firstOnly);
}

bool CBaseData::IsRecordEqual(int i, const void* recordImage) const {
  if (i < 0 || i >= m_count || !m_records || recordImage == nullptr) return false;
  const uint8_t* record = GetRecord(i);
  const uint8_t* image = static_cast<const uint8_t*>(recordImage);
  uint32_t offset = 0;
  for (const FIELD_DESCRIPTION& field : m_fields) {
    if (uint64_t(offset) + field.size > m_recordLength) break;
    bool equal = IsTextType(field.type)
                     ? CompareTextExact(record + offset, image + offset, field.size) == 0
                     : std::memcmp(record + offset, image + offset, field.size) == 0;
    if (!equal) return false;
    offset += field.size;
  }
  return true;
}

bool CBaseData::IsEqual(const CBaseData* other) const {
  if (other == nullptr || other->GetTableId() != GetTableId() || other->m_count != m_count)
    return false;
  if (m_count == 0) return true;
  if (other->m_recordLength != m_recordLength || !m_records || !other->m_records) return false;
  for (int i = 0; i < m_count; ++i) {
    uint32_t offset = 0;
    for (size_t j = 0; j < m_fields.size(); ++j) {
      if (uint64_t(offset) + m_fields[j].size > m_recordLength) break;
      if (CompareFieldValue(GetRecord(i) + offset, other->GetRecord(i) + offset, int(j)) != 0)
        return false;
      offset += m_fields[j].size;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Table identity

int16_t CBaseData::GetTableId() const { return m_tableId; }

const char* CBaseData::GetTableName() const { return m_tableName; }

// ---------------------------------------------------------------------------------------
// Wire block

void CBaseData::BuildFieldDescriptors() {
  m_descriptorCache.assign(m_fields.size() * kFieldDescriptorSize, 0x01);
  for (size_t j = 0; j < m_fields.size(); ++j) {
    uint8_t image[kFieldDescriptorSize] = {};
    const FIELD_DESCRIPTION& field = m_fields[j];
    std::memcpy(image, field.name.data(), std::min(field.name.size(), kDescriptorNameLength));
    WriteWire<int32_t>(image + 64, field.type);
    WriteWire<uint16_t>(image + 68, field.size);
    image[70] = std::find(m_keyFields.begin(), m_keyFields.end(), field.name) != m_keyFields.end();
    std::memcpy(m_descriptorCache.data() + j * kFieldDescriptorSize, image, kFieldDescriptorSize);
  }
}

void CBaseData::FreeWireBlock() {
  m_wireBlock.reset();
  m_wireBlockLength = 0;
}

size_t CBaseData::GetDataBlockSize(bool withDescriptors) const {
  if (m_wireBlock) return m_wireBlockLength;
  size_t size = kBlockHeaderSize + size_t(m_count) * (size_t(m_recordLength) + m_keyLength);
  if (withDescriptors) size += kFieldDescriptorSize * m_fields.size();
  return size;
}

const uint8_t* CBaseData::BuildDataBlock(int16_t moreInfo, bool alternateId, bool withDescriptors,
                                         bool compress) {
  FreeWireBlock();
  Settle();
  const bool descriptors = withDescriptors && !m_fields.empty();
  m_descriptorsIncluded = descriptors ? 1 : 0;
  const size_t recordBytes = size_t(m_count) * m_recordLength;
  const size_t keyBytes = size_t(m_count) * m_keyLength;
  if (m_fields.size() > 0xFFFF || (m_count && (!m_records || m_recordsSize < recordBytes)) ||
      (m_count && keyBytes && (!m_keys || m_keysSize < keyBytes)))
    return nullptr;
  const size_t body =
      recordBytes + keyBytes + (descriptors ? kFieldDescriptorSize * m_fields.size() : 0);
  const size_t length = kBlockHeaderSize + body;
  if (length > size_t(INT32_MAX)) return nullptr;

  auto block = NewFilled(length, 0x01);
  uint8_t* b = block.get();
  b[0] = alternateId ? kBlockAlternateMsgId : kBlockMsgId;
  WriteWire<int32_t>(b + 5, static_cast<int32_t>(length));
  WriteWire<int32_t>(b + 9, static_cast<int32_t>(length));
  WriteWire<int32_t>(b + 13, moreInfo);
  WriteWire<int32_t>(b + 38, GetTableId());
  b[42] = m_descriptorsIncluded;
  WriteWire<int32_t>(b + 43, static_cast<int32_t>(m_recordLength));
  WriteWire<int32_t>(b + 47, static_cast<int32_t>(m_keyLength));
  WriteWire<uint16_t>(b + 51, m_count);
  WriteWire<uint16_t>(b + 53, static_cast<uint16_t>(m_fields.size()));
  char name[kTableNameLength] = {};
  if (const char* tableName = GetTableName())
    std::memcpy(name, tableName, strnlen(tableName, kTableNameLength));
  std::memcpy(b + 55, name, kTableNameLength);

  if (body == 0 || (m_count == 0 && !descriptors)) {
    m_wireBlock = std::move(block);
    m_wireBlockLength = length;
    return m_wireBlock.get();
  }
  uint8_t* at = b + kBlockHeaderSize;
  if (recordBytes) std::memcpy(at, m_records.get(), recordBytes);
  at += recordBytes;
  if (keyBytes) std::memcpy(at, m_keys.get(), keyBytes);
  at += keyBytes;
  if (descriptors) {
    if (m_descriptorCache.size() != m_fields.size() * kFieldDescriptorSize) BuildFieldDescriptors();
    std::memcpy(at, m_descriptorCache.data(), m_descriptorCache.size());
  }

  if (compress) {
    LzoCompressor& lzo = LzoCompressor::BlockCompressor();
    std::lock_guard<std::mutex> lock(lzo.Lock());
    size_t packedLength = 0;
    const uint8_t* packed = lzo.Compress(b + kBlockHeaderSize, body, packedLength);
    // Only a body that shrinks goes compressed: equal sizes would read as uncompressed.
    if (packed != nullptr && packedLength < body) {
      auto small = NewFilled(kBlockHeaderSize + packedLength, 0x01);
      std::memcpy(small.get(), b, kBlockHeaderSize);
      std::memcpy(small.get() + kBlockHeaderSize, packed, packedLength);
      WriteWire<int32_t>(small.get() + 5, static_cast<int32_t>(kBlockHeaderSize + packedLength));
      block = std::move(small);
      m_wireBlock = std::move(block);
      m_wireBlockLength = kBlockHeaderSize + packedLength;
      return m_wireBlock.get();
    }
  }
  m_wireBlock = std::move(block);
  m_wireBlockLength = length;
  return m_wireBlock.get();
}

bool CBaseData::ParseDataBlock(const uint8_t* block, size_t available,
                               const std::shared_ptr<uint8_t>& arena) {
  m_parseArena = arena ? &arena : nullptr;
  const bool parsed = ParseDataBlock(block, available);
  m_parseArena = nullptr;
  return parsed;
}

bool CBaseData::ParseDataBlock(const uint8_t* block, size_t available) {
  if (block == nullptr || available < kBlockHeaderSize) return false;
  const int32_t length = ReadWire<int32_t>(block + 5);
  const int32_t origin = ReadWire<int32_t>(block + 9);
  const uint8_t descriptors = block[42];
  const int32_t recordLength = ReadWire<int32_t>(block + 43);
  const int32_t keyLength = ReadWire<int32_t>(block + 47);
  const uint16_t count = ReadWire<uint16_t>(block + 51);
  const uint16_t fieldCount = ReadWire<uint16_t>(block + 53);
  if (length < int32_t(kBlockHeaderSize) || size_t(length) > available) return false;
  if (descriptors > 1 || recordLength < 0 || keyLength < 0) return false;
  if (count > 0 && recordLength == 0) return false;

  const uint64_t recordBytes = uint64_t(count) * uint64_t(recordLength);
  const uint64_t keyBytes = uint64_t(count) * uint64_t(keyLength);
  const uint64_t body =
      recordBytes + keyBytes + (descriptors ? uint64_t(fieldCount) * kFieldDescriptorSize : 0);

  Buffer inflated;
  const uint8_t* bodyAt = block + kBlockHeaderSize;
  const bool compressed = origin != 0 && origin != length;
  if (compressed) {
    const uint64_t packed = uint64_t(length) - kBlockHeaderSize;
    if (origin < int32_t(kBlockHeaderSize) || uint64_t(origin) - kBlockHeaderSize != body)
      return false;
    if (body > packed * kMaxInflation + kInflationSlack) return false;
    // No fill: the decompressor must produce exactly the body or the block is refused.
    inflated = NewUnfilled(body);
    LzoCompressor& lzo = LzoCompressor::BlockCompressor();
    std::lock_guard<std::mutex> lock(lzo.Lock());
    if (lzo.Decompress(bodyAt, packed, inflated.get(), body) == nullptr) return false;
    bodyAt = inflated.get();
  } else if (uint64_t(length) - kBlockHeaderSize != body) {
    return false;
  }

  // The layout the block brings, checked against itself and against this table.
  std::vector<FIELD_DESCRIPTION> fields;
  std::vector<uint8_t> keyFlags;
  if (descriptors) {
    uint64_t sumRecord = 0, sumKey = 0;
    std::unordered_map<std::string, int> uses;
    const uint8_t* d = bodyAt + recordBytes + keyBytes;
    for (size_t j = 0; j < fieldCount; ++j, d += kFieldDescriptorSize) {
      FIELD_DESCRIPTION field;
      field.name.assign(reinterpret_cast<const char*>(d), BoundedLength(d, kDescriptorNameLength));
      ++uses[field.name];
      field.type = ReadWire<int32_t>(d + 64);
      field.size = ReadWire<uint16_t>(d + 68);
      if (IsTextType(field.type) && m_charWidth > 1) field.size /= m_charWidth;
      uint16_t stored = IsTextType(field.type) ? uint16_t(field.size * m_charWidth) : field.size;
      sumRecord += stored;
      if (d[70]) sumKey += stored;
      fields.push_back(field);
      keyFlags.push_back(d[70]);
    }
    if (sumRecord != uint64_t(recordLength) || sumKey != uint64_t(keyLength)) return false;
    // Key fields are found by name (and flagged by name when the table is rebuilt): a key
    // field whose name another field shares would make the keys ambiguous and the rebuilt
    // block differ. A repeated plain field is harmless, lookups find the first; the login
    // messages send one.
    for (size_t j = 0; j < fields.size(); ++j)
      if (keyFlags[j] && uses[fields[j].name] > 1) return false;
    if (!m_fields.empty() &&
        (m_recordLength != uint32_t(recordLength) || m_keyLength != uint32_t(keyLength)))
      return false;
  } else if (!m_fields.empty()) {
    if (m_recordLength != uint32_t(recordLength) || m_keyLength != uint32_t(keyLength) ||
        m_fields.size() != fieldCount)
      return false;
  }

  // Everything checked: apply.
  ReleaseBuffers();
  if (descriptors) {
    m_fields.clear();
    m_keyFields.clear();
    m_recordLength = m_keyLength = 0;
    InvalidateLayoutCaches();
    for (size_t j = 0; j < fields.size(); ++j)
      AddField(fields[j].name.c_str(), fields[j].size, fields[j].type, keyFlags[j], 0);
  } else if (m_fields.empty()) {
    m_recordLength = uint32_t(recordLength);
    m_keyLength = uint32_t(keyLength);
    InvalidateLayoutCaches();
  }
  const size_t rows = m_recordLength ? size_t(recordBytes) / m_recordLength : 0;
  if (m_parseArena != nullptr && !compressed && count && rows > 0 && rows <= kMaxRecords &&
      (m_keyLength == 0 || (keyBytes && size_t(keyBytes) >= rows * m_keyLength))) {
    // The rows stay where they were inflated, as SetRecords would leave a copy of them.
    SetRecords(nullptr, 0, nullptr, 0);
    uint8_t* records = const_cast<uint8_t*>(bodyAt);
    m_records = Buffer(records, FreeBuffer(true));
    m_recordsSize = rows * m_recordLength;
    if (m_keyLength != 0) {
      m_keys = Buffer(records + recordBytes, FreeBuffer(true));
      m_keysSize = rows * m_keyLength;
    }
    m_count = m_capacity = static_cast<uint16_t>(rows);
    m_cursor = 0;
    m_atBegin = m_atEnd = 0;
    m_arena = *m_parseArena;
  } else {
    SetRecords(count ? bodyAt : nullptr, size_t(recordBytes),
               keyBytes ? bodyAt + recordBytes : nullptr, size_t(keyBytes));
  }
  m_descriptorsIncluded = descriptors;
  m_tableId = static_cast<int16_t>(ReadWire<int32_t>(block + 38));
  std::memset(m_tableName, 0, sizeof m_tableName);
  std::memcpy(m_tableName, block + 55, BoundedLength(block + 55, kTableNameLength));
  return true;
}

// ---------------------------------------------------------------------------------------
// Re-layout

void CBaseData::RelayoutRecords() {
  Settle();
  m_indexes.clear();
  m_relayoutCopy = std::make_unique<CUnicodeMultibyteHelper>();
  m_relayoutCopy->Attach(*this);
  CUnicodeMultibyteHelper& old = *m_relayoutCopy;
  m_recordLength = m_keyLength = 0;
  for (const FIELD_DESCRIPTION& field : m_fields) m_recordLength += field.size;
  for (const std::string& key : m_keyFields) m_keyLength += GetFieldSize(key.c_str());
  InvalidateLayoutCaches();
  if (old.m_count == 0 || !old.m_records) {
    m_relayoutCopy.reset();
    return;
  }
  AllocateRecords(old.m_count);
  for (int i = 0; i < old.m_count; ++i) {
    for (size_t j = 0; j < m_fields.size() && j < old.m_fields.size(); ++j) {
      if (!FieldInRecord(int(j)) || !old.FieldInRecord(int(j))) continue;
      WriteFieldBytes(GetRecord(i) + GetFieldOffset(int(j)), m_fields[j],
                      old.GetRecord(i) + old.GetFieldOffset(int(j)), old.m_fields[j].size);
    }
    const auto& mine = KeyComponents();
    const auto& theirs = old.KeyComponents();
    for (size_t c = 0; c < mine.size() && c < theirs.size() && m_keys && old.m_keys; ++c) {
      if (mine[c].fieldIndex < 0 || uint64_t(mine[c].offset) + mine[c].size > m_keyLength ||
          uint64_t(theirs[c].offset) + theirs[c].size > old.m_keyLength)
        continue;
      WriteFieldBytes(GetKey(i) + mine[c].offset, m_fields[mine[c].fieldIndex],
                      old.GetKey(i) + theirs[c].offset, theirs[c].size);
    }
  }
  m_cursor = old.m_cursor < m_count ? old.m_cursor : 0;
  m_relayoutCopy.reset();
}

// ---------------------------------------------------------------------------------------
// Trace form

std::string CBaseData::FormatFieldValue(int fieldIndex, const uint8_t* value) const {
  if (fieldIndex < 0 || size_t(fieldIndex) >= m_fields.size() || value == nullptr) return {};
  const FIELD_DESCRIPTION& field = m_fields[fieldIndex];
  auto read = [&](auto sample) {
    decltype(sample) v{};
    std::memcpy(&v, value, std::min<size_t>(sizeof v, field.size));
    return v;
  };
  char text[128];
  switch (field.type) {
    case 1:
      return field.size && value[0] ? "True" : "False";
    case 2:
      std::snprintf(text, sizeof text, "%d", int(read(int8_t{})));
      return text;
    case 3:
      std::snprintf(text, sizeof text, "%d", int(read(int16_t{})));
      return text;
    case 4:
    case 100:
      std::snprintf(text, sizeof text, "%d", read(int32_t{}));
      return text;
    case 5:
    case 19:
    case 20:
    case 21:
      std::snprintf(text, sizeof text, "%g", read(double{}));
      return text;
    case 6:
      std::snprintf(text, sizeof text, "%g", double(read(float{})));
      return text;
    case 7:
    case 16:
      std::snprintf(text, sizeof text, "0x%" PRIX64, uint64_t(read(int64_t{})));
      return text;
    case 8:
    case 22:
    case 23: {
      time_t seconds = static_cast<time_t>(read(int32_t{}));
      struct tm local {};
      if (localtime_r(&seconds, &local) == nullptr) return {};
      std::strftime(text, sizeof text, "%c", &local);
      return text;
    }
    default:
      return std::string(reinterpret_cast<const char*>(value), FieldTextLength(value, field.size));
  }
}
