/*
 * Turns a block into groups of up to 16 items, each group led by a control word whose bits tell
 * literals from coded runs and matches. At each position a run is tried first, then a match found
 * through the caller's hash table, then a literal. Short blocks, and those whose output grows too
 * near the input size, are stored as they are under a negative length. Both forms end with a
 * checksum of the plain bytes, and the table must be handed on from block to block to reproduce a
 * whole run.
 */
#include "tests/codec/reference_coder.h"

#include <cstddef>

namespace keepsake::reference {
namespace {

// For the bytes 97, 98, 99 the sum goes 97, then 195 ^ 1 = 194, then 293 ^ 2 = 295.
uint32_t Checksum(const std::vector<uint8_t>& block) {
  uint32_t s = 0;
  for (size_t i = 0; i < block.size(); ++i) {
    s += block[i];
    s ^= static_cast<uint16_t>(i);
  }
  return s;
}

void Append32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) {
    out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
}

Coded Stored(const std::vector<uint8_t>& block) {
  Coded c{static_cast<int16_t>(-static_cast<int>(block.size())), block};
  Append32(c.bytes, Checksum(block));
  return c;
}

}  // namespace

Coded Compress(const std::vector<uint8_t>& block, Table& table) {
  const int n = static_cast<int>(block.size());
  if (n <= 18) {
    return Stored(block);
  }
  std::vector<uint8_t> out(2, 0);
  size_t control = 0;
  int items = 0;
  uint16_t bits = 0;
  int pos = 0;
  while (pos < n) {
    if (items == 16) {
      out[control] = static_cast<uint8_t>(bits);
      out[control + 1] = static_cast<uint8_t>(bits >> 8);
      control = out.size();
      out.push_back(0);
      out.push_back(0);
      items = 0;
      bits = 0;
      // Tested only when a 17th item of a group chain opens a new control word, whose two bytes
      // already count. At n = 46 the limit is -2, so such a block is stored at its 17th item.
      // Table entries made so far remain.
      if (n >= 46 && static_cast<int>(out.size()) > n - 48) {
        return Stored(block);
      }
    }
    ++items;
    const uint8_t v = block[pos];
    int run = 0;
    while (pos + run < n && block[pos + run] == v && run < 4114) {
      ++run;
    }
    if (run >= 3) {
      if (run <= 18) {
        out.push_back(static_cast<uint8_t>(run - 3));
      } else {
        // A run of 100 leaves 81 = 5 * 16 + 1, written as 17, 5.
        out.push_back(static_cast<uint8_t>(16 + ((run - 19) & 15)));
        out.push_back(static_cast<uint8_t>((run - 19) >> 4));
      }
      out.push_back(v);
      bits = static_cast<uint16_t>((bits << 1) | 1);
      pos += run;
      continue;
    }
    if (n - pos >= 3) {
      const int b0 = block[pos], b1 = block[pos + 1], b2 = block[pos + 2];
      // Mixes three bytes into 12 bits: "abc" gives 0x162 ^ 0x636 = 0x754.
      const int h = (((b0 & 0x0F) * 256 + b1) ^ (b2 * 16 + b0 / 16)) & 4095;
      const int e = table.entries[h];
      table.entries[h] = pos;
      // An entry may come from an earlier block; it is compared with this block's bytes, so a
      // stale one can't yield a wrong match.
      if (e >= 0 && e < pos && pos - e <= 4098) {
        int len = 0;
        // The source must end before pos, so a match has a distance of at least its length and d
        // below can't be negative.
        while (e + len < pos && pos + len < n && block[e + len] == block[pos + len] && len < 271) {
          ++len;
        }
        if (len >= 3) {
          const int d = pos - e - 3;
          if (len <= 15) {
            out.push_back(static_cast<uint8_t>(len * 16 + (d & 15)));
            out.push_back(static_cast<uint8_t>(d >> 4));
          } else {
            out.push_back(static_cast<uint8_t>(32 + (d & 15)));
            out.push_back(static_cast<uint8_t>(d >> 4));
            out.push_back(static_cast<uint8_t>(len - 16));
          }
          bits = static_cast<uint16_t>((bits << 1) | 1);
          pos += len;
          continue;
        }
      }
    }
    out.push_back(v);
    bits = static_cast<uint16_t>(bits << 1);
    ++pos;
  }
  // Moves the last group's bits to the top: three literals and a match give 0001, stored as
  // 0x1000.
  bits = static_cast<uint16_t>(bits << (16 - items));
  out[control] = static_cast<uint8_t>(bits);
  out[control + 1] = static_cast<uint8_t>(bits >> 8);
  // The length is taken before the checksum is appended and so leaves it out.
  Coded c{static_cast<int16_t>(out.size()), out};
  Append32(c.bytes, Checksum(block));
  return c;
}

}  // namespace keepsake::reference
