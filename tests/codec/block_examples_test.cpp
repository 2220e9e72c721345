// The coder's output fixed to the byte: worked examples and the edge cases of its rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/codec.h"
#include "tests/codec/coder_rig.h"

namespace keepsake {
namespace {

Bytes Repeat(const std::string& text, size_t times) {
  Bytes b;
  for (size_t i = 0; i < times; ++i) {
    b.insert(b.end(), text.begin(), text.end());
  }
  return b;
}

Bytes Same(uint8_t value, size_t count) { return Bytes(count, value); }

// n bytes with no two equal neighbours and no repeated three bytes.
Bytes Distinct(size_t n) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) {
    b.push_back(static_cast<uint8_t>(i * 7 + 1));
  }
  return b;
}

// Runs of four bytes, count bytes in all (the last run longer), none of a value in avoid.
Bytes Runs(size_t count, const std::string& avoid) {
  Bytes b;
  uint8_t value = 0x20;
  while (b.size() < count) {
    do {
      ++value;
    } while (avoid.find(static_cast<char>(value)) != std::string::npos);
    size_t take = count - b.size() < 8 ? count - b.size() : 4;
    b.insert(b.end(), take, value);
  }
  return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) {
    b.insert(b.end(), p.begin(), p.end());
  }
  return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Example {
  const char* name;
  Bytes block;
  int16_t length;
  Bytes payload;  // empty: only the length is fixed here
  Bytes checksum;
};

TEST(BlockExamples, EmptyTableGivesFixedPayloads) {
  Bytes matches = {0x80, 0x1F, 0x61, 0x62, 0x63};
  for (int i = 0; i < 6; ++i) {
    matches.insert(matches.end(), {0x30, 0x00});
  }
  Bytes zeros = {0x00, 0xF0};
  for (int i = 0; i < 3; ++i) {
    zeros.insert(zeros.end(), {0x1F, 0xFF, 0x00});
  }
  zeros.insert(zeros.end(), {0x17, 0xFB, 0x00});
  Bytes run3 = Join({{0x00, 0x80, 0x00, 0x78}, Distinct(15), {0x00, 0x00}, {Distinct(16)[15]}});
  const std::vector<Example> examples = {
      {"25 a", Same('a', 25), 5, {0x00, 0x80, 0x16, 0x00, 0x61}, {0x61, 0x09, 0x00, 0x00}},
      {"abc seven times", Repeat("abc", 7), 17, matches, {0x0C, 0x08, 0x00, 0x00}},
      {"16384 zeros", Same(0, 16384), 14, zeros, {0, 0, 0, 0}},
      {"abc", Text("abc"), -3, Text("abc"), {0x27, 0x01, 0x00, 0x00}},
      {"one byte", Text("z"), -1, Text("z"), {'z', 0, 0, 0}},
      {"18 bytes stored", Same('q', 18), -18, Same('q', 18), {}},
      {"19 plain bytes", Distinct(19), 23, {}, {}},
      {"45 plain bytes", Distinct(45), 51, {}, {}},
      {"46 plain bytes", Distinct(46), -46, Distinct(46), {}},
      {"4114 equal", Same('x', 4114), 5, {0x00, 0x80, 0x1F, 0xFF, 'x'}, {}},
      {"4115 equal", Same('x', 4115), 6, {0x00, 0x80, 0x1F, 0xFF, 'x', 'x'}, {}},
      {"19 equal: long run", Same('y', 19), 5, {0x00, 0x80, 0x10, 0x00, 'y'}, {}},
      {"three equal: short run", Join({Same('x', 3), Distinct(16)}), 22, run3, {}},
      {"two equal: literals", Join({Same('x', 2), Distinct(17)}), 23, {}, {}},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.name);
    Coder coder;
    int16_t length = 0;
    Bytes coded = coder.Compress(e.block, &length);
    EXPECT_EQ(length, e.length);
    int size = length < 0 ? -length : length;
    if (!e.payload.empty()) {
      EXPECT_EQ(Bytes(coded.begin(), coded.begin() + size), e.payload);
    }
    if (!e.checksum.empty()) {
      EXPECT_EQ(Bytes(coded.begin() + size, coded.end()), e.checksum);
    }
    uint16_t n = 0;
    EXPECT_EQ(Decode(coded, length, &n), e.block);
    EXPECT_EQ(n, e.block.size());
  }
}

