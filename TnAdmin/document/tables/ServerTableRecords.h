#pragma once

// Packed record and key structures of the server tables and typed field constants, all
// expanded from ServerTables.def. A record is its fields in declaration order without
// padding; a key entry is its key fields in the same order.
//
// For table T:
//   TRecord          the record structure (one member per field, named as on the wire)
//   TKey             the key entry structure (key fields only; empty for a table without key)
//   TField::Name     a RecordField constant: offset of the field and typed Get/Set on a record
//
// Text members are char arrays; bool fields are uint8_t (the server may send any byte value).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// A field of a known layout, read or written at its offset inside a record image.
// Values are copied byte-wise, so records need no alignment.
template <typename T>
struct RecordField {
  size_t offset;
  static constexpr size_t size = sizeof(T);

  T Get(const void* record) const {
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof(T));
    return value;
  }
  void Set(void* record, T value) const {
    std::memcpy(static_cast<char*>(record) + offset, &value, sizeof(T));
  }
};

// A fixed-size text field: at most N - 1 characters and a NUL inside its size.
template <size_t N>
struct RecordField<char[N]> {
  size_t offset;
  static constexpr size_t size = N;

  // The text up to its NUL; a field whose bytes fill it reads without its last byte.
  std::string Get(const void* record) const {
    const char* p = Ptr(record);
    return std::string(p, strnlen(p, N - 1));
  }
  // Copies at most N - 1 characters; the rest of the field is zero-filled.
  void Set(void* record, const char* text) const {
    char* p = static_cast<char*>(record) + offset;
    std::strncpy(p, text ? text : "", N);
    p[N - 1] = '\0';
  }
  const char* Ptr(const void* record) const { return static_cast<const char*>(record) + offset; }
};

#define ZLM_TBL_CTYPE_bool uint8_t
#define ZLM_TBL_CTYPE_int8 int8_t
#define ZLM_TBL_CTYPE_int16 int16_t
#define ZLM_TBL_CTYPE_int32 int32_t
#define ZLM_TBL_CTYPE_int64 int64_t
#define ZLM_TBL_CTYPE_time int32_t

#define ZLM_TBL_MEMBER_bool(name, size) ZLM_TBL_CTYPE_bool name;
#define ZLM_TBL_MEMBER_int8(name, size) ZLM_TBL_CTYPE_int8 name;
#define ZLM_TBL_MEMBER_int16(name, size) ZLM_TBL_CTYPE_int16 name;
#define ZLM_TBL_MEMBER_int32(name, size) ZLM_TBL_CTYPE_int32 name;
#define ZLM_TBL_MEMBER_int64(name, size) ZLM_TBL_CTYPE_int64 name;
#define ZLM_TBL_MEMBER_time(name, size) ZLM_TBL_CTYPE_time name;
#define ZLM_TBL_MEMBER_text(name, size) char name[size];

// Place in the key entry: 0 = not a key field.
#define ZLM_TBL_IF_KEY_0(x)
#define ZLM_TBL_IF_KEY_1(x) x
#define ZLM_TBL_IF_KEY_2(x) x
#define ZLM_TBL_IF_KEY_3(x) x
#define ZLM_TBL_IF_KEY_4(x) x
#define ZLM_TBL_IF_KEY_5(x) x
#define ZLM_TBL_IF_KEY_6(x) x
#define ZLM_TBL_IF_KEY_7(x) x
#define ZLM_TBL_IF_KEY_8(x) x

// Record structures.
#pragma pack(push, 1)
#define TABLE(id, name, cls, fieldCount, recordBytes, keyBytes) struct name##Record {
#define FIELD(name, size, type, key) ZLM_TBL_MEMBER_##type(name, size)
#define END_TABLE() \
  }                 \
  ;
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE

// Key entry structures.
#define TABLE(id, name, cls, fieldCount, recordBytes, keyBytes) struct name##Key {
#define FIELD(name, size, type, key) ZLM_TBL_IF_KEY_##key(ZLM_TBL_MEMBER_##type(name, size))
#define END_TABLE() \
  }                 \
  ;
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE
#pragma pack(pop)

// Layout checks: every record and key structure has exactly its table's length.
#define TABLE(id, name, cls, fieldCount, recordBytes, keyBytes)                 \
  static_assert(sizeof(name##Record) == (recordBytes), #name " record length"); \
  static_assert((keyBytes) == 0 || sizeof(name##Key) == (keyBytes), #name " key length");
#define FIELD(name, size, type, key)
#define END_TABLE()
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE

// Typed field constants: TField::Name.offset, TField::Name.Get(record), ...
#define TABLE(id, name, cls, fieldCount, recordBytes, keyBytes) \
  namespace name##Field {                                       \
    using ThisRecord_ = name##Record;
#define FIELD(name, size, type, key) \
  inline constexpr RecordField<decltype(ThisRecord_::name)> name{offsetof(ThisRecord_, name)};
#define END_TABLE() }
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE
