/*
 * Checks that data packed by LzoCompressor unpacks to the same bytes, and pins its edge results:
 * the stream for empty input, a null return for a wrong expected size or a damaged stream, and the
 * identity of the two shared instances. RoundTrip serves the first test by copying the packed
 * bytes out before unpacking them.
 */
#include "data/LzoCompressor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<uint8_t> RoundTrip(LzoCompressor& lzo, const std::vector<uint8_t>& input) {
  size_t packedLength = 1234;
  const uint8_t* packed = lzo.Compress(input.data(), input.size(), packedLength);
  EXPECT_NE(packed, nullptr);
  std::vector<uint8_t> copy(packed, packed + packedLength);
  // The spare byte past the expected length reveals an overrun. It also keeps output.data()
  // non-null for empty input, so a null from Decompress cannot pass for success in the next check.
  std::vector<uint8_t> output(input.size() + 1, 0xEE);
  EXPECT_EQ(lzo.Decompress(copy.data(), copy.size(), output.data(), input.size()), output.data());
  EXPECT_EQ(output[input.size()], 0xEE) << "wrote past the expected length";
  output.resize(input.size());
  return output;
}

TEST(LzoCompressor, RoundTripsCompressibleRandomAndEmptyInput) {
  LzoCompressor lzo;
  std::mt19937 rng(7);
  std::vector<std::vector<uint8_t>> inputs;
  inputs.push_back({});
  inputs.push_back(std::vector<uint8_t>(100000, 0x41));
  std::vector<uint8_t> noise(200000);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  inputs.push_back(noise);  // incompressible: needs the library's worst-case bound
  for (const auto& input : inputs) EXPECT_EQ(RoundTrip(lzo, input), input);
}

TEST(LzoCompressor, EmptyInputCompressesToTheThreeByteEndMarker) {
  size_t length = 0;
  const uint8_t* out = LzoCompressor::MessageCompressor().Compress(nullptr, 0, length);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{0x11, 0x00, 0x00}));
}

TEST(LzoCompressor, DecompressRefusesWrongSizeAndGarbage) {
  LzoCompressor lzo;
  std::vector<uint8_t> input(5000, 0x33);
  size_t length = 0;
  const uint8_t* packed = lzo.Compress(input.data(), input.size(), length);
  std::vector<uint8_t> copy(packed, packed + length);
  std::vector<uint8_t> out(input.size() + 10);
  EXPECT_EQ(lzo.Decompress(copy.data(), copy.size(), out.data(), input.size() - 1), nullptr);
  // The buffer has ten spare bytes, so this size fits it; the refusal must come from the stream
  // yielding 5000 bytes, not 5010.
  EXPECT_EQ(lzo.Decompress(copy.data(), copy.size(), out.data(), input.size() + 10), nullptr);
  // Two bytes fewer cut into the three-byte end marker.
  EXPECT_EQ(lzo.Decompress(copy.data(), copy.size() - 2, out.data(), input.size()), nullptr);
  const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01};
  EXPECT_EQ(lzo.Decompress(garbage, sizeof garbage, out.data(), out.size()), nullptr);
}

TEST(LzoCompressor, ProcessWideInstancesAreDistinct) {
  EXPECT_NE(&LzoCompressor::BlockCompressor(), &LzoCompressor::MessageCompressor());
  EXPECT_EQ(&LzoCompressor::BlockCompressor(), &LzoCompressor::BlockCompressor());
}

}  // namespace
