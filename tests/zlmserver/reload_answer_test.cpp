// The reload answer: compressed pieces joined into one stream, the kept builder against the
// plain one, and what a change between two answers does to the kept one.
#include "LzoSplice.h"
#include "ReloadAnswer.h"
#include "ServerDatabase.h"
#include "ServerMessages.h"

#include "link/MsgHeader.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int16_t kNodeBase = 76;

// The message with its body inflated (Length set to the inflated size), or empty when the
// body does not inflate to exactly the size the header names.
Bytes Inflated(const Bytes& message) {
  if (message.size() < kDatabaseHeaderSize) return {};
  const int32_t origin = ReadWire<int32_t>(message.data() + 9);
  if (origin == int32_t(message.size())) return message;
  Bytes out(static_cast<size_t>(origin));
  std::memcpy(out.data(), message.data(), kDatabaseHeaderSize);
  lzo_uint produced = out.size() - kDatabaseHeaderSize;
  if (lzo1x_decompress_safe(message.data() + kDatabaseHeaderSize,
                            message.size() - kDatabaseHeaderSize, out.data() + kDatabaseHeaderSize,
                            &produced, nullptr) != LZO_E_OK ||
      produced != out.size() - kDatabaseHeaderSize)
    return {};
  WriteWire<int32_t>(out.data() + 5, origin);
  return out;
}

// Bytes of a given kind: 0 all alike, 1 short repeats, 2 text-like, 3 random.
Bytes Sample(int kind, size_t n, uint32_t start) {
  std::mt19937 random(start);
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0:
        bytes[i] = 7;
        break;
      case 1:
        bytes[i] = uint8_t(i % 13 < 9 ? i % 5 : random() % 4);
        break;
      case 2:
        bytes[i] = uint8_t(random() % 3 == 0 ? ' ' : 'a' + random() % 6);
        break;
      default:
        bytes[i] = uint8_t(random());
        break;
    }
  }
  return bytes;
}

