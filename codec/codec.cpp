// codec.cpp: the block coder, its decoder and the block checksum (contract in codec.h).
#include "codec/codec.h"

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KEEPSAKE_VECTOR_CHECKSUM 1
#endif

// The helpers are inlined in every build (the command's -O2 as well as the benchmark's -O3).
#if defined(__GNUC__) || defined(__clang__)
#define KEEPSAKE_INLINE [[gnu::always_inline]] inline
#else
#define KEEPSAKE_INLINE inline
#endif

namespace keepsake {
namespace {

constexpr uint16_t kStoredLimit = 18;    // blocks up to this length are always stored
constexpr uint16_t kCheckedFrom = 46;    // from this length a payload never outgrows its block
constexpr int kGroupMargin = 48;         // sixteen items of at most three bytes
constexpr uint32_t kShortRunMax = 18;
constexpr uint32_t kLongRunMax = 4114;
constexpr uint32_t kShortMatchMax = 15;
constexpr uint32_t kLongMatchMax = 271;
constexpr uint32_t kMinItem = 3;
constexpr uint32_t kWindow = 4096;       // distances 3 to 4098, stored as distance - 3

// A table entry is position + kEntryBias, so that (position + kEntryBias - entry - 3) lies
// below kWindow exactly for a candidate 3 to 4098 bytes back: an empty (0) entry, one not
// yet reached (at or after the position) and one too far back all fall outside in one test.
constexpr uint32_t kEntryBias = 0x10000;

KEEPSAKE_INLINE uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

KEEPSAKE_INLINE void Store16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Length of the common prefix of a and b, at most limit bytes.
KEEPSAKE_INLINE uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t len = 0;
  while (len + 8 <= limit) {
    uint64_t diff = Load64(a + len) ^ Load64(b + len);
    if (diff != 0) {
      return len + static_cast<uint32_t>(std::countr_zero(diff)) / 8;
    }
    len += 8;
  }
  while (len < limit && a[len] == b[len]) {
    ++len;
  }
  return len;
}

// Number of bytes from p on, at most limit, that equal p[0]; the caller knows p[1], p[2].
KEEPSAKE_INLINE uint32_t RunLength(const uint8_t* p, uint32_t limit) {
  uint64_t pattern = 0x0101010101010101ULL * p[0];
  uint32_t len = kMinItem;
  while (len + 8 <= limit) {
    uint64_t diff = Load64(p + len) ^ pattern;
    if (diff != 0) {
      return len + static_cast<uint32_t>(std::countr_zero(diff)) / 8;
    }
    len += 8;
  }
  while (len < limit && p[len] == p[0]) {
    ++len;
  }
  return len;
}

// Carries the checksum s of data[0, from) on over data[from, to). Each step needs the one
// before, so callers run it in slices between other work, which then overlaps it.
KEEPSAKE_INLINE uint32_t ChecksumOn(const uint8_t* data, uint32_t from, uint32_t to, uint32_t s) {
  for (uint32_t i = from; i < to; ++i) {
    s = (s + data[i]) ^ i;
  }
  return s;
}

#if KEEPSAKE_VECTOR_CHECKSUM
// The checksum in bit-sliced form, with AVX2, over whole groups of 256 bytes. Bit k of the sum takes,
// at each position, s_k ^= b_k ^ c_(k-1) ^ i_k, with the carry c_k = maj(s_k, b_k, c_(k-1))
// out of it. Given the carries of the plane below, plane k over 64 positions is a prefix
// XOR of b_k ^ c_(k-1) ^ i_k, flipped as a whole by the plane's bit before the first. Four
// 64-byte chunks stand in the four lanes of a vector; a lane's starting bit is the one
// before it ended with, a scan of four bits per plane. Positions are below 16384, so bits
// 14 and up only count the carries out of bit 13. Starts at position 0 with the sum s.
//
// The planes of the bytes: bit 7 of every byte is a movemask, and adding a byte to itself
// moves the next bit up.
alignas(32) constexpr uint64_t kLaneMasks[16][4] = {
    {0, 0, 0, 0}, {~0ull, 0, 0, 0}, {0, ~0ull, 0, 0}, {~0ull, ~0ull, 0, 0},
    {0, 0, ~0ull, 0}, {~0ull, 0, ~0ull, 0}, {0, ~0ull, ~0ull, 0}, {~0ull, ~0ull, ~0ull, 0},
    {0, 0, 0, ~0ull}, {~0ull, 0, 0, ~0ull}, {0, ~0ull, 0, ~0ull}, {~0ull, ~0ull, 0, ~0ull},
    {0, 0, ~0ull, ~0ull}, {~0ull, 0, ~0ull, ~0ull}, {0, ~0ull, ~0ull, ~0ull}, {~0ull, ~0ull, ~0ull, ~0ull},
};
// Bit j of plane k of the position j within a 64-byte chunk, k = 0 to 5.
constexpr uint64_t kPositionPlanes[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull,
                                         0xF0F0F0F0F0F0F0F0ull, 0xFF00FF00FF00FF00ull,
                                         0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};

// The work goes plane by plane over the whole block, not group by group: within a plane,
// one group hangs on the one before only through the plane's starting bit (a parity, one
// scalar step), so the groups' vector work overlaps instead of waiting on a chain of
// fourteen planes. The byte planes and the carries of the plane below wait in two tables.
// Both forms are compiled for CPUs with the carry-less multiply; the one without it uses no
// instruction beyond AVX2 and runs where that is all there is.
#define KEEPSAKE_VECTOR_TARGET __attribute__((target("avx2,popcnt,pclmul,vpclmulqdq")))

template <bool kCarryless>
KEEPSAKE_VECTOR_TARGET __attribute__((always_inline)) inline __m256i PrefixXor(__m256i x) {
  if constexpr (kCarryless) {
    // The low half of a carry-less product with all ones is the prefix XOR.
    const __m256i ones = _mm256_set1_epi64x(-1);
    return _mm256_unpacklo_epi64(_mm256_clmulepi64_epi128(x, ones, 0x00),
                                 _mm256_clmulepi64_epi128(x, ones, 0x01));
  } else {
    x = _mm256_xor_si256(x, _mm256_slli_epi64(x, 1));
    x = _mm256_xor_si256(x, _mm256_slli_epi64(x, 2));
    x = _mm256_xor_si256(x, _mm256_slli_epi64(x, 4));
    x = _mm256_xor_si256(x, _mm256_slli_epi64(x, 8));
    x = _mm256_xor_si256(x, _mm256_slli_epi64(x, 16));
    return _mm256_xor_si256(x, _mm256_slli_epi64(x, 32));
  }
}

template <bool kCarryless>
KEEPSAKE_VECTOR_TARGET uint32_t ChecksumPlanes(const uint8_t* data, uint32_t groups, uint32_t s) {
  constexpr uint32_t kMostGroups = kBlockSize / 256;
  alignas(32) uint32_t planes[8][kMostGroups][8];  // [plane][group][chunk halves]
  alignas(32) __m256i carries[kMostGroups];
  for (uint32_t group = 0; group < groups; ++group) {
    const uint8_t* const p = data + group * 256u;
    for (int half = 0; half < 8; ++half) {
      __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
      for (int k = 7; k >= 0; --k) {
        planes[k][group][half] = static_cast<uint32_t>(_mm256_movemask_epi8(bytes));
        bytes = _mm256_add_epi8(bytes, bytes);
      }
    }
    carries[group] = _mm256_setzero_si256();
  }
  uint32_t low = s & 0x3FFF;  // bits 0 to 13, one per plane
  uint32_t high = s >> 14;    // bits 14 and up, a count
  const __m256i one = _mm256_set1_epi64x(1);
#pragma GCC unroll 14
  for (int k = 0; k < 14; ++k) {
    uint32_t start = (low >> k) & 1;
    for (uint32_t group = 0; group < groups; ++group) {
      const __m256i b = k < 8 ? _mm256_load_si256(reinterpret_cast<const __m256i*>(planes[k][group]))
                              : _mm256_setzero_si256();
      __m256i position;
      if (k < 6) {
        position = _mm256_set1_epi64x(static_cast<int64_t>(kPositionPlanes[k]));
      } else if (k == 6) {
        position = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLaneMasks[0b1010]));
      } else if (k == 7) {
        position = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLaneMasks[0b1100]));
      } else {
        position = _mm256_set1_epi64x(-static_cast<int64_t>(((group * 256u) >> k) & 1));
      }
      const __m256i carry = carries[group];
      __m256i x = _mm256_xor_si256(_mm256_xor_si256(b, carry), position);
      x = PrefixXor<kCarryless>(x);
      // Bit 63 of each lane: the parity of its 64 steps; the lanes' starting bits follow.
      const uint32_t parity = static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(x)));
      uint32_t upTo = parity ^ (parity << 1);
      upTo ^= upTo << 2;
      const uint32_t starts = ((upTo << 1) ^ (0u - start)) & 0xF;
      start ^= (upTo >> 3) & 1;
      const __m256i flip = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLaneMasks[starts]));
      const __m256i after = _mm256_xor_si256(x, flip);
      const __m256i before = _mm256_or_si256(_mm256_slli_epi64(after, 1), _mm256_and_si256(flip, one));
      carries[group] = _mm256_or_si256(_mm256_and_si256(before, _mm256_or_si256(b, carry)),
                                       _mm256_and_si256(b, carry));
    }
    low = (low & ~(1u << k)) | (start << k);
  }
  for (uint32_t group = 0; group < groups; ++group) {
    const __m256i carry = carries[group];
    high += static_cast<uint32_t>(
        __builtin_popcountll(static_cast<uint64_t>(_mm256_extract_epi64(carry, 0))) +
        __builtin_popcountll(static_cast<uint64_t>(_mm256_extract_epi64(carry, 1))) +
        __builtin_popcountll(static_cast<uint64_t>(_mm256_extract_epi64(carry, 2))) +
        __builtin_popcountll(static_cast<uint64_t>(_mm256_extract_epi64(carry, 3))));
  }
  return (high << 14) | low;
}

