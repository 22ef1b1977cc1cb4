/*
 * Pins down the table class that holds records, keys and field descriptors and exchanges them as
 * wire blocks. The tests compare built blocks byte by byte, parse them back and damage them, then
 * cover the cursor, searches, typed values, copies, views and reserved room. Most use a small
 * table with a 9-byte text key and a 4-byte number, 13 bytes per record. Key entries are stored
 * apart from the records and follow a change only when they are rebuilt.
 */
#include "data/CBaseData.h"

#include "data/CAdditionalData.h"
#include "link/MsgHeader.h"
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>

namespace {

// ---------------------------------------------------------------------------------------
// Wire block golden vectors

TEST(CBaseDataBlock, EmptySystemBlockIsTheBare88ByteHeader) {
  // A table without fields gives the header alone. Bytes 5 and 9 both hold 0x58 = 88, so nothing
  // was compressed although it was asked for. The descriptor flag at 42 stays 0 although
  // descriptors were requested too. Table id 97 is the 0x61 at offset 38.
  FixedTable system(97, "System");
  const uint8_t* block = system.BuildDataBlock(2, false, true, true);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(system.GetWireBlockLength(), 88u);
  std::vector<uint8_t> expected =
      Hex("12 01 01 01 01 58 00 00 00 58 00 00 00 02 00 00 00 x21:01 61 00 00 00 "
          "00 00 00 00 00 00 00 00 00 00 00 00 00 "
          "53 79 73 74 65 6D x26:00 01");
  EXPECT_EQ(Bytes(block, 88), expected);
  EXPECT_FALSE(system.DescriptorsIncluded());
}

TEST(CBaseDataBlock, TwoFieldBlockWithDescriptorsAndOneRecord) {
  // The block runs header, records, keys, descriptors: 88 + 13 + 9 + 2 * 71 = 252, or 0xFC.
  // Numbers are little-endian, so 0x01020304 appears as 04 03 02 01. A descriptor holds 64 bytes
  // of name, four of type, two of size and one for the key flag.
  FixedTable nodes(5, "Nodes");
  DeclareNodes(nodes);
  AddNode(nodes, "ab", 0x01020304);
  const uint8_t* block = nodes.BuildDataBlock(2, false, true, false);
  ASSERT_NE(block, nullptr);
  std::vector<uint8_t> expected =
      Hex("12 01 01 01 01 FC 00 00 00 FC 00 00 00 02 00 00 00 x21:01 05 00 00 00 "
          "01 0D 00 00 00 09 00 00 00 01 00 02 00 4E 6F 64 65 73 x27:00 01 "
          "61 62 x7:00 04 03 02 01 "
          "61 62 x7:00 "
          "4E 75 6D 62 65 72 x58:00 0A 00 00 00 09 00 01 "
          "55 6E 69 71 75 65 49 44 x56:00 04 00 00 00 04 00 00");
  ASSERT_EQ(expected.size(), 252u);
  ASSERT_EQ(nodes.GetWireBlockLength(), 252u);
  EXPECT_EQ(Bytes(block, 252), expected);
  EXPECT_EQ(nodes.GetDataBlockSize(true), 252u);
}

TEST(CBaseDataBlock, AlternateIdAndEmptyTableWithoutDescriptors) {
  FixedTable nodes(5, "Nodes");
  DeclareNodes(nodes);
  // The second argument swaps the leading 18 for 31, and the first one lands at offset 13. With no
  // rows and no descriptors, compression has nothing to work on and the header stays at 88.
  const uint8_t* block = nodes.BuildDataBlock(7, true, false, true);
  ASSERT_EQ(nodes.GetWireBlockLength(), 88u);
  EXPECT_EQ(block[0], 31);
  EXPECT_EQ(ReadWire<int32_t>(block + 13), 7);
  EXPECT_EQ(ReadWire<uint16_t>(block + 51), 0);
  EXPECT_EQ(ReadWire<uint16_t>(block + 53), 2);  // field count even without descriptors
}

TEST(CBaseDataBlock, ThirtyTwoCharacterNameTravelsWithoutTerminator) {
  const char* name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  FixedTable t(9, name);
  DeclareNodes(t);
  AddNode(t, "x", 1);
  const uint8_t* block = t.BuildDataBlock(2, false, true, false);
  // The 32 characters fill bytes 55 to 86. Byte 87 must keep its 1, which a terminator written
  // after the name would overwrite. The reader has to add the terminator itself.
  EXPECT_EQ(block[87], 0x01);
  CBaseData back;
  ASSERT_TRUE(back.ParseDataBlock(block, t.GetWireBlockLength()));
  EXPECT_STREQ(back.GetTableName(), name);
  EXPECT_EQ(back.GetTableId(), 9);
}

// Unusual but unambiguous names are read, found and rebuilt byte for byte.
TEST(CBaseDataBlock, UnusualFieldNamesComeBackFromTheRebuiltBlockAlike) {
  // Exactly as long as the name part of a descriptor, so no room is left for a terminator.
  const std::string longName(64, 'F');
  struct Case {
    const char* what;
    std::string name;  // of a third, plain field
    int found;         // where a lookup by that name ends
  } cases[] = {
      {"64 characters, no terminator", longName, 2},
      {"repeats a plain field, as the login messages do", "UniqueID", 1},
      {"empty", "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixedTable t(5, "Nodes");
    DeclareNodes(t);
    // The third field isn't a key, which is why its name may repeat another plain one. A lookup
    // then ends at the first match: "UniqueID" gives 1, not 2.
    t.AddField(c.name.c_str(), 4, FT_INT32, 0, 0);
    AddNode(t, "x", 1);
    const uint8_t* block = t.BuildDataBlock(2, false, true, false);
    std::vector<uint8_t> first = Bytes(block, t.GetWireBlockLength());
    CBaseData back;
    ASSERT_TRUE(back.ParseDataBlock(first.data(), first.size()));
    EXPECT_EQ(back.GetFieldIndex(c.name.c_str()), c.found);
    // Comparing the rebuilt block with the first shows that nothing of the unusual name was lost
    // or normalised.
    block = back.BuildDataBlock(2, false, true, false);
    EXPECT_EQ(Bytes(block, back.GetWireBlockLength()), first);
  }
}

// ---------------------------------------------------------------------------------------
// Round trips

class BlockRoundTrip : public ::testing::TestWithParam<std::tuple<bool, bool, int>> {};

// Writes a table with 0, 1 or 500 rows, with and without descriptors and compression, and checks
// that the reader ends with the same layout, records and keys.
TEST_P(BlockRoundTrip, ReaderGetsTheWritersTable) {
  auto [descriptors, compress, rows] = GetParam();
  FixedTable t(76, "NodeBase");
  // The record is 1 + 9 + 4 + 8 = 22 bytes and the key 9 + 8 = 17. The key fields aren't
  // neighbours, so a key entry has to be put together from two places.
  t.AddField("Flag", 1, FT_BOOL, 0, 0);
  DeclareNodes(t);
  t.AddField("Mask", 8, FT_INT64, 1, 0);
  for (int i = 0; i < rows; ++i) {
    AddNode(t, ("n" + std::to_string(i % 7)).c_str(), i);
    t.SetInt64("Mask", int64_t(i) << 40);
    // Mask is part of the key and is set after AddNode, so the keys have to be built again for the
    // row.
    t.BuildKeys(true);
  }
  const uint8_t* block = t.BuildDataBlock(2, false, descriptors, compress);
  ASSERT_NE(block, nullptr);
  size_t length = t.GetWireBlockLength();
  // Offset 9 holds the length before compression. For 500 rows with descriptors that is 88 + 500 *
  // 39 + 284 = 19872, whatever the block's real length.
  int32_t origin = ReadWire<int32_t>(block + 9);
  EXPECT_EQ(size_t(origin),
            88 + rows * (t.GetRecordLength() + t.GetKeyLength()) + (descriptors ? 4 * 71 : 0));
  // A compressed block must be shorter only when there are enough rows to gain from it. For 0 or 1
  // row nothing is claimed, and without compression the lengths are equal.
  if (compress && rows >= 100)
    EXPECT_LT(length, size_t(origin));
  else if (!compress)
    EXPECT_EQ(length, size_t(origin));

  // A block without descriptors doesn't name its fields, so its reader must already have the same
  // layout. With descriptors an empty table can take the layout from the block.
  FixedTable sameLayout(76, "NodeBase");
  sameLayout.AddField("Flag", 1, FT_BOOL, 0, 0);
  DeclareNodes(sameLayout);
  sameLayout.AddField("Mask", 8, FT_INT64, 1, 0);
  CBaseData plain;
  CBaseData& reader = descriptors ? plain : static_cast<CBaseData&>(sameLayout);
  ASSERT_TRUE(reader.ParseDataBlock(block, length));
  EXPECT_EQ(reader.GetRecordCount(), rows);
  EXPECT_EQ(reader.GetFieldCount(), 4);
  EXPECT_EQ(reader.GetKeyFields(), (std::vector<std::string>{"Number", "Mask"}));
  EXPECT_EQ(reader.GetRecordLength(), t.GetRecordLength());
  EXPECT_EQ(reader.GetKeyLength(), t.GetKeyLength());
  EXPECT_EQ(reader.GetTableId(), 76);
  EXPECT_STREQ(reader.GetTableName(), "NodeBase");
  EXPECT_EQ(reader.DescriptorsIncluded(), descriptors);
  // Skipped without rows, since there are then no records or keys to compare.
  if (rows) {
    EXPECT_EQ(Bytes(reader.GetRecordBuffer(), rows * t.GetRecordLength()),
              Bytes(t.GetRecordBuffer(), rows * t.GetRecordLength()));
    EXPECT_EQ(Bytes(reader.GetKeyBuffer(), rows * t.GetKeyLength()),
              Bytes(t.GetKeyBuffer(), rows * t.GetKeyLength()));
    EXPECT_EQ(reader.GetCursor(), 0);
  }
}

// Two choices of descriptors, two of compression and three row counts give twelve runs.
INSTANTIATE_TEST_SUITE_P(All, BlockRoundTrip,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(),
                                            ::testing::Values(0, 1, 500)));

TEST(CBaseDataBlock, WithoutDescriptorsAPlainReaderGetsRecordsButNoFields) {
  FixedTable t(5, "Nodes");
  DeclareNodes(t);
  AddNode(t, "a", 1);
  AddNode(t, "b", 2);
  const uint8_t* block = t.BuildDataBlock(2, false, false, false);
  // Record count and length come from the header, so the reader gets two records of 13 bytes but
  // has no fields to look into them with.
  CBaseData plain;
  ASSERT_TRUE(plain.ParseDataBlock(block, t.GetWireBlockLength()));
  EXPECT_EQ(plain.GetFieldCount(), 0);
  EXPECT_EQ(plain.GetRecordCount(), 2);
  EXPECT_EQ(plain.GetRecordLength(), 13u);
}

TEST(CBaseDataBlock, BlockContradictingTheReadersLayoutIsRefusedAndChangesNothing) {
  FixedTable t(5, "Nodes");
  DeclareNodes(t);
  AddNode(t, "a", 1);
  // 22 is one record of 13 and its key of 9, and 142 is two descriptors of 71. Each block is
  // copied before the next one is built from the same table.
  std::vector<uint8_t> noDesc = Bytes(t.BuildDataBlock(2, false, false, false), 88 + 22);
  std::vector<uint8_t> withDesc = Bytes(t.BuildDataBlock(2, false, true, false), 88 + 22 + 142);

  FixedTable other(6, "Other");
  // One field of 33 bytes can't hold records of 13. Even the block that brings its own descriptors
  // is refused, because the table already has a layout.
  other.AddField("Number", 33, FT_TEXT, 1, 0);
  AddNode(other, "keep", 0);
  EXPECT_FALSE(other.ParseDataBlock(noDesc.data(), noDesc.size()));
  EXPECT_FALSE(other.ParseDataBlock(withDesc.data(), withDesc.size()));
  // A refused block must leave the row, its text and the layout as they were.
  EXPECT_EQ(other.GetRecordCount(), 1);
  EXPECT_EQ(other.GetText("Number"), "keep");
  EXPECT_EQ(other.GetFieldCount(), 1);
}

// ---------------------------------------------------------------------------------------
// Malformed blocks

struct BadBlock {
  // One way to spoil a valid block: damage edits a copy in place, and name labels the failure
  // message.
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
};

TEST(CBaseDataBlock, MalformedBlocksAreRefusedWithoutACrash) {
  FixedTable t(5, "Nodes");
  DeclareNodes(t);
  // Equal names make the rows repetitive, so the block shrinks. The assertion below makes sure
  // that the packed cases really start from a compressed block.
  for (int i = 0; i < 50; ++i) AddNode(t, "same", i);
  // Copies the block out, because both variants are built from the same table.
  auto build = [&](bool compress) {
    const uint8_t* block = t.BuildDataBlock(2, false, true, compress);
    return Bytes(block, t.GetWireBlockLength());
  };
  std::vector<uint8_t> plain = build(false);
  std::vector<uint8_t> packed = build(true);
  ASSERT_LT(packed.size(), plain.size());

  auto set32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) {
    WriteWire<int32_t>(b.data() + at, v);
  };
  // The offsets are those of the header: 5 length, 42 descriptor flag, 43 record length, 47 key
  // length, 51 record count, 53 field count. The counts are one too many, 51 for 50 rows and 3 for
  // 2 fields. The two descriptors close the block, so their names start 142 and 71 bytes before
  // its end.
  std::vector<std::pair<BadBlock, bool>> cases = {
      {{"truncated", [](auto& b) { b.resize(b.size() - 1); }}, false},
      {{"shorter than a header", [](auto& b) { b.resize(40); }}, false},
      {{"Length 0", [&](auto& b) { set32(b, 5, 0); }}, false},
      {{"Length negative", [&](auto& b) { set32(b, 5, -5); }}, false},
      {{"Length past the end", [&](auto& b) { set32(b, 5, int32_t(b.size()) + 1); }}, false},
      {{"record count past the end", [](auto& b) { WriteWire<uint16_t>(b.data() + 51, 51); }},
       false},
      {{"field count past the end", [](auto& b) { WriteWire<uint16_t>(b.data() + 53, 3); }}, false},
      {{"record length huge", [&](auto& b) { set32(b, 43, 0x7FFFFFFF); }}, false},
      {{"key length negative", [&](auto& b) { set32(b, 47, -1); }}, false},
      {{"descriptor flag 7", [](auto& b) { b[42] = 7; }}, false},
      {{"descriptor size off", [](auto& b) { WriteWire<uint16_t>(b.data() + b.size() - 3, 5); }},
       false},
      // Key fields are found by name: one whose name another field shares is ambiguous.
      {{"key name repeated", [](auto& b) { std::copy_n(b.end() - 142, 64, b.end() - 71); }}, false},
      {{"key takes a later name", [](auto& b) { std::copy_n(b.end() - 71, 64, b.end() - 142); }},
       false},
      {{"both field names empty", [](auto& b) { b[b.size() - 142] = b[b.size() - 71] = 0; }},
       false},
  };
  for (auto& [bad, compressed] : cases) {
    // Starts from the intact block each time, so a refusal is due to this one damage alone.
    std::vector<uint8_t> b = plain;
    bad.damage(b);
    CBaseData reader;
    EXPECT_FALSE(reader.ParseDataBlock(b.data(), b.size())) << bad.name;
    // A refusal must not leave a half-filled reader, even when the fault lies near the end of the
    // block.
    EXPECT_EQ(reader.GetRecordCount(), 0) << bad.name;
    EXPECT_EQ(reader.GetFieldCount(), 0) << bad.name;
  }
  // These spoil the packed bytes or the length they claim to inflate to. That length is wrong by
  // 71 bytes, absurdly large, or 20, which is less than the header itself.
  std::vector<BadBlock> packedCases = {
      {"bad LZO", [](auto& b) { std::fill(b.begin() + 88, b.end(), 0xFF); }},
      {"truncated LZO",
       [&](auto& b) {
         b.resize(b.size() - 2);
         // Corrects the length to match the shortened block. Otherwise the length check would
         // refuse it, and the cut LZO data would never be tried.
         set32(b, 5, int32_t(b.size()));
       }},
      {"inflates to less", [&](auto& b) { set32(b, 9, ReadWire<int32_t>(b.data() + 9) + 71); }},
      {"absurd inflation", [&](auto& b) { set32(b, 9, 0x7FFFFFF0); }},
      {"origin below header", [&](auto& b) { set32(b, 9, 20); }},
  };
  for (auto& bad : packedCases) {
    std::vector<uint8_t> b = packed;
    bad.damage(b);
    CBaseData reader;
    EXPECT_FALSE(reader.ParseDataBlock(b.data(), b.size())) << bad.name;
  }
  EXPECT_FALSE(CBaseData().ParseDataBlock(nullptr, 100));
}