TEST(LzoSplice, JoinedPiecesInflateToTheirBytesInOrder) {
  lzo_init();
  Bytes work(LZO1X_1_MEM_COMPRESS), scratch;
  // Sizes around the runs' encodings (1-3 literals, up to 18, up to 238, long runs) and
  // around lzo1x_1's 48 KiB blocks; kinds from incompressible to all alike.
  const size_t sizes[] = {1, 2, 3, 4, 5, 17, 18, 19, 21, 100, 238, 239, 300, 4000, 49152, 70000};
  std::mt19937 random(33);
  for (int round = 0; round < 60; ++round) {
    std::vector<CLzoPiece> pieces(1 + random() % 6);
    Bytes expected;
    for (CLzoPiece& piece : pieces) {
      const Bytes bytes =
          Sample(int(random() % 4), sizes[random() % std::size(sizes)], uint32_t(random()));
      ASSERT_TRUE(piece.Compress(bytes.data(), bytes.size(), work.data(), scratch));
      EXPECT_EQ(piece.PlainLength(), bytes.size());
      expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    Bytes stream;
    CLzoJoiner joiner(stream);
    for (const CLzoPiece& piece : pieces) joiner.Add(piece);
    joiner.Finish();
    Bytes inflated(expected.size() + 16);
    lzo_uint produced = inflated.size();
    ASSERT_EQ(
        lzo1x_decompress_safe(stream.data(), stream.size(), inflated.data(), &produced, nullptr),
        LZO_E_OK)
        << "round " << round;
    inflated.resize(produced);
    EXPECT_EQ(inflated, expected) << "round " << round;
  }
}

TEST(LzoSplice, OnePieceIsWhatTheLibraryWrites) {
  lzo_init();
  Bytes work(LZO1X_1_MEM_COMPRESS), scratch;
  for (int kind = 0; kind < 4; ++kind) {
    for (size_t n : {size_t(1), size_t(3), size_t(200), size_t(100000)}) {
      const Bytes bytes = Sample(kind, n, 5);
      Bytes direct(n + n / 16 + 64 + 3);
      lzo_uint produced = 0;
      ASSERT_EQ(lzo1x_1_compress(bytes.data(), n, direct.data(), &produced, work.data()), LZO_E_OK);
      direct.resize(produced);
      CLzoPiece piece;
      ASSERT_TRUE(piece.Compress(bytes.data(), n, work.data(), scratch));
      Bytes joined;
      CLzoJoiner joiner(joined);
      joiner.Add(piece);
      joiner.Finish();
      EXPECT_EQ(joined, direct) << "kind " << kind << ", " << n << " bytes";
    }
  }
}

// Streams the joiner is handed whole: taken only when every instruction is one it knows,
// every match reaches into the piece's own bytes and the stream inflates to the length
// given; anything else is refused, so the answer goes the plain way instead.
TEST(LzoSplice, TakesOnlyStreamsItCanJoinSafely) {
  const Bytes head = {21, 'a', 'b', 'c', 'd'};  // four literals in the short first form
  auto stream = [&](Bytes rest) {
    Bytes s = head;
    s.insert(s.end(), rest.begin(), rest.end());
    return s;
  };
  struct Case {
    const char* name;
    Bytes stream;
    size_t plain;
    bool taken;
  };
  const Case cases[] = {
      // An M2 of four bytes four back, one trailing literal in its distance bits.
      {"match and trailing literal", stream({109, 0, 'x', 0x11, 0, 0}), 9, true},
      {"one byte short", stream({109, 0, 'x', 0x11, 0, 0}), 8, false},
      {"one byte long", stream({109, 0, 'x', 0x11, 0, 0}), 10, false},
      {"literals only", stream({0x11, 0, 0}), 4, true},
      // The same M2 eight back: before the piece's first byte.
      {"match before the piece", stream({124, 0, 0x11, 0, 0}), 8, false},
      // An M4 of distance 0 ends a stream wherever it stands.
      {"end marker midway", stream({0x12, 0, 0, 'x', 'y', 'z', 0x11, 0, 0}), 4, false},
      // After literals an instruction below 16 is an M1 match, which lzo1x_1 never writes.
      {"M1 after literals", stream({0, 0, 0x11, 0, 0}), 7, false},
      {"no end marker", stream({109, 0, 'x'}), 9, false},
      {"bytes past the end marker", stream({109, 0, 'x', 0x11, 0, 0, 0}), 9, false},
      {"end marker with trailing literal", stream({0x11, 1, 0, 'x'}), 5, false},
      {"a match first", {0x40, 0, 0x11, 0, 0}, 2, false},
      {"literal run cut short", {0, 200, 'a'}, 233, false},
  };
  for (const Case& c : cases) {
    CLzoPiece piece;
    EXPECT_EQ(piece.Take(c.stream.data(), c.stream.size(), c.plain), c.taken) << c.name;
    if (!c.taken) {
      EXPECT_EQ(piece.CompressedBytes(), 0u) << c.name;
      continue;
    }
    // Taken twice in a row, it inflates to its bytes twice.
    Bytes once(c.plain);
    lzo_uint produced = once.size();
    ASSERT_EQ(
        lzo1x_decompress_safe(c.stream.data(), c.stream.size(), once.data(), &produced, nullptr),
        LZO_E_OK)
        << c.name;
    Bytes joined;
    CLzoJoiner joiner(joined);
    joiner.Add(piece);
    joiner.Add(piece);
    joiner.Finish();
    Bytes twice(2 * c.plain + 16);
    produced = twice.size();
    ASSERT_EQ(lzo1x_decompress_safe(joined.data(), joined.size(), twice.data(), &produced, nullptr),
              LZO_E_OK)
        << c.name;
    twice.resize(produced);
    once.insert(once.end(), once.begin(), once.end());
    EXPECT_EQ(twice, once) << c.name;
  }
}

CServerDatabase Demo(int nodes, bool filled) {
  ZlmServerOptions options;
  options.nodes = nodes;
  options.filledText = filled;
  CServerDatabase database;
  database.Generate(options);
  return database;
}

// The kept answer carries the same message as the plain one: same header (bar Length) and
// the same bytes once inflated, for the demo and the filled data set.
TEST(ReloadAnswer, KeptAnswerInflatesToThePlainAnswer) {
  for (bool filled : {false, true}) {
    CServerDatabase database = Demo(300, filled);
    auto plain = NewPlainReloadAnswer();
    auto kept = NewKeptReloadAnswer();
    const Bytes a = plain->Build(database.Tables(), database.Relations());
    const Bytes b = kept->Build(database.Tables(), database.Relations());
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 5), Bytes(b.begin(), b.begin() + 5));
    EXPECT_EQ(Bytes(a.begin() + 9, a.begin() + kDatabaseHeaderSize),
              Bytes(b.begin() + 9, b.begin() + kDatabaseHeaderSize));
    const Bytes inflated = Inflated(b);
    ASSERT_FALSE(inflated.empty());
    EXPECT_TRUE(inflated == Inflated(a)) << (filled ? "filled" : "demo");
    // Kept pieces answer the same again.
    EXPECT_TRUE(kept->Build(database.Tables(), database.Relations()) == b);
    // And the console reads it.
    CDatabaseMsg read;
    ASSERT_TRUE(read.ParseWireMessage(b.data(), b.size()));
    EXPECT_EQ(read.GetTableCount(), database.Tables().GetTableCount());
  }
}