using VectorForm = uint32_t (*)(const uint8_t*, uint32_t, uint32_t);

// AVX2, with the 256-bit carry-less multiply where there is one; null: the scalar form.
VectorForm DetectVectorChecksum() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("popcnt")) return nullptr;
  return __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul")
             ? ChecksumPlanes<true>
             : ChecksumPlanes<false>;
}
const VectorForm kVectorForm = DetectVectorChecksum();
const bool kVectorChecksum = kVectorForm != nullptr;
#else
constexpr bool kVectorChecksum = false;
#endif

// The checksum of data[0, n): the vector form for the whole 256-byte groups of the first
// 16384 bytes where the CPU has it, the scalar form for the rest.
KEEPSAKE_INLINE uint32_t Checksum(const uint8_t* data, uint32_t n) {
#if KEEPSAKE_VECTOR_CHECKSUM
  if (kVectorChecksum) {
    const uint32_t groups = (n < kBlockSize ? n : kBlockSize) / 256;
    return ChecksumOn(data, groups * 256, n, kVectorForm(data, groups, 0));
  }
#endif
  return ChecksumOn(data, 0, n, 0);
}

KEEPSAKE_INLINE void Store32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) {
    p[k] = static_cast<uint8_t>(v >> (8 * k));
  }
}

