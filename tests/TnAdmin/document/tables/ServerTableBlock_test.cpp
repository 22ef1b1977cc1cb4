/*
 * Checks the server tables down to the byte: how records and keys are stored, how they are found,
 * and how a table travels as a data block. The catalogue tests fill a table from PatternRecord,
 * compare its keys with KeyOf, build a block, parse it into a fresh table and compare both through
 * ExpectSameContent. A block is an 88-byte header, followed by 71 bytes per field when descriptors
 * are asked for, and by the records and keys. GetWireBlockLength tells the length of the block
 * built last, so it is read right after BuildDataBlock. The remaining tests pin down single tables
 * whose layout or key is special.
 */
#include "ServerTableFactory.h"
#include "ServerTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Packed members are read by value: gtest binds its arguments to references, which would be
// misaligned inside a packed record.
template <typename T>
T Unpacked(T value) {
  return value;
}

// Copies the bytes out because header fields sit at odd offsets such as 9 and 13, where a direct
// read would be misaligned. The caller makes sure that sizeof(T) bytes exist at the offset.
template <typename T>
T ReadAt(const uint8_t* p, size_t offset) {
  T value;
  std::memcpy(&value, p + offset, sizeof(T));
  return value;
}

// A record image with a distinct value in every field: texts "R<row>F<field>", numbers a
// byte pattern, booleans 0 or 1.
std::vector<uint8_t> PatternRecord(const CBaseData& table, int row) {
  std::vector<uint8_t> image(table.GetRecordLength(), 0);
  for (int f = 0; f < table.GetFieldCount(); ++f) {
    uint8_t* at = image.data() + table.GetFieldOffset(f);
    const uint16_t size = table.GetFieldSizeByIndex(f);
    switch (table.GetFieldType(f)) {
      case FT_TEXT: {
        std::string text = "R" + std::to_string(row) + "F" + std::to_string(f);
        // At most size - 1 characters are copied into the zeroed image, so the text stays
        // terminated even when it is cut: "R1F12" in a 4-byte field becomes "R1F".
        std::memcpy(at, text.c_str(), std::min<size_t>(text.size(), size - 1));
        break;
      }
      // Neighbouring fields and the two rows alternate: field 3 is 1 in row 0 and 0 in row 1.
      case FT_BOOL:
        *at = static_cast<uint8_t>((f + row) & 1);
        break;
      default:
        // Each byte of a number differs from the next, so swapped or shifted bytes show up. Field
        // 4 of row 1 starts at 4 * 13 + 71 = 123 and goes on with 124; sums above 255 wrap.
        for (uint16_t b = 0; b < size; ++b) at[b] = static_cast<uint8_t>(f * 13 + row * 71 + b);
    }
  }
  return image;
}

// Builds the expected key from the record alone: the bytes of the key fields, in field order and
// without padding. A table without key fields gives an empty vector.
std::vector<uint8_t> KeyOf(const CBaseData& table, const std::vector<uint8_t>& record) {
  std::vector<uint8_t> key;
  for (int f = 0; f < table.GetFieldCount(); ++f) {
    if (table.GetKeyFieldIndex(table.GetFieldName(f)) < 0) continue;
    const uint8_t* at = record.data() + table.GetFieldOffset(f);
    key.insert(key.end(), at, at + table.GetFieldSizeByIndex(f));
  }
  return key;
}

