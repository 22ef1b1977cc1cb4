/*
 * Pins down the bytes CDatabaseMsg puts on the wire and checks how it parses them, manages its
 * table list, cascades key changes and deletes, and prints its content. In a round trip, tables
 * are filled and added to one message, Build copies the bytes out, and a second message parses
 * them, sometimes after header fields were patched by offset. The header takes 42 bytes, with
 * Length at 5, the inflated size at 9, the relation count at 34, the block count at 38 and the
 * action at 40. Table blocks follow it, then the relation entries. Tables are created with new and
 * handed to AddTable, and the tests keep raw pointers just to inspect them.
 */
#include "data/CDatabaseMsg.h"

#include "trace/DebugTrace.h"
#include "link/MsgHeader.h"
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Returns a copy, so the bytes stay valid when the same message is built again with other options.
// The length is read after the build because it describes the message just built.
std::vector<uint8_t> Build(CDatabaseMsg& msg, int16_t action, uint8_t compress, bool desc) {
  const uint8_t* wire = msg.BuildWireMessage(action, compress, desc);
  // An ASSERT macro needs a function returning void, so this helper can only record the failure
  // and go on.
  EXPECT_NE(wire, nullptr);
  return Bytes(wire, msg.GetWireLength());
}

// The caller gets a raw pointer and passes it on to AddTable, so a table on the stack would not do
// here.
FixedTable* NewNodes(int16_t id, const char* name) {
  auto* t = new FixedTable(id, name);
  DeclareNodes(*t);
  return t;
}

DB_RELATION_ENTRY Relation(int32_t table, const char* field, int32_t related,
                           const char* relatedField, uint8_t isKey) {
  // Zeroing the entry first, and copying one byte less than each name field holds, guarantees a
  // terminating zero. It also makes the raw bytes repeatable when the entry is written to the
  // wire.
  DB_RELATION_ENTRY r{};
  r.tableId = table;
  std::strncpy(r.fieldName, field, sizeof r.fieldName - 1);
  r.relatedTableId = related;
  std::strncpy(r.relatedFieldName, relatedField, sizeof r.relatedFieldName - 1);
  r.relatedIsKey = isKey;
  return r;
}

// Appends relation entries behind the blocks of an uncompressed message.
std::vector<uint8_t> WithRelations(std::vector<uint8_t> wire,
                                   const std::vector<DB_RELATION_ENTRY>& relations) {
  // Entries go out as raw structs, so the in-memory layout of DB_RELATION_ENTRY has to be the wire
  // layout.
  for (const auto& r : relations) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    wire.insert(wire.end(), p, p + sizeof r);
  }
  // The count is overwritten, not increased, so the input must not carry relations yet. Both
  // lengths get the same final size, which keeps the message marked as uncompressed.
  WriteWire<int32_t>(wire.data() + 34, int32_t(relations.size()));
  WriteWire<int32_t>(wire.data() + 5, int32_t(wire.size()));
  WriteWire<int32_t>(wire.data() + 9, int32_t(wire.size()));
  return wire;
}

// ---------------------------------------------------------------------------------------
// Golden vectors

TEST(CDatabaseMsgWire, EmptyMessageIs42Bytes) {
  CDatabaseMsg msg;
  EXPECT_EQ(msg.GetWireSize(true), 42u);
  EXPECT_EQ(Build(msg, 0, 0, true),
            Hex("12 00 00 00 00 2A 00 00 00 2A 00 00 00 41 00 00 00 x12:00 00 "
                "9F 5A 00 45 00 00 00 00 00 00 00 00"));
}

