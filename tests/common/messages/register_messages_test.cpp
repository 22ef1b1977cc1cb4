/*
 * Tests the login exchange in both directions, the version numbers that go into it and the layouts
 * its parser accepts. BuildLoginRequest and BuildReply produce real messages, which are then read
 * at fixed offsets or parsed back by a second object. A message is an uncompressed 42-byte header
 * followed by table blocks that may be compressed, so header fields can be read or patched
 * directly while blocks need Inflate or ParseMessage first. For replies, result, session code,
 * new-version flag and remote id travel in the header, and the logged-in address travels in a
 * block. That split is why a reply with unusable blocks can still yield its result.
 */
#include "messages/CRegisterReplyMsg.h"
#include "messages/CTolvanRegisterMsg.h"
#include "messages/CVersionNumber.h"
#include "util/CXRRegistry.h"
#include "data/LzoCompressor.h"
#include "link/MsgHeader.h"
#include "TraceTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The login request as the console builds it.
std::vector<uint8_t> BuildLoginRequest(const std::string& user, bool force) {
  // Values not set here keep the defaults of the message object. The version values come from the
  // registry key by way of CVersionNumber, so they depend on what that key holds when the test
  // runs.
  CTolvanRegisterMsg request(1, 0);
  CVersionNumber version(kConsoleVersionKey);
  request.SetAppVersion(static_cast<int32_t>(version.GetApplicationVersion()));
  request.SetZRTVersion(kConsoleZRTVersion);
  request.SetLoginName(user);
  request.SetPassword("0A1B2C3D4E5FA");
  request.SetBuildNumber(version.GetBuildNumber());
  request.SetIPAddress("127.0.0.2");
  request.SetForce(force);
  const uint8_t* message = request.BuildMessage(true, 1);
  // The bytes are copied before request goes out of scope, since the returned pointer comes from
  // that object.
  return {message, message + request.GetMessageLength()};
}

// Rebuilds the uncompressed form of a message. The size at offset 9 counts the header too, so the
// output is allocated at that size, the header is copied as it is and the compressed part is
// unpacked behind it at offset 42. EXPECT is used because gtest's ASSERT macros need a function
// returning void; after a failed unpacking the caller still gets a buffer of full size.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& message) {
  const int32_t origin = ReadWire<int32_t>(message.data() + 9);
  std::vector<uint8_t> out(size_t(origin), 0);
  std::memcpy(out.data(), message.data(), kDatabaseHeaderSize);
  LzoCompressor lzo;
  EXPECT_NE(
      lzo.Decompress(message.data() + 42, message.size() - 42, out.data() + 42, out.size() - 42),
      nullptr);
  return out;
}