// The counts and lengths are asserted first because they bound the loop and the memory compares
// below. A failed assertion leaves only this helper, and the calling test goes on.
void ExpectSameContent(const CBaseData& read, const CBaseData& written) {
  ASSERT_EQ(read.GetRecordCount(), written.GetRecordCount());
  ASSERT_EQ(read.GetRecordLength(), written.GetRecordLength());
  ASSERT_EQ(read.GetKeyLength(), written.GetKeyLength());
  ASSERT_EQ(read.GetFieldCount(), written.GetFieldCount());
  for (int f = 0; f < written.GetFieldCount(); ++f) {
    EXPECT_EQ(read.GetFields()[f].name, written.GetFields()[f].name);
    EXPECT_EQ(read.GetFields()[f].size, written.GetFields()[f].size);
    EXPECT_EQ(read.GetFields()[f].type, written.GetFields()[f].type);
  }
  EXPECT_EQ(read.GetKeyFields(), written.GetKeyFields());
  const size_t n = written.GetRecordCount();
  EXPECT_EQ(0, std::memcmp(read.GetRecordBuffer(), written.GetRecordBuffer(),
                           n * written.GetRecordLength()));
  // A table without a key has a null key buffer, which must not reach memcmp.
  if (written.GetKeyLength()) {
    EXPECT_EQ(0,
              std::memcmp(read.GetKeyBuffer(), written.GetKeyBuffer(), n * written.GetKeyLength()));
  }
}

// Each table is read back by its own class and, when descriptors are present, also by a bare
// CBaseData, plain and compressed.
TEST(ServerTableBlockTest, EveryTableRoundTripsWithDescriptors) {
  for (const ServerTableInfo& info : GetServerTableCatalogue()) {
    SCOPED_TRACE(info.name);
    auto table = CreateServerTable(info.id);
    std::vector<std::vector<uint8_t>> images = {PatternRecord(*table, 0), PatternRecord(*table, 1)};
    for (const auto& image : images) table->AddRecord(image.data());
    ASSERT_EQ(table->GetRecordCount(), 2);
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(0, std::memcmp(table->GetRecord(i), images[i].data(), images[i].size()));
      // AddRecord has already derived the key from the image, so it can be compared without a call
      // to BuildKeys.
      if (info.keyLength) {
        ASSERT_EQ(0,
                  std::memcmp(table->GetKey(i), KeyOf(*table, images[i]).data(), info.keyLength));
      }
    }

    for (bool compress : {false, true}) {
      SCOPED_TRACE(compress ? "compressed" : "plain");
      // The third argument adds the field descriptors, the fourth compresses the block.
      const uint8_t* block = table->BuildDataBlock(2, false, true, compress);
      ASSERT_NE(block, nullptr);
      // A copy of exactly the wire length, so parsing does not depend on the buffer of the table
      // that built it.
      const std::vector<uint8_t> copy(block, block + table->GetWireBlockLength());
      // Offset 9 holds the unpacked length, the same with and without compression. TextSize, with
      // two 114-byte records, no key and 5 fields, gives 88 + 228 + 355 = 671.
      EXPECT_EQ(ReadAt<int32_t>(copy.data(), 9),
                88 + 2 * int32_t(info.recordLength + info.keyLength) + 71 * info.fieldCount);
      EXPECT_EQ(ReadAt<int32_t>(copy.data(), 38), info.id);

      auto own = CreateServerTable(info.id);
      ASSERT_TRUE(own->ParseDataBlock(copy.data(), copy.size()));
      ExpectSameContent(*own, *table);
      EXPECT_EQ(own->GetTableId(), info.id);
      EXPECT_STREQ(own->GetTableName(), info.name);

      // A bare CBaseData knows nothing of this table, so its fields, key, id and name must all
      // come out of the block.
      CBaseData plain;
      ASSERT_TRUE(plain.ParseDataBlock(copy.data(), copy.size()));
      ExpectSameContent(plain, *table);
      EXPECT_EQ(plain.GetTableId(), info.id);
      EXPECT_STREQ(plain.GetTableName(), info.name);
    }

    // Without descriptors a reader of the same class reads the records by position.
    const uint8_t* bare = table->BuildDataBlock(2, false, false, false);
    const std::vector<uint8_t> copy(bare, bare + table->GetWireBlockLength());
    // No descriptors, so the 71 bytes per field drop out of the sum.
    EXPECT_EQ(copy.size(), 88 + 2 * (info.recordLength + info.keyLength));
    auto own = CreateServerTable(info.id);
    ASSERT_TRUE(own->ParseDataBlock(copy.data(), copy.size()));
    ExpectSameContent(*own, *table);
  }
}