KEEPSAKE_INLINE uint32_t Load32LE(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The block as a stored payload, with its checksum behind it: sum is the checksum of the
// first summed bytes, already carried that far.
KEEPSAKE_INLINE int16_t StoreBlock(const uint8_t* input, uint16_t n, uint8_t* output, uint32_t summed,
                                   uint32_t sum) {
  std::memcpy(output, input, n);
  Store32(output + n, summed == 0 ? Checksum(input, n) : ChecksumOn(input, summed, n, sum));
  return static_cast<int16_t>(-n);
}

// Where the coder stands: the next block position, the next output byte, and the current
// group's control bits behind a marker 1 that reaches bit 16 with the sixteenth item.
struct Cursor {
  uint32_t pos;
  uint8_t* out;
  uint32_t bits;
};

constexpr uint32_t kGroupFull = 1u << 16;
constexpr uint32_t kFastReach = 9;  // FastItem reads 8 bytes at the position and the next
constexpr uint32_t kSumStep = 4;    // checksum bytes carried on per item

static_assert(std::endian::native == std::endian::little, "byte order of the word loads");

// The hash of the three bytes b0 b1 b2 held in the low 24 bits of w.
KEEPSAKE_INLINE uint32_t HashOf(uint32_t w) {
  const uint32_t b0 = w & 0xFF;
  const uint32_t b1 = (w >> 8) & 0xFF;
  const uint32_t b2 = (w >> 16) & 0xFF;
  return (((b0 & 0x0F) << 8) | b1) ^ ((b2 << 4) | (b0 >> 4));
}

KEEPSAKE_INLINE void PutLiteral(Cursor& c, uint8_t value) {
  *c.out++ = value;
  c.bits <<= 1;
  ++c.pos;
}

KEEPSAKE_INLINE void PutRun(Cursor& c, uint32_t count, uint8_t value) {
  if (count <= kShortRunMax) {
    c.out[0] = static_cast<uint8_t>(count - 3);
    c.out[1] = value;
    c.out += 2;
  } else {
    const uint32_t m = count - 19;
    c.out[0] = static_cast<uint8_t>(16 + (m & 15));
    c.out[1] = static_cast<uint8_t>(m >> 4);
    c.out[2] = value;
    c.out += 3;
  }
  c.bits = (c.bits << 1) | 1;
  c.pos += count;
}

// A match of len bytes, d = distance - 3. Both forms are built and one 4-byte store writes
// either; the bytes past the item are overwritten by what follows. The payload never
// outgrows max(n, 51) bytes, so the store stays inside the output's 16388.
KEEPSAKE_INLINE void PutMatch(Cursor& c, uint32_t len, uint32_t d) {
  const uint32_t isLong = len > kShortMatchMax;
  const uint32_t first = (isLong ? 32 : len << 4) | (d & 15);
  Store32(c.out, first | ((d >> 4) << 8) | ((len - 16) << 16));
  c.out += 2 + isLong;
  c.bits = (c.bits << 1) | 1;
  c.pos += len;
}

// Four checksum steps, over p[0..3] at block positions i to i + 3.
KEEPSAKE_INLINE uint32_t ChecksumStep(const uint8_t* p, uint32_t i, uint32_t s) {
  s = (s + p[0]) ^ i;
  s = (s + p[1]) ^ (i + 1);
  s = (s + p[2]) ^ (i + 2);
  return (s + p[3]) ^ (i + 3);
}

// What FastItem needs first at a position: its 8 bytes, their hash and the table entry
// there. The one for the next position is fetched before this one's item is decided, so
// after a literal the next item starts with its candidate already loaded.
struct Probe {
  uint64_t w;
  uint32_t h;
  uint32_t entry;
};

KEEPSAKE_INLINE Probe ProbeAt(const uint8_t* input, uint32_t pos, const uint32_t* table, uint32_t mask) {
  const uint64_t w = Load64(input + pos);
  const uint32_t h = HashOf(static_cast<uint32_t>(w)) & mask;
  return {w, h, table[h]};
}

// One item from a position with at least kFastReach bytes to the end of the block; p is
// the probe of the position, and of the next one on return. All tests come from the one
// 8-byte word: the run test, the hash and the match length.
template <class Reads>
KEEPSAKE_INLINE void FastItem(const uint8_t* input, uint32_t n, uint32_t fastEnd, uint32_t* table,
                              uint32_t mask, Cursor& c, Probe& p, Reads& reads) {
  const uint8_t* const here = input + c.pos;
  const uint64_t w = p.w;
  // Bytes 1 and 2 equal to byte 0: the 16 bits of w ^ (w >> 8) above byte 0's are zero.
  if (__builtin_expect(((w ^ (w >> 8)) & 0xFFFF) == 0, 0)) {
    const uint32_t rest = n - c.pos;
    PutRun(c, RunLength(here, rest < kLongRunMax ? rest : kLongRunMax), here[0]);
    p = ProbeAt(input, c.pos < fastEnd ? c.pos : fastEnd, table, mask);
    return;
  }
  const uint32_t d = c.pos + kEntryBias - 3 - p.entry;
  Probe next = ProbeAt(input, c.pos + 1, table, mask);
  reads.Note(p.h, c.pos, p.entry);
  table[p.h] = c.pos + kEntryBias;
  next.entry = next.h == p.h ? c.pos + kEntryBias : next.entry;
  // Without a usable candidate the compare runs against the position itself and the
  // length is cut to a distance of 0. The compiler makes this a branch, which measures
  // faster than a select here: the frequent far or empty candidate skips the compare.
  const uint32_t distance = d < kWindow ? d + 3 : 0;
  const uint8_t* const from = here - distance;
  uint32_t len = static_cast<uint32_t>(std::countr_zero(Load64(from) ^ w)) / 8;
  len = len < distance ? len : distance;
  if (len < kMinItem) {
    PutLiteral(c, static_cast<uint8_t>(w));
    p = next;
    return;
  }
  if (__builtin_expect(len == 8 && distance > 8, 0)) {
    const uint32_t rest = n - c.pos;
    const uint32_t most = distance < rest ? distance : rest;
    len += CommonLength(from + 8, here + 8, (most < kLongMatchMax ? most : kLongMatchMax) - 8);
  }
  PutMatch(c, len, d);
  p = ProbeAt(input, c.pos < fastEnd ? c.pos : fastEnd, table, mask);
}

// One item from a position near the end of the block, byte by byte.
template <class Reads>
KEEPSAKE_INLINE void TailItem(const uint8_t* input, uint32_t n, uint32_t* table, uint32_t mask, Cursor& c,
                              Reads& reads) {
  const uint8_t* const here = input + c.pos;
  const uint32_t rest = n - c.pos;
  if (rest >= kMinItem) {
    const uint8_t b0 = here[0];
    const uint8_t b1 = here[1];
    const uint8_t b2 = here[2];
    if (b0 == b1 && b0 == b2) {
      PutRun(c, RunLength(here, rest), b0);
      return;
    }
    const uint32_t want = b0 | (b1 << 8) | (static_cast<uint32_t>(b2) << 16);
    const uint32_t h = HashOf(want) & mask;
    reads.Note(h, c.pos, table[h]);
    const uint32_t d = c.pos + kEntryBias - 3 - table[h];
    table[h] = c.pos + kEntryBias;
    if (d < kWindow) {
      const uint32_t distance = d + 3;
      const uint8_t* const from = here - distance;
      const uint32_t seen = from[0] | (from[1] << 8) | (static_cast<uint32_t>(from[2]) << 16);
      if (seen == want) {
        const uint32_t most = distance < rest ? distance : rest;
        PutMatch(c, kMinItem + CommonLength(from + kMinItem, here + kMinItem, most - kMinItem), d);
        return;
      }
    }
  }
  PutLiteral(c, here[0]);
}

}  // namespace