// Compressing an empty body makes it longer: the three bytes 11 00 00 are the LZO end marker.
// Length is therefore 0x2D (45) while the inflated size stays 0x2A (42), so a parser cannot take
// "Length below inflated size" as the sign of compression.
TEST(CDatabaseMsgWire, EmptyMessageCompressedIs45Bytes) {
  CDatabaseMsg msg;
  std::vector<uint8_t> wire = Build(msg, DB_UPDATE, 1, true);
  EXPECT_EQ(wire, Hex("12 00 00 00 00 2D 00 00 00 2A 00 00 00 41 00 00 00 x12:00 00 "
                      "9F 5A 00 45 00 00 00 00 00 00 02 00 11 00 00"));
  CDatabaseMsg back;
  ASSERT_TRUE(back.ParseWireMessage(wire.data(), wire.size()));
  EXPECT_EQ(back.GetTableCount(), 0);
  EXPECT_EQ(back.GetAction(), DB_UPDATE);
}

TEST(CDatabaseMsgWire, BlocksInsideAMessageCarryMoreInfo2AndAreNotCompressedOneByOne) {
  CDatabaseMsg msg;
  FixedTable* nodes = NewNodes(5, "Nodes");
  AddNode(*nodes, "ab", 0x01020304);
  msg.AddTable(nodes);
  msg.AddTable(new FixedTable(97, "System"));
  std::vector<uint8_t> wire = Build(msg, DB_ADDNEW, 0, true);
  // The Nodes block takes 252 bytes: 88 of block header, 142 of field descriptors and 22 for its
  // one row (13 of record, 9 of key). System has no fields or rows, so just its 88-byte header
  // remains.
  ASSERT_EQ(wire.size(), 42u + 252u + 88u);
  EXPECT_EQ(ReadWire<int16_t>(wire.data() + 38), 2);
  EXPECT_EQ(ReadWire<int16_t>(wire.data() + 40), DB_ADDNEW);
  FixedTable single(5, "Nodes");
  DeclareNodes(single);
  AddNode(single, "ab", 0x01020304);
  // Building the same table alone, with descriptors and without compression, must give exactly the
  // bytes found behind the message header.
  const uint8_t* block = single.BuildDataBlock(2, false, true, false);
  EXPECT_EQ(Bytes(wire.data() + 42, 252), Bytes(block, 252));
  EXPECT_EQ(Bytes(wire.data() + 42 + 252, 17),
            Hex("12 01 01 01 01 58 00 00 00 58 00 00 00 02 00 00 00"));
  // This call also sets the wire length. The next line uses the pointer and the length as
  // arguments of one call, whose evaluation order is unspecified, and both orders now see the same
  // length.
  EXPECT_EQ(msg.BuildWireMessageAlt(DB_ADDNEW, 0, true) != nullptr, true);
  EXPECT_EQ(Bytes(msg.BuildWireMessageAlt(DB_ADDNEW, 0, true), msg.GetWireLength()), wire);
}

// ---------------------------------------------------------------------------------------
// Round trips

