/*
 * Turns numbers, texts, counts and objects into archive bytes and back over one buffer, whose read
 * position only moves forward. WriteObject and ReadObject run an object's Serialize, which may
 * call them again for nested objects, while the tag methods beneath them number classes and
 * objects. Store and load must hand out those numbers in the same order, because a later tag names
 * an earlier entry by number alone. Each read is checked against the bytes left before it takes
 * them.
 */
#include "CArchiveStream.h"

#include "CObject.h"

#include <cstring>

namespace {

constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
// Indices from here on use the 32-bit form. This keeps a small object index from equalling
// kBigObjectTag, and a small class index with its top bit set from equalling kNewClassTag.
constexpr uint32_t kMaxSmallIndex = 0x7FFE;
constexpr uint16_t kWideMarker = 0xFFFE;

// The lead byte holds the length mark and the top bits, each following byte six more: 0x20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

CArchiveStream::CArchiveStream() : m_storing(true) {}

CArchiveStream::CArchiveStream(const uint8_t* data, size_t size) : m_storing(false) {
  if (data != nullptr && size > 0) m_data.assign(data, data + size);
}

void CArchiveStream::Need(size_t count) const {
  if (m_storing) throw CArchiveException("archive is storing");
  // Comparing with the bytes left, rather than adding count to m_read, cannot overflow; m_read
  // never exceeds the size.
  if (count > m_data.size() - m_read) throw CArchiveException("unexpected end of archive");
}

CArchiveStream& CArchiveStream::WriteRaw(const void* bytes, size_t count) {
  if (!m_storing) throw CArchiveException("archive is loading");
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  m_data.insert(m_data.end(), from, from + count);
  return *this;
}

CArchiveStream& CArchiveStream::ReadRaw(void* bytes, size_t count) {
  Need(count);
  if (count > 0) std::memcpy(bytes, m_data.data() + m_read, count);
  m_read += count;
  return *this;
}

CArchiveStream& CArchiveStream::operator<<(double value) {
  uint64_t bits;
  // The bit pattern travels as an integer, so WriteLe fixes the byte order whatever the host's is.
  std::memcpy(&bits, &value, sizeof bits);
  return WriteLe(bits);
}

CArchiveStream& CArchiveStream::operator<<(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return WriteLe(bits);
}

CArchiveStream& CArchiveStream::operator>>(double& value) {
  uint64_t bits = 0;
  ReadLe(bits);
  std::memcpy(&value, &bits, sizeof bits);
  return *this;
}

CArchiveStream& CArchiveStream::operator>>(float& value) {
  uint32_t bits = 0;
  ReadLe(bits);
  std::memcpy(&value, &bits, sizeof bits);
  return *this;
}

CArchiveStream& CArchiveStream::operator<<(const std::string& text) {
  size_t length = text.size();
  if (length > 0xFFFFFFFFu) throw CArchiveException("text too long for an archive");
  // 254 bytes get a one-byte prefix, 255 to 65533 the 16-bit one. A length of 65534 already needs
  // the 32-bit form, since 0xFFFE there would read as the wide marker.
  if (length < 0xFF) {
    *this << static_cast<uint8_t>(length);
  } else if (length < kWideMarker) {
    *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(length);
  } else {
    *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(0xFFFF)
          << static_cast<uint32_t>(length);
  }
  return WriteRaw(text.data(), length);
}

CArchiveStream& CArchiveStream::operator>>(std::string& text) {
  bool wide = false;
  uint32_t length = 0;
  // Runs a second time only after the wide marker, to read the real length; a second marker is
  // refused.
  for (;;) {
    uint8_t shortLength = 0;
    *this >> shortLength;
    if (shortLength < 0xFF) {
      length = shortLength;
      break;
    }
    uint16_t mediumLength = 0;
    *this >> mediumLength;
    if (mediumLength == kWideMarker) {
      // A wide text: its real length prefix follows.
      if (wide) throw CArchiveException("malformed text in archive");
      wide = true;
      continue;
    }
    if (mediumLength < 0xFFFF) {
      length = mediumLength;
      break;
    }
    *this >> length;
    break;
  }
  // A wide length counts 16-bit units, so it takes twice as many bytes. Need then refuses an
  // oversized length before text is changed.
  size_t bytes = wide ? static_cast<size_t>(length) * 2 : length;
  Need(bytes);
  const uint8_t* from = m_data.data() + m_read;
  m_read += bytes;
  text.clear();
  if (!wide) {
    text.assign(reinterpret_cast<const char*>(from), length);
    return *this;
  }
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t unit = from[2 * i] | (from[2 * i + 1] << 8);
    // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600, and the extra ++i skips the low half.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length) {
      uint32_t low = from[2 * i + 2] | (from[2 * i + 3] << 8);
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // A surrogate without its partner becomes the replacement character U+FFFD.
    AppendUtf8(text, (unit >= 0xD800 && unit < 0xE000) ? 0xFFFD : unit);
  }
  return *this;
}