namespace {

// CompressBlock's work. With kSum the checksum is carried a few bytes per item, so that its
// chain of dependent steps overlaps the item work (the scalar form); without, the vector
// form computes it once at the end. An abandoned block keeps what was carried.
template <bool kSum, class Reads>
int16_t Compress(const uint8_t* input, uint16_t n, uint8_t* output, uint32_t* table,
                 uint16_t tableSize, Reads& reads) {
  if (n <= kStoredLimit) {
    return StoreBlock(input, n, output, 0, 0);
  }
  const uint32_t mask = static_cast<uint32_t>(tableSize) - 1;
  const int limit = n >= kCheckedFrom ? n - kGroupMargin : n + kGroupMargin;
  const uint32_t fastEnd = n - kFastReach;  // n > kStoredLimit >= kFastReach
  uint8_t* control = output;
  Cursor c{0, output + 2, 1};
  uint32_t sum = 0;
  uint32_t summed = 0;
  Probe p = ProbeAt(input, 0, table, mask);
  for (;;) {
    do {
      if (__builtin_expect(c.pos <= fastEnd, 1)) {
        FastItem(input, n, fastEnd, table, mask, c, p, reads);
      } else {
        TailItem(input, n, table, mask, c, reads);
      }
      if constexpr (kSum) {
        if (__builtin_expect(summed + kSumStep <= n, 1)) {
          sum = ChecksumStep(input + summed, summed, sum);
          summed += kSumStep;
        }
      }
    } while (c.bits < kGroupFull && c.pos < n);
    if (c.pos >= n) {
      break;
    }
    Store16(control, static_cast<uint16_t>(c.bits));
    control = c.out;
    c.out += 2;
    c.bits = 1;
    if (c.out - output > limit) {
      return StoreBlock(input, n, output, summed, sum);
    }
  }
  // The marker bit stands just above the last group's items; move its first item to bit 15.
  const int items = std::bit_width(c.bits) - 1;
  Store16(control, static_cast<uint16_t>(c.bits << (16 - items)));
  Store32(c.out, kSum ? ChecksumOn(input, summed, n, sum) : Checksum(input, n));
  return static_cast<int16_t>(c.out - output);
}

// The plain coder notes nothing.
struct NoReads {
  KEEPSAKE_INLINE void Note(uint32_t, uint32_t, uint32_t) {}
};

// Notes the first access of each slot, which is always a read (every read of a slot is
// followed by the write of the same position into it).
struct FirstReadNotes {
  FirstReads& r;
  KEEPSAKE_INLINE void Note(uint32_t slot, uint32_t pos, uint32_t value) {
    uint64_t& word = r.seen[slot / 64];
    const uint64_t bit = uint64_t{1} << (slot % 64);
    if (word & bit) return;
    word |= bit;
    r.reads[r.count++] = {value, 0, static_cast<uint16_t>(slot), static_cast<uint16_t>(pos)};
  }
};

template <class Reads>
int16_t CompressWith(const uint8_t* input, uint16_t n, uint8_t* output, uint32_t* table,
                     uint16_t tableSize, Reads& reads) {
  return kVectorChecksum ? Compress<false>(input, n, output, table, tableSize, reads)
                         : Compress<true>(input, n, output, table, tableSize, reads);
}

// True when the entry gives no candidate at pos: empty, out of reach, or its first three
// bytes differ from those at pos (the coder then writes a literal, as without one).
bool NoCandidate(const uint8_t* input, uint32_t pos, uint32_t entry) {
  const uint32_t d = pos + kEntryBias - 3 - entry;
  if (d >= kWindow) return true;
  const uint8_t* from = input + pos - (d + 3);
  return from[0] != input[pos] || from[1] != input[pos + 1] || from[2] != input[pos + 2];
}

}  // namespace

