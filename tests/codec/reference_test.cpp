// The fast coder against the plain one, block by block, with both tables living across the
// blocks of one run; every block decodes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "tests/codec/coder_rig.h"
#include "tests/codec/mixed_stream.h"
#include "tests/codec/reference_coder.h"

namespace keepsake {
namespace {

TEST(ReferenceCoder, FastCoderMatchesBlockByBlock) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Bytes stream = MixedStream(seed, 600000);
    std::mt19937 random(seed);
    Coder fast;
    reference::Table table;
    size_t at = 0;
    int blocks = 0;
    while (at < stream.size()) {
      // Mostly full blocks, as from long files, and short ones, as at the ends of files.
      size_t n = random() % 3 ? 16384 : 1 + random() % 16384;
      n = std::min(n, stream.size() - at);
      Bytes block(stream.begin() + at, stream.begin() + at + n);
      at += n;
      reference::Coded want = reference::Compress(block, table);
      int16_t length = 0;
      Bytes got = fast.Compress(block, &length);
      ASSERT_EQ(length, want.length) << "block " << blocks;
      ASSERT_EQ(got, want.bytes) << "block " << blocks;
      uint16_t decoded = 0;
      ASSERT_EQ(Decode(got, length, &decoded), block) << "block " << blocks;
      ++blocks;
    }
  }
}

// The three bytes at "A" and at the "B" behind it share one hash value, so the entry that
// "A" leaves is the one "B" must find: the older "BRc" at the start is no longer a
// candidate, and "B" stays a literal.
TEST(ReferenceCoder, NeighboursWithOneHash) {
  const std::string text = "BRc 0123456789 ABRc 0123456789 ABRc";
  const Bytes block(text.begin(), text.end());
  Coder fast;
  reference::Table table;
  reference::Coded want = reference::Compress(block, table);
  int16_t length = 0;
  EXPECT_EQ(fast.Compress(block, &length), want.bytes);
  EXPECT_EQ(length, want.length);
}

}  // namespace
}  // namespace keepsake
