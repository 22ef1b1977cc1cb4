/*
 * Keeps a table of fixed-length records whose fields are declared at run time and packed one after
 * another, with optional key entries in a buffer of their own. Callers name a field; the name
 * becomes an index, the index an offset, and values are read or written in the record under the
 * cursor. Moves, scans and selections share that cursor and its begin and end flags. Text fields
 * go through one cutting rule, so that stored, read and compared texts agree. Any change to the
 * fields must end in InvalidateLayoutCaches, which renews the layout stamp and drops what was
 * derived from the old layout.
 */
#include "data/CBaseData.h"

#include "data/CBaseDataInternal.h"
#include "util/CUnicodeMultibyteHelper.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

using namespace table_detail;

namespace {

// Bytes of the UTF-8 character a lead byte opens, 0 for a byte that opens none.
size_t Utf8SequenceLength(uint8_t lead) {
  // 0xC0 and 0xC1 are left out because they could open only overlong forms, and leads above 0xF4
  // because they lie past U+10FFFF.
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

}  // namespace

// Gives the length of the text a field of `size` bytes can hold with its terminator. With size 8,
// six letters followed by the bytes C3 A9 fill all 8 bytes; the cut at 7 would keep a lone C3, so
// the result is 6. Eight plain letters give 7.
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
    // Continuation bytes are stepped over until the byte that opened the character is found.
    if ((b & 0xC0) == 0x80) continue;
    const size_t length = Utf8SequenceLength(b);
    // The character must cross the cut (length > back) and lie wholly within the bytes read. If it
    // ends before the cut, is incomplete or is malformed, there is nothing to preserve and the
    // text is cut at `room`.
    if (length > back && start + length <= n && IsUtf8Character(source + start, length))
      return start;
    break;
  }
  return room;
}

