/*
 * Pins the byte layout of status data on the wire: a fixed 148-byte message, a counted bit array
 * with a change mask of 48 bits per table laid over it, and a message that nests a name, such a
 * mask and a table message. Hand-written hex is compared with what Build, Write and Serialize
 * produce, and built bytes are fed back through the reading side. The mask's bit positions from
 * the earlier tests reappear inside the nested layout. A message that fails to parse must leave
 * its object without partial contents.
 */
#include "messages/CBitArray.h"
#include "messages/CDistributionStatusMsg.h"
#include "messages/CStatusChangeMask.h"
#include "messages/CStatusNetMsg.h"
#include "FakeUserInteraction.h"
#include "messages/StatusTables.h"
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// node "1001", state talking, node word data connect + create call, bandwidth event "384",
// lOldCallID 3, lCallID 7, call type 1.
const std::vector<uint8_t> kMessage24 = Cat(
    {Hex("18 00 00 00 00 94 00 00 00 x12:00 03 00 00 00 07 00 00 00 00"), Text("1001", 33),
     Hex("00 04 00 00 01 01 04 00 00 00 04 00 00 00 00 00"), Text("384", 65), Hex("01 00 00 00")});

// The golden bytes add up as 30 for the header, 33 for the number, 16 for the words between, 65
// for the text and 4 for the call type. That is 148, or 0x94, the Length stored at offset 5.
// Comparing Build with the input at the end shows that no byte is lost on the way through the
// fields.
TEST(DistributionStatus, ParsesAndBuildsTheGoldenMessage) {
  ASSERT_EQ(kMessage24.size(), 148u);
  CDistributionStatusMsg m;
  ASSERT_TRUE(m.Parse(kMessage24.data(), kMessage24.size()));
  EXPECT_EQ(m.nodeNumber, "1001");
  EXPECT_EQ(m.stateWord, TEL_STATE_TALKING);
  EXPECT_EQ(m.nodeWord, TEL_DATA_CONNECT_STATE | TEL_CREATE_NEW_CALL | TEL_NODE_CONNECT_STATE);
  EXPECT_EQ(m.callEvent, kCallEventBandwidth);
  EXPECT_EQ(m.text, "384");
  EXPECT_EQ(m.callType, 1u);
  EXPECT_EQ(m.callId, 7);
  EXPECT_EQ(m.oldCallId, 3);
  EXPECT_EQ(m.Build(), kMessage24);
}

TEST(DistributionStatus, BrokenMessagesAreRefused) {
  std::vector<std::vector<uint8_t>> broken;
  broken.emplace_back(kMessage24.begin(), kMessage24.end() - 1);  // short
  std::vector<uint8_t> bigLength = kMessage24;
  bigLength[5] = 0x95;  // Length past the bytes
  broken.push_back(bigLength);
  std::vector<uint8_t> node = kMessage24;
  // Offsets 30 to 62 are the whole number field, so no NUL is left inside it and reading it as a C
  // string would run on into the words behind it.
  std::memset(node.data() + 30, 'A', 33);  // Number without terminator
  broken.push_back(node);
  std::vector<uint8_t> text = kMessage24;
  // The text field starts at 30 + 33 + 16 = 79 and is filled over its full 65 bytes.
  std::memset(text.data() + 79, 'B', 65);
  broken.push_back(text);
  for (size_t i = 0; i < broken.size(); ++i) {
    SCOPED_TRACE(i);
    CDistributionStatusMsg m;
    EXPECT_FALSE(m.Parse(broken[i].data(), broken[i].size()));
    // This also holds for the broken text, where the number ahead of it is well formed: a refused
    // message leaves none of its fields behind.
    EXPECT_TRUE(m.nodeNumber.empty());
  }
}

TEST(BitArray, SizesAndBitOrder) {
  CBitArray none;
  EXPECT_EQ(none.GetByteCount(), 0);
  // Even without bits the array takes two bytes, which hold the bit count.
  EXPECT_EQ(none.GetSize(), 2u);
  CBitArray nine(9);
  EXPECT_EQ(nine.GetByteCount(), 2);
  nine.SetBit(0);
  nine.SetBit(8);
  nine.SetBit(9);  // beyond the count: ignored
  // Nine bits need 2 bytes, plus 2 for the little-endian count. Bit n is bit n % 8 of byte n / 8
  // from the low end, so bits 0 and 8 give 01 01.
  std::vector<uint8_t> wire(nine.GetSize());
  ASSERT_TRUE(nine.Write(wire.data()));
  EXPECT_EQ(wire, Hex("09 00 01 01"));
  CBitArray back(wire.data(), wire.size());
  EXPECT_TRUE(back.TestBit(8));
  EXPECT_FALSE(back.TestBit(1));
  EXPECT_FALSE(back.TestBit(9));
  // The count of 9 asks for 4 bytes and only 3 are offered. The failed read leaves the earlier
  // contents in place.
  EXPECT_FALSE(back.ReadFrom(wire.data(), 3));  // bytes past the end
  EXPECT_EQ(back.GetBitCount(), 9);
}

