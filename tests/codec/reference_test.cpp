// The fast coder against the plain one, block by block, with both tables living across the
// blocks of one run; every block decodes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/codec/coder_rig.h"
#include "tests/codec/reference_coder.h"

namespace keepsake {
namespace {

// A stream of words, runs of every length class, noise and copies from 1 to 4200 bytes
// back, so that every item kind and both ends of every limit occur.
Bytes MixedStream(uint32_t seed, size_t size) {
  static const char* const kWords[] = {"the ", "backup ", "volume ", "of ", "disk ", "file ",
                                       "catalogue ", "\n", "int ", "return ", "{", "}"};
  std::mt19937 random(seed);
  Bytes s;
  while (s.size() < size) {
    switch (random() % 6) {
      case 0:
        for (int i = random() % 40; i > 0; --i) {
          const char* w = kWords[random() % std::size(kWords)];
          s.insert(s.end(), w, w + std::char_traits<char>::length(w));
        }
        break;
      case 1: {
        static const size_t kLengths[] = {2, 3, 18, 19, 4114, 4115, 8300};
        size_t n = random() % 2 ? kLengths[random() % std::size(kLengths)] : random() % 300;
        s.insert(s.end(), n, static_cast<uint8_t>(random()));
        break;
      }
      case 2:
        for (int i = random() % 200; i > 0; --i) {
          s.push_back(static_cast<uint8_t>(random()));
        }
        break;
      default: {
        if (s.empty()) {
          break;
        }
        static const size_t kDistances[] = {1, 2, 3, 4, 15, 16, 271, 272, 4097, 4098, 4099, 4200};
        size_t back = random() % 2 ? kDistances[random() % std::size(kDistances)] : 1 + random() % 5000;
        back = std::min(back, s.size());
        size_t n = 1 + random() % 300;
        for (size_t i = 0; i < n; ++i) {
          s.push_back(s[s.size() - back]);
        }
      }
    }
  }
  s.resize(size);
  return s;
}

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