int16_t CompressBlock(const uint8_t* input, uint16_t n, uint8_t* output, uint32_t* table,
                      uint16_t tableSize) {
  NoReads none;
  return CompressWith(input, n, output, table, tableSize, none);
}

int16_t CompressBlockNotingReads(const uint8_t* input, uint16_t n, uint8_t* output,
                                 uint32_t* table, uint16_t tableSize, FirstReads* reads) {
  reads->count = 0;
  std::memset(reads->seen, 0, sizeof reads->seen);
  FirstReadNotes notes{*reads};
  int16_t length = CompressWith(input, n, output, table, tableSize, notes);
  for (uint16_t i = 0; i < reads->count; ++i) {
    reads->reads[i].after = table[reads->reads[i].slot];
  }
  return length;
}

bool FirstReadsHold(const FirstReads& reads, const uint8_t* input, const uint32_t* table) {
  for (uint16_t i = 0; i < reads.count; ++i) {
    const FirstReads::Read& read = reads.reads[i];
    const uint32_t now = table[read.slot];
    if (now != read.before &&
        !(NoCandidate(input, read.pos, read.before) && NoCandidate(input, read.pos, now))) {
      return false;
    }
  }
  return true;
}

void TakeWrites(const FirstReads& reads, uint32_t* table) {
  for (uint16_t i = 0; i < reads.count; ++i) {
    table[reads.reads[i].slot] = reads.reads[i].after;
  }
}

