// decode_ahead.cpp: the pool that decodes expected blocks ahead (contract in decode_ahead.h).
#include "codec/decode_ahead.h"

#include <cstring>

namespace keepsake {

namespace {

constexpr size_t kRoom = kBlockSize + kChecksumSize;

// Negation happens in int, so a stored payload of length -16384 gives 16384 + 4 = 16388 bytes,
// exactly kRoom.
uint32_t Stored(int16_t length) {
  return static_cast<uint32_t>(length < 0 ? -length : length) + kChecksumSize;
}

}  // namespace

struct DecodeAhead::Slot {
  alignas(64) uint8_t source[kRoom];
  uint8_t block[kBlockSize];
  int16_t length;
  uint16_t decoded;
  uint32_t span;
};

DecodeAhead::DecodeAhead(unsigned workers, unsigned depth)
    : slots_(std::make_unique<Slot[]>(depth < 1 ? 1 : depth)),
      pool_(workers, depth < 1 ? 1 : depth, [this](uint64_t job) { Work(job); }) {}

// Members are destroyed in reverse order, so pool_ goes before slots_, which its jobs use.
DecodeAhead::~DecodeAhead() = default;

void DecodeAhead::Work(uint64_t job) {
  Slot& slot = slots_[job % pool_.Slots()];
  slot.decoded = DecodeBlock(slot.source, slot.length, slot.block);
}

// Reserves nothing: until Expect publishes, repeated calls return the same slot's buffer.
uint8_t* DecodeAhead::Room() {
  const uint64_t job = pool_.Published();
  return job - pool_.Head() < pool_.Slots() ? slots_[job % pool_.Slots()].source : nullptr;
}

void DecodeAhead::Expect(int16_t length, uint32_t span) {
  Slot& slot = slots_[pool_.Published() % pool_.Slots()];
  // The fields must be set before Publish, since Work reads length as soon as the job runs.
  slot.length = length;
  slot.span = span;
  expectedSpan_ += span;
  pool_.Publish();
}

void DecodeAhead::Forget() {
  pool_.Forget();
  expectedSpan_ = 0;
}

uint16_t DecodeAhead::Decode(const uint8_t* source, int16_t length, uint8_t* destination) {
  if (pool_.Published() > pool_.Head()) {
    Slot& slot = slots_[pool_.Head() % pool_.Slots()];
    // These fields can be compared while the worker still runs, because Work writes only decoded
    // and block; those are read after TakeHead.
    if (length != 0 && slot.length == length && std::memcmp(slot.source, source, Stored(length)) == 0) {
      pool_.TakeHead();
      expectedSpan_ -= slot.span;
      // For a damaged block decoded is 0, so nothing is copied and 0 is returned.
      std::memcpy(destination, slot.block, slot.decoded);
      ++taken_;
      return slot.decoded;
    }
    Forget();
  }
  return DecodeBlock(source, length, destination);
}

}  // namespace keepsake