// Walks the inflated message block by block. The total is checked first: six block headers of 88
// bytes are 528, the records 2133, the key entries 557 and the 40 descriptors 2840, which with the
// 42-byte message header gives 6100.
TEST(RegisterRequest, InflatesToTheSixBlocksInOrder) {
  const std::vector<uint8_t> message = BuildLoginRequest("admin", true);
  ASSERT_GE(message.size(), kDatabaseHeaderSize);
  EXPECT_EQ(message[0], 8);
  EXPECT_EQ(ReadWire<int32_t>(message.data() + 1), 0);  // code
  EXPECT_EQ(ReadWire<int32_t>(message.data() + 5), int32_t(message.size()));
  EXPECT_EQ(ReadWire<int32_t>(message.data() + 9), 6100);  // uncompressed
  EXPECT_LT(message.size(), 6100u);                        // compressed
  EXPECT_EQ(ReadWire<int32_t>(message.data() + 13), 65);   // MoreInfo
  EXPECT_EQ(ReadWire<int32_t>(message.data() + 17), 0);    // lRemoteUniqueID
  EXPECT_EQ(message[29], 0);                               // AckNumber
  EXPECT_EQ(ReadWire<uint32_t>(message.data() + 30), kDatabaseTag);
  EXPECT_EQ(ReadWire<int32_t>(message.data() + 34), 0);
  EXPECT_EQ(ReadWire<int16_t>(message.data() + 38), 6);
  EXPECT_EQ(ReadWire<int16_t>(message.data() + 40), DB_UPDATE);

  const std::vector<uint8_t> plain = Inflate(message);
  // One row for each block, in wire order. A changed field shows up in recordLength and
  // fieldCount, in keyLength if it is a key, and in the total of 6100.
  struct Expected {
    const char* name;
    int32_t id;
    int32_t recordLength;
    int32_t keyLength;
    uint16_t fieldCount;
  };
  const Expected blocks[] = {
      {"RegisterBaseData", 10000, 14, 8, 3},
      {"GKInfoFromRegisterMsgBaseData", 10010, 301, 256, 14},
      {"H323CallSignalRegisterBaseData", 10014, 17, 0, 1},
      {"H323RegisterBaseData", 10001, 1467, 256, 14},
      {"AdminRegisterBaseData", 10002, 328, 33, 6},
      {"TolvanRegisterBaseData", 10003, 6, 4, 2},
  };
  size_t at = kDatabaseHeaderSize;
  for (const Expected& e : blocks) {
    SCOPED_TRACE(e.name);
    // Stops before the header is read if the block before it gave a length that leads past the
    // end.
    ASSERT_LE(at + kBlockHeaderSize, plain.size());
    const uint8_t* b = plain.data() + at;
    const int32_t length = ReadWire<int32_t>(b + 5);
    // For the first block this is 88 + 14 + 8 + 71 * 3 = 323.
    EXPECT_EQ(length, 88 + e.recordLength + e.keyLength + 71 * e.fieldCount);
    EXPECT_EQ(b[0], 18);
    EXPECT_EQ(ReadWire<int32_t>(b + 13), 2);
    EXPECT_EQ(ReadWire<int32_t>(b + 38), e.id);
    EXPECT_EQ(b[42], 1);
    EXPECT_EQ(ReadWire<int32_t>(b + 43), e.recordLength);
    EXPECT_EQ(ReadWire<int32_t>(b + 47), e.keyLength);
    EXPECT_EQ(ReadWire<uint16_t>(b + 51), 1);
    EXPECT_EQ(ReadWire<uint16_t>(b + 53), e.fieldCount);
    // The name has a fixed 32-byte field, so strnlen bounds the read even if no terminator is
    // found.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 55), strnlen((const char*)b + 55, 32)),
              e.name);
    // Key entries are the records' key fields.
    if (e.keyLength > 0 && std::string(e.name) == "TolvanRegisterBaseData")
      EXPECT_EQ(0, std::memcmp(b + 88, b + 88 + e.recordLength, 4));
    // The next block is found through the length the block itself states, so a wrong length would
    // make the following row fail.
    at += size_t(length);
  }
  // Nothing may follow the sixth block.
  EXPECT_EQ(at, plain.size());
}

TEST(RegisterRequest, ValuesReadBackFromTheRecords) {
  // 40 letters are more than the login name holds; 32 of them are expected back.
  const std::string longName(40, 'n');
  const std::vector<uint8_t> message = BuildLoginRequest(longName, false);
  // Constructed with other arguments than the sender, so the node type of 1 read below must come
  // from the message.
  CTolvanRegisterMsg parsed(0, 0);
  ASSERT_TRUE(parsed.ParseMessage(message.data(), message.size()));
  EXPECT_EQ(parsed.GetReceivedMessageType(), 10001);
  int64_t nodeType = 0;
  ASSERT_TRUE(parsed.GetNodeType(nodeType));
  EXPECT_EQ(nodeType, 1);
  std::string text;
  ASSERT_TRUE(parsed.GetLoginName(text));
  EXPECT_EQ(text, std::string(32, 'n'));
  ASSERT_TRUE(parsed.GetBuildNumber(text));
  // This and the application version of 0 are what CVersionNumber falls back to, so the test
  // expects the console's version key to hold neither value.
  EXPECT_EQ(text, "00000.00000");
  ASSERT_TRUE(parsed.GetIPAddress(text));
  EXPECT_EQ(text, "127.0.0.2");
  ASSERT_TRUE(parsed.GetPassword(text));
  EXPECT_EQ(text, "0A1B2C3D4E5FA");
  int32_t value = -1;
  ASSERT_TRUE(parsed.GetAppVersion(value));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(parsed.GetZRTVersion(value));
  EXPECT_EQ(value, 50000);
  // Starts as true, so the false expected below shows that the getter wrote it.
  bool force = true;
  ASSERT_TRUE(parsed.GetForce(force));
  EXPECT_FALSE(force);
}

