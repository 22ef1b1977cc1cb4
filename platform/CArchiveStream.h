#pragma once

// Reader and writer of the framework's archive byte format, shared by the console's
// document file and the objects stored in it: little-endian integers, texts with a
// length prefix (one byte; 0xFF + 16-bit; 0xFF 0xFFFF + 32-bit), element counts
// (16-bit; 0xFFFF + 32-bit) and the object tags that name an object's class and schema.
// A store appends to an in-memory buffer; a load reads from a byte range and throws
// CArchiveException when the data ends early or cannot be valid.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The data is truncated or malformed.
class CArchiveException : public std::runtime_error {
 public:
  explicit CArchiveException(const std::string& what) : std::runtime_error(what) {}
};

// The load was abandoned after the user has been told why (nothing more to show).
class CUserException : public std::runtime_error {
 public:
  CUserException() : std::runtime_error("load abandoned") {}
};

class CObject;
struct CRuntimeClass;

class CArchiveStream {
 public:
  // What an object tag announced on a load.
  struct ObjectTag {
    enum Kind { kNull, kNew, kReference } kind = kNull;
    std::string className;   // kNew: the class of the new object whose data follows
    uint16_t schema = 0;     // kNew: the schema stored with that class
    void* object = nullptr;  // kReference: the object loaded earlier under that index
  };

  // A storing archive.
  CArchiveStream();
  // A loading archive over the given bytes (copied).
  CArchiveStream(const uint8_t* data, size_t size);
  explicit CArchiveStream(const std::vector<uint8_t>& data)
      : CArchiveStream(data.data(), data.size()) {}

  bool IsStoring() const { return m_storing; }
  bool IsLoading() const { return !m_storing; }

  // The bytes written so far (store) or the whole input (load).
  const std::vector<uint8_t>& Data() const { return m_data; }
  // Bytes not yet read.
  size_t Remaining() const { return m_data.size() - m_read; }

  CArchiveStream& operator<<(uint8_t value) { return WriteRaw(&value, 1); }
  CArchiveStream& operator<<(int8_t value) { return WriteRaw(&value, 1); }
  CArchiveStream& operator<<(uint16_t value) { return WriteLe(value); }
  CArchiveStream& operator<<(int16_t value) { return WriteLe(value); }
  CArchiveStream& operator<<(uint32_t value) { return WriteLe(value); }
  CArchiveStream& operator<<(int32_t value) { return WriteLe(value); }
  CArchiveStream& operator<<(uint64_t value) { return WriteLe(value); }
  CArchiveStream& operator<<(int64_t value) { return WriteLe(value); }
  CArchiveStream& operator<<(double value);
  CArchiveStream& operator<<(float value);
  CArchiveStream& operator<<(const std::string& text);
  CArchiveStream& operator<<(const char* text) { return *this << std::string(text ? text : ""); }

  CArchiveStream& operator>>(uint8_t& value) { return ReadRaw(&value, 1); }
  CArchiveStream& operator>>(int8_t& value) { return ReadRaw(&value, 1); }
  CArchiveStream& operator>>(uint16_t& value) { return ReadLe(value); }
  CArchiveStream& operator>>(int16_t& value) { return ReadLe(value); }
  CArchiveStream& operator>>(uint32_t& value) { return ReadLe(value); }
  CArchiveStream& operator>>(int32_t& value) { return ReadLe(value); }
  CArchiveStream& operator>>(uint64_t& value) { return ReadLe(value); }
  CArchiveStream& operator>>(int64_t& value) { return ReadLe(value); }
  CArchiveStream& operator>>(double& value);
  CArchiveStream& operator>>(float& value);
  // Texts are kept as the bytes stored; a wide text (marker 0xFFFE) is read as UTF-8.
  CArchiveStream& operator>>(std::string& text);

  CArchiveStream& Write(const void* bytes, size_t count) { return WriteRaw(bytes, count); }
  CArchiveStream& Read(void* bytes, size_t count) { return ReadRaw(bytes, count); }

  // Element count of an array: 16-bit, or 0xFFFF followed by 32-bit.
  void WriteCount(uint32_t count);
  uint32_t ReadCount();

  // Object tags. WriteObjectTag returns true when the object's own data must follow (a
  // first appearance); an object written before is stored as a reference only. A null
  // object writes the null tag.
  bool WriteObjectTag(const void* object, const std::string& className, uint16_t schema);
  // Reads a tag. For kNew the caller makes the object and passes it to NoteLoadedObject
  // before reading its data, so that later references find it. Unknown indices throw.
  ObjectTag ReadObjectTag();
  void NoteLoadedObject(void* object);

  // Objects of the object layer (CObject.h): the tag, then the object's Serialize. A load
  // makes the object through the class registry; the class must be `expected` or derive
  // from it, else CArchiveException. Null tags give null; a reference to an object loaded
  // earlier is refused (the console's files never share objects), and so are objects
  // nested more than kMaxObjectDepth deep.
  static constexpr int kMaxObjectDepth = 32;
  void WriteObject(const CObject* object);
  std::unique_ptr<CObject> ReadObject(const CRuntimeClass* expected);
  // The stored schema of the object whose Serialize is loading now.
  uint16_t GetObjectSchema() const { return m_objectSchema; }
  void SetObjectSchema(uint16_t schema) { m_objectSchema = schema; }

 private:
  CArchiveStream& WriteRaw(const void* bytes, size_t count);
  CArchiveStream& ReadRaw(void* bytes, size_t count);
  void Need(size_t count) const;

  template <typename T>
  CArchiveStream& WriteLe(T value) {
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
      bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    return WriteRaw(bytes, sizeof(T));
  }
  template <typename T>
  CArchiveStream& ReadLe(T& value) {
    uint8_t bytes[sizeof(T)];
    ReadRaw(bytes, sizeof(T));
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    value = static_cast<T>(v);
    return *this;
  }

  bool m_storing;
  std::vector<uint8_t> m_data;
  size_t m_read = 0;
  // Object tags: classes and objects share one index sequence, counted from 1.
  uint32_t m_nextIndex = 1;
  std::map<std::string, uint32_t> m_storedClasses;
  std::map<const void*, uint32_t> m_storedObjects;
  struct LoadedEntry {
    bool isClass = false;
    std::string className;
    uint16_t schema = 0;
    void* object = nullptr;
  };
  std::vector<LoadedEntry> m_loaded;  // index - 1
  size_t m_pendingObject = 0;         // index of the last new object, 0 = none
  uint16_t m_objectSchema = 0;
  int m_objectDepth = 0;  // ReadObject calls under way
  void WriteIndexTag(uint32_t index, bool isClass);
};
