// ahead.cpp: the pool that compresses expected blocks ahead (contract in ahead.h).
#include "codec/ahead.h"

#include <cstring>

namespace keepsake {

namespace {

constexpr uint16_t kEntries = 4096;
constexpr size_t kRoom = kBlockSize + kChecksumSize;

}  // namespace

struct CompressAhead::Slot {
  alignas(64) uint8_t input[kRoom];
  uint8_t output[kRoom];
  // The guess: whatever the slot's last job left, brought on over the block before.
  uint32_t table[kEntries];
  FirstReads reads;
  uint16_t n;
  int16_t length;
  bool warm;  // first compress the block expected before this one
};

// One slot more than `depth`: a worker bringing its guess on over the block of the slot
// before its own reads that slot, so a slot is filled again only once the job after it
// has been taken back too.
CompressAhead::CompressAhead(unsigned workers, unsigned depth)
    : slots_(std::make_unique<Slot[]>((depth < 1 ? 1 : depth) + 1)),
      size_((depth < 1 ? 1 : depth) + 1),
      pool_(workers, size_, [this](uint64_t job) { Work(job); }) {}

CompressAhead::~CompressAhead() = default;

// The warming block's output is of no use: it goes where the slot's own output comes next.
void CompressAhead::Work(uint64_t job) {
  Slot& slot = slots_[job % size_];
  if (slot.warm) {
    const Slot& before = slots_[(job - 1) % size_];
    CompressBlock(before.input, before.n, slot.output, slot.table, kEntries);
  }
  slot.length = CompressBlockNotingReads(slot.input, slot.n, slot.output, slot.table, kEntries,
                                         &slot.reads);
}

uint8_t* CompressAhead::Room() {
  const uint64_t job = pool_.Published();
  return job - pool_.Head() + 1 < size_ ? slots_[job % size_].input : nullptr;
}

void CompressAhead::Expect(uint16_t n, const uint32_t* table) {
  const uint64_t job = pool_.Published();
  Slot& slot = slots_[job % size_];
  slot.n = n;
  slot.warm = job > pool_.Head();
  // The first block expected follows the caller's own last block: its table is the truth.
  if (!slot.warm) std::memcpy(slot.table, table, sizeof slot.table);
  expectedBytes_ += n;
  pool_.Publish();
}

void CompressAhead::Forget() {
  pool_.Forget();
  expectedBytes_ = 0;
}

int16_t CompressAhead::Compress(const uint8_t* input, uint16_t n, uint8_t* output,
                                uint32_t* table) {
  if (pool_.Published() > pool_.Head()) {
    Slot& slot = slots_[pool_.Head() % size_];
    if (slot.n == n && std::memcmp(slot.input, input, n) == 0) {
      pool_.TakeHead();
      expectedBytes_ -= n;
      if (FirstReadsHold(slot.reads, input, table)) {
        const int length = slot.length < 0 ? -slot.length : slot.length;
        std::memcpy(output, slot.output, static_cast<size_t>(length) + kChecksumSize);
        TakeWrites(slot.reads, table);
        ++taken_;
        return slot.length;
      }
      ++redone_;
    } else {
      Forget();
    }
  }
  return CompressBlock(input, n, output, table, kEntries);
}

}  // namespace keepsake