// ---------------------------------------------------------------------------------------
// Cursor

TEST(CBaseDataCursor, StateTable) {
  // An empty table is at its beginning and its end at once, and has no current record to point
  // into.
  FixedTable t(5, "Nodes");
  DeclareNodes(t);
  EXPECT_FALSE(t.MoveFirst());
  EXPECT_TRUE(t.IsBOF() && t.IsEOF());
  EXPECT_EQ(t.GetFieldPtr("Number"), nullptr);
  for (const char* n : {"a", "b", "c"}) AddNode(t, n, 0);

  // One operation with the return value, cursor and flags expected after it. The operations share
  // the table, so each step starts where the one before ended.
  struct Step {
    const char* what;
    std::function<bool()> op;
    bool result;
    int cursor;
    bool bof, eof;
  };
  // A move past either end fails, keeps the cursor and sets the flag for that end, which the next
  // successful move clears. Deleting b from a, b, c leaves the cursor at 1, now on c. Deleting c
  // steps back to 0 and sets EOF, and deleting a empties the table. Deleting from an empty table
  // still returns true.
  std::vector<Step> steps = {
      {"MoveFirst", [&] { return t.MoveFirst(); }, true, 0, false, false},
      {"MovePrev at 0", [&] { return t.MovePrev(); }, false, 0, true, false},
      {"MoveNext", [&] { return t.MoveNext(); }, true, 1, false, false},
      {"MoveLast", [&] { return t.MoveLast(); }, true, 2, false, false},
      {"MoveNext at end", [&] { return t.MoveNext(); }, false, 2, false, true},
      {"MovePrev", [&] { return t.MovePrev(); }, true, 1, false, false},
      {"SetCursor out of range",
       [&] {
         t.SetCursor(9);
         return true;
       },
       true, 1, false, false},
      {"delete middle: next moves up", [&] { return t.DeleteCurrentRecord(); }, true, 1, false,
       false},
      {"delete last: cursor back", [&] { return t.DeleteCurrentRecord(); }, true, 0, false, true},
      {"delete first of one: empty", [&] { return t.DeleteCurrentRecord(); }, true, 0, true, true},
      {"delete on empty", [&] { return t.DeleteCurrentRecord(); }, true, 0, true, true},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.op(), s.result) << s.what;
    EXPECT_EQ(t.GetCursor(), s.cursor) << s.what;
    EXPECT_EQ(t.IsBOF(), s.bof) << s.what;
    EXPECT_EQ(t.IsEOF(), s.eof) << s.what;
  }
  // Once the last record is gone, both buffers read as null.
  EXPECT_EQ(t.GetRecordBuffer(), nullptr);
  EXPECT_EQ(t.GetKeyBuffer(), nullptr);
}