TEST(BlockExamples, PayloadOfLongBlocksNeverOutgrowsTheBlock) {
  Coder coder;
  uint32_t state = 1;
  for (uint16_t n : {46, 47, 63, 64, 100, 1000, 16384}) {
    Bytes block(n);
    for (auto& b : block) {
      state = state * 1103515245 + 12345;
      b = static_cast<uint8_t>(state >> 24);
    }
    int16_t length = 0;
    coder.Compress(block, &length);
    EXPECT_LE(length < 0 ? -length : length, n) << n;
  }
}

// "xyz" 4098 bytes back is still a candidate; 4099 back is not. Runs in between leave the
// table alone, so the entry for "xyz" is the one at position 0.
TEST(BlockExamples, CandidateWindowEndsAt4098Back) {
  for (size_t distance : {4098, 4099}) {
    SCOPED_TRACE(distance);
    Bytes block = Join({Text("xyz"), Runs(distance - 3, "xyz"), Text("xyz")});
    Coder coder;
    int16_t length = 0;
    Bytes coded = coder.Compress(block, &length);
    ASSERT_GT(length, 0);
    Bytes tail(coded.begin() + length - 3, coded.begin() + length);
    if (distance == 4098) {
      EXPECT_EQ(Bytes(tail.begin() + 1, tail.end()), (Bytes{0x3F, 0xFF}));
    } else {
      EXPECT_EQ(tail, Text("xyz"));
    }
  }
}

// A position that an earlier block left in the table is a candidate for a later block when
// it lies before the current position, even where this block itself never entered it (the
// "a" at 20 ends a run): the same text then codes differently from a fresh table.
TEST(BlockExamples, TableLivesAcrossBlocks) {
  Bytes first = Join({Runs(20, "abc"), Text("abc"), Runs(17, "abc")});
  Bytes second = Join({Runs(16, "abc"), Same('a', 5), Text("bc"), Runs(17, "abc"), Text("abc"),
                       Runs(20, "abc")});
  Coder fresh;
  Coder used;
  int16_t freshLength = 0;
  int16_t usedLength = 0;
  int16_t ignored = 0;
  Bytes plain = fresh.Compress(second, &freshLength);
  used.Compress(first, &ignored);
  Bytes later = used.Compress(second, &usedLength);
  EXPECT_NE(plain, later);
  EXPECT_LT(usedLength, freshLength);
  uint16_t n = 0;
  EXPECT_EQ(Decode(plain, freshLength, &n), second);
  EXPECT_EQ(Decode(later, usedLength, &n), second);

  // An entry at or after the current position is no candidate: "abc" at 0 of a block
  // compressed after the first codes exactly as with a fresh table.
  Bytes third = Join({Text("abc"), Runs(40, "abc")});
  Coder another;
  int16_t thirdFresh = 0;
  int16_t thirdUsed = 0;
  Bytes thirdPlain = another.Compress(third, &thirdFresh);
  EXPECT_EQ(used.Compress(third, &thirdUsed), thirdPlain);
}

TEST(BlockExamples, ChecksumCoversEveryPosition) {
  struct Case {
    Bytes data;
    uint32_t sum;
  };
  const std::vector<Case> cases = {
      {Text("abc"), 295},
      {{}, 0},
      {Same(0, 4), 0 ^ 1 ^ 2 ^ 3},
      {Same(0xFF, 2), 0x1FF},
  };
  for (const Case& c : cases) {
    uint8_t place[4];
    StoreChecksum(c.data.data(), static_cast<uint16_t>(c.data.size()), place);
    uint32_t got = place[0] | place[1] << 8 | place[2] << 16 | static_cast<uint32_t>(place[3]) << 24;
    EXPECT_EQ(got, c.sum);
    EXPECT_EQ(VerifyChecksum(c.data.data(), static_cast<uint16_t>(c.data.size()), place),
              c.data.size());
  }
}

}  // namespace
}  // namespace keepsake
