/*
 * Builds the demo database once plain and twice with random text, then walks the three in step by
 * table, field and record. The plain build tells which fields were empty, and the second random
 * build shows that the fill repeats. At the end the random tables are serialized with and without
 * compression and the two sizes compared.
 */
#include "DemoDatabase.h"
#include "ZlmServerOptions.h"

#include "data/CDatabaseMsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Wire(CDatabaseMsg& tables, uint8_t compress) {
  // The bytes are copied out, so the packed result stays intact when the same tables are built
  // again uncompressed.
  const uint8_t* built = tables.BuildWireMessage(DB_REFRESH, compress, true);
  return std::vector<uint8_t>(built, built + tables.GetWireLength());
}

// The random fill writes every empty text field that is no key to its full length with
// printable characters (no blank), keeps what the demo put there, is the same on every build,
// and leaves a database that hardly compresses.
TEST(DemoRandomText, FillsEveryEmptyTextFieldWithTheSameIncompressibleText) {
  ZlmServerOptions options;
  options.nodes = 30;
  CDatabaseMsg plain, random, again;
  CDemoDatabase::Build(options, plain);
  options.randomText = true;
  CDemoDatabase::Build(options, random);
  CDemoDatabase::Build(options, again);
  ASSERT_EQ(plain.GetTableCount(), random.GetTableCount());
  int filledFields = 0;
  for (int t = 0; t < plain.GetTableCount(); ++t) {
    CBaseData* before = plain.GetTable(t);
    CBaseData* after = random.GetTable(t);
    CBaseData* repeated = again.GetTable(t);
    SCOPED_TRACE(before->GetTableId());
    ASSERT_EQ(before->GetRecordCount(), after->GetRecordCount());
    for (int f = 0; f < before->GetFieldCount(); ++f) {
      // Passwords are scrambled afresh on every build.
      if (before->GetFieldType(f) != FT_TEXT ||
          std::strstr(before->GetFieldName(f), "Password") != nullptr)
        continue;
      const size_t size = before->GetFieldSizeByIndex(f);
      const bool key = before->GetKeyComponentOffset(before->GetFieldName(f)) >= 0;
      for (int r = 0; r < before->GetRecordCount(); ++r) {
        const char* was =
            reinterpret_cast<const char*>(before->GetRecord(r) + before->GetFieldOffset(f));
        const char* is =
            reinterpret_cast<const char*>(after->GetRecord(r) + after->GetFieldOffset(f));
        const uint8_t* sameRun = repeated->GetRecord(r) + repeated->GetFieldOffset(f);
        ASSERT_EQ(0, std::memcmp(is, sameRun, size)) << before->GetFieldName(f);
        // These fields must match the plain build byte for byte. A one-byte field has room for the
        // terminator alone, so it can't be filled.
        if (key || size <= 1 || was[0] != 0) {
          ASSERT_EQ(0, std::memcmp(was, is, size)) << before->GetFieldName(f);
          continue;
        }
        // The last byte stays the terminator: a 21-byte field must hold exactly 20 characters.
        ASSERT_EQ(size - 1, strnlen(is, size)) << before->GetFieldName(f);
        for (size_t i = 0; i + 1 < size; ++i) ASSERT_TRUE(is[i] > ' ' && is[i] <= '~');
        ++filledFields;
      }
    }
  }
  // Keeps the test from passing when the loops found hardly anything to fill.
  EXPECT_GT(filledFields, 1000);
  const std::vector<uint8_t> packed = Wire(random, 1);
  const std::vector<uint8_t> whole = Wire(random, 0);
  // Of 1,000,000 uncompressed bytes, more than 700,000 must remain after packing.
  EXPECT_GT(double(packed.size()), 0.7 * double(whole.size()));
}

}  // namespace
