// The remote call initiation byte for byte: message 64's header, then the two blocks as the
// inflated body holds them; and a received request read back with its defaults.
#include "messages/CRemoteCallInitiation.h"
#include "data/CFieldBlock.h"
#include "data/LzoCompressor.h"
#include "link/MsgHeader.h"
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Gives 71 bytes: name 64, type 4, size 2 with the low byte first, key flag 1. Fifteen of them
// make 1065 bytes of the call block and two make 142 of the global one.
std::vector<uint8_t> Descriptor(const char* name, int32_t type, uint16_t size, bool key) {
  std::vector<uint8_t> d = Text(name, 64);
  const std::vector<uint8_t> t = Le32(type);
  d.insert(d.end(), t.begin(), t.end());
  d.push_back(uint8_t(size));
  d.push_back(uint8_t(size >> 8));
  d.push_back(key ? 1 : 0);
  return d;
}

// The 245-byte record of one call: name, parties, 128 kbps, the initiator, and the bandwidth
// limits ignored.
std::vector<uint8_t> CallRecord() {
  // Offsets follow from the widths: names and parties fill 65 + 33 + 33 = 131 bytes, so lBW starts
  // at 131, the initiator at 135, the ad hoc flag at 168, the call type at 169 and the seven
  // one-byte flags at 173. The description takes 180 to 244, which ends the record at 245.
  return Cat({Text("Weekly", 65), Text("2006", 33), Text("2007", 33), Le32(128000),
              Text("2006", 33), Hex("00"), Le32(0), Hex("01 00 00 00 00 00 00"),
              Text("Weekly", 65)});
}

std::vector<uint8_t> CallBlock() {
  const std::vector<uint8_t> record = CallRecord();
  // The record stands twice because all fifteen fields are key fields, which makes the key entry a
  // full copy. The block length is 88 + 245 + 245 + 15 * 71 = 1643, written low byte first as 6B
  // 06; F5 is 245, and 0F the field count.
  return Cat({Hex("12 01 01 01 01 6B 06 00 00 6B 06 00 00 02 00 00 00 x21:01"),
              Hex("18 27 00 00 01 F5 00 00 00 F5 00 00 00 01 00 0F 00"),
              Text("RemoteCallInitiationBaseData", 32),
              Hex("01"),
              record,
              record,
              Descriptor("CallName", 10, 65, true),
              Descriptor("NodeA", 10, 33, true),
              Descriptor("NodeB", 10, 33, true),
              Descriptor("lBW", 4, 4, true),
              Descriptor("NodeInitator", 10, 33, true),
              Descriptor("IsAdHocReason", 1, 1, true),
              Descriptor("CallType", 4, 4, true),
              Descriptor("IgnoreBandwithLimits", 1, 1, true),
              Descriptor("DoNotForceAutoAnswerForNodeA", 1, 1, true),
              Descriptor("DoNotForceAutoAnswerForNodeB", 1, 1, true),
              Descriptor("AudioMuteForNodeA", 1, 1, true),
              Descriptor("VideoMuteForNodeA", 1, 1, true),
              Descriptor("AudioMuteForNodeB", 1, 1, true),
              Descriptor("VideoMuteForNodeB", 1, 1, true),
              Descriptor("ConferenceDescription", 10, 65, true)});
}

std::vector<uint8_t> GlobalBlock(bool encrypted) {
  // Neither flag is a key field, so the key length is 0 and the two record bytes are not repeated:
  // 88 + 2 + 2 * 71 = 232, or E8. The table name has 34 characters and is cut to fit its 32-byte
  // field.
  return Cat({Hex("12 01 01 01 01 E8 00 00 00 E8 00 00 00 02 00 00 00 x21:01"),
              Hex("1D 27 00 00 01 02 00 00 00 00 00 00 00 01 00 02 00"),
              Text("GlobalRemoteCallInitiationBaseData", 32), Hex("01"),
              Hex(encrypted ? "00 01" : "00 00"), Descriptor("ForceConf", 1, 1, false),
              Descriptor("Encryption", 1, 1, false)});
}

