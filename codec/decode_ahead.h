// decode_ahead.h: blocks decoded ahead of their turn on a pool of threads, taken back in
// order with what DecodeBlock gives.
//
// A block decodes on its own: no table and no history across blocks, the checksum afresh
// in each. So a block the caller expects to come (its payload and checksum put at Room(),
// then Expect with its signed length) is decoded on a worker at once. When the caller's
// turn comes, Decode takes the oldest expected block when its length and bytes are the
// block's, and gives the worker's result; otherwise it drops every expectation and decodes
// here. A damaged block gives 0 either way.
//
// Contract: one caller thread makes every call; the workers touch only the pool's own
// memory, which is obtained once, at construction; no lock (pool.h).
#pragma once

#include <cstdint>
#include <memory>

#include "codec/codec.h"
#include "codec/pool.h"

namespace keepsake {

class DecodeAhead {
 public:
  // `workers` threads (at least 1), up to `depth` blocks expected at once (at least 1).
  DecodeAhead(unsigned workers, unsigned depth);
  ~DecodeAhead();
  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // Room for the payload and checksum of one more expected block (16388 bytes), or null
  // while `depth` blocks are expected.
  uint8_t* Room();
  // The bytes put at Room() are those of a block of signed length `length` (1 to 16384 or
  // -16384 to -1), the one expected after those expected already; span is what the block
  // takes of the caller's stream, summed in ExpectedSpan.
  void Expect(int16_t length, uint32_t span);
  // The span of the blocks expected and not yet taken.
  uint32_t ExpectedSpan() const { return expectedSpan_; }
  // DecodeBlock(source, length, destination), exactly, for the bytes of the block that
  // DecodeBlock reads; the destination beyond the length returned is unspecified.
  uint16_t Decode(const uint8_t* source, int16_t length, uint8_t* destination);
  // Drops every expected block.
  void Forget();

  // Blocks taken from a worker.
  uint64_t Taken() const { return taken_; }

 private:
  struct Slot;
  void Work(uint64_t job);

  // Job j lives in slot j % depth.
  std::unique_ptr<Slot[]> slots_;
  uint32_t expectedSpan_ = 0;
  uint64_t taken_ = 0;
  AheadPool pool_;
};

}  // namespace keepsake