TEST(CBaseDataCursor, DeletingTheFirstOfSeveralSetsBofAndKeepsTheFollowingRow) {
  FixedTable t(5, "Nodes");
  DeclareNodes(t);
  for (const char* n : {"a", "b", "c"}) AddNode(t, n, 0);
  t.SetCursor(0);
  // The flag says beginning although the cursor stands on a valid row: b has moved up to index 0.
  // Callers can't take IsBOF to mean that no record is current.
  t.DeleteCurrentRecord();
  EXPECT_EQ(t.GetRecordCount(), 2);
  EXPECT_TRUE(t.IsBOF());
  EXPECT_EQ(t.GetText("Number"), "b");
  // The key entries have to move up with the records, or searches would return the wrong rows.
  EXPECT_EQ(Bytes(t.GetKey(0), 9), Text("b", 9));
  EXPECT_EQ(Bytes(t.GetKey(1), 9), Text("c", 9));
}

// ---------------------------------------------------------------------------------------
// Keys and searches

TEST(CBaseDataSearch, KeySearchesGoFromTheLastRecordAndTheHigherIndexWins) {
  // Rows 0 and 2 have keys that are equal when case is ignored. All searches and deletions by key
  // below must therefore pick row 2 as long as it exists.
  FixedTable t(5, "Nodes");
  DeclareNodes(t);
  AddNode(t, "Alpha", 1);
  AddNode(t, "beta", 2);
  AddNode(t, "ALPHA", 3);
  // Set to a row that isn't the answer, to tell the two searches apart: FindIndexByKey leaves the
  // cursor at 1, FindByKeyPart moves it to 2.
  t.SetCursor(1);
  EXPECT_EQ(t.FindIndexByKey(Text("alpha", 9).data()), 2);  // type 10 keys ignore case
  EXPECT_EQ(t.GetCursor(), 1);
  EXPECT_EQ(t.FindIndexByKey(Text("gamma", 9).data()), -1);
  EXPECT_EQ(t.FindByKeyPart("Number", Text("Alpha", 9).data()), t.GetRecord(2));
  EXPECT_EQ(t.GetCursor(), 2);
  // UniqueID isn't a key field, so it can't be searched this way.
  EXPECT_EQ(t.FindByKeyPart("UniqueID", Text("Alpha", 9).data()), nullptr);

  // The key entries, not the records, are searched.
  t.SetCursor(1);
  // Changes the record only. Its key entry still says "beta", so "delta" is not found until the
  // keys are rebuilt.
  t.SetValue("Number", Text("delta", 9).data());
  EXPECT_EQ(t.FindIndexByKey(Text("delta", 9).data()), -1);
  t.BuildKeys(true);
  EXPECT_EQ(t.FindIndexByKey(Text("delta", 9).data()), 1);

  // A whole record as the table stores it: nine bytes of Number, then UniqueID at offset 9.
  std::vector<uint8_t> image(13, 0);
  std::memcpy(image.data(), "ALPHA", 5);
  WriteWire<int32_t>(image.data() + 9, 42);
  // Replaces row 2, the higher of the two matches, which is why the 42 is read back there.
  EXPECT_TRUE(t.UpdateRecordByKey(image.data(), Text("alpha", 9).data()));
  t.SetCursor(2);
  int32_t id = 0;
  EXPECT_TRUE(t.GetLong("UniqueID", id));
  EXPECT_EQ(id, 42);
  // Removes row 2 again and leaves "Alpha" and "delta". The next deletion takes "Alpha", and the
  // one after it finds nothing and returns false.
  EXPECT_TRUE(t.DeleteByKeyField("Number", Text("alpha", 9).data()));
  EXPECT_EQ(t.GetRecordCount(), 2);
  t.SetCursor(0);
  EXPECT_EQ(t.GetText("Number"), "Alpha");
  EXPECT_TRUE(t.DeleteByKey(Text("ALPHA", 9).data()));
  EXPECT_FALSE(t.DeleteByKey(Text("ALPHA", 9).data()));
}