// The fields left alone here must default to zero or false, because CallRecord expects zero bytes
// for the ad hoc flag, the call type and the six flags after the bandwidth one.
RemoteCallDescription Weekly() {
  RemoteCallDescription call;
  call.callName = "Weekly";
  call.nodeA = "2006";
  call.nodeB = "2007";
  call.bandwidth = 128 * 1000;
  call.initiator = "2006";
  call.ignoreBandwidthLimits = true;
  call.conferenceDescription = "Weekly";
  return call;
}

TEST(RemoteCallInitiation, MessageHeaderAndBothBlocks) {
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    CRemoteCallInitiation request;
    EXPECT_EQ(request.GetMessageType(), 10000);
    ASSERT_TRUE(request.AddCall(Weekly()));
    ASSERT_TRUE(request.SetEncryption(encrypted));
    // The session id appears twice in the expected header, at offsets 1 and 17.
    request.SessionId = 4711;
    const uint8_t* message = request.BuildMessage(true, true);
    ASSERT_NE(message, nullptr);
    const int32_t length = ReadWire<int32_t>(message + 5);
    EXPECT_EQ(size_t(length), request.GetMessageLength());
    // 1917 bytes is the uncompressed size, header included; the sent length must be below it,
    // while the header states both.
    EXPECT_LT(length, 42 + 1643 + 232);  // compressed
    const std::vector<uint8_t> header(message, message + 42);
    EXPECT_EQ(header, Cat({Hex("40"), Le32(4711), Le32(length), Le32(42 + 1643 + 232), Le32(0),
                           Le32(4711), Hex("x8:00 00 9F 5A 00 45 00 00 00 00 02 00 02 00")}));
    const std::vector<uint8_t> plain = InflatedMessage(message);
    // The header was compared above in its sent form, so only the blocks behind its 42 bytes are
    // compared here.
    const std::vector<uint8_t> body(plain.begin() + 42, plain.end());
    EXPECT_EQ(body, Cat({CallBlock(), GlobalBlock(encrypted)}));
    // The record's own offsets: lBW at 131, IgnoreBandwithLimits at 173.
    const uint8_t* record = body.data() + 88;
    EXPECT_EQ(ReadWire<int32_t>(record + 131), 128000);
    EXPECT_EQ(record[173], 1);
  }
}

TEST(RemoteCallInitiation, NothingBuiltWithoutACall) {
  CRemoteCallInitiation request;
  // A session id is set, so the missing call alone accounts for the null message.
  request.SessionId = 5;
  EXPECT_EQ(request.BuildMessage(true, true), nullptr);
}

TEST(RemoteCallInitiation, AReceivedRequestReadsBackWithItsDefaults) {
  CRemoteCallInitiation request;
  // The second call differs in its parties and one mute flag, so reading index 1 shows whether
  // records are kept apart.
  RemoteCallDescription second = Weekly();
  second.nodeA = "5550100";
  second.nodeB = std::string(40, '7');  // cut to 32 by the field
  second.audioMuteB = true;
  ASSERT_TRUE(request.AddCall(Weekly()));
  ASSERT_TRUE(request.AddCall(second));
  request.SetEncryption(true);
  request.SessionId = 12;
  const uint8_t* built = request.BuildMessage(true, true);
  ASSERT_NE(built, nullptr);
  // The copy is cut short and altered later in the test, which leaves the sender's own buffer
  // untouched.
  std::vector<uint8_t> copy(built, built + request.GetMessageLength());

  CRemoteCallInitiation received;
  ASSERT_TRUE(received.ParseMessage(copy.data(), copy.size()));
  EXPECT_EQ(received.SessionId, 12);
  ASSERT_EQ(received.GetCallCount(), 2);
  EXPECT_TRUE(received.GetEncryption());
  EXPECT_FALSE(received.GetForceConf());
  RemoteCallDescription call;
  ASSERT_TRUE(received.GetCall(1, call));
  EXPECT_EQ(call.nodeA, "5550100");
  // A 33-byte field keeps 32 characters and a terminator.
  EXPECT_EQ(call.nodeB, std::string(32, '7'));
  EXPECT_EQ(call.bandwidth, 128000);
  EXPECT_TRUE(call.ignoreBandwidthLimits);
  EXPECT_TRUE(call.audioMuteB);
  EXPECT_FALSE(call.audioMuteA);
  EXPECT_EQ(received.FindCall("2006", "2007"), 0);
  // The search text of 40 digits still matches the stored 32, so FindCall has to cut its arguments
  // as the field does. The next check shows that the order of the two parties counts.
  EXPECT_EQ(received.FindCall("5550100", std::string(40, '7')), 1);
  EXPECT_EQ(received.FindCall("2007", "2006"), -1);

  // Cut short, or another message id: refused, nothing held.
  EXPECT_FALSE(received.ParseMessage(copy.data(), copy.size() - 1));
  // Two calls were held before the failed parse, so a refusal also clears what an earlier message
  // left.
  EXPECT_EQ(received.GetCallCount(), 0);
  // The full length is passed again below, so the id alone is the reason for the refusal.
  copy[0] = 18;
  EXPECT_FALSE(received.ParseMessage(copy.data(), copy.size()));
}