// The first two levels answer 10000 and the third 10001. The build number is also read through a
// reference to the base class, which must give the value set on the derived object and not the
// default that an untouched object reports.
TEST(RegisterRequest, LevelsAnswerTheirMessageTypeAndBuildNumber) {
  CH323RegisterMsg h323;
  CAdminRegisterMsg admin;
  CTolvanRegisterMsg tolvan(1, 0);
  EXPECT_EQ(h323.GetMessageType(), 10000);
  EXPECT_EQ(admin.GetMessageType(), 10000);
  EXPECT_EQ(tolvan.GetMessageType(), 10001);
  admin.SetBuildNumber("12345.00001");
  std::string text;
  CH323RegisterMsg& asH323 = admin;
  ASSERT_TRUE(asH323.GetBuildNumber(text));
  EXPECT_EQ(text, "12345.00001");
  ASSERT_TRUE(h323.GetBuildNumber(text));
  EXPECT_EQ(text, "00000.00000");
}

TEST(RegisterRequest, FieldsAddedToTheFilledRecordGrowIt) {
  CTolvanRegisterMsg request(1, 0);
  // This setter and AddSecondAliasType enlarge a record that already holds values, so the later
  // checks also show that the values survive the growth.
  ASSERT_TRUE(request.SetGKIPAddress("10.1.2.3"));
  ASSERT_TRUE(request.AddSecondAliasType());
  ASSERT_TRUE(request.SetAliasType(int8_t(5)));
  const uint8_t* message = request.BuildMessage(true, 0);
  std::vector<uint8_t> copy(message, message + request.GetMessageLength());
  // Offset 9 holds the uncompressed size. The address adds 17 record bytes and a 71-byte
  // descriptor, the second alias type 1 and 71: 6100 + 88 + 72 = 6260. Neither adds key bytes.
  EXPECT_EQ(ReadWire<int32_t>(copy.data() + 9), 6100 + 17 + 71 + 1 + 71);

  CTolvanRegisterMsg parsed(0, 0);
  parsed.SetGKIPAddress("");  // the reader knows the grown layout too
  parsed.AddSecondAliasType();
  ASSERT_TRUE(parsed.ParseMessage(copy.data(), copy.size()));
  std::string ip;
  ASSERT_TRUE(parsed.GetGKIPAddress(ip));
  EXPECT_EQ(ip, "10.1.2.3");
  int32_t aliasType = 0;
  ASSERT_TRUE(parsed.GetAliasType(aliasType));
  // The setter was given an int8_t and the getter fills an int32_t, so the value must pass from
  // the one-byte field to the wider type.
  EXPECT_EQ(aliasType, 5);
}

// Each value falls back on its own: with APPLICATION_VERSION alone present, the number 300 is read
// while the build number stays "00000.00000". A new CVersionNumber is constructed after each
// registry change, so the test does not rely on an existing object noticing it.
TEST(VersionNumber, ReadsTheRegistryOrFallsBack) {
  {
    CVersionNumber missing("SOFTWARE\\Tolvan\\NoSuchKey");
    EXPECT_EQ(missing.GetBuildNumber(), "00000.00000");
    EXPECT_EQ(missing.GetApplicationVersion(), 0u);
  }
  CXRRegistry key;
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, kConsoleVersionKey));
  ASSERT_TRUE(key.WriteDword("APPLICATION_VERSION", 300));
  {
    CVersionNumber partial(kConsoleVersionKey);
    EXPECT_EQ(partial.GetBuildNumber(), "00000.00000");
    EXPECT_EQ(partial.GetApplicationVersion(), 300u);
  }
  ASSERT_TRUE(key.WriteString("BUILD_NUMBER", "00300.01234"));
  CVersionNumber full(kConsoleVersionKey);
  EXPECT_EQ(full.GetBuildNumber(), "00300.01234");
  EXPECT_EQ(full.GetApplicationVersion(), 300u);
}

