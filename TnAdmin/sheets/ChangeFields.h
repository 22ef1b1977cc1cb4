#pragma once

// Writes of one field of a change row that report whether the row changed: a page counts
// its changes to drop a copied row that received none.

#include "CKernelData.h"

#include "data/CBaseData.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A text field, cut to the field's width; false when it held the text already.
inline bool PutChangeText(CBaseData& table, const uint8_t* row, const char* field,
                          std::string text) {
  const int index = table.GetFieldIndex(field);
  if (index < 0 || row == nullptr) return false;
  const size_t width = table.GetFieldSizeByIndex(index);
  if (width == 0) return false;
  if (text.size() > width - 1) text.resize(width - 1);
  if (CKernelData::RowText(&table, row, field) == text) return false;
  std::vector<char> image(width, 0);
  std::memcpy(image.data(), text.data(), text.size());
  return table.SetFieldOfRecord(row, index, image.data(), width);
}

// An integer field of exactly the value's width; false when it held the value already.
template <typename T>
bool PutChangeInt(CBaseData& table, const uint8_t* row, const char* field, T value) {
  const int index = table.GetFieldIndex(field);
  if (index < 0 || row == nullptr || table.GetFieldSizeByIndex(index) != sizeof(T)) return false;
  if (CKernelData::RowInt(&table, row, field) == int64_t(value)) return false;
  return table.SetFieldOfRecord(row, index, &value, sizeof value);
}
