/*
 * Pins the on-hook request to its exact bytes and then reads such a request back. ExpectedBlock
 * spells out the single table, which is compared after inflating, while the 42-byte header is
 * compared as sent. Receiving goes through the constructor, after which the pairs are walked with
 * First and Next or looked up by an 8-byte key.
 */
#include "messages/CRemoteCallOnHookMsg.h"
#include "data/LzoCompressor.h"
#include "link/MsgHeader.h"
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The one block of a request holding the given pair, uncompressed.
std::vector<uint8_t> ExpectedBlock(int32_t uniqueId, int32_t callId) {
  // Both fields are key fields, so the pair is record and key entry at once: 88 + 8 + 8 + 2 * 71 =
  // 246, or F6.
  const std::vector<uint8_t> pair = Cat({Le32(uniqueId), Le32(callId)});
  return Cat({Hex("12 01 01 01 01 F6 00 00 00 F6 00 00 00 02 00 00 00 x21:01"),
              Hex("19 27 00 00 01 08 00 00 00 08 00 00 00 01 00 02 00"),
              Text("RemoteCallOnHookBaseData", 32), Hex("01"), pair, pair, Text("UniqueID", 64),
              Hex("04 00 00 00 04 00 01"), Text("CallID", 64), Hex("04 00 00 00 04 00 01")});
}

TEST(RemoteCallOnHook, MessageForOnePair) {
  struct Case {
    int32_t uniqueId, callId, session;
  };
  // The pair of -1 and -1 must be sent like an ordinary one.
  for (const Case c : {Case{123, 7, 4711}, Case{-1, -1, 12}}) {
    SCOPED_TRACE(c.uniqueId);
    CRemoteCallOnHookMsg request;
    ASSERT_TRUE(request.AddCall(c.uniqueId, c.callId));
    request.SessionCode = c.session;
    const uint8_t* message = request.BuildMessage();
    ASSERT_NE(message, nullptr);
    const int32_t length = ReadWire<int32_t>(message + 5);
    EXPECT_EQ(size_t(length), request.GetMessageLength());
    EXPECT_LT(length, 42 + 246);  // compressed
    const std::vector<uint8_t> header(message, message + 42);
    EXPECT_EQ(header, Cat({Hex("45"), Le32(c.session), Le32(length), Le32(42 + 246), Le32(65),
                           Hex("x12:00 00 9F 5A 00 45 00 00 00 00 01 00 02 00")}));
    const std::vector<uint8_t> plain = InflatedMessage(message);
    EXPECT_EQ(std::vector<uint8_t>(plain.begin() + 42, plain.end()),
              ExpectedBlock(c.uniqueId, c.callId));
  }
}

TEST(RemoteCallOnHook, NothingBuiltWithoutSessionOrPairs) {
  CRemoteCallOnHookMsg empty;
  empty.SessionCode = 5;
  EXPECT_EQ(empty.BuildMessage(), nullptr);
  // The reverse of the case above: a pair is there, but no session code was set.
  CRemoteCallOnHookMsg noSession;
  noSession.AddCall(1, 2);
  EXPECT_EQ(noSession.BuildMessage(), nullptr);
}

TEST(RemoteCallOnHook, ReceivedRequestGivesThePairsInOrder) {
  CRemoteCallOnHookMsg request;
  request.AddCall(123, 7);
  request.AddCall(9, -1);
  request.AddCall(123, 7);  // twice is sent twice
  request.SessionCode = 3;
  const uint8_t* message = request.BuildMessage();
  ASSERT_NE(message, nullptr);
  std::vector<uint8_t> copy(message, message + request.GetMessageLength());

  CRemoteCallOnHookMsg received(copy.data(), copy.size());
  // The session code 3 of the sender is not taken over from the message.
  EXPECT_EQ(received.SessionCode, -1);
  ASSERT_EQ(received.GetCount(), 3);
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (bool more = received.First(); more; more = received.Next()) {
    int32_t id = 0, call = 0;
    ASSERT_TRUE(received.GetCall(id, call));
    pairs.emplace_back(id, call);
  }
  EXPECT_EQ(pairs, (std::vector<std::pair<int32_t, int32_t>>{{123, 7}, {9, -1}, {123, 7}}));

  // A key is laid out like the record: unique id in the first four bytes, call id in the next
  // four.
  uint8_t key[8];
  WriteWire<int32_t>(key, 9);
  WriteWire<int32_t>(key + 4, -1);
  EXPECT_NE(received.FindCall(key), nullptr);
  EXPECT_TRUE(received.DeleteCall(key));
  EXPECT_EQ(received.FindCall(key), nullptr);
  // The two equal pairs of 123 and 7 remain; just the pair 9 and -1 is gone.
  EXPECT_EQ(received.GetCount(), 2);

  // A constructor returns no result, so a refused message shows as an object without pairs.
  CRemoteCallOnHookMsg cut(copy.data(), copy.size() - 1);
  EXPECT_EQ(cut.GetCount(), 0);
  EXPECT_FALSE(cut.First());
}

}  // namespace