// Orders two fields as their cut texts would be ordered, without computing the cuts in the common
// case. Only ASCII letters are folded; other bytes compare by value.
int CompareFieldText(const uint8_t* a, const uint8_t* b, size_t size, bool ignoreCase) {
  if (size == 0) return 0;
  auto fold = [ignoreCase](int c) { return ignoreCase && c >= 'A' && c <= 'Z' ? c + 32 : c; };
  // No cut reaches below the last four bytes before the terminator: up to there the first
  // difference decides; a NUL in both ends equal texts anywhere.
  const size_t room = size - 1;
  // For size 8, room is 7 and safe is 4: a cut can fall back to 4 at the lowest, so bytes 0 to 3
  // belong to both texts and a difference there is final. A difference at 4 to 6 may lie in a
  // character that the cut removes.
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
  // Bytes below `safe` were found equal by the first loop, so the comparison resumes there. If the
  // cut texts agree as far as the shorter one goes, the shorter sorts first.
  for (size_t i = safe; i < std::min(na, nb); ++i) {
    const int x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x - y;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

// Borrowed memory belongs to someone else and is left alone when the buffer goes.
void CBaseData::FreeBuffer::operator()(uint8_t* p) const {
  if (!borrowed) std::free(p);
}

CBaseData::Buffer CBaseData::NewBuffer(size_t bytes) {
  // The deleter uses free, so the memory has to come from malloc. Asking for at least one byte
  // matters because malloc(0) may return null, which would be taken for a failure here.
  void* p = std::malloc(bytes ? bytes : 1);
  if (p == nullptr) throw std::bad_alloc();
  return Buffer(static_cast<uint8_t*>(p));
}

namespace {
// Counting starts at 1, which leaves 0 to mean "no stamp drawn yet" in GetContentStamp. Relaxed
// order is enough, as the numbers need only be distinct, also between threads.
uint64_t NewLayoutStamp() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

CBaseData::CBaseData() : m_layoutStamp(NewLayoutStamp()) {}

uint64_t CBaseData::GetContentStamp() const {
  // Drawn from the layout stamps' counter: one sequence, so no two states share a value.
  if (m_contentStamp == 0) m_contentStamp = NewLayoutStamp();
  return m_contentStamp;
}

CBaseData::~CBaseData() = default;

// ---------------------------------------------------------------------------------------
// Field definition

void CBaseData::InvalidateLayoutCaches() {
  Touch();
  m_layoutStamp = NewLayoutStamp();
  m_keyComponentsValid = false;
  m_descriptorCache.clear();
}

bool CBaseData::AddField(const char* name, uint16_t size, int32_t type, uint8_t isKey,
                         uint8_t growNow) {
  // From here on sizes are in bytes: a text declared with 20 characters at character width 2 takes
  // 40.
  if (IsTextType(type)) size = static_cast<uint16_t>(size * m_charWidth);
  Settle();
  m_indexes.clear();
  // Fields are packed without padding: after fields of 2 and 4 bytes the next starts at 6. The
  // offset must be pushed before the field, since m_fields.back() has to be the previous one here.
  m_fieldOffsets.push_back(m_fields.empty() ? 0 : m_fieldOffsets.back() + m_fields.back().size);
  m_fields.push_back({name ? name : "", size, type});
  // Records already held get the new field zero-filled at the end of each record (and of
  // each key entry), so the packed layout never runs past its buffers.
  const bool relayout = growNow == 1 || (m_count > 0 && m_records);
  if (relayout && m_records) {
    // A buffer that exists while the count is 0 still keeps room for one record.
    size_t n = std::max<size_t>(m_count, 1);
    size_t newLength = size_t(m_recordLength) + size;
    auto grown = NewFilled(n * newLength, 0);
    // Each record moves to its new stride: growing from 6 to 10 bytes, record 2 goes from offset
    // 12 to 20. The size check stops the copy at the end of the old buffer.
    for (size_t i = 0; i < n && (i + 1) * m_recordLength <= m_recordsSize; ++i)
      std::memcpy(grown.get() + i * newLength, m_records.get() + i * m_recordLength,
                  m_recordLength);
    m_records = std::move(grown);
    m_recordsSize = n * newLength;
  }
  // Existing key entries are widened as the records were. If records exist but no key buffer does,
  // zeroed entries are made for them; with neither, only the lengths grow.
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
  // The lengths are raised only after the copies, which step through the old buffers by the old
  // lengths.
  m_recordLength += size;
  InvalidateLayoutCaches();
  return true;
}

// Takes over the layout, the table id and the name, but neither moves nor frees records. A table
// that holds records in another layout must have its buffers released first, as SelectImpl does.
void CBaseData::CopyFieldDefinitions(const CBaseData* source) {
  if (source == nullptr || source == this) return;
  m_indexes.clear();
  m_fields = source->m_fields;
  m_fieldOffsets = source->m_fieldOffsets;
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
  // A field that runs past the record is reported as not found (index -1), although the other
  // members are already filled in. The sum is made in 64 bits so that it cannot wrap.
  if (uint64_t(place.offset) + place.size > GetRecordLength()) place.index = -1;
  return place;
}

int CBaseData::GetKeyFieldIndex(const char* name) const {
  if (name == nullptr) return -1;
  // Searching from the back returns the last of several equal names, whereas GetFieldIndex returns
  // the first.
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

const uint8_t* CBaseData::GetFieldPtr(const char* name) const {
  return GetFieldPtrByIndex(GetFieldIndex(name));
}

// Points into the record buffer, so the result is good only as long as that buffer stays in place.
// Null means no records, a cursor past the last one, or a field that does not fit the record.
const uint8_t* CBaseData::GetFieldPtrByIndex(int index) const {
  if (!m_records || m_cursor >= m_count || !FieldInRecord(index)) return nullptr;
  return GetCurrentRecord() + GetFieldOffset(index);
}

// ---------------------------------------------------------------------------------------
// Values

void CBaseData::WriteFieldBytes(uint8_t* at, const FIELD_DESCRIPTION& field, const void* source,
                                size_t sourceWidth) {
  const uint8_t* src = static_cast<const uint8_t*>(source);
  size_t width = std::min<size_t>(sourceWidth, field.size);
  if (IsTextType(field.type)) {
    if (field.size == 0) return;
    // At most size - 1 text bytes are kept and the rest is zeroed: "abc" in an 8-byte field
    // becomes 3 letters and 5 zeros. This always leaves a terminator and no remains of a longer
    // former text.
    const size_t n = FieldTextLength(src, width, field.size);
    // memmove, because the source may overlap the field being written.
    std::memmove(at, src, n);
    std::memset(at + n, 0, field.size - n);
    return;
  }
  std::memcpy(at, src, width);
  if (width < field.size) std::memset(at + width, 0, field.size - width);
}

// The source carries no length, so it is taken to be as wide as the field. A caller with a shorter
// value has to use SetTyped or SetText, which pass the real width.
bool CBaseData::SetFieldByIndex(int index, const void* source) {
  return SetFieldAt(m_cursor, index, source, GetFieldSizeByIndex(index));
}

bool CBaseData::SetField(const char* name, const void* source) {
  int index = GetFieldIndex(name);
  if (index < 0) return false;
  return SetFieldByIndex(index, source);
}

bool CBaseData::GetFieldValue(const char* name, void* destination) {
  int index = GetFieldIndex(name);
  if (index < 0 || destination == nullptr) return false;
  const FIELD_DESCRIPTION& field = m_fields[index];
  uint64_t position = GetFieldOffset(index) + uint64_t(m_cursor) * m_recordLength;
  if (position >= field.size + uint64_t(m_count) * m_recordLength) return false;
  if (!m_records) return true;
  if (m_cursor >= m_count || !FieldInRecord(index)) return false;
  // This getter asks for a writable record because it may put the terminator into the stored text
  // before copying it out. The destination must have room for the whole field, as the part after
  // the text is zeroed too.
  uint8_t* at = WritableRecord(m_cursor) + GetFieldOffset(index);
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
  // The record leaves the indexes while its old values still stand and enters them again with the
  // new ones. Copying first would leave entries made from values that are no longer there.
  Unindex(SlotOf(m_cursor), kRecordIndexes);
  std::memcpy(WritableRecord(m_cursor), recordImage, m_recordLength);
  Reindex(SlotOf(m_cursor), kRecordIndexes);
}

// Copies the lower of the two widths and fills the rest with zeros, without extending a sign: on a
// little-endian machine a 2-byte field holding -1 reads as 65535 through GetLong. On failure the
// value is left untouched.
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
  // A value narrower than the field is zero-filled by the write.
  return SetFieldAt(m_cursor, GetFieldIndex(name), value, width);
}

bool CBaseData::GetChar(const char* name, char& value) const { return GetTyped(name, &value, 1); }
bool CBaseData::SetChar(const char* name, char value) { return SetTyped(name, &value, 1); }
bool CBaseData::GetByte(const char* name, uint8_t& value) const {
  return GetTyped(name, &value, 1);
}
bool CBaseData::SetByte(const char* name, uint8_t value) { return SetTyped(name, &value, 1); }
bool CBaseData::GetBool(const char* name, bool& value) const {
  // Read through a byte, since a stored value other than 0 or 1 must not be copied straight into a
  // bool; any nonzero byte counts as true.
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
  // Copies the whole field as it is stored, so the destination needs the field's full size. No
  // terminator is added, unlike in GetFieldValue.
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
  // The added byte is the string's own terminator, so an empty text still passes one byte and
  // clears the field.
  return SetFieldAt(m_cursor, GetFieldIndex(name), value.c_str(), value.size() + 1);
}

// For fields that are not text, use the result only as equal or different. memcmp goes by bytes,
// so on a little-endian machine a 2-byte 256 (00 01) comes before 1 (01 00). An index outside the
// fields gives 0, the same as equal.
int CBaseData::CompareFieldValue(const void* a, const void* b, int fieldIndex) const {
  if (fieldIndex < 0 || size_t(fieldIndex) >= m_fields.size()) return 0;
  const FIELD_DESCRIPTION& field = m_fields[fieldIndex];
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  if (IsTextType(field.type)) return CompareTextNoCase(x, y, field.size);
  return std::memcmp(x, y, field.size);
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

// At the last record the cursor stays where it is and only the end flag is raised. A loop
// therefore has to test the result or IsEOF, not the cursor.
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
  // An index out of range leaves the cursor unchanged, yet the flags are still reset, so the call
  // gives no sign of the refusal.
  if (i >= 0 && i < m_count) m_cursor = static_cast<uint16_t>(i);
  ResetFlagsByCount();
}

bool CBaseData::IsEOF() {
  // Raised here as well, because a table may have become empty since the last move set the flags.
  if (m_count == 0) m_atEnd = 1;
  return m_atEnd != 0;
}

bool CBaseData::IsBOF() {
  if (m_count == 0) m_atBegin = 1;
  return m_atBegin != 0;
}

// ---------------------------------------------------------------------------------------
// Scans

const uint8_t* CBaseData::FindFirstImpl(int index, const void* value) {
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
  // The larger width is taken so that both the copy and the later comparison over the field's size
  // stay inside the buffer. An int16_t 5 for a 4-byte field becomes 05 00 00 00; an int32_t 258
  // for a 1-byte field is compared by its low byte, 2. Negative values are not sign-extended: an
  // int8_t -1 looks for 255 in a 4-byte field.
  std::vector<uint8_t> buffer(std::max(width, fieldSize), 0);
  std::memcpy(buffer.data(), value, width);
  return buffer;
}
}  // namespace

const uint8_t* CBaseData::FindFirst(const char* name, const void* value) {
  int index = GetFieldIndex(name);
  // Null is refused only for a known field; with an unknown one the value is never read.
  if (value == nullptr && index >= 0) return nullptr;
  return FindFirstImpl(index, value);
}
const uint8_t* CBaseData::FindFirst(const char* name, int8_t value) {
  int index = GetFieldIndex(name);
  // The temporary buffer lives until the end of the full expression, so its pointer is good
  // throughout the call.
  return FindFirstImpl(index, Widen(&value, 1, GetFieldSizeByIndex(index)).data());
}
const uint8_t* CBaseData::FindFirst(const char* name, int16_t value) {
  int index = GetFieldIndex(name);
  return FindFirstImpl(index, Widen(&value, 2, GetFieldSizeByIndex(index)).data());
}
const uint8_t* CBaseData::FindFirst(const char* name, int32_t value) {
  int index = GetFieldIndex(name);
  return FindFirstImpl(index, Widen(&value, 4, GetFieldSizeByIndex(index)).data());
}
const uint8_t* CBaseData::FindFirst(const char* name, int64_t value) {
  int index = GetFieldIndex(name);
  return FindFirstImpl(index, Widen(&value, 8, GetFieldSizeByIndex(index)).data());
}

// The output is emptied before the layouts are compared, so a mismatch leaves it empty rather than
// with old records. Selecting into the table itself is ignored, since that would release the
// source.
void CBaseData::SelectImpl(CBaseData* output, int index, const void* value, bool firstOnly) const {
  if (output == nullptr || output == this) return;
  output->ReleaseBuffers();
  // An output without fields takes the source's layout; any other layout must match.
  if (output->m_fields.empty() && output->m_recordLength == 0) output->CopyFieldDefinitions(this);
  if (output->m_recordLength != m_recordLength || output->m_keyLength != m_keyLength) return;
  if (!m_records) return;
  bool inRecord = FieldInRecord(index);
  uint32_t offset = inRecord ? GetFieldOffset(index) : 0;
  // The walk runs from the last record to the first, so with firstOnly the match with the highest
  // index is the one kept. Each record is added first, compared in the output, and taken out again
  // if it differs.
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
    // A null value for a known field selects nothing, and earlier results must not remain in the
    // output.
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

// Texts must agree exactly here, while IsEqual goes through CompareFieldValue and ignores letter
// case.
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
  // Two empty tables with the same id are equal even if their fields differ. With records, both
  // sides are read by this table's fields, which is why the record lengths have to match.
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
// Re-layout

void CBaseData::RelayoutRecords() {
  Settle();
  m_indexes.clear();
  m_relayoutCopy = std::make_unique<CUnicodeMultibyteHelper>();
  m_relayoutCopy->Attach(*this);
  CUnicodeMultibyteHelper& old = *m_relayoutCopy;
  // Both lengths are summed anew from the fields before AllocateRecords, which has to size the new
  // buffers by them.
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
      // A field that does not fit its record on either side is skipped and keeps what the new
      // buffer holds.
      if (!FieldInRecord(int(j)) || !old.FieldInRecord(int(j))) continue;
      WriteFieldBytes(WritableRecord(i) + GetFieldOffset(int(j)), m_fields[j],
                      old.GetRecord(i) + old.GetFieldOffset(int(j)), old.m_fields[j].size);
    }
    const auto& mine = KeyComponents();
    const auto& theirs = old.KeyComponents();
    // Key entries are converted separately, component by component in the same position, because
    // they are stored apart from the records. Components without a field or beyond the key's
    // length are left out.
    for (size_t c = 0; c < mine.size() && c < theirs.size() && m_keys && old.m_keys; ++c) {
      if (mine[c].fieldIndex < 0 || uint64_t(mine[c].offset) + mine[c].size > m_keyLength ||
          uint64_t(theirs[c].offset) + theirs[c].size > old.m_keyLength)
        continue;
      WriteFieldBytes(WritableKey(i) + mine[c].offset, m_fields[mine[c].fieldIndex],
                      old.GetKey(i) + theirs[c].offset, theirs[c].size);
    }
  }
  // The same record stays current if it still exists.
  m_cursor = old.m_cursor < m_count ? old.m_cursor : 0;
  m_relayoutCopy.reset();
}

// ---------------------------------------------------------------------------------------
// Trace form

std::string CBaseData::FormatFieldValue(int fieldIndex, const uint8_t* value) const {
  if (fieldIndex < 0 || size_t(fieldIndex) >= m_fields.size() || value == nullptr) return {};
  const FIELD_DESCRIPTION& field = m_fields[fieldIndex];
  // The argument only selects the type to read. Copying into a zeroed variable avoids unaligned
  // access and keeps a field narrower than the type from being read past its end.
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
      // Printed as unsigned hexadecimal, so 255 gives 0xFF and -1 gives sixteen F digits.
      std::snprintf(text, sizeof text, "0x%" PRIX64, uint64_t(read(int64_t{})));
      return text;
    case 8:
    case 22:
    case 23: {
      // The field is read as signed 32-bit seconds and shown in the machine's local time; a time
      // that cannot be converted gives an empty string.
      time_t seconds = static_cast<time_t>(read(int32_t{}));
      struct tm local {};
      if (localtime_r(&seconds, &local) == nullptr) return {};
      std::strftime(text, sizeof text, "%c", &local);
      return text;
    }
    default:
      // Every other type is shown as text, cut by the field rule so that a value without a
      // terminator is not read past the field.
      return std::string(reinterpret_cast<const char*>(value), FieldTextLength(value, field.size));
  }
}
