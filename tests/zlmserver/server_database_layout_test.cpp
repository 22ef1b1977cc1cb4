/*
 * Builds database files and change sets in memory, overwrites single bytes or words in them, and
 * checks that a table whose layout differs from the server's own is refused with a message that
 * says why. A file goes from NodeBaseFile through one change and WriteFile to Load; a change set
 * goes from BuildWireMessage through the same kind of change and ParseWireMessage to Apply.
 * Because the tests write straight into built bytes, the offsets below must agree with the wire
 * format. The last test turns to single-row updates and compares the whole serialised database
 * before and after each refusal.
 */
#include "ServerDatabase.h"
#include "ServerMessages.h"
#include "ServerTableFactory.h"
#include "ZlmServer.h"

#include "TestEnvironment.h"
#include "link/MsgHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int16_t kNodeBase = 76;
// An uncompressed message has its first table block directly after the database header. The tests
// count on this when they write at computed offsets, so the messages they alter must stay
// uncompressed.
constexpr size_t kBlockAt = kDatabaseHeaderSize;
// Byte offsets inside one field descriptor: the name starts at 0 and has 64 bytes before the type,
// and the type takes 4 bytes before the size.
constexpr size_t kDescriptorName = 0, kDescriptorType = 64, kDescriptorSize = 68;