TEST(ServerTableBlockTest, EmptyTablesBuildAHeaderOnlyBlock) {
  for (const ServerTableInfo& info : GetServerTableCatalogue()) {
    auto table = CreateServerTable(info.id);
    const uint8_t* block = table->BuildDataBlock(2, false, false, false);
    ASSERT_EQ(table->GetWireBlockLength(), 88u) << info.name;
    EXPECT_EQ(ReadAt<int32_t>(block, 38), info.id);
    // Offset 51 holds the record count and 53 the field count, which is filled in even though no
    // descriptors follow.
    EXPECT_EQ(ReadAt<uint16_t>(block, 51), 0);
    EXPECT_EQ(ReadAt<uint16_t>(block, 53), info.fieldCount);
    EXPECT_EQ(0, std::strncmp(reinterpret_cast<const char*>(block + 55), info.name, 32));
  }
}

// The empty NodeBase block, byte for byte.
TEST(ServerTableBlockTest, EmptyNodeBaseBlock) {
  // Header bytes that are not set below are expected to be 0x01: 1 to 4, 17 to 37 and 87.
  std::vector<uint8_t> expected(88, 0x01);
  auto put32 = [&](size_t at, int32_t v) { std::memcpy(&expected[at], &v, 4); };
  expected[0] = 18;
  put32(5, 88);
  put32(9, 88);
  put32(13, 2);
  put32(38, 76);
  // Byte 42 tells whether descriptors follow; it turns to 1 in the second half of the test.
  expected[42] = 0;
  // Record length, then at 47 the key length: Number, with its 33 bytes, is the whole key.
  put32(43, 5160);
  put32(47, 33);
  expected[51] = 0, expected[52] = 0;
  expected[53] = 49, expected[54] = 0;
  std::memset(&expected[55], 0, 32);
  std::memcpy(&expected[55], "NodeBase", 8);

  CNodeBaseData table;
  const uint8_t* block = table.BuildDataBlock(2, false, false, false);
  ASSERT_EQ(table.GetWireBlockLength(), 88u);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 88), expected);

  block = table.BuildDataBlock(2, false, true, false);
  const size_t length = 88 + 49 * 71;
  ASSERT_EQ(table.GetWireBlockLength(), length);
  std::vector<uint8_t> header(block, block + 88);
  // With descriptors only this flag and the two lengths change, to 88 + 49 * 71 = 3567.
  expected[42] = 1;
  put32(5, int32_t(length));
  put32(9, int32_t(length));
  EXPECT_EQ(header, expected);
  // First descriptor: Number, text, 33 bytes, key; the twelfth: UniqueID, int32, not a key.
  const uint8_t* d = block + 88;
  // A descriptor holds the name at 0, the type at 64, the size at 68 and the key flag at 70, 71
  // bytes in all.
  EXPECT_STREQ(reinterpret_cast<const char*>(d), "Number");
  EXPECT_EQ(ReadAt<int32_t>(d, 64), FT_TEXT);
  EXPECT_EQ(ReadAt<uint16_t>(d, 68), 33);
  EXPECT_EQ(d[70], 1);
  d += 11 * 71;
  EXPECT_STREQ(reinterpret_cast<const char*>(d), "UniqueID");
  EXPECT_EQ(ReadAt<int32_t>(d, 64), FT_INT32);
  EXPECT_EQ(ReadAt<uint16_t>(d, 68), 4);
  EXPECT_EQ(d[70], 0);
  // The last of the 49 descriptors, which shows that the steps of 71 bytes hold to the end.
  d = block + 88 + 48 * 71;
  EXPECT_STREQ(reinterpret_cast<const char*>(d), "DeleteOnUnregister");
  EXPECT_EQ(ReadAt<int32_t>(d, 64), FT_BOOL);
}