// The reply as the stand-in server builds it.
std::vector<uint8_t> BuildReply(int32_t result, int32_t session, int32_t newVersion,
                                const char* loggedIp, uint8_t compress) {
  // Session code, result, new-version flag and remote id end up in the message header; the address
  // is read back from the reply block.
  CRegisterReplyMsg reply(1);
  reply.SetResult(result);
  reply.SetSessionCode(session);
  reply.SetNewVersionFlag(newVersion);
  reply.SetRemoteUniqueID(77);
  reply.SetE164("1234");
  reply.SetCurrentlyLoggedIP(loggedIp);
  const uint8_t* message = reply.BuildMessage(true, compress);
  return {message, message + reply.GetMessageLength()};
}

TEST(RegisterReply, BuildThenParseRoundTrips) {
  // Both compression settings must give the same header values and the same parsed reply.
  for (uint8_t compress : {0, 1}) {
    SCOPED_TRACE(int(compress));
    const std::vector<uint8_t> message = BuildReply(1, 4711, 1, "192.168.7.9", compress);
    EXPECT_EQ(message[0], 8);
    EXPECT_EQ(ReadWire<int32_t>(message.data() + 1), 4711);
    EXPECT_EQ(ReadWire<int32_t>(message.data() + 13), 1);
    EXPECT_EQ(ReadWire<int32_t>(message.data() + 25), 1);

    CRegisterReplyMsg parsed;
    // 13 is the result before anything was parsed, so it tells "no reply yet" apart from the 1
    // expected after parsing.
    EXPECT_EQ(parsed.GetResult(), 13);
    ASSERT_TRUE(parsed.ParseMessage(message.data(), message.size()));
    EXPECT_EQ(parsed.GetResult(), 1);
    EXPECT_EQ(parsed.GetSessionCode(), 4711);
    EXPECT_EQ(parsed.GetNewVersionFlag(), 1);
    EXPECT_EQ(parsed.GetRemoteUniqueID(), 77);
    EXPECT_EQ(parsed.GetReceivedMessageType(), 10002);
    std::string ip;
    ASSERT_TRUE(parsed.GetCurrentlyLoggedIP(ip));
    EXPECT_EQ(ip, "192.168.7.9");
    // These two fields were not set by BuildReply, so their getters must answer false.
    EXPECT_FALSE(parsed.GetH323IDFields(ip));
    EXPECT_FALSE(parsed.GetH323IDTypesFields(ip));
  }
}

TEST(RegisterReply, SecondParseHoldsOnlyTheSecondReply) {
  CRegisterReplyMsg parsed;
  const std::vector<uint8_t> first = BuildReply(1, 1, 0, "10.0.0.1", 1);
  const std::vector<uint8_t> second = BuildReply(2, 2, 0, "10.0.0.2", 1);
  ASSERT_TRUE(parsed.ParseMessage(first.data(), first.size()));
  ASSERT_TRUE(parsed.ParseMessage(second.data(), second.size()));
  CBaseData* block = parsed.GetTables()->FindTableByName("RegisterReplyBaseData");
  ASSERT_NE(block, nullptr);
  // Parsing replaces the held records. If the second reply were added to the first, the count
  // would be 2 and the getter might still answer with the older address.
  EXPECT_EQ(block->GetRecordCount(), 1);
  std::string ip;
  ASSERT_TRUE(parsed.GetCurrentlyLoggedIP(ip));
  EXPECT_EQ(ip, "10.0.0.2");
  EXPECT_EQ(parsed.GetResult(), 2);
}

