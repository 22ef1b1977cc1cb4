/*
 * Checks node commands byte for byte and through a round trip. Expected messages are put together
 * by hand from Header, record, key entry and Descriptor pieces, in that order, and compared with
 * what BuildMessage returns through Built. Parsing tests feed built bytes to CNodeCommandMessage,
 * first intact and then damaged one place at a time. A message is 88 header bytes, the record, a
 * copy of its key fields and 71 bytes for each field descriptor, so changing a field moves all
 * offsets behind it.
 */
#include "messages/CNodeCommand.h"
#include "link/MsgHeader.h"
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A descriptor takes 71 bytes: a 64-byte name, a 4-byte type, a 2-byte size and a 1-byte key flag.
// Length sums and patched offsets in the tests below rest on this.
std::vector<uint8_t> Descriptor(const char* name, int32_t type, uint16_t size, uint8_t key) {
  std::vector<uint8_t> sizeBytes(2);
  WriteWire<uint16_t>(sizeBytes.data(), size);
  return Cat({Text(name, 64), Le32(type), sizeBytes, {key}});
}

// The 88 bytes in front of the record: message header, block header, filler bytes 0x01.
std::vector<uint8_t> Header(int32_t session, int32_t length, int32_t uid, int32_t recordLength,
                            int32_t keyLength, uint8_t descriptors) {
  // The length stands twice, at offsets 5 and 9, with the same value because this message is sent
  // uncompressed. The refusal test patches two later bytes: offset 42 says that descriptors follow
  // and offset 51 is the low byte of the record count.
  return Cat({Hex("4F"),
              Le32(session),
              Le32(length),
              Le32(length),
              Le32(0),
              Le32(uid),
              Hex("x8:01 00 x8:01"),
              Le32(0),
              Hex("01"),
              Le32(recordLength),
              Le32(keyLength),
              Hex("01 00"),
              {descriptors, 0},
              Hex("x32:00 01")});
}

// Copies the bytes out, so the result no longer depends on the command's buffer. A null message
// becomes an empty vector, which fails the caller's comparison instead of being read.
std::vector<uint8_t> Built(CNodeCommand& command, int32_t session, int32_t uid) {
  const uint8_t* message = command.BuildMessage(session, uid);
  if (message == nullptr) return {};
  return std::vector<uint8_t>(message, message + command.GetMessageLength());
}

TEST(NodeCommand, RebootIsOneRecordOfItsTypeIn167Bytes) {
  CNodeCommand reboot(NODE_COMMAND_REBOOT);
  const std::vector<uint8_t> bytes = Built(reboot, 4711, 305);
  // CommandType is a key field, so its value 2 stands once in the record and again in the key
  // entry: 88 + 4 + 4 + 71 = 167.
  const std::vector<uint8_t> expected =
      Cat({Header(4711, 167, 305, 4, 4, 1), Le32(2), Le32(2), Descriptor("CommandType", 4, 4, 1)});
  ASSERT_EQ(expected.size(), 167u);
  EXPECT_EQ(bytes, expected);
}

TEST(NodeCommand, ISDNCallRecordLayoutIn1214Bytes) {
  CISDNRCICommand call("Board meeting", 336000, kISDNCallBonded, true,
                       {"9,123", "", "^77", "", "", "0-1*2"});
  EXPECT_EQ(call.GetCommandType(), NODE_COMMAND_ISDN_CALL);
  const std::vector<uint8_t> bytes = Built(call, -8, 0x01020304);
  // The four key fields lead the record, 4 + 64 + 4 + 4 = 76 bytes, so the same bytes serve as
  // start of the record and as key entry. The flag and six 32-byte numbers bring the record to
  // 269.
  const std::vector<uint8_t> key = Cat({Le32(0), Text("Board meeting", 64), Le32(336000), Le32(2)});
  const std::vector<uint8_t> record =
      Cat({key, Hex("01"), Text("9,123", 32), Text("", 32), Text("^77", 32), Text("", 32),
           Text("", 32), Text("0-1*2", 32)});
  ASSERT_EQ(record.size(), 269u);
  ASSERT_EQ(key.size(), 76u);
  std::vector<uint8_t> expected = Cat(
      {Header(-8, 1214, 0x01020304, 269, 76, 11), record, key, Descriptor("CommandType", 4, 4, 1),
       Descriptor("CallName", 10, 64, 1), Descriptor("lBW", 4, 4, 1),
       Descriptor("CallType", 4, 4, 1), Descriptor("Restricted", 1, 1, 0)});
  // The numbers are not key fields, hence key flag 0. With these six there are 11 descriptors: 88
  // + 269 + 76 + 11 * 71 = 1214.
  for (int i = 1; i <= 6; ++i)
    expected = Cat({expected, Descriptor(("ISDNNumber" + std::to_string(i)).c_str(), 10, 32, 0)});
  ASSERT_EQ(expected.size(), 1214u);
  EXPECT_EQ(bytes, expected);
}

