// The prefault helpers of a large inflation never change a byte: a large body inflated into
// fresh memory with them gives the bytes the plain build's writer alone gives.
#include "data/CBaseData.h"
#include "data/FreshMemory.h"
#include "data/LzoCompressor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// Rows of text and zeros, as a database body looks, large enough for the helpers to start.
std::vector<uint8_t> Body(size_t bytes) {
  std::vector<uint8_t> body(bytes, 0);
  std::mt19937 rng(11);
  for (size_t at = 0; at + 64 <= bytes; at += 4096)
    for (size_t i = 0; i < 64; ++i) body[at + i] = uint8_t('A' + rng() % 26);
  return body;
}

TEST(FreshMemoryPrefault, InflatedBytesAreThoseOfThePlainWriter) {
  const std::vector<uint8_t> body = Body(size_t(96) << 20);
  LzoCompressor lzo;
  size_t packedLength = 0;
  const uint8_t* packed = lzo.Compress(body.data(), body.size(), packedLength);
  ASSERT_NE(packed, nullptr);
  const std::vector<uint8_t> compressed(packed, packed + packedLength);

  for (const bool helped : {false, true}) {
    // Odd offsets: the buffer's ends are not whole pieces.
    CBaseData::Buffer fresh = NewInflationBuffer(body.size() + 3);
    uint8_t* out = fresh.get() + 3;
    {
      std::unique_ptr<CFreshMemoryPrefault> prefault;
      if (helped) prefault = std::make_unique<CFreshMemoryPrefault>(out, body.size());
      if (helped && CFreshMemoryPrefault::Enabled() && std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(prefault->Helpers(), 0u);
      }
      ASSERT_EQ(lzo.Decompress(compressed.data(), compressed.size(), out, body.size()), out);
    }
    EXPECT_EQ(std::memcmp(out, body.data(), body.size()), 0) << "helped " << helped;
  }
}

TEST(FreshMemoryPrefault, SmallOrMissingBuffersStartNoHelper) {
  std::vector<uint8_t> small(size_t(1) << 20, 7);
  EXPECT_EQ(CFreshMemoryPrefault(small.data(), small.size()).Helpers(), 0u);
  EXPECT_EQ(CFreshMemoryPrefault(nullptr, size_t(256) << 20).Helpers(), 0u);
  EXPECT_EQ(small[12345], 7);
}

}  // namespace