TEST(RemoteCallInitiation, AnOlderLayoutReadsTheCommonFlagsAndDefaults) {
  // A block with the older common flags and without the name, bandwidth-limit or type fields.
  CDatabaseMsg tables;
  // Table name and id are the current ones, but the field list is different; the request must go
  // by the fields it finds in the block.
  auto* block = new CFieldBlock("RemoteCallInitiationBaseData", 10008);
  block->AddField("NodeA", 33, FT_TEXT, 1, 0);
  block->AddField("NodeB", 33, FT_TEXT, 1, 0);
  block->AddField("lBW", 4, FT_INT32, 1, 0);
  block->AddField("DoNotForceAutoAnswer", 1, FT_BOOL, 0, 0);
  block->AddField("AudioMute", 1, FT_BOOL, 0, 0);
  block->AddField("VideoMute", 1, FT_BOOL, 0, 0);
  // The one per-party flag in this layout. It is set to false against a common VideoMute of true,
  // to show which of the two decides.
  block->AddField("VideoMuteForNodeB", 1, FT_BOOL, 0, 0);
  tables.AddTable(block);
  block->AddRecord();
  block->SetText("NodeA", "1000");
  block->SetText("NodeB", "1001");
  block->SetLong("lBW", 384000);
  block->SetBool("DoNotForceAutoAnswer", true);
  block->SetBool("AudioMute", true);
  block->SetBool("VideoMute", true);
  block->SetBool("VideoMuteForNodeB", false);
  // The key entries are taken from the record's values, so they are built after the last of these
  // is set.
  block->BuildKeys(true);
  auto* built = const_cast<uint8_t*>(tables.BuildWireMessage(DB_UPDATE, 1, true));
  ASSERT_NE(built, nullptr);
  // The database builder writes its own message id; 64 is put in its place because ParseMessage
  // refuses other ids. The const_cast above serves this one write.
  built[0] = 64;
  CRemoteCallInitiation received;
  ASSERT_TRUE(received.ParseMessage(built, tables.GetWireLength()));
  RemoteCallDescription call;
  ASSERT_TRUE(received.GetCall(0, call));
  EXPECT_EQ(call.callName, "Default Call Name");
  EXPECT_EQ(call.conferenceDescription, "Default Conference Description");
  EXPECT_FALSE(call.ignoreBandwidthLimits);
  EXPECT_EQ(call.callType, 0);
  EXPECT_EQ(call.bandwidth, 384000);
  // A common flag counts for both parties when the block has no field for the single party.
  EXPECT_TRUE(call.doNotForceAutoAnswerA && call.doNotForceAutoAnswerB);
  EXPECT_TRUE(call.audioMuteA && call.audioMuteB && call.videoMuteA);
  EXPECT_FALSE(call.videoMuteB);           // its own field wins
  EXPECT_FALSE(received.GetEncryption());  // no global block
}

}  // namespace
