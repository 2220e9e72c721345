// codec.h: compress, expand and check one block of at most 16384 bytes.
//
// Depends on nothing but the C++ standard library, so it can be checked on its own.
//
// Block and payload
//   A block is 1 to 16384 bytes. CompressBlock describes its payload by a signed length L:
//   L > 0 a compressed payload of L bytes, L < 0 a stored payload (the -L block bytes
//   unchanged); never 0. Behind the payload stand the 4 bytes of the block's checksum,
//   computed over the block itself, least significant byte first.
//
// Compressed form
//   Groups of a 16-bit control word (LSB first) and 1 to 16 items; bit 15 belongs to the
//   first item. Bit 0: a literal byte. Bit 1: a coded item whose first byte is H:N
//   (high and low nibble):
//     H = 0      N, V        N + 3 copies of V                        (3 to 18)
//     H = 1      16+N, M, V  M*16 + N + 19 copies of V                (19 to 4114)
//     H = 2      32+N, M, C  C + 16 bytes from M*16 + N + 3 back      (16 to 271)
//     H = 3..15  H:N, M      H bytes from M*16 + N + 3 back           (3 to 15)
//   Distances count back from the next byte to be produced (3 to 4098). The compressor
//   never writes a match longer than its distance.
//
// Buffers and bounds
//   CompressBlock: `input` holds the n-byte block (1 <= n <= 16384); `output` has room for
//   16388 bytes (payload of at most 16384 bytes and the checksum); `table` is the hash
//   table of `tableSize` 32-bit entries (a power of two; 4096 in a run). The table is all
//   zero when a run obtains it and is never cleared during the run: its entries, written
//   and read only by CompressBlock, remember earlier positions across blocks and files,
//   and that memory decides which items are chosen. All zero reads as empty. Output is
//   fixed to the byte for a given block and table. Never fails; allocates nothing.
//
//   ExpandBlock / DecodeBlock: `source` holds |length| payload bytes followed by the 4
//   checksum bytes; `destination` has room for 16384 bytes. Nothing is trusted: every read
//   stays inside the |length| payload bytes (and the 4 checksum bytes), every write inside
//   the 16384 destination bytes, every copy reads only bytes already produced. A payload
//   that would break one of these is damaged: ExpandBlock returns 0 and DecodeBlock
//   returns 0, as for a checksum that does not match. Bytes of the destination beyond the
//   returned length are unspecified.
#pragma once

#include <cstdint>

namespace keepsake {

inline constexpr uint16_t kBlockSize = 16384;
inline constexpr uint16_t kChecksumSize = 4;

// Compresses the n-byte block at input into output: |L| payload bytes, then the 4
// checksum bytes. Returns L (> 0 compressed, < 0 stored).
int16_t CompressBlock(const uint8_t* input, uint16_t n, uint8_t* output, uint32_t* table,
                      uint16_t tableSize);

// What compressing one block read of the table it was given, for checking the block against
// another table later (a block compressed ahead of its turn, from a guessed table). The
// coder touches a slot only by reading it and then writing the position of the read into
// it, so only a slot's first read sees the table it was given, and the slots written are
// the slots read. `before` is what that first read found, `after` what the block left.
struct FirstReads {
  struct Read {
    uint32_t before;
    uint32_t after;
    uint16_t slot;
    uint16_t pos;
  };
  uint16_t count;
  uint64_t seen[4096 / 64];
  Read reads[4096];
};

// CompressBlock, noting the first read of every slot in *reads. Same output, same table.
// The hash gives slots below 4096 whatever tableSize is.
int16_t CompressBlockNotingReads(const uint8_t* input, uint16_t n, uint8_t* output,
                                 uint32_t* table, uint16_t tableSize, FirstReads* reads);

// True when compressing the block at input from `table` would run exactly as the noted
// run did (both tables as the coder leaves them: see CompressBlock's table above): each first read finds what it found, or both entries give no candidate at its
// position (empty, out of reach, or three bytes that differ). Then the output is the noted
// run's to the byte, and TakeWrites brings `table` to the state that CompressBlock would
// leave in it.
bool FirstReadsHold(const FirstReads& reads, const uint8_t* input, const uint32_t* table);
void TakeWrites(const FirstReads& reads, uint32_t* table);

// Expands a compressed payload of length bytes (length > 0) into destination. Returns the
// number of bytes produced, or 0 for a damaged payload or length <= 0. Damaged: an item
// cut off, a copy from before the block's start, more than 16384 bytes, and a control
// word with no item behind it (the compressor writes one only before an item). The
// payload's end ends the last group: the bits of its control word that belong to no
// item are not looked at (the compressor leaves them 0, but a 1 there is no damage).
uint16_t ExpandBlock(const uint8_t* source, int16_t length, uint8_t* destination);

// Re-creates the block of a payload of signed length `length` (as from CompressBlock) and
// checks it against the stored checksum behind the payload. Returns the block length, or
// 0 when length is 0, the payload is damaged, or the checksum does not match.
uint16_t DecodeBlock(const uint8_t* source, int16_t length, uint8_t* destination);

// Writes the 4-byte checksum of the n bytes at data to place.
void StoreChecksum(const uint8_t* data, uint16_t n, uint8_t* place);

// n when the checksum of the n bytes at data equals the 4 bytes at stored, else 0.
uint16_t VerifyChecksum(const uint8_t* data, uint16_t n, const uint8_t* stored);

// The checksum of n bytes as the two functions above compute it: in bit-sliced form with
// AVX2 where the CPU has it (chosen once, at load time), else in the portable scalar form,
// which BlockChecksumPortable always takes. The two give the same value for every input.
uint32_t BlockChecksum(const uint8_t* data, uint16_t n);
uint32_t BlockChecksumPortable(const uint8_t* data, uint16_t n);
bool VectorChecksumAvailable();

}  // namespace keepsake