TEST(ServerTableRecordTest, NodeBaseRecordAndViews) {
  CNodeBaseData table;
  // Without records there is no buffer to look at, so both views are null.
  EXPECT_EQ(table.RecordView(), nullptr);
  EXPECT_EQ(table.KeyView(), nullptr);
  // Without an argument, a record of zeros is added together with a zeroed key.
  table.AddRecord();
  ASSERT_EQ(table.GetRecordCount(), 1);
  ASSERT_EQ(table.GetRecordLength(), 5160u);
  const std::vector<uint8_t> zeros(5160, 0);
  EXPECT_EQ(0, std::memcmp(table.GetRecord(0), zeros.data(), zeros.size()));
  EXPECT_EQ(0, std::memcmp(table.GetKey(0), zeros.data(), 33));
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(table.RecordView()), table.GetRecordBuffer());
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(table.KeyView()), table.GetKeyBuffer());

  ASSERT_TRUE(table.SetLong("UniqueID", 0x12345678));
  ASSERT_TRUE(table.SetLong("ParentUniqueID", 4711));
  // Bits in both halves of the mask, so a cut to 32 bits would be noticed.
  ASSERT_TRUE(table.SetInt64("NodeTypeMask", 0x0000000100000002LL));
  ASSERT_TRUE(table.SetText("Number", "1001"));
  // The same value is read by raw offset, through the view and through the typed constant; all
  // three must agree on the layout.
  EXPECT_EQ(ReadAt<int32_t>(table.GetRecord(0), 195), 0x12345678);
  EXPECT_EQ(ReadAt<int32_t>(table.GetRecord(0), 349), 4711);
  EXPECT_EQ(Unpacked(table.RecordView()[0].UniqueID), 0x12345678);
  EXPECT_EQ(Unpacked(table.RecordView()[0].ParentUniqueID), 4711);
  EXPECT_EQ(Unpacked(table.RecordView()[0].NodeTypeMask), 0x0000000100000002LL);
  EXPECT_EQ(NodeBaseField::UniqueID.Get(table.GetRecord(0)), 0x12345678);
  EXPECT_EQ(NodeBaseField::Number.Get(table.GetRecord(0)), "1001");
  // Writing a key field leaves the key entry alone until the keys are rebuilt.
  EXPECT_STREQ(table.KeyView()[0].Number, "");
  table.BuildKeys(true);
  EXPECT_STREQ(table.KeyView()[0].Number, "1001");

  // The views follow the buffers through growth and through every way of emptying them.
  table.AddRecord();
  ASSERT_EQ(table.GetRecordCount(), 2);
  EXPECT_EQ(Unpacked(table.RecordView()[0].UniqueID), 0x12345678);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&table.RecordView()[1]), table.GetRecord(1));
  CNodeBaseData copy;
  // Takes only the first of the two records. The append below then adds both behind it, so index 1
  // of the copy is again the record with the UniqueID, and its key has come along.
  copy.CopyFrom(&table, 1);
  ASSERT_EQ(copy.GetRecordCount(), 1);
  EXPECT_EQ(Unpacked(copy.RecordView()[0].UniqueID), 0x12345678);
  copy.AppendRecords(&table, 2);
  ASSERT_EQ(copy.GetRecordCount(), 3);
  EXPECT_EQ(Unpacked(copy.RecordView()[1].UniqueID), 0x12345678);
  EXPECT_STREQ(copy.KeyView()[1].Number, "1001");
  copy.ClearRecords();
  EXPECT_EQ(copy.RecordView(), nullptr);
  EXPECT_EQ(copy.KeyView(), nullptr);
  // The higher index goes first, since removing record 0 would move the other one down. After the
  // last one the view is null again, just as after ClearRecords.
  table.DeleteRecord(1);
  table.DeleteRecord(0);
  EXPECT_EQ(table.RecordView(), nullptr);
}