TEST(BitArray, ArchiveRoundTripAndNewerVersionRefused) {
  CBitArray bits(12);
  bits.SetBit(3);
  bits.SetBit(11);
  CArchiveStream store;
  bits.Serialize(store);
  const std::vector<uint8_t> buffer = store.Data();
  // The archive form puts a version byte of 1 before the wire form. Bit 3 is 0x08 in the first
  // byte, and bit 11 is bit 3 of the second, so 0x08 again.
  EXPECT_EQ(buffer, Hex("01 0C 00 08 08"));

  CArchiveStream load(buffer);
  CBitArray loaded;
  loaded.Serialize(load);
  EXPECT_EQ(loaded.GetBitCount(), 12);
  EXPECT_TRUE(loaded.TestBit(3));
  EXPECT_TRUE(loaded.TestBit(11));

  zlmtest::FakeUserInteraction user;
  std::vector<uint8_t> newer = Hex("02 0C 00 08 08");
  CArchiveStream loadNewer(newer);
  // A version above 1 is reported to the user in a message box and then thrown. The array held 12
  // bits from the load before and is empty afterwards.
  EXPECT_THROW(loaded.Serialize(loadNewer), CUserException);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, "Invalid file version (Bad object version)");
  EXPECT_EQ(user.boxes[0].flags & MB_TYPEMASK, MB_OK);
  EXPECT_EQ(loaded.GetBitCount(), 0);

  // The count of 12 needs two bytes of bits but one follows. That is an archive error, not a
  // version error.
  std::vector<uint8_t> shortArchive = Hex("01 0C 00 08");
  CArchiveStream loadShort(shortArchive);
  EXPECT_THROW(loaded.Serialize(loadShort), CArchiveException);
}

TEST(StatusChangeMask, TablesAndFields) {
  CStatusChangeMask mask;
  mask.SetTableCount(2);
  EXPECT_EQ(mask.GetTableCount(), 2);
  mask.SetTableChanged(1, true);
  mask.SetFieldChanged(1, 0, true);
  mask.SetFieldChanged(1, 46, true);
  EXPECT_TRUE(mask.IsTableChanged(1));
  EXPECT_TRUE(mask.IsFieldChanged(1, 0));
  // A table owns 48 bits: its own flag first, then its fields. Field 46 of table 1 is bit 48 + 1 +
  // 46 = 95, the last of the 96.
  EXPECT_TRUE(mask.GetBits()->TestBit(48 + 1 + 46));
  EXPECT_FALSE(mask.IsTableChanged(0));
  EXPECT_FALSE(mask.IsTableChanged(2));  // exactly 48 x 2 bits
  EXPECT_FALSE(mask.IsFieldChanged(2, 0));
  mask.ClearTable(1, 46);
  EXPECT_FALSE(mask.IsTableChanged(1));
  EXPECT_FALSE(mask.IsFieldChanged(1, 45));
  mask.SetAll(true);
  EXPECT_TRUE(mask.IsFieldChanged(0, 10));

  CBitArray borrowed(96);
  {
    // A mask made from a pointer works on the caller's bits and does not own them, so its
    // destructor must leave them alone.
    CStatusChangeMask wrapper(&borrowed);
    wrapper.SetTableChanged(0, true);
  }
  EXPECT_TRUE(borrowed.TestBit(0));  // still alive, still changed
}

// Table 1 with one cable {BRI_ID 2, state 5}.
std::unique_ptr<CDatabaseMsg> CableTables() {
  auto tables = std::make_unique<CDatabaseMsg>();
  std::unique_ptr<CBaseData> cables = NewStatusTable(STATUS_TABLE_CABLES);
  cables->AddRecord();
  cables->SetLong("BRI_ID", 2);
  cables->SetByte("F_CABLES_STATE", 5);
  cables->BuildKeys(true);
  // The release hands the raw pointer to the message, so the unique_ptr no longer deletes the
  // table.
  tables->AddTable(cables.release());
  return tables;
}