TEST(RegisterReply, WithoutTheReplyBlockTheAddressIsAbsent) {
  // A request carries no "RegisterReplyBaseData" block.
  CTolvanRegisterMsg request(1, 0);
  const uint8_t* message = request.BuildMessage(true, 1);
  std::vector<uint8_t> copy(message, message + request.GetMessageLength());
  CRegisterReplyMsg parsed;
  // A block that is absent is no parse error; the getter reports it by returning false and leaves
  // the caller's string alone.
  ASSERT_TRUE(parsed.ParseMessage(copy.data(), copy.size()));
  std::string ip = "untouched";
  EXPECT_FALSE(parsed.GetCurrentlyLoggedIP(ip));
  EXPECT_EQ(ip, "untouched");
  // Blocks the reply object does not know become tables of their own.
  EXPECT_NE(parsed.GetTables()->FindTableByName("TolvanRegisterBaseData"), nullptr);
}

// Header values are taken once a whole header is there, before the blocks are looked at. With 20
// bytes the defaults 13 and 0 remain; with an intact header and a bad body ParseMessage returns
// false, yet result, session code, flag and remote id are those of the message.
TEST(RegisterReply, BrokenRepliesAreRefusedButTheHeaderIsTaken) {
  const std::vector<uint8_t> good = BuildReply(1, 4711, 1, "10.0.0.1", 1);
  {
    CRegisterReplyMsg parsed;  // shorter than a header: nothing taken
    EXPECT_FALSE(parsed.ParseMessage(good.data(), 20));
    EXPECT_EQ(parsed.GetResult(), 13);
    EXPECT_EQ(parsed.GetSessionCode(), 0);
  }
  std::vector<std::vector<uint8_t>> broken;
  broken.emplace_back(good.begin(), good.end() - 1);  // cut short
  std::vector<uint8_t> badInflate = good;
  WriteWire<int32_t>(badInflate.data() + 9, 6000);  // wrong inflated size
  broken.push_back(badInflate);
  std::vector<uint8_t> garbage = good;
  // Starts behind the 42-byte header, so only the compressed body is disturbed.
  for (size_t i = 42; i < garbage.size(); ++i) garbage[i] ^= 0x5A;
  broken.push_back(garbage);
  for (size_t i = 0; i < broken.size(); ++i) {
    SCOPED_TRACE(i);
    CRegisterReplyMsg parsed;
    EXPECT_FALSE(parsed.ParseMessage(broken[i].data(), broken[i].size()));
    EXPECT_EQ(parsed.GetResult(), 1);
    EXPECT_EQ(parsed.GetSessionCode(), 4711);
    EXPECT_EQ(parsed.GetNewVersionFlag(), 1);
    EXPECT_EQ(parsed.GetRemoteUniqueID(), 77);
    std::string ip;
    // The address lives in a block, and no block may be kept from a body that was refused.
    EXPECT_FALSE(parsed.GetCurrentlyLoggedIP(ip));
  }
}

class RegisterReplyTrace : public tracetest::TraceFixture {};

