#pragma once

// A bit array of up to 65535 bits. Bit i is bit (i mod 8) of byte (i div 8), least
// significant first. Wire form: bit count (u16) and the bytes; archive form: a version
// byte (1), the bit count (u16) and the bytes.

#include "CArchiveStream.h"
#include "link/CNetObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr unsigned kStringBadObjectVersion = 1078;

class CBitArray : public CNetObject {
 public:
  CBitArray() = default;
  CBitArray(const CBitArray& other);
  CBitArray& operator=(const CBitArray& other);
  // n cleared bits.
  explicit CBitArray(uint16_t bitCount);
  // Reads the wire form; a form that does not fit leaves the array empty.
  CBitArray(const uint8_t* wire, size_t available);
  ~CBitArray() override = default;

  // byte count + 2.
  size_t GetSize() const override;
  bool Write(uint8_t* destination) const override;
  // Set() from the wire form; false (and nothing changed) when the bytes do not fit.
  bool ReadFrom(const uint8_t* source, size_t available) override;
  // Replaces the bits: ceil(count / 8) bytes copied from `bytes` (zeros when null).
  void Set(uint16_t bitCount, const uint8_t* bytes);

  uint16_t GetBitCount() const { return m_bitCount; }
  uint16_t GetByteCount() const { return m_byteCount; }
  const uint8_t* GetBytes() const { return m_bytes.get(); }
  uint8_t* GetBytes() { return m_bytes.get(); }

  // Bits at or beyond the count read as clear and are not written.
  void SetBit(unsigned i, bool on = true);
  void ClearBit(unsigned i) { SetBit(i, false); }
  bool TestBit(unsigned i) const;
  // n cleared bits; the old bits are dropped.
  void Resize(uint16_t bitCount);

  // A stored version above 1 shows "Invalid file version (Bad object version)" and throws
  // CUserException; a short archive throws CArchiveException. Either leaves the array empty.
  void Serialize(CArchiveStream& archive);

  static uint16_t BytesFor(uint16_t bitCount) { return uint16_t((bitCount + 7u) / 8u); }

 private:
  uint16_t m_bitCount = 0;
  uint16_t m_byteCount = 0;
  std::unique_ptr<uint8_t[]> m_bytes;
};