class MessageRoundTrip : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// Runs six times, for compress 0, 1 and 2, each with and without descriptors. Only value 1 is
// expected to shrink the message; 0 and 2 must leave Length equal to the inflated size.
TEST_P(MessageRoundTrip, TablesActionAndRowsComeBack) {
  auto [compress, descriptors] = GetParam();
  CDatabaseMsg msg;
  FixedTable* nodes = NewNodes(76, "NodeBase");
  for (int i = 0; i < 300; ++i) AddNode(*nodes, ("n" + std::to_string(i)).c_str(), i);
  msg.AddTable(nodes);
  FixedTable* keyless = new FixedTable(120, "TextSize");
  // The fourth argument is the key flag. With 0 here the table has no key, so the round trip also
  // covers rows without key bytes.
  keyless->AddField("Size", 4, FT_INT32, 0, 0);
  keyless->AddRecord();
  keyless->SetLong("Size", 11);
  msg.AddTable(keyless);
  std::vector<uint8_t> wire = Build(msg, DB_REFRESH, uint8_t(compress), descriptors);
  int32_t origin = ReadWire<int32_t>(wire.data() + 9);
  // The field at offset 9 holds the uncompressed size whether or not the body was compressed.
  EXPECT_EQ(size_t(origin), msg.GetWireSize(descriptors));
  if (compress == 1)
    EXPECT_LT(wire.size(), size_t(origin));
  else
    EXPECT_EQ(wire.size(), size_t(origin));

  CDatabaseMsg back;
  ASSERT_TRUE(back.ParseWireMessage(wire.data(), wire.size()));
  EXPECT_EQ(back.GetAction(), DB_REFRESH);
  ASSERT_EQ(back.GetTableCount(), 2);
  CBaseData* table = back.FindTableById(76);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetRecordCount(), 300);
  // Compares all 3900 record bytes at once (300 rows of 13), which works without field descriptors
  // as well.
  EXPECT_EQ(Bytes(table->GetRecordBuffer(), 300 * 13), Bytes(nodes->GetRecordBuffer(), 300 * 13));
  EXPECT_EQ(back.FindTableByName("TextSize")->GetRecordCount(), 1);
  // Table names are matched case-sensitively, unlike the text keys below, where "N7" finds the row
  // stored as "n7".
  EXPECT_EQ(back.FindTableByName("textsize"), nullptr);
  // Access by field name or key is checked only when the descriptors travelled with the message.
  if (descriptors) {
    table->SetCursor(299);
    EXPECT_EQ(table->GetText("Number"), "n299");
    EXPECT_EQ(table->FindIndexByKey(Text("N7", 9).data()), 7);
  }
}

INSTANTIATE_TEST_SUITE_P(All, MessageRoundTrip,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Bool()));

TEST(CDatabaseMsgWire, IncompressibleBlockBodyGoesUncompressed) {
  FixedTable t(3, "Noise");
  t.AddField("Data", 200, FT_INT8, 0, 0);
  uint32_t x = 12345;
  std::vector<uint8_t> row(200);
  // The top byte of a linear congruential generator gives data LZO cannot shrink, and the fixed
  // seed makes it the same on every run. Unsigned overflow wraps by definition; the first byte
  // comes out as 211.
  for (auto& b : row) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  t.AddRecord(row.data());
  const uint8_t* block = t.BuildDataBlock(2, false, false, true);
  // 88 bytes of header plus the 200-byte row: descriptors are off and the table has no key.
  EXPECT_EQ(t.GetWireBlockLength(), 288u);
  // Compression was asked for, but equal lengths tell the reader that the body is stored as it is.
  EXPECT_EQ(ReadWire<int32_t>(block + 5), ReadWire<int32_t>(block + 9));
  CBaseData back;
  ASSERT_TRUE(back.ParseDataBlock(block, t.GetWireBlockLength()));
  EXPECT_EQ(Bytes(back.GetRecordBuffer(), 200), row);
}

TEST(CDatabaseMsgWire, SameNamedBlocksMergeInBlockOrderAndRelationsAreRead) {
  CDatabaseMsg first;
  FixedTable* a = NewNodes(5, "Nodes");
  AddNode(*a, "a1", 1);
  AddNode(*a, "a2", 2);
  first.AddTable(a);
  std::vector<uint8_t> wire = Build(first, DB_ADDNEW, 0, true);
  FixedTable b(5, "Nodes");
  DeclareNodes(b);
  AddNode(b, "b1", 3);
  const uint8_t* block = b.BuildDataBlock(2, false, true, false);
  // A second block named "Nodes" is placed directly behind the first, so the block count has to be
  // raised by hand to 2.
  wire.insert(wire.end(), block, block + b.GetWireBlockLength());
  WriteWire<int16_t>(wire.data() + 38, 2);
  // Has to come last: relation entries belong behind the final block, and this call brings both
  // length fields up to date for the bytes inserted above.
  wire = WithRelations(wire, {Relation(5, "Number", 6, "Owner", 0)});

  CDatabaseMsg back;
  ASSERT_TRUE(back.ParseWireMessage(wire.data(), wire.size()));
  ASSERT_EQ(back.GetTableCount(), 1);
  CBaseData* t = back.GetTable(0);
  ASSERT_EQ(t->GetRecordCount(), 3);
  // Rows of the second block are appended behind those of the first, giving one table with three
  // rows.
  const char* order[] = {"a1", "a2", "b1"};
  for (int i = 0; i < 3; ++i) {
    t->SetCursor(i);
    EXPECT_EQ(t->GetText("Number"), order[i]);
  }
  ASSERT_EQ(back.GetRelationCount(), 1);
  EXPECT_STREQ(back.GetRelations()[0].relatedFieldName, "Owner");
}