TEST(CBaseDataSearch, SelectKeepsMatchesInReverseStorageOrder) {
  FixedTable t(5, "Nodes");
  DeclareNodes(t);
  // The value 7 stands at indexes 1 and 3, so the order of the results shows the direction of the
  // search.
  const int32_t ids[] = {10, 7, 11, 7, 12};
  for (int i = 0; i < 5; ++i) AddNode(t, ("r" + std::to_string(i)).c_str(), ids[i]);
  // Placed in the middle, so that a later check can show that selecting leaves the source's cursor
  // alone.
  t.SetCursor(2);

  FixedTable out(5, "Nodes");
  DeclareNodes(out);
  // Walks from the last record to the first, so r3 comes before r1 in the result.
  t.Select(&out, "UniqueID", int32_t(7), false);
  ASSERT_EQ(out.GetRecordCount(), 2);
  out.SetCursor(0);
  EXPECT_EQ(out.GetText("Number"), "r3");
  out.SetCursor(1);
  EXPECT_EQ(out.GetText("Number"), "r1");

  // The last argument stops after the first match, which is r3. The two rows of the earlier call
  // are replaced, not added to.
  t.Select(&out, "UniqueID", int32_t(7), true);
  ASSERT_EQ(out.GetRecordCount(), 1);
  EXPECT_EQ(out.GetText("Number"), "r3");

  // An unknown field doesn't give an empty result: no comparison can fail, so all five records are
  // taken.
  t.Select(&out, "NoSuchField", int32_t(7), false);
  EXPECT_EQ(out.GetRecordCount(), 5);  // every record matches
  t.Select(&out, "Number", Text("R4", 9).data(), false);
  EXPECT_EQ(out.GetRecordCount(), 1);
  EXPECT_EQ(t.GetCursor(), 2);  // the source is untouched

  // The target needs no layout of its own; it receives the one of the source.
  CBaseData plain;
  t.Select(&plain, "UniqueID", int32_t(12), false);
  EXPECT_EQ(plain.GetRecordCount(), 1);

  // Runs forward, unlike Select, and so finds row 1 and not row 3. A search without a match leaves
  // the cursor on the last record with EOF set.
  EXPECT_EQ(t.FindFirst("UniqueID", int32_t(7)), t.GetRecord(1));
  EXPECT_EQ(t.FindFirst("UniqueID", int32_t(99)), nullptr);
  EXPECT_EQ(t.GetCursor(), 4);
  EXPECT_TRUE(t.IsEOF());
}

