// Decoding takes nothing on trust: damaged payloads give 0, never an access outside the
// source, the destination or the part already produced.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tests/codec/coder_rig.h"

namespace keepsake {
namespace {

// Feeds the decoder payloads broken in known ways, which must give 0 bytes, next to close
// neighbours that are valid and must give their block. Hand-made payloads get the checksum of the
// expected block appended; other tests let the coder compress a block and then alter the checksum,
// the last control word or the payload. Except in the test of impossible lengths, the source
// vector ends right behind the checksum, so the sanitizers see a read past it.
Bytes WithChecksum(Bytes payload, const Bytes& block) {
  uint8_t place[4];
  StoreChecksum(block.data(), static_cast<uint16_t>(block.size()), place);
  payload.insert(payload.end(), place, place + 4);
  return payload;
}

Bytes Text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

Bytes Repeat(const Bytes& part, int times) {
  Bytes b;
  for (int i = 0; i < times; ++i) {
    b.insert(b.end(), part.begin(), part.end());
  }
  return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  const char* name;
  Bytes payload;
  Bytes block;  // empty: damaged, DecodeBlock must give 0
};

TEST(DamagedBlocks, HandMadePayloads) {
  // A long run counts 19 plus the low nibble plus 16 times the next byte: 0x1F 0xFF is 19 + 15 +
  // 4080 = 4114. Four make 16456; three and a run of 4042 (0x17 0xFB) fill 16384 exactly.
  const Bytes fourRuns = Repeat({0x1F, 0xFF, 0x00}, 4);  // 4 x 4114 bytes: too long
  // Control words are stored low byte first and used from bit 15 down, 0 for a literal, 1 for a
  // coded item: {0x00, 0x10} is 0x1000, three literals and then a coded item. A short match has
  // its length in the high nibble, and its distance is 3 plus the low nibble plus 16 times the
  // second byte, so 0x31 0x00 reaches 4 back where only 3 bytes exist.
  const std::vector<Case> cases = {
      {"half a control word", {0x00}, {}},
      {"control word alone", {0x00, 0x80}, {}},
      {"control word of literals, no bytes", {0x00, 0x00}, {}},
      {"one literal", {0x00, 0x00, 'a'}, Text("a")},
      {"a coded item announced where the payload ends", {0x00, 0x40, 'a'}, Text("a")},
      {"every unused bit of the last control word 1", {0xFF, 0x7F, 'a'}, Text("a")},
      {"a control word behind a whole group, no item behind it",
       Bytes({0x00, 0x00}) + Text("abcdefghijklmnop") + Bytes({0x00, 0x00}), {}},
      {"short run without value", {0x00, 0x80, 0x00}, {}},
      {"long run without value", {0x00, 0x80, 0x10, 0x00}, {}},
      {"long run without count", {0x00, 0x80, 0x10}, {}},
      {"short match without distance", {0x00, 0x80, 0x30}, {}},
      {"long match without length", {0x00, 0x10, 'a', 'b', 'c', 0x20, 0x00}, {}},
      {"match before the start", {0x00, 0x80, 0x30, 0x00}, {}},
      {"match reaching exactly the start", {0x00, 0x10, 'a', 'b', 'c', 0x30, 0x00}, Text("abcabc")},
      {"match one byte before the start", {0x00, 0x10, 'a', 'b', 'c', 0x31, 0x00}, {}},
      {"match longer than its distance", {0x00, 0x10, 'a', 'b', 'c', 0x90, 0x00}, Text("abcabcabcabc")},
      {"runs beyond 16384 bytes", Bytes({0x00, 0xF0}) + fourRuns, {}},
      {"literal behind 16384 bytes",
       Bytes({0x00, 0xF0}) + Repeat({0x1F, 0xFF, 0x00}, 3) + Bytes({0x17, 0xFB, 0x00, 'x'}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes source = WithChecksum(c.payload, c.block);
    uint16_t n = 99;
    Bytes got = Decode(source, static_cast<int16_t>(c.payload.size()), &n);
    EXPECT_EQ(n, c.block.size());
    EXPECT_EQ(got, c.block);
  }
}

TEST(DamagedBlocks, LengthsOutsideABlock) {
  Bytes big(16385 + 4, 0);
  uint16_t n = 99;
  Decode(big, 16385, &n);
  EXPECT_EQ(n, 0);
  Decode(big, -16385, &n);
  EXPECT_EQ(n, 0);
  // -32768 has no positive counterpart in int16_t, so its size cannot be had by negating within
  // that type.
  Decode(big, INT16_MIN, &n);
  EXPECT_EQ(n, 0);
  Decode(big, 0, &n);
  EXPECT_EQ(n, 0);
}

// The fixed seed makes every call return the same block. Literals take only 16 values and copies
// reach 3 to 4002 bytes back, so the coder finds matches; a literal is also the fallback while the
// block is shorter than the chosen distance.
Bytes MixedBlock() {
  std::mt19937 random(7);
  Bytes block;
  while (block.size() < 16384) {
    size_t back = 3 + random() % 4000;
    if (random() % 3 == 0 || block.size() < back) {
      block.push_back(static_cast<uint8_t>(random() % 16));
    } else {
      for (size_t i = random() % 20; i > 0; --i) {
        block.push_back(block[block.size() - back]);
      }
    }
  }
  block.resize(16384);
  return block;
}

TEST(DamagedBlocks, ChangedChecksumBytes) {
  Coder coder;
  // The second block is 12 bytes, too short to compress, so its length is negative and the
  // checksum of a stored block is covered as well.
  for (const Bytes& block : {MixedBlock(), Text("stored block")}) {
    int16_t length = 0;
    Bytes coded = coder.Compress(block, &length);
    size_t size = coded.size() - 4;
    for (size_t k = size; k < coded.size(); ++k) {
      Bytes bad = coded;
      bad[k] ^= 0x01;
      uint16_t n = 99;
      Decode(bad, length, &n);
      EXPECT_EQ(n, 0) << "byte " << k - size;
    }
  }
}

// Where a compressed payload's last group begins (its control word) and how many items
// it holds.
struct LastGroup {
  size_t control;
  int items;
};

// Walks the groups by item size alone, without decoding: 1 byte for a literal, 3 for a long run or
// long match, 2 for the short forms. The payload must be an undamaged compressed one, since the
// second control byte is read without a bounds check. For 25 times 'a' the result is control 0,
// items 1.
LastGroup FindLastGroup(const Bytes& payload) {
  LastGroup last{0, 0};
  size_t at = 0;
  while (at < payload.size()) {
    last = {at, 0};
    const uint16_t word = static_cast<uint16_t>(payload[at] | payload[at + 1] << 8);
    at += 2;
    for (int bit = 15; bit >= 0 && at < payload.size(); --bit, ++last.items) {
      const int kind = payload[at] >> 4;
      at += (word >> bit & 1) == 0 ? 1 : kind == 1 || kind == 2 ? 3 : 2;
    }
  }
  return last;
}

// The bits of the last control word behind the payload's end belong to no item: set to 1
// they change nothing. Bytes behind them do: a control word with no item behind it, or an
// item that those bits announce and the payload cuts off, is damage.
TEST(DamagedBlocks, UnusedBitsOfTheLastControlWord) {
  const Bytes blocks[] = {Bytes(25, 'a'), Repeat(Text("abc"), 7), Bytes(16384, 0), MixedBlock(),
                          Text("abcdefghijklmnopqrstuvwxyzABCDEF")};
  for (const Bytes& block : blocks) {
    SCOPED_TRACE(block.size());
    Coder coder;
    int16_t length = 0;
    const Bytes coded = coder.Compress(block, &length);
    ASSERT_GT(length, 0);
    Bytes payload(coded.begin(), coded.begin() + length);
    const Bytes checksum(coded.end() - 4, coded.end());
    auto decode = [&](const Bytes& p, uint16_t* n) {
      return Decode(p + checksum, static_cast<int16_t>(p.size()), n);
    };
    const LastGroup last = FindLastGroup(payload);
    uint16_t n = 99;
    // A full group has no unused bits, and an appended byte would start a new control word, so
    // this case is checked apart. The 32 distinct letters get here with two groups of 16 literals.
    if (last.items == 16) {
      EXPECT_EQ(decode(payload + Bytes{0x00, 0x00}, &n), Bytes());
      EXPECT_EQ(n, 0) << "a control word with no item behind it";
      continue;
    }
    // "abc" seven times has 3 literals and 6 matches, 9 items, which leaves 7 bits: the mask is
    // 0x007F and the word 0x1F80 becomes 0x1FFF.
    const uint16_t unused = static_cast<uint16_t>((1u << (16 - last.items)) - 1);
    payload[last.control] |= static_cast<uint8_t>(unused);
    payload[last.control + 1] |= static_cast<uint8_t>(unused >> 8);
    EXPECT_EQ(decode(payload, &n), block);
    EXPECT_EQ(n, block.size());
    decode(payload + Bytes{0x30}, &n);
    EXPECT_EQ(n, 0) << "a short match announced by the next bit, its distance cut off";
  }
}

// Every cut of a real payload, and random byte changes, under the sanitizers.
TEST(DamagedBlocks, CutAndChangedPayloads) {
  Coder coder;
  const Bytes block = MixedBlock();
  int16_t length = 0;
  const Bytes coded = coder.Compress(block, &length);
  ASSERT_GT(length, 0);
  const Bytes checksum(coded.end() - 4, coded.end());
  for (int16_t cut = 1; cut < length; ++cut) {
    Bytes source(coded.begin(), coded.begin() + cut);
    // The decoder looks for the checksum right behind the given length, so it has to move up to
    // the cut.
    source.insert(source.end(), checksum.begin(), checksum.end());
    uint16_t n = 99;
    Decode(source, cut, &n);
    ASSERT_EQ(n, 0) << "cut at " << cut;
  }
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    Bytes source = coded;
    for (int k = 1 + random() % 3; k > 0; --k) {
      source[random() % length] = static_cast<uint8_t>(random());
    }
    uint16_t n = 99;
    Bytes got = Decode(source, length, &n);
    // A change may write the value already there or touch only unused bits, so the whole block is
    // a valid result too; anything else must be refused.
    EXPECT_TRUE(n == 0 || got == block) << "round " << round;
  }
}

}  // namespace
}  // namespace keepsake
