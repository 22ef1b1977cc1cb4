/*
 * Translates table and field numbers into positions in a bit array, which is either created here
 * or lent by the caller. Setters and tests share the 48-bit stride of TableBit, so both sides of a
 * report agree on what a bit means.
 */
#include "messages/CStatusChangeMask.h"

#include <cstring>

CStatusChangeMask::CStatusChangeMask() : m_bits(new CBitArray()), m_owned(true) {}

CStatusChangeMask::CStatusChangeMask(CBitArray* bits) : m_bits(bits), m_owned(false) {}

CStatusChangeMask::~CStatusChangeMask() {
  if (m_owned) delete m_bits;
}

void CStatusChangeMask::SetTableCount(int n) {
  // The product is checked before it is narrowed to 16 bits: 1365 tables give 65520 bits, while
  // 1366 would give 65568 and wrap to 32, so it becomes 0.
  const long bits = n < 0 ? 0 : long(n) * kStatusMaskBitsPerTable;
  m_bits->Resize(uint16_t(bits > 0xFFFF ? 0 : bits));
}

void CStatusChangeMask::SetTableChanged(int table, bool on) {
  if (table >= 0) m_bits->SetBit(unsigned(TableBit(table)), on);
}

void CStatusChangeMask::SetFieldChanged(int table, int field, bool on) {
  // Table 2, field 3 is bit 96 + 1 + 3 = 100. Field 47 would land on the next table's own bit,
  // hence the upper limit.
  if (table >= 0 && field >= 0 && field + 1 < int(kStatusMaskBitsPerTable))
    m_bits->SetBit(unsigned(TableBit(table) + 1 + field), on);
}

void CStatusChangeMask::ClearTable(int table, int fieldCount) {
  if (table < 0) return;
  m_bits->ClearBit(unsigned(TableBit(table)));
  for (int f = 1; f <= fieldCount && f < int(kStatusMaskBitsPerTable); ++f)
    m_bits->ClearBit(unsigned(TableBit(table) + f));
}

void CStatusChangeMask::SetAll(bool on) {
  if (m_bits->GetByteCount() > 0)
    std::memset(m_bits->GetBytes(), on ? 0xFF : 0, m_bits->GetByteCount());
}

bool CStatusChangeMask::IsTableChanged(int table) const {
  return table >= 0 && m_bits->TestBit(unsigned(TableBit(table)));
}

bool CStatusChangeMask::IsFieldChanged(int table, int field) const {
  return table >= 0 && field >= 0 && field + 1 < int(kStatusMaskBitsPerTable) &&
         m_bits->TestBit(unsigned(TableBit(table) + 1 + field));
}