namespace {

// The length produced; with kSum the checksum is carried to the end of it first.
template <bool kSum>
uint16_t Finish(const uint8_t* destination, const uint8_t* out, uint32_t summed, uint32_t* sum) {
  const uint32_t produced = static_cast<uint32_t>(out - destination);
  if constexpr (kSum) {
    *sum = ChecksumOn(destination, summed, produced, *sum);
  }
  return static_cast<uint16_t>(produced);
}

// Input that makes a group fast: behind its control word, a whole group of sixteen 3-byte
// items and a 16-byte copy from any of its literals stay inside the payload.
constexpr std::ptrdiff_t kFastGroupInput = 16 * 3 + 16;
// Output room that makes a step fast: 16 literal bytes, then the longest match in 16-byte
// pieces (272 bytes).
constexpr std::ptrdiff_t kFastStepRoom = 16 + (kLongMatchMax + 15) / 16 * 16;

// 16 bytes from from to to through a register: exact for the bytes before from + distance
// even when the two overlap (a match copies only bytes already produced).
KEEPSAKE_INLINE void Copy16(uint8_t* to, const uint8_t* from) {
  uint8_t piece[16];
  std::memcpy(piece, from, 16);
  std::memcpy(to, piece, 16);
}

// ExpandBlock's work; with kSum it also carries the checksum of the output in *sum, one
// group behind the decoding so that the two overlap. In a group whose input lies wholly
// inside the payload, a step with room behind it for the longest item goes without any
// check of input or output: the literals up to the next coded item in one 16-byte copy, a
// short match in one 16-byte load and store, a long match in 16-byte pieces, a run in
// 16-byte stores. Every other step is checked byte for byte. A match that reaches before
// the start of the block is damage (0) either way; one longer than its distance (the coder
// never writes one) is copied byte by byte, as the format's definition says.
template <bool kSum>
uint16_t Expand(const uint8_t* source, int16_t length, uint8_t* destination, uint32_t* sum) {
  if (length <= 0 || length > kBlockSize) {
    return 0;
  }
  uint32_t summed = 0;
  const uint8_t* in = source;
  const uint8_t* const inEnd = source + length;
  uint8_t* out = destination;
  uint8_t* const outEnd = destination + kBlockSize;
  while (in < inEnd) {
    if constexpr (kSum) {
      const uint32_t produced = static_cast<uint32_t>(out - destination);
      *sum = ChecksumOn(destination, summed, produced, *sum);
      summed = produced;
    }
    if (inEnd - in < 2) {
      return 0;
    }
    // The control word's bits, first item at bit 31, with a stop bit behind the sixteenth.
    uint32_t bits = (static_cast<uint32_t>(in[0] | (in[1] << 8)) << 16) | 0x8000;
    in += 2;
    // A control word is written only with an item behind it.
    if (in == inEnd) {
      return 0;
    }
    uint32_t left = 16;
    const bool wholeGroup = inEnd - in >= kFastGroupInput;
    while (left > 0) {
      if (__builtin_expect(wholeGroup && outEnd - out >= kFastStepRoom, 1)) {
        // The literals up to the next coded item: none, or at most 16 (the stop bit ends
        // the count), in one copy; the surplus is overwritten later.
        const uint32_t literals = static_cast<uint32_t>(std::countl_zero(bits));
        Copy16(out, in);
        in += literals;
        out += literals;
        left -= literals;
        if (left == 0) {
          break;
        }
        bits <<= literals + 1;
        --left;
        const uint32_t first = in[0];
        const uint32_t kind = first >> 4;
        const uint32_t low = first & 15;
        if (__builtin_expect(kind >= 3, 1)) {
          const uint32_t distance = (static_cast<uint32_t>(in[1]) << 4) + low + 3;
          in += 2;
          if (distance > static_cast<uint32_t>(out - destination)) {
            return 0;
          }
          const uint8_t* from = out - distance;
          if (__builtin_expect(kind <= distance, 1)) {
            Copy16(out, from);
          } else {
            for (uint32_t i = 0; i < kind; ++i) out[i] = from[i];
          }
          out += kind;
        } else if (kind == 2) {
          const uint32_t distance = (static_cast<uint32_t>(in[1]) << 4) + low + 3;
          const uint32_t count = in[2] + 16u;
          in += 3;
          if (distance > static_cast<uint32_t>(out - destination)) {
            return 0;
          }
          const uint8_t* from = out - distance;
          if (__builtin_expect(count <= distance, 1)) {
            // distance >= count >= 16: each piece reads only bytes already produced.
            for (uint32_t done = 0; done < count; done += 16) {
              std::memcpy(out + done, from + done, 16);
            }
          } else {
            for (uint32_t i = 0; i < count; ++i) out[i] = from[i];
          }
          out += count;
        } else {
          const uint64_t room = static_cast<uint64_t>(outEnd - out);
          uint32_t count;
          uint8_t value;
          if (kind == 0) {
            count = low + 3;
            value = in[1];
            in += 2;
          } else {
            count = (static_cast<uint32_t>(in[1]) << 4) + low + 19;
            value = in[2];
            in += 3;
            if (count > room) {
              return 0;
            }
          }
          uint8_t pattern[16];
          std::memset(pattern, value, 16);
          if (count + 16 <= room) {
            for (uint32_t done = 0; done < count; done += 16) {
              std::memcpy(out + done, pattern, 16);
            }
          } else {
            std::memset(out, value, count);
          }
          out += count;
        }
        continue;
      }
      // The careful way, one step at a time near the ends of the payload and the block.
      // The payload's end ends the block: the bits of the last control word behind it
      // belong to no item, whatever they hold.
      if (in == inEnd) {
        break;
      }
      const uint32_t literals = static_cast<uint32_t>(std::countl_zero(bits));
      if (literals > 0) {
        const uint32_t have = static_cast<uint32_t>(inEnd - in);
        const uint32_t take = literals < have ? literals : have;
        if (take > static_cast<uint32_t>(outEnd - out)) {
          return 0;
        }
        std::memcpy(out, in, take);
        in += take;
        out += take;
        bits <<= take;
        left -= take;
        continue;
      }
      bits <<= 1;
      --left;
      const uint32_t first = *in++;
      const uint32_t kind = first >> 4;
      const uint32_t low = first & 15;
      const uint32_t need = (kind == 1 || kind == 2) ? 2 : 1;
      if (static_cast<uint32_t>(inEnd - in) < need) {
        return 0;
      }
      const uint32_t room = static_cast<uint32_t>(outEnd - out);
      if (kind < 2) {
        uint32_t count;
        uint8_t value;
        if (kind == 0) {
          count = low + 3;
          value = in[0];
        } else {
          count = (static_cast<uint32_t>(in[0]) << 4) + low + 19;
          value = in[1];
        }
        in += need;
        if (count > room) {
          return 0;
        }
        std::memset(out, value, count);
        out += count;
        continue;
      }
      const uint32_t distance = (static_cast<uint32_t>(in[0]) << 4) + low + 3;
      const uint32_t count = kind == 2 ? in[1] + 16u : kind;
      in += need;
      if (count > room || distance > static_cast<uint32_t>(out - destination)) {
        return 0;
      }
      const uint8_t* from = out - distance;
      for (uint32_t i = 0; i < count; ++i) {
        out[i] = from[i];
      }
      out += count;
    }
  }
  return Finish<kSum>(destination, out, summed, sum);
}

}  // namespace