// A change between two logins shows in the second answer, whichever way it was made: a
// change set, the control channel's update, a write straight into a table.
TEST(ReloadAnswer, AChangeBetweenTwoAnswersShowsInTheSecond) {
  CServerDatabase database = Demo(50, false);
  auto kept = NewKeptReloadAnswer();
  auto plainNow = [&] {
    return Inflated(NewPlainReloadAnswer()->Build(database.Tables(), database.Relations()));
  };
  Bytes before = Inflated(kept->Build(database.Tables(), database.Relations()));
  ASSERT_EQ(before, plainNow());

  const std::vector<std::string> endpoints = database.EndpointNumbers();
  ASSERT_FALSE(endpoints.empty());
  CDatabaseMsg rows;
  std::string error;
  ASSERT_TRUE(
      database.UpdateRow("NodeBase", endpoints[0], {{"Description", "Changed here"}}, rows, error))
      << error;
  Bytes after = Inflated(kept->Build(database.Tables(), database.Relations()));
  EXPECT_NE(after, before);
  EXPECT_EQ(after, plainNow());

  // A change set through Apply (which works on a copy of every table).
  CDatabaseMsg changes;
  CBaseData* nodes = changes.AddTableCopy(database.Tables().FindTableById(kNodeBase));
  ASSERT_NE(nodes, nullptr);
  for (int i = nodes->GetRecordCount() - 1; i > 0; --i) nodes->DeleteRecord(i);
  nodes->SetCursor(0);
  const std::string number = nodes->GetText("Number");
  nodes->SetText("Description", "Changed by a change set");
  int16_t action = 0;
  CDatabaseMsg announced;
  ASSERT_TRUE(database.Apply(changes, DB_UPDATE, announced, action, error)) << error << number;
  before = after;
  after = Inflated(kept->Build(database.Tables(), database.Relations()));
  EXPECT_NE(after, before);
  EXPECT_EQ(after, plainNow());

  // A write straight into a table, by the table's own setters.
  CBaseData* table = database.Tables().FindTableById(kNodeBase);
  table->SetCursor(1);
  table->SetText("Description", "Written in place");
  before = after;
  after = Inflated(kept->Build(database.Tables(), database.Relations()));
  EXPECT_NE(after, before);
  EXPECT_EQ(after, plainNow());

  // A row added to and one deleted from another table.
  CBaseData* admins = database.Tables().FindTableByName("Admin");
  ASSERT_NE(admins, nullptr);
  ASSERT_GT(admins->GetRecordCount(), 1);
  admins->DeleteRecord(0);
  after = Inflated(kept->Build(database.Tables(), database.Relations()));
  EXPECT_EQ(after, plainNow());
}