TEST(NodeCommand, TextsLongerThanTheirFieldsAreCutAtTheFieldsLastByte) {
  const std::string name(80, 'n'), number(40, '7');
  CISDNRCICommand call(name, 128000, kISDNCallSingle, false,
                       {number, number, number, number, number, number});
  const std::vector<uint8_t> bytes = Built(call, 1, 2);
  ASSERT_EQ(bytes.size(), 1214u);
  CNodeCommandMessage parsed;
  ASSERT_TRUE(parsed.Parse(bytes.data(), bytes.size()));
  // A 64-byte field keeps 63 characters and a 32-byte field 31, because the last byte stays a
  // terminator.
  EXPECT_EQ(parsed.callName, std::string(63, 'n'));
  for (const std::string& n : parsed.numbers) EXPECT_EQ(n, std::string(31, '7'));
}

TEST(NodeCommand, ParserReadsWhatTheBuilderWrites) {
  CNodeCommand reboot(NODE_COMMAND_REBOOT);
  std::vector<uint8_t> bytes = Built(reboot, 77, 5001);
  CNodeCommandMessage parsed;
  ASSERT_TRUE(parsed.Parse(bytes.data(), bytes.size()));
  EXPECT_EQ(parsed.sessionCode, 77);
  EXPECT_EQ(parsed.targetUniqueId, 5001);
  EXPECT_EQ(parsed.commandType, NODE_COMMAND_REBOOT);

  // The same parser object is used again, so values of the reboot command must give way to those
  // of the call.
  CISDNRCICommand call("c", 384000, kISDNCallSingle, false, {"1", "2", "3", "4", "5", "6"});
  bytes = Built(call, 77, 5002);
  ASSERT_TRUE(parsed.Parse(bytes.data(), bytes.size()));
  EXPECT_EQ(parsed.commandType, NODE_COMMAND_ISDN_CALL);
  EXPECT_EQ(parsed.callName, "c");
  EXPECT_EQ(parsed.bandwidthBps, 384000);
  EXPECT_EQ(parsed.callType, kISDNCallSingle);
  EXPECT_FALSE(parsed.restricted);
  EXPECT_EQ(parsed.numbers[5], "6");
}

TEST(NodeCommand, ParserRefusesMalformedCommands) {
  CNodeCommand reboot(NODE_COMMAND_REBOOT);
  const std::vector<uint8_t> good = Built(reboot, 77, 5001);
  CISDNRCICommand call("c", 384000, kISDNCallSingle, false, {"1", "2", "3", "4", "5", "6"});
  const std::vector<uint8_t> isdn = Built(call, 77, 5002);
  // The available length is kept apart from the bytes, so a case can announce fewer bytes than the
  // vector holds.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t available;
  };
  auto with = [](std::vector<uint8_t> b, size_t at, uint8_t value) {
    b[at] = value;
    return b;
  };
  // An ISDN call whose CallName descriptor claims another type.
  std::vector<uint8_t> isdnWrongType = isdn;
  // Skips header, record, key entry and the first descriptor, then the 64-byte name of the second:
  // 88 + 269 + 76 + 71 + 64 = 568, the low byte of CallName's type.
  isdnWrongType[88 + 269 + 76 + 71 + 64] = FT_INT32;
  const Case cases[] = {
      {"another message id", with(good, 0, 18), good.size()},
      {"cut short", good, good.size() - 1},
      {"without descriptors", with(good, 42, 0), good.size()},
      {"no record", with(good, 51, 0), good.size()},
      {"two records", with(good, 51, 2), good.size()},
      {"ISDN call with a field of another type", isdnWrongType, isdnWrongType.size()},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 30), 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNodeCommandMessage parsed;
    EXPECT_FALSE(parsed.Parse(c.bytes.data(), c.available));
  }
  // A command type the console does not send is read, with no ISDN fields.
  CNodeCommandMessage other;
  // Offset 88 is the type in the record and 92 its copy in the key entry; both are changed so that
  // they still agree.
  const std::vector<uint8_t> seven = with(with(good, 88, 7), 92, 7);
  ASSERT_TRUE(other.Parse(seven.data(), seven.size()));
  EXPECT_EQ(other.commandType, 7);
}

TEST(NodeCommand, NothingBuiltWithoutARecord) {
  // The default constructor leaves the command without a record, which shows as type -1 and a null
  // message.
  CNodeCommand empty;
  EXPECT_EQ(empty.BuildMessage(1, 2), nullptr);
  EXPECT_EQ(empty.GetCommandType(), -1);
}

}  // namespace