void CArchiveStream::WriteCount(uint32_t count) {
  // 65535 itself takes the long form, because 0xFFFF is the escape value.
  if (count < 0xFFFF) {
    *this << static_cast<uint16_t>(count);
  } else {
    *this << static_cast<uint16_t>(0xFFFF) << count;
  }
}

uint32_t CArchiveStream::ReadCount() {
  uint16_t shortCount = 0;
  *this >> shortCount;
  if (shortCount != 0xFFFF) return shortCount;
  uint32_t count = 0;
  *this >> count;
  return count;
}

void CArchiveStream::WriteIndexTag(uint32_t index, bool isClass) {
  if (index < kMaxSmallIndex) {
    *this << static_cast<uint16_t>(isClass ? (kClassTag | index) : index);
  } else {
    *this << kBigObjectTag << (isClass ? (kBigClassTag | index) : index);
  }
}

// For example, the first object of a class writes the class as number 1 and becomes 2; the next of
// that class writes 0x8001 and becomes 3; the first one again writes just 0x0002. Objects are
// known by address, so they must stay alive and in place until the store ends.
bool CArchiveStream::WriteObjectTag(const void* object, const std::string& className,
                                    uint16_t schema) {
  if (object == nullptr) {
    *this << kNullTag;
    return false;
  }
  auto known = m_storedObjects.find(object);
  if (known != m_storedObjects.end()) {
    WriteIndexTag(known->second, false);
    return false;
  }
  auto knownClass = m_storedClasses.find(className);
  if (knownClass != m_storedClasses.end()) {
    WriteIndexTag(knownClass->second, true);
  } else {
    if (className.size() > 0xFFFF) throw CArchiveException("class name too long");
    *this << kNewClassTag << schema << static_cast<uint16_t>(className.size());
    WriteRaw(className.data(), className.size());
    m_storedClasses[className] = m_nextIndex++;
  }
  // Numbered before the caller writes the object's data, so nested objects get later numbers, as
  // on a load.
  m_storedObjects[object] = m_nextIndex++;
  return true;
}

