// ahead.h: blocks compressed ahead of their turn on a pool of threads, taken back in order
// with the same bytes and the same table as the one-thread coder leaves.
//
// The hash table carries from block to block, so a block cannot be compressed on its own.
// A block the caller expects to come (its bytes put at Room(), then Expect) is compressed
// on a worker from a guess: the caller's table as it stood when the block was expected,
// brought on by compressing the block expected just before it. The worker notes the first
// read of every slot (codec.h, FirstReads). When the caller's turn comes, Compress takes
// the oldest expected block: when its bytes are the block's and every first read holds on
// the caller's true table, the worker's output is CompressBlock's to the byte, and the
// table is brought up to date from the noted writes; otherwise the block is compressed
// again here. A block whose bytes are not the expected ones drops every expectation.
//
// Contract: one caller thread makes every call; the workers touch only the pool's own
// memory, which is obtained once, at construction; no lock (pool.h). Compress gives what
// CompressBlock(input, n, output, table, 4096) gives, whatever was expected before it.
#pragma once

#include <cstdint>
#include <memory>

#include "codec/codec.h"
#include "codec/pool.h"

namespace keepsake {

class CompressAhead {
 public:
  // `workers` threads (at least 1), up to `depth` blocks expected at once (at least 1).
  CompressAhead(unsigned workers, unsigned depth);
  ~CompressAhead();
  CompressAhead(const CompressAhead&) = delete;
  CompressAhead& operator=(const CompressAhead&) = delete;

  // Room for the bytes of one more expected block (16388 bytes), or null while `depth`
  // blocks are expected.
  uint8_t* Room();
  // The n bytes (1 to 16384) put at Room() are the block expected after those expected
  // already; table (4096 entries) is the caller's table now, copied.
  void Expect(uint16_t n, const uint32_t* table);
  // The bytes of the blocks expected and not yet taken.
  uint32_t ExpectedBytes() const { return expectedBytes_; }
  // CompressBlock(input, n, output, table, 4096), exactly.
  int16_t Compress(const uint8_t* input, uint16_t n, uint8_t* output, uint32_t* table);
  // Drops every expected block.
  void Forget();

  // Blocks taken from a worker, and expected blocks compressed again here.
  uint64_t Taken() const { return taken_; }
  uint64_t Redone() const { return redone_; }

 private:
  struct Slot;
  void Work(uint64_t job);

  // Job j lives in slot j % size_.
  std::unique_ptr<Slot[]> slots_;
  unsigned size_;
  uint32_t expectedBytes_ = 0;
  uint64_t taken_ = 0;
  uint64_t redone_ = 0;
  AheadPool pool_;
};

}  // namespace keepsake
