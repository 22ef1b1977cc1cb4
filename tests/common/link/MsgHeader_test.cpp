/*
 * Pins the header's byte layout: id at offset 0, code at 1 to 4, length low byte first at 5 to 8,
 * acknowledgement number at 29.
 */
#include "link/MsgHeader.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MsgHeader, KeepAliveLaysOutAsOnTheWire) {
  MSG_HEADER h{};
  h.msg_id = 1;
  h.code = -1;
  h.Length = 30;
  std::vector<uint8_t> bytes(30);
  std::memcpy(bytes.data(), &h, 30);
  std::vector<uint8_t> expected = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x1E, 0x00, 0x00, 0x00};
  expected.resize(30, 0x00);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(offsetof(MSG_HEADER, AckNumber), 29u);
  EXPECT_EQ(ReadWire<int32_t>(bytes.data() + kMsgLengthOffset), 30);
}