// ---------------------------------------------------------------------------------------
// Values

TEST(CBaseDataValues, TextIsCutToSizeMinusOneWithoutSplittingACharacter) {
  // A text field of 33 bytes stores 32 and a terminator. Both SetValue and SetText have to cut to
  // that limit in the same way.
  FixedTable t(5, "Names");
  t.AddField("Name", 33, FT_TEXT, 1, 0);
  t.AddRecord();
  struct Case {
    std::string in, stored;
  };
  // One byte too many: the final b is dropped and the 32 others stay.
  std::string s32(32, 'a'), s33 = s32 + "b";
  // 31 ASCII + a two-byte character would end one byte past the limit.
  std::string umlaut = std::string(31, 'x') + "\xC3\xA4";
  // 31 + 2 = 33 bytes would split the last character, so it goes entirely, while 30 + 2 = 32 just
  // fits. In the last case 3 + 29 = 32 bytes are kept and the second three-byte character is
  // dropped.
  std::vector<Case> cases = {
      {"short", "short"},
      {s32, s32},
      {s33, s32},
      {umlaut, std::string(31, 'x')},
      {std::string(30, 'x') + "\xC3\xA4", std::string(30, 'x') + "\xC3\xA4"},
      {"\xE2\x82\xAC" + std::string(29, 'y') + "\xE2\x82\xAC",
       "\xE2\x82\xAC" + std::string(29, 'y')},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> src(c.in.begin(), c.in.end());
    // SetValue gets a bare pointer without a length, so the source has to carry its own
    // terminator.
    src.push_back(0);
    EXPECT_TRUE(t.SetValue("Name", src.data()));
    EXPECT_EQ(t.GetText("Name"), c.stored) << c.in;
    EXPECT_EQ(t.GetRecord(0)[32], 0);
    EXPECT_TRUE(t.SetText("Name", c.in));
    EXPECT_EQ(t.GetText("Name"), c.stored) << c.in;
  }
}

