// Blocks decoded ahead on a pool: whatever was expected (the right bytes, one byte off, a
// length off, a block skipped or none), each block gives what DecodeBlock gives, damaged
// blocks included.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "codec/decode_ahead.h"
#include "tests/codec/coder_rig.h"
#include "tests/codec/mixed_stream.h"

namespace keepsake {
namespace {

struct Coded {
  int16_t length;
  Bytes bytes;  // payload and checksum
};

// The stream's blocks as one run compresses them, every seventh damaged in one byte of its
// payload or checksum, so that some decode to nothing.
std::vector<Coded> CodedBlocks(uint32_t seed) {
  const Bytes stream = MixedStream(seed, 400000);
  std::mt19937 random(seed);
  Coder coder;
  std::vector<Coded> coded;
  for (size_t at = 0; at < stream.size();) {
    size_t n = std::min<size_t>(random() % 4 ? kBlockSize : 1 + random() % kBlockSize, stream.size() - at);
    Coded block;
    block.bytes = coder.Compress(Bytes(stream.begin() + at, stream.begin() + at + n), &block.length);
    if (coded.size() % 7 == 3) block.bytes[random() % block.bytes.size()] ^= 0x10;
    coded.push_back(block);
    at += n;
  }
  return coded;
}

TEST(DecodeAhead, GivesDecodeBlockWhateverWasExpected) {
  struct Shape {
    unsigned workers;
    unsigned depth;
  };
  const std::vector<Coded> blocks = CodedBlocks(3);
  for (const Shape shape : {Shape{1, 1}, Shape{3, 4}, Shape{8, 16}}) {
    SCOPED_TRACE(shape.workers * 100 + shape.depth);
    std::mt19937 random(shape.workers + shape.depth);
    DecodeAhead ahead(shape.workers, shape.depth);
    Bytes source(kBlockSize + kChecksumSize);
    Bytes want(kBlockSize);
    Bytes got(kBlockSize);
    size_t expected = 1;  // the next block to expect
    int damaged = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
      SCOPED_TRACE(k);
      std::copy(blocks[k].bytes.begin(), blocks[k].bytes.end(), source.begin());
      const uint16_t n = DecodeBlock(source.data(), blocks[k].length, want.data());
      ASSERT_EQ(ahead.Decode(source.data(), blocks[k].length, got.data()), n);
      ASSERT_TRUE(std::equal(want.begin(), want.begin() + n, got.begin()));
      damaged += n == 0;
      // A length of 0 is never a block, whatever is expected.
      if (k % 50 == 0) {
        ASSERT_EQ(ahead.Decode(source.data(), 0, got.data()), 0);
      }
      expected = ahead.ExpectedSpan() == 0 ? k + 1 : expected;
      while (uint8_t* room = ahead.Room()) {
        if (expected >= blocks.size() || random() % 40 == 0) break;
        Coded block = blocks[expected++];
        switch (random() % 30) {
          case 0: block.bytes[random() % block.bytes.size()] ^= 1; break;
          case 1: block.length = static_cast<int16_t>(-block.length); break;
          case 2: ++expected; break;
        }
        std::copy(block.bytes.begin(), block.bytes.end(), room);
        ahead.Expect(block.length, static_cast<uint32_t>(block.bytes.size()) + 2);
      }
    }
    EXPECT_GT(damaged, 0);
    EXPECT_GT(ahead.Taken(), blocks.size() / 2);
  }
}

}  // namespace
}  // namespace keepsake