// Every kind of write moves a table's content stamp; reads leave it; a copy takes it over.
TEST(ReloadAnswer, EveryWriteMovesTheContentStamp) {
  CServerDatabase database = Demo(5, false);
  CBaseData* source = database.Tables().FindTableById(kNodeBase);
  ASSERT_NE(source, nullptr);
  ASSERT_GT(source->GetRecordCount(), 3);
  const std::vector<std::pair<const char*, std::function<void(CBaseData&)>>> writes = {
      {"SetText", [](CBaseData& t) { t.SetCursor(0), t.SetText("Description", "x"); }},
      {"SetRecordAt", [](CBaseData& t) { t.SetRecordAt(0, t.GetRecord(1)); }},
      {"SetFieldAt",
       [](CBaseData& t) {
         const int32_t v = 12345;
         t.SetFieldAt(0, t.GetFieldIndex("UniqueID"), &v, sizeof v);
       }},
      {"AddRecord",
       [](CBaseData& t) {
         const Bytes row(t.GetRecord(0), t.GetRecord(0) + t.GetRecordLength());
         t.AddRecord(row.data(), nullptr);
       }},
      {"DeleteRecord", [](CBaseData& t) { t.DeleteRecord(1); }},
      {"DeleteRecords",
       [](CBaseData& t) {
         t.DeleteRecords({0, 2});
       }},
      {"ClearRecords", [](CBaseData& t) { t.ClearRecords(); }},
      {"BuildKeys", [](CBaseData& t) { t.BuildKeys(false); }},
      {"AddField", [](CBaseData& t) { t.AddField("Extra", 4, FT_INT32, 0, 0); }},
      {"SetCurrentRecord",
       [](CBaseData& t) {
         const Bytes row(t.GetRecord(1), t.GetRecord(1) + t.GetRecordLength());
         t.SetCursor(0), t.SetCurrentRecord(row.data());
       }},
      {"SetKeyField",
       [](CBaseData& t) {
         const Bytes zero(t.GetKeyLength() + 64, 0);
         t.SetCursor(0), t.SetKeyField(t.GetKeyFieldName(0), zero.data());
       }},
      {"SetFieldOfRecord",
       [](CBaseData& t) {
         const int32_t v = 4321;
         t.SetFieldOfRecord(t.GetRecord(2), t.GetFieldIndex("UniqueID"), &v, sizeof v);
       }},
      {"SetFieldInAllRecords",
       [](CBaseData& t) {
         const int32_t v = 7;
         t.SetFieldInAllRecords("UniqueID", &v);
       }},
      {"ReplaceFieldValue",
       [](CBaseData& t) {
         const int index = t.GetFieldIndex("UniqueID");
         int32_t old = 0;
         std::memcpy(&old, t.GetRecord(0) + t.GetFieldOffset(index), sizeof old);
         const int32_t v = old + 100000;
         t.ReplaceFieldValue("UniqueID", &old, &v);
       }},
      {"DeleteWhere",
       [](CBaseData& t) {
         const int index = t.GetFieldIndex("UniqueID");
         const Bytes value(t.GetRecord(0) + t.GetFieldOffset(index),
                           t.GetRecord(0) + t.GetFieldOffset(index) + 4);
         t.DeleteWhere("UniqueID", value.data());
       }},
      {"UpdateRecordByKey",
       [](CBaseData& t) {
         Bytes row(t.GetRecord(0), t.GetRecord(0) + t.GetRecordLength());
         const int index = t.GetFieldIndex("UniqueID");
         row[t.GetFieldOffset(index)] ^= 1;
         const Bytes key(t.GetKey(0), t.GetKey(0) + t.GetKeyLength());
         t.UpdateRecordByKey(row.data(), key.data());
       }},
      {"DeleteByKey",
       [](CBaseData& t) {
         const Bytes key(t.GetKey(1), t.GetKey(1) + t.GetKeyLength());
         t.DeleteByKey(key.data());
       }},
      {"BuildKeysOf", [](CBaseData& t) { t.BuildKeysOf({0}); }},
      {"SetRecords",
       [](CBaseData& t) {
         const Bytes rows(t.GetRecord(0), t.GetRecord(0) + 2 * t.GetRecordLength());
         t.SetRecords(rows.data(), rows.size(), nullptr, 0);
       }},
      {"AppendRecords",
       [](CBaseData& t) {
         CBaseData other;
         other.CopyTable(&t);
         t.AppendRecords(&other, 1);
       }},
      {"AllocateRecords", [](CBaseData& t) { t.AllocateRecords(2); }},
      {"RelayoutRecords", [](CBaseData& t) { t.RelayoutRecords(); }},
      {"DeleteCurrentRecord", [](CBaseData& t) { t.SetCursor(0), t.DeleteCurrentRecord(); }},
      {"ReleaseBuffers", [](CBaseData& t) { t.ReleaseBuffers(); }},
      {"CopyTable of another",
       [](CBaseData& t) {
         CBaseData other;
         other.CopyTable(&t);
         other.DeleteRecord(0);
         t.CopyTable(&other);
       }},
      {"ParseDataBlock",
       [](CBaseData& t) {
         CBaseData other;
         other.CopyTable(&t);
         other.DeleteRecord(0);
         const uint8_t* block = other.BuildDataBlock(kBlockMoreInfo, false, true, false);
         ASSERT_NE(block, nullptr);
         ASSERT_TRUE(t.ParseDataBlock(block, other.GetWireBlockLength()));
       }},
  };
  for (const auto& [name, write] : writes) {
    CBaseData copy;
    copy.CopyTable(source);
    EXPECT_EQ(copy.GetContentStamp(), source->GetContentStamp()) << name;
    const uint64_t stamp = copy.GetContentStamp();
    std::string text = copy.GetText("Number");
    EXPECT_EQ(copy.GetContentStamp(), stamp) << name << ": a read moved it";
    write(copy);
    EXPECT_NE(copy.GetContentStamp(), stamp) << name;
    EXPECT_NE(copy.GetContentStamp(), source->GetContentStamp()) << name;
  }
  // A copy that could not take the rows (a table of rows without fields) is no copy.
  CBaseData fieldless;
  ASSERT_TRUE(fieldless.AllocateRecords(3));
  CBaseData copy;
  copy.CopyTable(&fieldless);
  ASSERT_NE(copy.GetRecordCount(), fieldless.GetRecordCount());
  EXPECT_NE(copy.GetContentStamp(), fieldless.GetContentStamp());
}

}  // namespace