TEST(CBaseDataValues, CutBacksOffOnlyOverAWellFormedCharacterAndKeepsOtherBytes) {
  // A field of 6 bytes holds at most 5; the cut lies between byte 4 and byte 5.
  struct Case {
    // The cut moves back only if a valid UTF-8 character lies across it. "abcd" and a two-byte
    // character become "abcd", not five bytes with half a character. Bytes that don't form a valid
    // character, such as Latin-1 letters or overlong forms, are cut at five like plain text.
    const char* what;
    std::string in, stored;
  };
  const Case cases[] = {
      {"ASCII", "abcdefg", "abcde"},
      {"two-byte character split", "abcd\xC3\xA4", "abcd"},
      {"three-byte character split", "abc\xE2\x82\xAC", "abc"},
      {"four-byte character split", "ab\xF0\x9F\x98\x80", "ab"},
      {"character ends at the cut", "abc\xC3\xA4z", "abc\xC3\xA4"},
      {"Latin-1 letters kept", "caf\xE9s et", "caf\xE9s"},
      {"Latin-1 byte that looks like a continuation", "abcd\xA9x", "abcd\xA9"},
      {"Latin-1 lead-like byte before the cut", "abcd\xE9", "abcd\xE9"},
      {"lead byte without its continuations", "abc\xE2\x82z", "abc\xE2\x82"},
      {"overlong form is no character", "abc\xE0\x82\xAC", "abc\xE0\x82"},
      {"surrogate is no character", "abc\xED\xA0\x80", "abc\xED\xA0"},
      {"character cut by the end of the source", "abcd\xE2\x82", "abcd\xE2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixedTable t(5, "Names");
    t.AddField("Name", 6, FT_TEXT, 1, 0);
    t.AddRecord();
    ASSERT_TRUE(t.SetText("Name", c.in));
    EXPECT_EQ(t.GetText("Name"), c.stored);
    // The last byte is reserved for the terminator, whatever the cut.
    EXPECT_EQ(t.GetRecord(0)[5], 0);
    // Written back as read, the value stays.
    ASSERT_TRUE(t.SetText("Name", t.GetText("Name")));
    EXPECT_EQ(t.GetText("Name"), c.stored);
    // FieldTextLength gives the same length by itself, so the stored texts and this function
    // follow one rule.
    EXPECT_EQ(FieldTextLength(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size(), 6),
              c.stored.size());
  }
}

TEST(CBaseDataValues, AReceivedTextWithoutNulEndsBeforeItsLastByteEverywhere) {
  // A server's field that fills all its bytes: read, written, compared, dumped and indexed
  // as the text before the last byte.
  FixedTable t(5, "Names");
  // Six bytes for the text, so at most five are readable. The number behind it would be the first
  // to suffer from a text that ran on.
  t.AddField("Name", 6, FT_TEXT, 1, 0);
  t.AddField("N", 4, FT_INT32, 0, 0);
  t.AddRecord();
  // Writes the raw bytes past SetText, which would have put in a terminator.
  WriteRecordBytes(t, 0, 0, "ABCDEF", 6);
  t.BuildKeys();
  EXPECT_EQ(std::memcmp(t.GetRecord(0), "ABCDEF", 6), 0);  // indexing leaves the record
  // The key entry gets the text as it is read, with its terminator, although the record keeps the
  // F.
  EXPECT_EQ(std::memcmp(t.GetKey(0), "ABCDE\0", 6), 0);
  EXPECT_EQ(t.GetText("Name"), "ABCDE");
  EXPECT_EQ(t.FormatFieldValue(0, t.GetRecord(0)), "ABCDE");
  const std::vector<uint8_t> other = Text("abcde", 6);
  EXPECT_EQ(t.CompareFieldValue(t.GetRecord(0), other.data(), 0), 0);
  // The key was stored as "ABCDE", so the lower-case text without the F finds it.
  EXPECT_EQ(t.FindIndexByKey(other.data()), 0);
  // Six bytes of text and four of number make the record of ten.
  std::vector<uint8_t> image(t.GetRecord(0), t.GetRecord(0) + 10);
  image[5] = 0;  // the same text, terminated
  std::memcpy(image.data(), "ABCDE", 5);
  // The two records differ in their sixth byte, yet they count as equal because they hold the same
  // text.
  EXPECT_TRUE(t.IsRecordEqual(0, image.data()));
  // Read and written back, the record holds the same text with its terminator.
  ASSERT_TRUE(t.SetText("Name", t.GetText("Name")));
  EXPECT_EQ(std::memcmp(t.GetRecord(0), "ABCDE\0", 6), 0);
  // A well-formed character that runs into the last byte is read without it.
  WriteRecordBytes(t, 0, 0, "abc\xE2\x82\xAC", 6);
  EXPECT_EQ(t.GetText("Name"), "abc");
  char out[6];
  ASSERT_TRUE(t.GetFieldValue("Name", out));
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(t.GetText("Name"), "abc");  // the terminator GetFieldValue left changes nothing
}

TEST(CBaseDataValues, ComparisonAgreesWithTheTextsTheFieldsRead) {
  // Random fields over bytes that make texts, case pairs, NULs and UTF-8 pieces.
  const uint8_t alphabet[] = {0, 'A', 'a', 'b', 0xC3, 0xA4, 0xE2, 0x82, 0xAC, 0xE9};
  // The fixed seed gives the same fields on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // Folds only the ASCII letters. Bytes from 0x80 up stay as they are, and CompareFieldText must
  // treat them in the same way.
  auto fold = [](std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    const size_t size = 1 + random() % 8;
    std::vector<uint8_t> a(size), b(size);
    for (size_t i = 0; i < size; ++i) {
      a[i] = alphabet[random() % std::size(alphabet)];
      // About a third of the bytes are copied from a. Without that, most pairs would differ at the
      // first byte and the later ones would hardly be compared.
      b[i] = random() % 3 == 0 ? a[i] : alphabet[random() % std::size(alphabet)];
    }
    // The expected order comes from the readable part of each field, which may end before a NUL or
    // a split character.
    const std::string ta(reinterpret_cast<const char*>(a.data()), FieldTextLength(a.data(), size));
    const std::string tb(reinterpret_cast<const char*>(b.data()), FieldTextLength(b.data(), size));
    // Only the direction counts, since std::string::compare promises no particular size for its
    // result.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(CompareFieldText(a.data(), b.data(), size, false)), sign(ta.compare(tb)));
    EXPECT_EQ(sign(CompareFieldText(a.data(), b.data(), size, true)),
              sign(fold(ta).compare(fold(tb))));
  }
}

TEST(CBaseDataValues, TextComparisonIgnoresCaseExceptInIsRecordEqual) {
  FixedTable t(5, "Nodes");
  DeclareNodes(t);
  AddNode(t, "Room", 1);
  std::vector<uint8_t> lower = Text("room", 9);
  EXPECT_EQ(t.CompareFieldValue(t.GetRecord(0), lower.data(), 0), 0);
  // An index past the last field compares nothing and reports 0, so a caller can't tell it from a
  // real match.
  EXPECT_EQ(t.CompareFieldValue(t.GetRecord(0), lower.data(), 99), 0);  // out of range: equal
  std::vector<uint8_t> image(t.GetRecord(0), t.GetRecord(0) + 13);
  EXPECT_TRUE(t.IsRecordEqual(0, image.data()));
  // One letter in another case is enough here, whereas CompareFieldValue took "Room" and "room" as
  // equal.
  image[0] = 'r';
  EXPECT_FALSE(t.IsRecordEqual(0, image.data()));
  EXPECT_EQ(t.GetFieldIndex("number"), -1);  // names are case-sensitive
}

TEST(CBaseDataValues, GetFieldValueForcesTheTerminatorIntoAFullTextField) {
  FixedTable t(5, "Names");
  t.AddField("Name", 5, FT_TEXT, 0, 0);
  t.AddField("N", 4, FT_INT32, 0, 0);
  char out[5] = {'?', '?', '?', '?', '?'};
  EXPECT_TRUE(t.GetFieldValue("Name", out));  // empty table, first field: true, nothing written
  EXPECT_EQ(out[0], '?');
  // On an empty table only the first field reports success; the second fails.
  EXPECT_FALSE(t.GetFieldValue("N", out));
  t.AddRecord();
  WriteRecordBytes(t, 0, 0, "ABCDE", 5);
  EXPECT_TRUE(t.GetFieldValue("Name", out));
  EXPECT_STREQ(out, "ABCD");
  // The terminator is written into the record as well, so this read changes the stored fifth byte
  // from E to 0.
  EXPECT_EQ(t.GetRecord(0)[4], 0);
}

TEST(CBaseDataValues, TypedAccessCopiesTheSmallerWidthAndRefusesEmptyTables) {
  FixedTable t(5, "Mixed");
  t.AddField("Small", 2, FT_INT16, 0, 0);
  t.AddField("Wide", 8, FT_INT64, 0, 0);
  t.AddField("Tail", 4, FT_INT32, 0, 0);
  // A value the failed read must leave alone.
  int32_t v = 5;
  EXPECT_FALSE(t.SetLong("Small", 1));
  EXPECT_FALSE(t.GetLong("Small", v));
  EXPECT_EQ(v, 5);
  EXPECT_FALSE(t.SetField("Tail", &v));
  t.AddRecord();
  // Set before the two fields in front of it are written, and read again at the end. It would no
  // longer be -1 if one of those writes had run past its field.
  EXPECT_TRUE(t.SetLong("Tail", -1));
  // The low bytes 88 and 77 come first in memory, so reading the two bytes back gives 0x7788.
  EXPECT_TRUE(t.SetInt64("Small", 0x1122334455667788LL));  // only two bytes land
  int64_t wide = 0;
  EXPECT_TRUE(t.GetInt64("Small", wide));
  EXPECT_EQ(wide, 0x7788);
  EXPECT_TRUE(t.SetChar("Wide", 'Z'));  // the rest of the field is zeroed
  EXPECT_TRUE(t.GetInt64("Wide", wide));
  EXPECT_EQ(wide, 'Z');
  EXPECT_TRUE(t.GetLong("Tail", v));
  EXPECT_EQ(v, -1);
  EXPECT_FALSE(t.SetLong("Missing", 1));
  // A missing name, a null name and a null source are all refused by the return value.
  EXPECT_FALSE(t.SetValue(nullptr, &v));
  EXPECT_FALSE(t.SetValue("Tail", nullptr));
}

// ---------------------------------------------------------------------------------------
// Copies, appends and keyless tables

TEST(CBaseDataCopy, KeylessTablesCopyAndAppendLikeOthers) {
  // Without a key field there is no key buffer, so copying and appending must not depend on one.
  FixedTable textSize(120, "TextSize");
  textSize.AddField("Size", 4, FT_INT32, 0, 0);
  for (int i = 0; i < 3; ++i) {
    textSize.AddRecord();
    textSize.SetLong("Size", i);
  }
  EXPECT_EQ(textSize.GetKeyBuffer(), nullptr);

  CBaseData copy;
  copy.CopyFrom(&textSize);
  EXPECT_EQ(copy.GetRecordCount(), 3);
  EXPECT_STREQ(copy.GetTableName(), "TextSize");
  // Appends the first two rows, giving sizes 0, 1, 2, 0, 1. The capacity afterwards is exactly the
  // row count.
  copy.AppendRecords(&textSize, 2);
  EXPECT_EQ(copy.GetRecordCount(), 5);
  EXPECT_EQ(copy.GetCapacity(), 5);
  // The table is source and target at once, so the rows have to survive its own growth. The five
  // values repeat, and row 9 ends up with size 1.
  copy.AppendRecords(&copy, 5);  // appending a table to itself
  ASSERT_EQ(copy.GetRecordCount(), 10);
  copy.SetCursor(9);
  int32_t size = -1;
  copy.GetLong("Size", size);
  EXPECT_EQ(size, 1);

  CBaseData table;
  table.CopyTable(&textSize);
  EXPECT_TRUE(table.IsEqual(&textSize));
}

TEST(CBaseDataCopy, ACopyOntoItselfKeepsItsRows) {
  FixedTable nodes(5, "Nodes");
  DeclareNodes(nodes);
  for (int i = 1; i <= 4; ++i) AddNode(nodes, std::to_string(i).c_str(), 10 * i);
  // A separate copy to compare with, since the table under test overwrites itself.
  CBaseData before;
  before.CopyTable(&nodes);

  EXPECT_TRUE(nodes.CopyTable(&nodes));
  EXPECT_TRUE(nodes.IsEqual(&before));
  // Keeps the first two of its own four rows. Row 1 must still hold 20, which would be lost if the
  // table were cleared before being read.
  EXPECT_TRUE(nodes.CopyFrom(&nodes, 2));
  ASSERT_EQ(nodes.GetRecordCount(), 2);
  nodes.SetCursor(1);
  int32_t id = 0;
  EXPECT_TRUE(nodes.GetLong("UniqueID", id));
  EXPECT_EQ(id, 20);
}

TEST(CBaseDataCopy, AppendOfAnotherLayoutIsRefused) {
  FixedTable a(5, "Nodes"), b(5, "Nodes");
  DeclareNodes(a);
  // Same name and id, but records of 33 bytes against 13. The layout decides, and the refusal is a
  // null pointer with the row count unchanged.
  b.AddField("Number", 33, FT_TEXT, 1, 0);
  AddNode(a, "a", 1);
  AddNode(b, "b", 2);
  EXPECT_EQ(a.AppendRecords(&b, 1), nullptr);
  EXPECT_EQ(a.GetRecordCount(), 1);
}

TEST(CBaseDataCopy, AdditionalDataGrowsItsSingleRecordField) {
  CAdditionalData block;
  // A field without any bytes is refused.
  EXPECT_FALSE(block.AddField("Zero", 0, FT_INT32, 0, 0));
  block.AddField("Name", 17, FT_TEXT, 0, 0);
  // The record exists before Port is added, so AddField has to widen it from 17 to 21 bytes and
  // keep the name already stored in it.
  block.SetRecordCount(1);
  block.SetText("Name", "agent");
  block.AddField("Port", 4, FT_INT32, 1, 1);
  EXPECT_EQ(block.GetRecordLength(), 21u);
  EXPECT_EQ(block.GetText("Name"), "agent");
  EXPECT_TRUE(block.SetLong("Port", 26505));
  const uint8_t* wire = block.BuildDataBlock(2, false, true, false);
  // Builds the table straight from the wire block, whose descriptors supply both fields.
  CAdditionalData back(wire, block.GetWireBlockLength());
  int32_t port = 0;
  EXPECT_TRUE(back.GetLong("Port", port));
  EXPECT_EQ(port, 26505);
  CAdditionalData copy(back);
  // The copy has no key although Port was added with its key flag set.
  EXPECT_EQ(copy.GetKeyLength(), 0u);
  EXPECT_EQ(copy.GetText("Name"), "agent");
  // Laying the record out again when nothing has changed must keep its text and its single row.
  copy.RelayoutRecords();
  EXPECT_EQ(copy.GetText("Name"), "agent");
  EXPECT_EQ(copy.GetRecordCount(), 1);
}

TEST(CBaseDataView, ReadsInPlaceGrowsIntoItsOwnCopyAndCanOwnItsRows) {
  CBaseData table;
  table.AddField("Name", 9, FT_TEXT, 1, 0);
  table.AddField("Value", 4, FT_INT32, 0, 0);
  for (int i = 0; i < 3; ++i) {
    table.AddRecord();
    table.SetText("Name", "r" + std::to_string(i));
    table.SetLong("Value", i);
    table.BuildKeys(true);
  }
  // A view starts out reading the table's own buffers. It gets its own either by growing or by
  // OwnBuffers, and each way is tried on a new view.
  for (bool grow : {false, true}) {
    std::unique_ptr<CBaseData> view = table.NewView();
    EXPECT_TRUE(view->IsView());
    EXPECT_EQ(view->GetRecordBuffer(), table.GetRecordBuffer());
    EXPECT_EQ(view->GetKeyBuffer(), table.GetKeyBuffer());
    EXPECT_EQ(view->GetRecordCount(), 3);
    EXPECT_EQ(view->GetCursor(), table.GetCursor());
    if (grow) {
      // The view can't grow inside memory that belongs to the table, so the rows are copied first.
      // The new row exists only in the view, and the table stays at three.
      view->AddRecord();
      view->SetText("Name", "r3");
      EXPECT_NE(view->GetRecordBuffer(), table.GetRecordBuffer());
      EXPECT_EQ(table.GetRecordCount(), 3);
    } else {
      view->OwnBuffers();
      EXPECT_FALSE(view->IsView());
    }
    EXPECT_NE(view->GetRecordBuffer(), table.GetRecordBuffer());
    // Compares the three common rows only, since the grown view has a fourth.
    EXPECT_EQ(
        std::memcmp(view->GetRecordBuffer(), table.GetRecordBuffer(), 3 * table.GetRecordLength()),
        0);
    view->SetCursor(1);
    EXPECT_EQ(view->GetText("Name"), "r1");
  }
}

}  // namespace

