/*
 * Stores a counted run of bits and moves it to and from wire buffers and archives. Construction,
 * assignment, resizing and wire reads all go through Set, which keeps the bit count, byte count
 * and buffer in step.
 */
#include "messages/CBitArray.h"

#include "link/MsgHeader.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <cstring>

CBitArray::CBitArray(const CBitArray& other) { Set(other.m_bitCount, other.m_bytes.get()); }

CBitArray& CBitArray::operator=(const CBitArray& other) {
  // Set frees the old buffer before it copies, so assigning an array to itself would read freed
  // memory without this test.
  if (&other != this) Set(other.m_bitCount, other.m_bytes.get());
  return *this;
}

CBitArray::CBitArray(uint16_t bitCount) { Resize(bitCount); }

CBitArray::CBitArray(const uint8_t* wire, size_t available) { ReadFrom(wire, available); }

size_t CBitArray::GetSize() const { return size_t(m_byteCount) + 2; }

// Takes no buffer size: the caller provides at least GetSize() bytes.
bool CBitArray::Write(uint8_t* destination) const {
  if (destination == nullptr) return false;
  WriteWire<uint16_t>(destination, m_bitCount);
  if (m_byteCount > 0) std::memcpy(destination + 2, m_bytes.get(), m_byteCount);
  return true;
}

bool CBitArray::ReadFrom(const uint8_t* source, size_t available) {
  if (source == nullptr || available < 2) return false;
  const uint16_t count = ReadWire<uint16_t>(source);
  // The subtraction cannot wrap, as at least 2 bytes are known to be there. A count of 10 needs 2
  // bytes, so 4 must be available.
  if (BytesFor(count) > available - 2) return false;
  Set(count, source + 2);
  return true;
}

void CBitArray::Set(uint16_t bitCount, const uint8_t* bytes) {
  m_bytes.reset();
  m_bitCount = 0;
  m_byteCount = 0;
  if (bitCount == 0) return;
  m_bitCount = bitCount;
  m_byteCount = BytesFor(bitCount);
  // make_unique zeroes the buffer, which is what makes the bits clear when `bytes` is null.
  m_bytes = std::make_unique<uint8_t[]>(m_byteCount);
  if (bytes != nullptr) std::memcpy(m_bytes.get(), bytes, m_byteCount);
}

void CBitArray::SetBit(unsigned i, bool on) {
  if (i >= m_bitCount) return;
  // Bit 10 lies in byte 1 under mask 1 << 2 = 4.
  const uint8_t bit = uint8_t(1u << (i % 8));
  if (on)
    m_bytes[i / 8] |= bit;
  else
    m_bytes[i / 8] &= uint8_t(~bit);
}

bool CBitArray::TestBit(unsigned i) const {
  return i < m_bitCount && (m_bytes[i / 8] & (1u << (i % 8))) != 0;
}

void CBitArray::Resize(uint16_t bitCount) { Set(bitCount, nullptr); }

void CBitArray::Serialize(CArchiveStream& archive) {
  if (archive.IsStoring()) {
    archive << uint8_t(1) << m_bitCount;
    if (m_byteCount > 0) archive.Write(m_bytes.get(), m_byteCount);
    return;
  }
  uint8_t version = 0;
  archive >> version;
  // Version 0 is read in the same layout as version 1.
  if (version > 1) {
    Set(0, nullptr);
    ShowMessageBox(LoadResString(kStringBadObjectVersion), MB_OK);
    throw CUserException();
  }
  Set(0, nullptr);
  uint16_t count = 0;
  archive >> count;
  // Read into a local array, so if the archive throws midway this one stays empty rather than half
  // filled.
  CBitArray loaded(count);
  if (loaded.m_byteCount > 0) archive.Read(loaded.m_bytes.get(), loaded.m_byteCount);
  *this = loaded;
}
