// ahead.cpp: the pool that compresses expected blocks ahead (contract in ahead.h).
#include "codec/ahead.h"

#include <cstring>

namespace keepsake {

namespace {

constexpr uint16_t kEntries = 4096;
constexpr size_t kRoom = kBlockSize + kChecksumSize;
// Checks of a job not yet finished before the caller sleeps on it, and of the queue before
// a worker sleeps: a block takes tens of microseconds, so a short spin saves most wake-ups.
constexpr int kSpins = 4000;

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
  std::atomic<uint32_t> finished;  // the number of the slot's last finished job, plus one
};

// One slot more than `depth`: a worker bringing its guess on over the block of the slot
// before its own reads that slot, so a slot is filled again only once the job after it
// has been taken back too.
CompressAhead::CompressAhead(unsigned workers, unsigned depth)
    : slots_(std::make_unique<Slot[]>((depth < 1 ? 1 : depth) + 1)),
      size_((depth < 1 ? 1 : depth) + 1) {
  for (unsigned i = 0; i < (workers < 1 ? 1 : workers); ++i) {
    threads_.emplace_back([this] { Work(); });
  }
}

CompressAhead::~CompressAhead() {
  Forget();
  stop_.store(true);
  signal_.fetch_add(1);
  signal_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void CompressAhead::Work() {
  auto scratch = std::make_unique<uint8_t[]>(kRoom);
  for (;;) {
    const uint32_t seen = signal_.load();
    if (stop_.load()) return;
    uint64_t job = claimed_.load();
    for (int spin = 0; spin < kSpins && job == published_.load(std::memory_order_relaxed); ++spin) {
    }
    if (job == published_.load()) {
      sleepers_.fetch_add(1);
      signal_.wait(seen);
      sleepers_.fetch_sub(1);
      continue;
    }
    if (!claimed_.compare_exchange_weak(job, job + 1)) continue;
    Slot& slot = slots_[job % size_];
    if (slot.warm) {
      const Slot& before = slots_[(job - 1) % size_];
      CompressBlock(before.input, before.n, scratch.get(), slot.table, kEntries);
    }
    slot.length = CompressBlockNotingReads(slot.input, slot.n, slot.output, slot.table, kEntries,
                                           &slot.reads);
    slot.finished.store(static_cast<uint32_t>(job + 1));
    if (callerWaits_.load()) slot.finished.notify_one();
  }
}

uint8_t* CompressAhead::Room() {
  const uint64_t job = published_.load(std::memory_order_relaxed);
  return job - head_ + 1 < size_ ? slots_[job % size_].input : nullptr;
}

void CompressAhead::Expect(uint16_t n, const uint32_t* table) {
  const uint64_t job = published_.load(std::memory_order_relaxed);
  Slot& slot = slots_[job % size_];
  slot.n = n;
  slot.warm = job > head_;
  // The first block expected follows the caller's own last block: its table is the truth.
  if (!slot.warm) std::memcpy(slot.table, table, sizeof slot.table);
  expectedBytes_ += n;
  published_.store(job + 1);
  signal_.fetch_add(1);
  if (sleepers_.load() > 0) signal_.notify_one();
}

// Waits until no worker has the job any more. A slot's jobs come size_ apart, so the
// difference of the low 32 bits tells an earlier job from this one.
void CompressAhead::Finish(uint64_t job) {
  std::atomic<uint32_t>& finished = slots_[job % size_].finished;
  const auto done = [&](uint32_t now) {
    return static_cast<int32_t>(now - static_cast<uint32_t>(job + 1)) >= 0;
  };
  for (int spin = 0; spin < kSpins; ++spin) {
    if (done(finished.load(std::memory_order_acquire))) return;
  }
  callerWaits_.store(true);
  for (uint32_t now; !done(now = finished.load());) finished.wait(now);
  callerWaits_.store(false);
}

void CompressAhead::Forget() {
  const uint64_t end = published_.load(std::memory_order_relaxed);
  uint64_t started = claimed_.load();
  while (started < end && !claimed_.compare_exchange_weak(started, end)) {
  }
  for (uint64_t job = head_; job < started; ++job) Finish(job);
  head_ = end;
  expectedBytes_ = 0;
}

int16_t CompressAhead::Compress(const uint8_t* input, uint16_t n, uint8_t* output,
                                uint32_t* table) {
  if (published_.load(std::memory_order_relaxed) > head_) {
    Slot& slot = slots_[head_ % size_];
    if (slot.n == n && std::memcmp(slot.input, input, n) == 0) {
      Finish(head_);
      ++head_;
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
