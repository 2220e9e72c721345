// The block checksum's two forms: the bit-sliced vector form that this CPU may run and the
// portable scalar form give the same value for every length from 0 to 16384, on random
// bytes and on contents that carry as far as a carry can go.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codec/codec.h"

namespace keepsake {
namespace {

using Bytes = std::vector<uint8_t>;

void ExpectEqualOnEveryLength(const Bytes& data, const char* what) {
  ASSERT_EQ(data.size(), kBlockSize);
  for (uint32_t n = 0; n <= kBlockSize; ++n) {
    const auto length = static_cast<uint16_t>(n);
    ASSERT_EQ(BlockChecksum(data.data(), length), BlockChecksumPortable(data.data(), length))
        << what << ", length " << n;
  }
}

TEST(Checksum, VectorAndScalarFormsAgree) {
  if (!VectorChecksumAvailable()) {
    std::printf("note: this CPU has no AVX2; both calls take the scalar form\n");
  }
  std::mt19937 random(42);
  Bytes data(kBlockSize);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  ExpectEqualOnEveryLength(data, "random bytes");
  // Carries through every bit: all ones, high bytes, ones and zeros in turn, long ramps.
  ExpectEqualOnEveryLength(Bytes(kBlockSize, 0xFF), "all 0xFF");
  ExpectEqualOnEveryLength(Bytes(kBlockSize, 0x00), "all zero");
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xF0 | random());
  ExpectEqualOnEveryLength(data, "bytes of 0xF0 and up");
  for (size_t i = 0; i < data.size(); ++i) data[i] = (i & 1) ? 0xFF : 0x01;
  ExpectEqualOnEveryLength(data, "0x01 and 0xFF in turn");
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(255 - (i & 255));
  ExpectEqualOnEveryLength(data, "falling ramps");
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(~i ^ (i >> 8));
  ExpectEqualOnEveryLength(data, "positions inverted");
}

TEST(Checksum, WorkedExampleAndCarryIntoTheHighBits) {
  const uint8_t abc[] = {97, 98, 99};
  EXPECT_EQ(BlockChecksum(abc, 3), 295u);
  // 16384 bytes of 0xFF sum to more than 2^14: the count above bit 13 must be right.
  Bytes ones(kBlockSize, 0xFF);
  uint32_t s = 0;
  for (uint32_t i = 0; i < kBlockSize; ++i) s = (s + 0xFF) ^ i;
  EXPECT_EQ(BlockChecksum(ones.data(), kBlockSize), s);
}

}  // namespace
}  // namespace keepsake
