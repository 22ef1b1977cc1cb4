#pragma once

// The change mask of a node-status report: 48 bits per status table. Bit 48t says that
// table t changed; bit 48t + 1 + f that field f of its records changed (f = 0 is the key),
// so a table can flag up to 47 fields.

#include "messages/CBitArray.h"

#include <memory>

constexpr unsigned kStatusMaskBitsPerTable = 48;

class CStatusChangeMask {
 public:
  // Owns a new empty array.
  CStatusChangeMask();
  // Works on the caller's array, which it does not own.
  explicit CStatusChangeMask(CBitArray* bits);
  virtual ~CStatusChangeMask();
  CStatusChangeMask(const CStatusChangeMask&) = delete;
  CStatusChangeMask& operator=(const CStatusChangeMask&) = delete;

  void Assign(const CBitArray& bits) { *m_bits = bits; }
  CBitArray* GetBits() { return m_bits; }
  const CBitArray* GetBits() const { return m_bits; }

  int GetTableCount() const { return m_bits->GetBitCount() / kStatusMaskBitsPerTable; }
  // 48 x n cleared bits.
  void SetTableCount(int n);

  void SetTableChanged(int table, bool on);
  void SetFieldChanged(int table, int field, bool on);
  // Clears the table's bit and its field bits 1 to fieldCount.
  void ClearTable(int table, int fieldCount);
  void SetAll(bool on);

  // A bit at or beyond the bit count reads as not set.
  bool IsTableChanged(int table) const;
  bool IsFieldChanged(int table, int field) const;

 private:
  static long TableBit(int table) { return long(table) * kStatusMaskBitsPerTable; }

  CBitArray* m_bits;
  bool m_owned;
};