// A reply whose "RegisterReplyBaseData" block has a layout of its own, beside a good
// "GKInfoFromRegisterMsgBaseData" block.
std::vector<uint8_t> ReplyWithOddBlock(bool sameLengthOtherFields) {
  // The sender is a plain CGKRegisterMsg, which supplies the good block. Its sequence number 42
  // later shows that this block was read.
  CGKRegisterMsg sender(1);
  sender.SetSequenceNum(42);
  CFieldBlock* odd = new CFieldBlock("RegisterReplyBaseData", 10006);
  // The swapped order keeps the record at 17 + 33 = 50 bytes, so comparing record lengths would
  // not tell the layouts apart; the fields themselves have to be compared.
  if (sameLengthOtherFields) {  // 50 bytes as ours, but other fields
    odd->AddField("CurrentlyLoggedIP", 17, FT_TEXT, 1, 0);
    odd->AddField("E164", 33, FT_TEXT, 1, 0);
  } else {
    odd->AddField("E164", 33, FT_TEXT, 1, 0);
  }
  // The record has to exist and be the current one before SetText can fill its E164 field.
  odd->SetRecordCount(1);
  odd->MoveFirst();
  odd->SetText("E164", "999");
  sender.GetTables()->AddTable(odd);
  const uint8_t* message = sender.BuildMessage(true, 1);
  std::vector<uint8_t> copy(message, message + sender.GetMessageLength());
  // The header is not compressed, so the four reply values can be written into the finished
  // message without touching the body.
  WriteWire<int32_t>(copy.data() + 1, 4711);  // code: session code
  WriteWire<int32_t>(copy.data() + 13, 1);    // MoreInfo: result
  WriteWire<int32_t>(copy.data() + 17, 77);   // lRemoteUniqueID
  WriteWire<int32_t>(copy.data() + 25, 1);    // lCallID: new-version flag
  return copy;
}

TEST_F(RegisterReplyTrace, BlockOfAnotherLayoutIsLeftOutAndTheReplyStillLogsIn) {
  dbg_SetLevel("DBIn", DBG_WARN);
  for (bool sameLength : {false, true}) {
    SCOPED_TRACE(sameLength);
    const std::vector<uint8_t> message = ReplyWithOddBlock(sameLength);
    CRegisterReplyMsg parsed;
    ASSERT_TRUE(parsed.ParseMessage(message.data(), message.size()));
    EXPECT_EQ(parsed.GetResult(), 1);
    EXPECT_EQ(parsed.GetSessionCode(), 4711);
    EXPECT_EQ(parsed.GetNewVersionFlag(), 1);
    EXPECT_EQ(parsed.GetRemoteUniqueID(), 77);
    // The type is that of the sender, 10000, and not the 10002 which BuildReply's messages give.
    EXPECT_EQ(parsed.GetReceivedMessageType(), 10000);
    int32_t sequence = 0;
    ASSERT_TRUE(parsed.GetSequenceNum(sequence));  // the good block is read
    EXPECT_EQ(sequence, 42);
    std::string e164;
    EXPECT_FALSE(parsed.GetE164(e164));  // the odd one never reaches the reply block
    const std::vector<std::string> lines = tracetest::TakeOutput();
    // One warning for each parse. The second pass expects one line as well, so the first pass must
    // have drained the output.
    ASSERT_EQ(lines.size(), 1u);
    const auto line = tracetest::Parse(lines[0]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->level, unsigned(DBG_WARN));
    // rfind with start position 0 matches at the beginning only, which makes this a prefix test.
    EXPECT_EQ(line->rest.rfind("TnAdmin-DBIn ", 0), 0u) << line->rest;
    EXPECT_NE(line->rest.find("Block RegisterReplyBaseData of another layout"), std::string::npos)
        << line->rest;
  }
}

TEST(RegisterReply, DatabaseMessagesStayAllOrNothing) {
  // The same odd block in a database message refuses the whole message.
  const std::vector<uint8_t> message = ReplyWithOddBlock(false);
  CRegisterReplyMsg known;  // its blocks as the receiving tables
  // A CDatabaseMsg gets empty copies of the tables a reply knows, so both parsers meet the same
  // odd block with the same expected layout. Here even the good block beside it must leave no
  // record behind, while the reply parser keeps that one.
  CDatabaseMsg tables;
  for (int i = 0; i < known.GetTables()->GetTableCount(); ++i)
    tables.AddEmptyTableCopy(known.GetTables()->GetTable(i));
  EXPECT_FALSE(tables.ParseWireMessage(message.data(), message.size()));
  for (int i = 0; i < tables.GetTableCount(); ++i)
    EXPECT_EQ(tables.GetTable(i)->GetRecordCount(), 0) << tables.GetTable(i)->GetTableName();
}

}  // namespace