// The 33rd byte is kept for the terminator, so 33 or 40 characters are cut to 32, and a shorter
// text written afterwards leaves nothing of the longer one visible.
TEST(ServerTableRecordTest, TextOfThirtyThreeBytesKeepsThirtyTwoCharacters) {
  const std::string exact33(33, 'x');
  const std::string long40 = std::string(32, 'a') + "bcdefghi";
  CNodeBaseData table;
  table.AddRecord();
  ASSERT_TRUE(table.SetField("Number", exact33.c_str()));
  EXPECT_EQ(NodeBaseField::Number.Get(table.GetRecord(0)), std::string(32, 'x'));
  EXPECT_EQ(table.GetRecord(0)[32], 0);
  ASSERT_TRUE(table.SetField("Number", long40.c_str()));
  EXPECT_EQ(table.GetText("Number"), std::string(32, 'a'));
  ASSERT_TRUE(table.SetField("Number", "short"));
  EXPECT_EQ(table.GetText("Number"), "short");
  // The field after it is untouched by either write.
  EXPECT_EQ(table.GetRecord(0)[33], 0);

  // The typed constant truncates the same way.
  std::vector<uint8_t> record(5160, 0xEE);
  // Set works on a bare record buffer, without a table.
  NodeBaseField::Number.Set(record.data(), long40.c_str());
  EXPECT_EQ(NodeBaseField::Number.Get(record.data()), std::string(32, 'a'));
  EXPECT_EQ(record[32], 0);
  EXPECT_EQ(record[33], 0xEE);
}

// The key is two 16-bit node types, the 32-bit CallBW and the 8-bit RecordType, 2 + 2 + 4 + 1 = 9
// bytes. Delay lies between them in the record but is left out, so the key is not one contiguous
// piece of the record.
TEST(ServerTableRecordTest, ZPXAudioDelayKeySkipsDelay) {
  CZPXAudioDelayData table;
  ASSERT_EQ(table.GetKeyLength(), 9u);
  auto add = [&](int16_t delay, int8_t recordType) {
    ZPXAudioDelayRecord r{};
    r.TxNodeType = 1;
    r.RxNodeType = 2;
    r.CallBW = 384;
    r.Delay = delay;
    r.RecordType = recordType;
    table.AddRecord(&r);
  };
  add(10, 1);
  add(20, 1);  // differs only in Delay: same key
  add(10, 2);  // differs only in RecordType: another key
  // 384 is 0x0180 and is stored low byte first, as 0x80, 0x01, 0, 0.
  const uint8_t keyBytes[9] = {1, 0, 2, 0, 0x80, 0x01, 0, 0, 1};
  EXPECT_EQ(0, std::memcmp(table.GetKey(0), keyBytes, 9));
  EXPECT_EQ(0, std::memcmp(table.GetKey(0), table.GetKey(1), 9));
  EXPECT_NE(0, std::memcmp(table.GetKey(0), table.GetKey(2), 9));
  EXPECT_EQ(Unpacked(table.KeyView()[2].RecordType), 2);
  EXPECT_EQ(Unpacked(table.KeyView()[2].CallBW), 384);

  ZPXAudioDelayKey key{};
  key.TxNodeType = 1;
  key.RxNodeType = 2;
  key.CallBW = 384;
  key.RecordType = 1;
  EXPECT_EQ(table.FindIndexByKey(&key), 1);  // equal keys: the higher index wins
  key.RecordType = 2;
  EXPECT_EQ(table.FindIndexByKey(&key), 2);
  // No record has this type, and a lookup without a match gives -1.
  key.RecordType = 3;
  EXPECT_EQ(table.FindIndexByKey(&key), -1);
}

// Without a key the key buffer and its view stay null even when records exist, both in the table
// that is filled and in the one that is parsed.
TEST(ServerTableRecordTest, TextSizeHasNoKey) {
  CTextSizeData table;
  EXPECT_EQ(table.GetKeyLength(), 0u);
  EXPECT_EQ(table.GetKeyFieldCount(), 0);
  table.AddRecord();
  table.SetText("Table", "NodeBase");
  table.AddRecord();
  EXPECT_EQ(table.GetRecordCount(), 2);
  EXPECT_EQ(table.GetKeyBuffer(), nullptr);
  EXPECT_EQ(table.KeyView(), nullptr);
  EXPECT_STREQ(table.RecordView()[0].Table, "NodeBase");

  const uint8_t* block = table.BuildDataBlock(2, false, true, false);
  const std::vector<uint8_t> copy(block, block + table.GetWireBlockLength());
  // 88 + 228 + 355 = 671 bytes: the header, two records and five descriptors, with nothing for
  // keys.
  EXPECT_EQ(copy.size(), 88u + 2 * 114 + 5 * 71);
  // The key length in the header is 0.
  EXPECT_EQ(ReadAt<int32_t>(copy.data(), 47), 0);
  CTextSizeData read;
  ASSERT_TRUE(read.ParseDataBlock(copy.data(), copy.size()));
  EXPECT_EQ(read.GetRecordCount(), 2);
  EXPECT_EQ(read.KeyView(), nullptr);
  EXPECT_STREQ(read.RecordView()[0].Table, "NodeBase");
}

