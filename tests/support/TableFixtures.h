#pragma once

#include "data/CBaseData.h"
#include "data/LzoCompressor.h"
#include "link/MsgHeader.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A table with a fixed id and name, as the record classes have.
class FixedTable : public CBaseData {
 public:
  FixedTable(int16_t id, const char* name) : m_id(id), m_name(name) {}
  int16_t GetTableId() const override { return m_id; }
  const char* GetTableName() const override { return m_name.c_str(); }

 private:
  int16_t m_id;
  std::string m_name;
};

inline std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) { return {p, p + n}; }

// Writes bytes into row i's record as a server may send them (a text without terminator, a
// character cut in two), through the table so that its indexes follow; the key entry stays.
inline void WriteRecordBytes(CBaseData& table, int row, size_t offset, const void* bytes,
                             size_t n) {
  std::vector<uint8_t> image(table.GetRecord(row), table.GetRecord(row) + table.GetRecordLength());
  std::memcpy(image.data() + offset, bytes, n);
  const int cursor = table.GetCursor();
  table.SetCursor(row);
  table.SetCurrentRecord(image.data());
  table.SetCursor(cursor);
}

// "12 01 ..." -> bytes; "x21:01" repeats a byte.
inline std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    size_t x = word.find('x');
    if (x != std::string::npos && word.find(':') != std::string::npos) {
      int n = std::stoi(word.substr(x + 1));
      uint8_t b = static_cast<uint8_t>(std::stoul(word.substr(word.find(':') + 1), nullptr, 16));
      out.insert(out.end(), n, b);
    } else {
      out.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
  }
  return out;
}

inline std::vector<uint8_t> Text(const char* s, size_t size) {
  std::vector<uint8_t> out(size, 0);
  std::memcpy(out.data(), s, std::min(size, std::strlen(s)));
  return out;
}

// The byte runs one after the other.
inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A 32-bit value as the wire holds it.
inline std::vector<uint8_t> Le32(int32_t v) {
  std::vector<uint8_t> out(4);
  WriteWire<int32_t>(out.data(), v);
  return out;
}

// "Number" text 9 (key), "UniqueID" int32.
inline void DeclareNodes(CBaseData& t) {
  t.AddField("Number", 9, FT_TEXT, 1, 0);
  t.AddField("UniqueID", 4, FT_INT32, 0, 0);
}

inline void AddNode(CBaseData& t, const char* number, int32_t id) {
  t.AddRecord();
  t.SetValue("Number", Text(number, 9).data());
  t.SetLong("UniqueID", id);
  t.BuildKeys(true);
}

// A compressed database message inflated whole: its 42-byte header, then the body.
inline std::vector<uint8_t> InflatedMessage(const uint8_t* message) {
  const int32_t length = ReadWire<int32_t>(message + 5);
  const int32_t origin = ReadWire<int32_t>(message + 9);
  std::vector<uint8_t> out(size_t(origin), 0);
  std::memcpy(out.data(), message, 42);
  LzoCompressor lzo;
  EXPECT_NE(lzo.Decompress(message + 42, size_t(length) - 42, out.data() + 42, out.size() - 42),
            nullptr);
  return out;
}