TEST(StatusNetMsg, BuildsTheWireLayout) {
  auto tables = CableTables();
  CBitArray bits(96);
  CStatusChangeMask mask(&bits);
  mask.SetTableChanged(1, true);
  mask.SetFieldChanged(1, 1, true);
  CStatusNetMsg message(&bits, tables.get(), 0x11223344, "N1");
  // Nested message: 42 + block 88 + 5 + 4 + 2 x 71.
  const size_t nested = 42 + 88 + 9 + 142;
  // The name "N1" gives the 2, and the 31 is the header plus the name's NUL. The mask takes 14
  // bytes, 2 for its count and 12 for 96 bits. With 281 nested bytes the total is 328, or 0x148,
  // as the header says below.
  EXPECT_EQ(message.GetSize(), 2 + 14 + nested + 31);
  const uint8_t* built = message.Build();
  ASSERT_NE(built, nullptr);
  const size_t size = message.GetBufferSize();
  ASSERT_EQ(size, 30 + 3 + 14 + nested);
  std::vector<uint8_t> front(built, built + 30 + 3 + 14 + 42);
  EXPECT_EQ(front, Cat({Hex("4C 44 33 22 11"), Hex("48 01 00 00"), Hex("x21:00"), Hex("4E 31 00"),
                        Hex("60 00 00 00 00 00 00 00 05 00 00 00 00 00"),  // 96 bits: 48 and 50
                        Hex("12 00 00 00 00 19 01 00 00 19 01 00 00 41 00 00 00 x12:00 00"),
                        Hex("9F 5A 00 45 00 00 00 00 01 00 00 00")}));
  // Steps over header, name, mask and the nested message's first 42 bytes to the table block.
  const uint8_t* block = built + 30 + 3 + 14 + 42;
  EXPECT_EQ(ReadWire<int32_t>(block + 38), 1);
  EXPECT_EQ(block[42], 1);
  // The record data starts 88 bytes into the block: BRI_ID as four bytes, the state as one, then
  // four more bytes that hold 2 again.
  EXPECT_EQ(std::vector<uint8_t>(block + 88, block + 97), Hex("02 00 00 00 05 02 00 00 00"));
}

TEST(StatusNetMsg, ParsesWhatItBuilds) {
  auto tables = CableTables();
  CBitArray bits(96);
  bits.SetBit(48);
  CStatusNetMsg sent(&bits, tables.get(), 9, "Room 12");
  const uint8_t* built = sent.Build();
  std::vector<uint8_t> copy(built, built + sent.GetBufferSize());

  CStatusNetMsg received;
  ASSERT_TRUE(received.Parse(copy.data(), copy.size()));
  EXPECT_EQ(received.GetKey(), 9);
  EXPECT_EQ(received.GetNodeName(), "Room 12");
  CStatusChangeMask mask(received.GetMask());
  EXPECT_EQ(mask.GetTableCount(), 2);
  EXPECT_TRUE(mask.IsTableChanged(1));
  EXPECT_FALSE(mask.IsTableChanged(2));  // beyond the 96 bits
  CBaseData* cables = received.GetTables()->FindTableById(STATUS_TABLE_CABLES);
  ASSERT_NE(cables, nullptr);
  ASSERT_EQ(cables->GetRecordCount(), 1);
  uint8_t state = 0;
  ASSERT_TRUE(cables->GetByte("F_CABLES_STATE", state));
  EXPECT_EQ(state, 5);

  CStatusNetMsg maskOnly;
  // With the third argument set, parsing stops short of the tables, so a caller can look at the
  // mask alone.
  ASSERT_TRUE(maskOnly.Parse(copy.data(), copy.size(), true));
  EXPECT_EQ(maskOnly.GetTables(), nullptr);
  EXPECT_NE(maskOnly.GetMask(), nullptr);
}

TEST(StatusNetMsg, BrokenMessagesAreRefused) {
  auto tables = CableTables();
  CBitArray bits(96);
  CStatusNetMsg sent(&bits, tables.get(), 9, "N1");
  const uint8_t* built = sent.Build();
  const std::vector<uint8_t> good(built, built + sent.GetBufferSize());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"short header", {good.begin(), good.begin() + 29}});
  cases.push_back({"cut", {good.begin(), good.end() - 1}});
  {
    std::vector<uint8_t> b(good.begin(), good.begin() + 32);  // name without NUL
    // Length is set to 32 to agree with the shortened bytes, so the missing NUL is what gets the
    // message refused.
    WriteWire<int32_t>(b.data() + 5, int32_t(b.size()));
    cases.push_back({"unterminated name", b});
  }
  {
    std::vector<uint8_t> b = good;
    // The mask starts at 30 + 3 = 33. A count of 65535 bits would need 8192 bytes, far more than
    // follow.
    WriteWire<uint16_t>(b.data() + 33, 0xFFFF);  // mask past the end
    cases.push_back({"mask", b});
  }
  {
    std::vector<uint8_t> b = good;
    // The nested message starts at 33 + 14 = 47 with its Length 5 bytes in. It claims all 328
    // bytes although 281 are left.
    WriteWire<int32_t>(b.data() + 33 + 14 + 5, int32_t(good.size()));  // nested Length
    cases.push_back({"nested", b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CStatusNetMsg received;
    EXPECT_FALSE(received.Parse(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(received.GetMask(), nullptr);
    EXPECT_EQ(received.GetTables(), nullptr);
    EXPECT_EQ(received.GetNodeName(), "");
  }
}

}  // namespace