// The key is a number here, not a text, and is filled from the record as it is added.
TEST(ServerTableRecordTest, SystemIsKeyedByItsFirstField) {
  CSystemData table;
  EXPECT_EQ(table.GetKeyFields(), std::vector<std::string>{"SysHoldTimeOut"});
  EXPECT_EQ(table.GetFieldOffset(0), 0u);
  EXPECT_EQ(table.GetFieldType(0), FT_INT16);
  SystemRecord r{};
  r.SysHoldTimeOut = 300;
  table.AddRecord(&r);
  EXPECT_EQ(ReadAt<int16_t>(table.GetKey(0), 0), 300);
  EXPECT_EQ(Unpacked(table.KeyView()[0].SysHoldTimeOut), 300);
}

// Keys that start with a 64-bit mask, and long text keys, compare every byte of every part.
TEST(ServerTableRecordTest, WideAndLongKeys) {
  CLoginStatusData logins;
  LoginStatusRecord a{};
  a.NodeTypeMask = 0x0000000100000002LL;
  std::strcpy(a.LoginName, "alice");
  std::strcpy(a.StrMACAddress, "00-11-22-33-44-55");
  LoginStatusRecord b = a;
  b.NodeTypeMask = 0x0000000200000002LL;  // differs only in the high half
  logins.AddRecord(&a);
  logins.AddRecord(&b);
  // The mask opens the key and is kept in full; the two records share its low half, so a lookup by
  // 32 bits could not tell them apart.
  EXPECT_EQ(ReadAt<int64_t>(logins.GetKey(1), 0), 0x0000000200000002LL);
  // Zeroed first, because the bytes behind each terminator are compared as well and must match
  // those of the record.
  LoginStatusKey key{};
  key.NodeTypeMask = a.NodeTypeMask;
  std::strcpy(key.LoginName, "alice");
  std::strcpy(key.StrMACAddress, "00-11-22-33-44-55");
  EXPECT_EQ(logins.FindIndexByKey(&key), 0);
  key.NodeTypeMask = b.NodeTypeMask;
  EXPECT_EQ(logins.FindIndexByKey(&key), 1);

  CSDPSessionsData sessions;
  ASSERT_EQ(sessions.GetKeyLength(), 768u);
  auto session = std::make_unique<SDPSessionsRecord>();
  // The texts do not fill their fields, so the rest has to be zero for the 768-byte key to match
  // the zeroed one below.
  std::memset(session.get(), 0, sizeof(SDPSessionsRecord));
  std::strcpy(session->Origin, "origin");
  std::strcpy(session->SessionName, "name");
  std::strcpy(session->SessionInformation, "first");
  sessions.AddRecord(session.get());
  // The table keeps its own copy, so the struct can be reused. "second" is longer than "first" and
  // covers it completely, leaving no old bytes behind its terminator.
  std::strcpy(session->SessionInformation, "second");
  sessions.AddRecord(session.get());
  SDPSessionsKey sessionKey{};
  std::strcpy(sessionKey.Origin, "origin");
  std::strcpy(sessionKey.SessionName, "name");
  std::strcpy(sessionKey.SessionInformation, "first");
  // The two keys differ only in their last part, SessionInformation, so a compare that stopped
  // early would find the wrong record.
  EXPECT_EQ(sessions.FindIndexByKey(&sessionKey), 0);
  std::strcpy(sessionKey.SessionInformation, "second");
  EXPECT_EQ(sessions.FindIndexByKey(&sessionKey), 1);
}

}  // namespace