uint16_t ExpandBlock(const uint8_t* source, int16_t length, uint8_t* destination) {
  return Expand<false>(source, length, destination, nullptr);
}

uint16_t DecodeBlock(const uint8_t* source, int16_t length, uint8_t* destination) {
  uint16_t n;
  uint32_t sum = 0;
  if (length < 0) {
    if (length < -static_cast<int>(kBlockSize)) {
      return 0;
    }
    n = static_cast<uint16_t>(-length);
    std::memcpy(destination, source, n);
    sum = Checksum(destination, n);
  } else if (kVectorChecksum) {
    n = Expand<false>(source, length, destination, nullptr);
    if (n == 0) {
      return 0;
    }
    sum = Checksum(destination, n);
  } else {
    // The scalar form runs in slices between the decoder's groups, so that the two overlap.
    n = Expand<true>(source, length, destination, &sum);
    if (n == 0) {
      return 0;
    }
  }
  return sum == Load32LE(source + (length < 0 ? -length : length)) ? n : 0;
}

void StoreChecksum(const uint8_t* data, uint16_t n, uint8_t* place) {
  Store32(place, Checksum(data, n));
}

uint16_t VerifyChecksum(const uint8_t* data, uint16_t n, const uint8_t* stored) {
  return Checksum(data, n) == Load32LE(stored) ? n : 0;
}

uint32_t BlockChecksum(const uint8_t* data, uint16_t n) { return Checksum(data, n); }

uint32_t BlockChecksumPortable(const uint8_t* data, uint16_t n) { return ChecksumOn(data, 0, n, 0); }

bool VectorChecksumAvailable() { return kVectorChecksum; }

}  // namespace keepsake