CArchiveStream::ObjectTag CArchiveStream::ReadObjectTag() {
  ObjectTag tag;
  uint16_t word = 0;
  *this >> word;
  if (word == kNullTag) return tag;

  auto entryAt = [this](uint32_t index) -> LoadedEntry& {
    if (index == 0 || index > m_loaded.size())
      throw CArchiveException("unknown object index in archive");
    return m_loaded[index - 1];
  };
  auto newObjectOf = [&](const LoadedEntry& cls) {
    tag.kind = ObjectTag::kNew;
    tag.className = cls.className;
    tag.schema = cls.schema;
    // Reserves the object's number with a null pointer, which NoteLoadedObject fills in.
    m_loaded.push_back(LoadedEntry{});
    m_pendingObject = m_loaded.size();
  };

  if (word == kNewClassTag) {
    LoadedEntry cls;
    cls.isClass = true;
    uint16_t nameLength = 0;
    *this >> cls.schema >> nameLength;
    Need(nameLength);
    cls.className.assign(reinterpret_cast<const char*>(m_data.data() + m_read), nameLength);
    m_read += nameLength;
    m_loaded.push_back(cls);
    // The class must be pushed before its object to match the writer's numbering. The reference
    // stays usable because newObjectOf copies from it before its own push.
    newObjectOf(m_loaded.back());
    return tag;
  }

  uint32_t index = 0;
  bool isClass = false;
  if (word == kBigObjectTag) {
    uint32_t big = 0;
    *this >> big;
    isClass = (big & kBigClassTag) != 0;
    index = big & ~kBigClassTag;
  } else {
    isClass = (word & kClassTag) != 0;
    index = word & ~kClassTag;
  }
  LoadedEntry& entry = entryAt(index);
  // Classes and objects share one table, so a number alone does not show which of the two it
  // names.
  if (entry.isClass != isClass) throw CArchiveException("object tag of the wrong kind in archive");
  if (isClass) {
    LoadedEntry cls = entry;  // copied: the push below may move the table
    newObjectOf(cls);
    return tag;
  }
  tag.kind = ObjectTag::kReference;
  tag.object = entry.object;
  return tag;
}

// Only one object can be pending: another new-object tag read before this call would take its
// place. With none pending the call does nothing.
void CArchiveStream::NoteLoadedObject(void* object) {
  if (m_pendingObject == 0 || m_pendingObject > m_loaded.size()) return;
  m_loaded[m_pendingObject - 1].object = object;
  m_pendingObject = 0;
}

void CArchiveStream::WriteObject(const CObject* object) {
  if (object == nullptr) {
    WriteObjectTag(nullptr, std::string(), 0);
    return;
  }
  const CRuntimeClass* cls = object->GetRuntimeClass();
  // Serialize is not const, as the same method also loads, hence the cast.
  if (WriteObjectTag(object, cls->className, cls->schema))
    const_cast<CObject*>(object)->Serialize(*this);
}

std::unique_ptr<CObject> CArchiveStream::ReadObject(const CRuntimeClass* expected) {
  ObjectTag tag = ReadObjectTag();
  if (tag.kind == ObjectTag::kNull) return nullptr;
  // The result is owned by a unique_ptr, so handing out an earlier object again would give it two
  // owners.
  if (tag.kind == ObjectTag::kReference)
    throw CArchiveException("shared object reference in archive");
  const CRuntimeClass* cls = CRuntimeClass::Find(tag.className);
  if (cls == nullptr || cls->create == nullptr)
    throw CArchiveException("unknown class in archive: " + tag.className);
  if (expected != nullptr && !cls->IsDerivedFrom(expected))
    throw CArchiveException("object of an unexpected class in archive: " + tag.className);
  // A versionable class may differ in schema; its Serialize can ask GetObjectSchema which one was
  // stored.
  if (!cls->versionable && tag.schema != cls->schema)
    throw CArchiveException("object of another schema in archive: " + tag.className);
  // Bounds the recursion through Serialize, so deeply nested data cannot use up the stack.
  if (m_objectDepth >= kMaxObjectDepth)
    throw CArchiveException("objects nested too deeply in archive: " + tag.className);
  std::unique_ptr<CObject> object(cls->create());
  NoteLoadedObject(object.get());
  // Kept per level, so that after a nested object the outer Serialize sees its own schema again.
  const uint16_t outer = m_objectSchema;
  m_objectSchema = tag.schema;
  ++m_objectDepth;
  // Depth and schema are restored on a throw too, and the unique_ptr frees the half-loaded object.
  try {
    object->Serialize(*this);
  } catch (...) {
    --m_objectDepth;
    m_objectSchema = outer;
    throw;
  }
  --m_objectDepth;
  m_objectSchema = outer;
  return object;
}
