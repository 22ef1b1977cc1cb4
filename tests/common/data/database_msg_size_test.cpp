#include "data/CDatabaseMsg.h"
#include "link/MsgHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// A compressed database message: 42-byte header, then `body` bytes that claim to inflate to
// `declared` bytes in all.
std::vector<uint8_t> Claiming(size_t body, int32_t declared) {
  std::vector<uint8_t> message(kDatabaseHeaderSize + body);
  std::mt19937 random(7);
  for (size_t i = kDatabaseHeaderSize; i < message.size(); ++i) message[i] = uint8_t(random());
  message[0] = kDatabaseMsgId;
  WriteWire<int32_t>(message.data() + 5, int32_t(message.size()));
  WriteWire<int32_t>(message.data() + 9, declared);
  WriteWire<int32_t>(message.data() + 13, kDatabaseMoreInfo);
  return message;
}

// A declared size is bounded by what a message may hold and by the body it inflates from,
// before anything is allocated for it.
TEST(DatabaseMsgSize, DeclaredSizesBeyondTheBoundsAreRefused) {
  const struct {
    const char* name;
    size_t body;
    int32_t declared;
  } cases[] = {
      {"2 GiB from 9 MiB", 9u << 20, 0x7fffffff},
      {"just above the largest message", 5u << 20, int32_t(kMaxDatabaseMessageSize + 1)},
      {"far more than the body can inflate to", 1000, 64 << 20},
      {"below the header", 1000, 10},
      {"a body that does not inflate", 1000, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> message = Claiming(c.body, c.declared);
    CDatabaseMsg parsed;
    EXPECT_FALSE(parsed.ParseWireMessage(message.data(), message.size()));
    EXPECT_EQ(parsed.GetTableCount(), 0);
  }
  // A reload of a large server (60,000 nodes inflate to about 550 MiB) stays within bounds.
  EXPECT_GT(kMaxDatabaseMessageSize, size_t(550) << 20);
}

}  // namespace