namespace {

// A table given room for its rows ends as one grown row by row: same rows, keys, wire block.
TEST(CBaseDataReserve, RowsAddedIntoReservedRoomEndAsGrownOnes) {
  // Fills both tables the same way, so that the reserved room is their only difference.
  auto fill = [](CBaseData& t, bool reserve) {
    t.AddField("Name", 8, FT_TEXT, 1, 0);
    t.AddField("Value", 4, FT_INT32, 0, 0);
    // Comes after the fields, when the record length is settled, and before the first row, because
    // a table with rows ignores the call.
    if (reserve) t.Reserve(50);
    // 70 rows use up the 50 reserved and force the table to grow afterwards, so both paths are
    // covered.
    for (int i = 0; i < 70; ++i) {  // past the room too
      t.AddRecord();
      t.SetText("Name", "r" + std::to_string(i));
      t.SetLong("Value", i * 3);
      t.BuildKeys(true);
    }
  };
  FixedTable grown(5, "Rows"), reserved(5, "Rows");
  fill(grown, false);
  fill(reserved, true);
  ASSERT_EQ(reserved.GetRecordCount(), 70);
  // Reserved room must not show later either: both tables end with the same capacity.
  EXPECT_EQ(reserved.GetCapacity(), grown.GetCapacity());
  EXPECT_TRUE(reserved.IsEqual(&grown));
  EXPECT_EQ(Bytes(reserved.GetKeyBuffer(), 70 * 8), Bytes(grown.GetKeyBuffer(), 70 * 8));
  const uint8_t* a = reserved.BuildDataBlock(2, false, true, false);
  // Copied, so that the comparison doesn't depend on how long the table keeps its block.
  const std::vector<uint8_t> block = Bytes(a, reserved.GetWireBlockLength());
  const uint8_t* b = grown.BuildDataBlock(2, false, true, false);
  EXPECT_EQ(block, Bytes(b, grown.GetWireBlockLength()));
  // A table that holds rows is left as it is.
  reserved.Reserve(1000);
  EXPECT_EQ(reserved.GetRecordCount(), 70);
  EXPECT_TRUE(reserved.IsEqual(&grown));
}

}  // namespace