std::string WriteFile(const std::string& name, const Bytes& bytes) {
  const std::string path = zlmtest::MakeTempDir("zlmdb") + "/" + name;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement and
  // a caller can load it at once.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

Bytes ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty result, not an error, so a caller that needs
  // content has to check for it.
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A database file with an empty NodeBase only (uncompressed, with descriptors): the rest of
// the catalogue is added on load.
Bytes NodeBaseFile() {
  CDatabaseMsg tables;
  tables.AddEmptyTableCopy(CreateServerTable(kNodeBase).get());
  // Built in a statement of its own so that GetWireLength below is read after the message exists.
  // The bytes are copied out while the message object is still alive.
  const uint8_t* built = tables.BuildWireMessage(DB_ADDNEW, 0, true);
  return Bytes(built, built + tables.GetWireLength());
}

// Offset of the descriptor of a NodeBase field in NodeBaseFile().
size_t DescriptorOf(const char* field) {
  // The table has no rows, so its descriptors follow the block header directly, in field order.
  // With rows in the block, the records and keys would come first and this offset would be wrong.
  const int index = CreateServerTable(kNodeBase)->GetFieldIndex(field);
  return kBlockAt + kBlockHeaderSize + size_t(index) * kFieldDescriptorSize;
}

TEST(ServerDatabaseLayout, TheGeneratedDatabaseLoadsAgain) {
  ZlmServerOptions options;
  options.nodes = 3;
  CServerDatabase database;
  database.Generate(options);
  std::string error;
  const std::string path = zlmtest::MakeTempDir("zlmdb") + "/demo.zlmdb";
  ASSERT_TRUE(database.Save(path, error)) << error;
  CServerDatabase loaded;
  EXPECT_TRUE(loaded.Load(path, error)) << error;
  ZlmAdminAccount admin;
  EXPECT_TRUE(loaded.FindAdmin("admin", admin));
  // The unaltered NodeBase file must load. This is the control for the next test: it shows that a
  // refusal there comes from the altered bytes and not from the tables the file leaves out.
  CServerDatabase small;
  EXPECT_TRUE(small.Load(WriteFile("nodes.zlmdb", NodeBaseFile()), error)) << error;
}

// A table whose layout is not the catalogue's is refused with the table and the difference
// named, and a server started on such a file does not start and leaves the file alone.
TEST(ServerDatabaseLayout, TablesOfAnotherLayoutAreRefused) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    const char* says;
  };
  // Each change touches one value. In the first, index 10 of "Description" is its final n, which
  // gives DescriptioX. The last one overwrites the table's id in the block header with 999.
  const Case cases[] = {
      {"a field renamed",
       [](Bytes& b) { b[DescriptorOf("Description") + kDescriptorName + 10] = 'X'; },
       "is DescriptioX instead of Description"},
      {"a field of another type",
       [](Bytes& b) {
         // Only the type is replaced. The size stays 4, which is why the expected message gives
         // size 4 together with type 6.
         WriteWire<int32_t>(b.data() + DescriptorOf("UniqueID") + kDescriptorType, 6);
       },
       "field UniqueID has size 4 and type 6"},
      {"a table the catalogue does not know",
       [](Bytes& b) { WriteWire<int32_t>(b.data() + kBlockAt + 38, 999); },
       "is not in the catalogue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from fresh bytes, so the differences do not add up and the message can be
    // tied to one change.
    Bytes bytes = NodeBaseFile();
    c.change(bytes);
    const std::string path = WriteFile("bad.zlmdb", bytes);
    CServerDatabase database;
    std::string error;
    EXPECT_FALSE(database.Load(path, error));
    EXPECT_NE(error.find("does not match this server's tables"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;

    ZlmServerOptions options;
    options.address = "127.0.0.2";
    options.port = 0;
    options.databaseFile = path;
    CZlmServer server(options);
    EXPECT_FALSE(server.Start(error));
    // Compares the file byte for byte, so a failed start that saved a generated or partly loaded
    // database over it would show here.
    EXPECT_EQ(ReadFile(path), bytes);
  }
}

// The file found by fuzzing: NodeBase declares UniqueID as one byte at the end of its record.
TEST(ServerDatabaseLayout, AOneByteUniqueIdIsRefused) {
  const Bytes bytes =
      ReadFile(std::string(ZLM_SOURCE_DIR) +
               "/fuzz/corpus/database_file_fuzz/database-file-one-byte-uniqueid.zlmdb");
  // Without this check a missing corpus file would read as empty, and its refusal could be
  // mistaken for the one under test.
  ASSERT_FALSE(bytes.empty());
  CServerDatabase database;
  std::string error;
  EXPECT_FALSE(database.Load(WriteFile("short.zlmdb", bytes), error));
  EXPECT_NE(error.find("NodeBase"), std::string::npos) << error;
}

// A console's change set is held to the same layout: a field of another type is refused.
TEST(ServerDatabaseLayout, ChangeSetsOfAnotherLayoutAreRefused) {
  ZlmServerOptions options;
  options.nodes = 2;
  CServerDatabase database;
  database.Generate(options);
  CBaseData* nodes = database.Tables().FindTableById(kNodeBase);
  CDatabaseMsg changes;
  changes.AddEmptyTableCopy(nodes)->AddRecord(nodes->GetRecord(0), nodes->GetKey(0));
  const uint8_t* built = changes.BuildWireMessage(DB_UPDATE, 0, true);
  Bytes bytes(built, built + changes.GetWireLength());
  // The block carries one row here, so the order is header, record, key, descriptors. DescriptorOf
  // cannot be used because it assumes a block without rows.
  const size_t descriptors =
      kBlockAt + kBlockHeaderSize + nodes->GetRecordLength() + nodes->GetKeyLength();
  const size_t uniqueId =
      descriptors + size_t(nodes->GetFieldIndex("UniqueID")) * kFieldDescriptorSize;
  WriteWire<int32_t>(bytes.data() + uniqueId + kDescriptorType, FT_FLOAT);
  CDatabaseMsg received;
  // Parsing must succeed: the altered message is still readable by its own descriptors. The
  // mismatch comes out when Apply compares it with the database's table.
  ASSERT_TRUE(received.ParseWireMessage(bytes.data(), bytes.size()));
  CDatabaseMsg rows;
  int16_t action = 0;
  std::string error;
  EXPECT_FALSE(database.Apply(received, DB_UPDATE, rows, action, error));
  EXPECT_NE(error.find("does not match the layout"), std::string::npos) << error;
}

// The control channel's update checks every value and the key first: a refused update
// leaves the database as it was.
TEST(ServerDatabaseLayout, UpdatesApplyWholeOrNotAtAll) {
  ZlmServerOptions options;
  options.nodes = 2;
  CServerDatabase database;
  database.Generate(options);
  // Serialises all tables and relations, so comparing two snapshots finds a change in any row and
  // not just in the one being updated.
  auto snapshot = [&] {
    return CServerMessages::Database(database.Tables(), DB_ADDNEW, database.Relations(), 0, 0);
  };
  const Bytes before = snapshot();
  const std::string tooLong(300, 'x');
  // The first four cases put a valid key change before the bad field, and the last puts a valid
  // text before the bad key. An update that wrote fields as it went would leave 2999 or "Moved"
  // behind. 0x1ffffffff needs 33 bits, one more than a 32-bit field holds, and 2001 is the other
  // of the two generated nodes.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> fields;
    const char* says;
  } refused[] = {
      {"a bad number after a key change", {{"Number", "2999"}, {"UniqueID", "abc"}}, "bad value"},
      {"a number out of range", {{"Number", "2999"}, {"BWGroup", "0x1ffffffff"}}, "bad value"},
      {"an unknown field after a key change",
       {{"Number", "2999"}, {"NoSuchField", "1"}},
       "no field NoSuchField"},
      {"a text longer than its field", {{"Number", "2999"}, {"Description", tooLong}}, "longer"},
      {"the key of another row", {{"Description", "Moved"}, {"Number", "2001"}}, "has that key"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    CDatabaseMsg rows;
    std::string error;
    EXPECT_FALSE(database.UpdateRow("NodeBase", "2000", c.fields, rows, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // The output rows must stay empty too, so that a caller has nothing to pass on after a
    // refusal.
    EXPECT_EQ(rows.GetTableCount(), 0);
    EXPECT_TRUE(snapshot() == before);
  }

  CDatabaseMsg rows;
  std::string error;
  ASSERT_TRUE(database.UpdateRow("NodeBase", "2000", {{"Number", "2999"}, {"Description", "Moved"}},
                                 rows, error))
      << error;
  ASSERT_EQ(rows.GetTableCount(), 1);
  EXPECT_EQ(rows.GetTable(0)->GetRecordCount(), 1);
  // The row is found by its new key, and its old key is gone.
  CBaseData* nodes = database.Tables().FindTableById(kNodeBase);
  // Keys are looked up in their built form, so a one-row table with the same fields serves to make
  // them. BuildKeys has to run after each SetText, or GetKey would still give the key of the
  // previous Number.
  CBaseData probe;
  probe.CopyFieldDefinitions(nodes);
  probe.AddRecord();
  probe.SetText("Number", "2999");
  probe.BuildKeys(true);
  EXPECT_GE(nodes->FindIndexByKey(probe.GetKey(0)), 0);
  probe.SetText("Number", "2000");
  probe.BuildKeys(true);
  // A negative index means not found. Together with the check above, this shows that the stored
  // key moved with the Number and was not left as it was.
  EXPECT_LT(nodes->FindIndexByKey(probe.GetKey(0)), 0);
}

}  // namespace