// ---------------------------------------------------------------------------------------
// Malformed messages

TEST(CDatabaseMsgWire, MalformedMessagesAreRefusedAsAWhole) {
  CDatabaseMsg source;
  FixedTable* nodes = NewNodes(5, "Nodes");
  // Forty rows with the same text make the body shrink well, which the size check below relies on.
  // Duplicate keys are accepted here.
  for (int i = 0; i < 40; ++i) AddNode(*nodes, "same", i);
  source.AddTable(nodes);
  source.AddTable(new FixedTable(97, "System"));
  const std::vector<uint8_t> plain =
      WithRelations(Build(source, 1, 0, true), {Relation(5, "Number", 97, "X", 0)});
  const std::vector<uint8_t> packed = Build(source, 1, 1, true);
  ASSERT_LT(packed.size(), plain.size());
  // The second block starts at 42 + 88 + 880 + 142 = 1152, the 880 being 40 rows of 22 bytes. Both
  // offsets must remain compile-time constants, since some lambdas below use them without
  // capturing them.
  const size_t firstBlock = 42, secondBlock = 42 + 88 + 40 * 22 + 142;

  auto set32 = [](std::vector<uint8_t>& w, size_t at, int32_t v) {
    WriteWire<int32_t>(w.data() + at, v);
  };
  struct Case {
    const char* name;
    bool compressed;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Each case breaks one rule by a small step where possible: 41 records announced for 40 present,
  // 2 relations for 1, or an inflated size one byte too large. The last case makes two blocks
  // share a name but not a layout, so they cannot be merged.
  std::vector<Case> cases = {
      {"shorter than the header", false, [](auto& w) { w.resize(41); }},
      {"truncated", false, [](auto& w) { w.resize(w.size() - 1); }},
      {"Length 0", false,
       [&](auto& w) {
         // The inflated size is cleared too, here and in the next case. Otherwise it would differ
         // from Length, the message would count as compressed, and the bad Length would not be
         // what is tested.
         set32(w, 5, 0);
         set32(w, 9, 0);
       }},
      {"Length past the end", false,
       [&](auto& w) {
         set32(w, 5, int32_t(w.size() + 10));
         set32(w, 9, 0);
       }},
      {"block Length 0", false, [&](auto& w) { set32(w, firstBlock + 5, 0); }},
      {"block Length past the end", false, [&](auto& w) { set32(w, secondBlock + 5, 100000); }},
      {"block count past the end", false, [](auto& w) { WriteWire<int16_t>(w.data() + 38, 3); }},
      {"block count negative", false, [](auto& w) { WriteWire<int16_t>(w.data() + 38, -1); }},
      {"record count past the end", false,
       [](auto& w) { WriteWire<uint16_t>(w.data() + firstBlock + 51, 41); }},
      {"relation count past the end", false, [&](auto& w) { set32(w, 34, 2); }},
      {"relation count negative", false, [&](auto& w) { set32(w, 34, -1); }},
      {"bad LZO", true, [](auto& w) { std::fill(w.begin() + 42, w.end(), 0xFF); }},
      {"inflates to less than announced", true,
       [&](auto& w) { set32(w, 9, ReadWire<int32_t>(w.data() + 9) + 1); }},
      {"absurd inflated size", true, [&](auto& w) { set32(w, 9, 0x7FFFFFF0); }},
      {"second block of another layout", false,
       [](auto& w) {
         // Rename the System block to "Nodes": same name, other layout.
         std::memcpy(w.data() + secondBlock + 55, "Nodes\0", 6);
       }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one damage from leaking into the next.
    std::vector<uint8_t> w = c.compressed ? packed : plain;
    c.damage(w);
    CDatabaseMsg target;
    // The target starts with one table and action 7, while the wire carries two tables and action
    // 1. A parser that applied part of a message before refusing it would change one of these
    // values.
    target.AddTable(new FixedTable(97, "System"));
    target.SetAction(7);
    EXPECT_FALSE(target.ParseWireMessage(w.data(), w.size())) << c.name;
    EXPECT_EQ(target.GetTableCount(), 1) << c.name;
    EXPECT_EQ(target.GetAction(), 7) << c.name;
    EXPECT_EQ(target.GetRelationCount(), 0) << c.name;
  }
  // The undamaged bytes must parse, which shows that the refusals above come from the damage and
  // not from the test data.
  CDatabaseMsg ok;
  EXPECT_TRUE(ok.ParseWireMessage(plain.data(), plain.size()));
  EXPECT_EQ(ok.GetRelationCount(), 1);
  EXPECT_FALSE(ok.ParseWireMessage(nullptr, 100));
}

TEST(CDatabaseMsgWire, OriginZeroOrEqualToLengthReadsAsUncompressed) {
  CDatabaseMsg source;
  FixedTable* nodes = NewNodes(5, "Nodes");
  AddNode(*nodes, "x", 1);
  source.AddTable(nodes);
  std::vector<uint8_t> wire = Build(source, 1, 0, true);
  // An uncompressed build already writes equal lengths, and other tests parse that form, so only
  // the zero has to be patched in.
  WriteWire<int32_t>(wire.data() + 9, 0);
  CDatabaseMsg back;
  ASSERT_TRUE(back.ParseWireMessage(wire.data(), wire.size()));
  EXPECT_EQ(back.GetTable(0)->GetRecordCount(), 1);
}

// ---------------------------------------------------------------------------------------
// Table list

TEST(CDatabaseMsgTables, AddLookupRemoveAndCursor) {
  CDatabaseMsg msg;
  FixedTable* a = NewNodes(5, "Nodes");
  AddNode(*a, "a", 1);
  CBaseData* kept = msg.AddTable(a);
  FixedTable* again = NewNodes(5, "Nodes");
  AddNode(*again, "b", 2);
  EXPECT_EQ(msg.AddTable(again), kept);  // merged and freed
  EXPECT_EQ(kept->GetRecordCount(), 2);
  // Same id and name, but a single 33-byte field instead of the 13-byte record. The merge is
  // refused with null, and the table already in the message keeps its two rows.
  FixedTable* wrong = new FixedTable(5, "Nodes");
  wrong->AddField("Number", 33, FT_TEXT, 1, 0);
  EXPECT_EQ(msg.AddTable(wrong), nullptr);
  EXPECT_EQ(kept->GetRecordCount(), 2);
  msg.AddTable(new FixedTable(97, "System"));

  CDatabaseMsg copy;
  copy.Assign(msg);
  EXPECT_EQ(copy.GetTableCount(), 2);
  EXPECT_TRUE(copy.FindTableById(5)->IsEqual(kept));
  // The table cursor of msg stands past the last table here, so a walk has to begin with
  // MoveFirstTable, as it does further down.
  EXPECT_TRUE(msg.IsEndOfTables());
  CDatabaseMsg clone;
  // Cloning takes over the layout but no rows: the record length is 13 and the record count 0. An
  // id the source does not have gives null.
  EXPECT_NE(clone.CloneTableById(msg, 5), nullptr);
  EXPECT_EQ(clone.FindTableById(5)->GetRecordCount(), 0);
  EXPECT_EQ(clone.FindTableById(5)->GetRecordLength(), 13u);
  EXPECT_EQ(clone.CloneTableById(msg, 44), nullptr);

  FixedTable out(5, "Nodes");
  DeclareNodes(out);
  // The rows were added with 1 and 2, so the value 2 selects one of them. The target table gets
  // its fields declared beforehand.
  msg.SelectFromTable(&out, 5, "UniqueID", int32_t(2), false);
  EXPECT_EQ(out.GetRecordCount(), 1);

  ASSERT_TRUE(msg.MoveFirstTable());
  EXPECT_EQ(msg.GetCurrentTable(), kept);
  EXPECT_TRUE(msg.MoveNextTable());
  // Stepping beyond the second table leaves no current table, so removal is refused until
  // MoveFirstTable sets the cursor again.
  EXPECT_FALSE(msg.MoveNextTable());
  EXPECT_EQ(msg.GetCurrentTable(), nullptr);
  EXPECT_FALSE(msg.RemoveCurrentTable());
  msg.MoveFirstTable();
  EXPECT_TRUE(msg.RemoveCurrentTable());
  EXPECT_EQ(msg.FindTableByName("Nodes"), nullptr);
  msg.RemoveTableById(97);
  EXPECT_EQ(msg.GetTableCount(), 0);
}

// ---------------------------------------------------------------------------------------
// Cascades

class Cascade : public ::testing::Test {
 protected:
  // Links three tables so that node N1 is referred to by two Groups rows, spelled "n1" and "N1",
  // and by one Ext row. N2 has one row in each and must survive every cascade untouched.
  void SetUp() override {
    nodes = NewNodes(76, "NodeBase");
    AddNode(*nodes, "N1", 1);
    AddNode(*nodes, "N2", 2);
    msg.AddTable(nodes);
    groups = new FixedTable(48, "Groups");
    groups->AddField("GroupNumber", 9, FT_TEXT, 1, 0);
    groups->AddField("MemberNumber", 9, FT_TEXT, 1, 0);
    for (auto [g, m] : {std::pair{"g1", "n1"}, {"g2", "N1"}, {"g3", "N2"}}) {
      groups->AddRecord();
      groups->SetValue("GroupNumber", Text(g, 9).data());
      groups->SetValue("MemberNumber", Text(m, 9).data());
      // Runs after both values are set because both fields form the key, 9 + 9 = 18 bytes.
      groups->BuildKeys(true);
    }
    msg.AddTable(groups);
    ext = NewNodes(77, "Ext");
    AddNode(*ext, "N1", 10);
    AddNode(*ext, "N2", 20);
    msg.AddTable(ext);
    // The last argument is 1 where the related field is the whole key of its table. MemberNumber
    // is only the second half of the Groups key, so its relation carries 0.
    std::vector<DB_RELATION_ENTRY> relations = {
        Relation(76, "Number", 48, "MemberNumber", 0), Relation(76, "Number", 77, "Number", 1),
        Relation(76, "Number", 99, "Number", 1),        // table not in the message
        Relation(48, "MemberNumber", 76, "Number", 1),  // back to the start: a cycle
    };
    // The local vector ends with SetUp while the cascades run later, so the message must not
    // depend on its storage.
    msg.SetRelations(relations.data(), int(relations.size()));
  }

  // Walks the table with its own cursor and leaves it moved. An empty table gives an empty list.
  std::vector<std::string> Column(CBaseData* t, const char* field) {
    std::vector<std::string> out;
    for (bool more = t->MoveFirst(); more; more = t->MoveNext()) out.push_back(t->GetText(field));
    return out;
  }

  CDatabaseMsg msg;
  FixedTable* nodes = nullptr;
  FixedTable* groups = nullptr;
  FixedTable* ext = nullptr;
};

TEST_F(Cascade, KeyChangeFollowsBothKindsOfRelationAndStopsAtTheCycle) {
  // The cascade takes the changed record and the old key. Only the number at the start of the
  // record is filled in; "N9" replaces the old "n1".
  std::vector<uint8_t> record(13, 0);
  std::memcpy(record.data(), "N9", 2);
  msg.CascadeKeyChange(76, record.data(), Text("n1", 9).data());
  // Must be checked before Column is called, since that moves the cursor.
  EXPECT_EQ(groups->GetCursor(), 0);
  EXPECT_EQ(Column(groups, "MemberNumber"), (std::vector<std::string>{"N9", "N9", "N2"}));
  // Looks up the second group by its full 18-byte key, "g2" followed by the new number. Finding it
  // at index 1 proves that the stored key was rebuilt along with the field.
  std::vector<uint8_t> key = Text("g2", 9), member = Text("n9", 9);
  key.insert(key.end(), member.begin(), member.end());
  EXPECT_EQ(groups->FindIndexByKey(key.data()), 1);
  EXPECT_EQ(Column(ext, "Number"), (std::vector<std::string>{"N9", "N2"}));
  EXPECT_EQ(ext->FindIndexByKey(Text("N9", 9).data()), 0);
  // Through the cycle the node row itself got the new number once.
  EXPECT_EQ(Column(nodes, "Number"), (std::vector<std::string>{"N9", "N2"}));
}

// "n1" and "N1" are equal as keys, so a change of case alone starts no cascade and both spellings
// stay in Groups.
TEST_F(Cascade, KeyChangeWithAnUnchangedKeyDoesNothing) {
  std::vector<uint8_t> record(13, 0);
  std::memcpy(record.data(), "n1", 2);
  msg.CascadeKeyChange(76, record.data(), Text("N1", 9).data());
  EXPECT_EQ(Column(groups, "MemberNumber"), (std::vector<std::string>{"n1", "N1", "N2"}));
  msg.CascadeKeyChange(55, record.data(), Text("N1", 9).data());  // no such table
}

TEST_F(Cascade, DeleteRemovesRelatedRowsAndStopsAtTheCycle) {
  // Both Groups rows go although one is spelled "n1", and so does the Ext row. The node row itself
  // is gone afterwards too.
  msg.CascadeDelete(76, Text("N1", 9).data());
  EXPECT_EQ(Column(groups, "MemberNumber"), (std::vector<std::string>{"N2"}));
  EXPECT_EQ(Column(ext, "Number"), (std::vector<std::string>{"N2"}));
  EXPECT_EQ(Column(nodes, "Number"), (std::vector<std::string>{"N2"}));
}

// ---------------------------------------------------------------------------------------
// Content trace

TEST(CDatabaseMsgTrace, ContentTextMasksPasswords) {
  CDatabaseMsg msg;
  auto* admin = new FixedTable(3, "Admin");
  admin->AddField("AdminName", 33, FT_TEXT, 1, 0);
  admin->AddField("Password", 33, FT_TEXT, 0, 0);
  admin->AddField("AdminLevel", 4, FT_INT32, 0, 0);
  admin->AddField("Active", 1, FT_BOOL, 0, 0);
  admin->AddField("Mask", 8, FT_INT64, 0, 0);
  admin->AddField("Level", 2, FT_INT16, 0, 0);
  admin->AddField("Rate", 8, FT_DOUBLE, 0, 0);
  admin->AddRecord();
  admin->SetText("AdminName", "root");
  admin->SetText("Password", "secret");
  admin->SetLong("AdminLevel", 3);
  admin->SetChar("Active", 1);
  admin->SetInt64("Mask", 0xFF00);
  admin->SetShort("Level", -2);
  admin->SetDouble("Rate", 1.5);
  // This record gets no values, so it shows how defaults print. Its password still appears as
  // eight stars, as does the six-letter one above, so the output reveals neither the length nor
  // whether one is set.
  admin->AddRecord();
  msg.AddTable(admin);
  msg.AddTable(new FixedTable(97, "System"));
  msg.SetAction(DB_UPDATE);
  EXPECT_EQ(msg.FormatContent(),
            "Action: DB_UPDATE\n"
            "---------------------------------------------\n"
            "Content for table Admin:\n"
            "   record 0:\n"
            "      AdminName = root\n"
            "      Password = ********\n"
            "      AdminLevel = 3\n"
            "      Active = True\n"
            "      Mask = 0xFF00\n"
            "      Level = -2\n"
            "      Rate = 1.5\n"
            "   record 1:\n"
            "      AdminName = \n"
            "      Password = ********\n"
            "      AdminLevel = 0\n"
            "      Active = False\n"
            "      Mask = 0x0\n"
            "      Level = 0\n"
            "      Rate = 0\n"
            "---------------------------------------------\n"
            "Content for table System:\n");
  // Formatting visits every record but must put the cursor back on the record added last.
  EXPECT_EQ(admin->GetCursor(), 1);
  msg.SetAction(0);
  // Searching backwards from position 0 can match only at the very start, so this is a "begins
  // with" test.
  EXPECT_EQ(msg.FormatContent().rfind("---", 0), 0u);  // no action line for 0
  msg.TraceContent(TRC_DBOUT, DBG_TRACE6);             // level off: writes nothing, must not fail
}

}  // namespace

namespace {

// Rows of a compressed message stay in its inflated body: a table taken out of the message
// keeps them readable after the message is gone, adds and deletes rows without copying them,
// and takes its own copy when its buffers are asked for.
TEST(CDatabaseMsgInPlace, TablesOfAnInflatedMessageKeepTheirRowsAfterIt) {
  CDatabaseMsg sent;
  auto* table = new CBaseData();
  table->AddField("Name", 9, FT_TEXT, 1, 0);
  table->AddField("Value", 4, FT_INT32, 0, 0);
  for (int i = 0; i < 40; ++i) {
    table->AddRecord();
    table->SetText("Name", "row" + std::to_string(i));
    table->SetLong("Value", i);
    table->BuildKeys(true);
  }
  sent.AddTable(table);
  const uint8_t* built = sent.BuildWireMessage(DB_ADDNEW, 1, true);
  ASSERT_NE(built, nullptr);
  std::vector<uint8_t> wire(built, built + sent.GetWireLength());
  // Differing lengths prove that the body was really compressed, the condition for the rows to
  // stay in the inflated buffer.
  ASSERT_NE(ReadWire<int32_t>(wire.data() + 5), ReadWire<int32_t>(wire.data() + 9));  // compressed

  std::unique_ptr<CBaseData> taken;
  {
    CDatabaseMsg received;
    ASSERT_TRUE(received.ParseWireMessage(wire.data(), wire.size()));
    EXPECT_TRUE(received.GetTable(0)->IsView());
    // Ownership passes to the unique_ptr declared outside the block. The message is destroyed at
    // the closing brace, so the reads below work only if the table keeps the inflated body alive.
    taken = received.LendTable(0);
  }
  ASSERT_EQ(taken->GetRecordCount(), 40);
  taken->SetCursor(39);
  EXPECT_EQ(taken->GetText("Name"), "row39");
  taken->AddRecord();
  taken->SetText("Name", "row40");
  taken->BuildKeys(true);
  EXPECT_TRUE(taken->IsView());
  // Leaves 40 of the 41 rows: "row1" moves to index 0 and the added "row40" to index 39.
  EXPECT_TRUE(taken->DeleteRecord(0));
  // The first pass reads the rows while the table is still a view. Asking for the record buffer at
  // its end makes the table take its own copy, and the second pass must then read the same rows
  // from that copy.
  for (bool packed : {false, true}) {
    taken->SetCursor(0);
    EXPECT_EQ(taken->GetText("Name"), "row1");
    taken->SetCursor(39);
    EXPECT_EQ(taken->GetText("Name"), "row40");
    ASSERT_NE(taken->GetRecordBuffer(), nullptr);
    EXPECT_FALSE(taken->IsView()) << packed;
  }
}

}  // namespace
