// ahead.cpp: the pool that compresses expected blocks ahead (contract in ahead.h).
#include "codec/ahead.h"

#include <cstring>

namespace keepsake {

namespace {

constexpr uint16_t kEntries = 4096;
constexpr size_t kRoom = kBlockSize + kChecksumSize;

enum class State : uint8_t { kFree, kQueued, kRunning, kDone };

}  // namespace

struct CompressAhead::Slot {
  alignas(64) uint8_t input[kRoom];
  uint8_t output[kRoom];
  uint32_t table[kEntries];
  FirstReads reads;
  uint16_t n = 0;
  int16_t length = 0;
  bool warm = false;  // first compress the block expected before this one
  State state = State::kFree;
};

// One slot more than `depth`: a worker bringing its guess on over the block of the slot
// before its own reads that slot, so a slot is filled again only once the slot after it
// has been taken too.
CompressAhead::CompressAhead(unsigned workers, unsigned depth)
    : slots_((depth < 1 ? 1 : depth) + 1) {
  for (unsigned i = 0; i < (workers < 1 ? 1 : workers); ++i) {
    threads_.emplace_back([this] { Work(); });
  }
}

CompressAhead::~CompressAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void CompressAhead::Work() {
  auto scratch = std::make_unique<uint8_t[]>(kRoom);
  const unsigned size = static_cast<unsigned>(slots_.size());
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stop_ || next_ != tail_; });
    if (stop_) return;
    Slot& slot = slots_[next_];
    const Slot* before = slot.warm ? &slots_[(next_ + size - 1) % size] : nullptr;
    next_ = (next_ + 1) % size;
    slot.state = State::kRunning;
    ++running_;
    lock.unlock();
    if (before) CompressBlock(before->input, before->n, scratch.get(), slot.table, kEntries);
    slot.length = CompressBlockNotingReads(slot.input, slot.n, slot.output, slot.table, kEntries,
                                           &slot.reads);
    lock.lock();
    slot.state = State::kDone;
    --running_;
    finished_.notify_all();
  }
}

uint8_t* CompressAhead::Room() {
  return count_ + 1 < slots_.size() ? slots_[tail_].input : nullptr;
}

void CompressAhead::Expect(uint16_t n, const uint32_t* table) {
  Slot& slot = slots_[tail_];
  slot.n = n;
  slot.warm = count_ > 0;
  std::memcpy(slot.table, table, sizeof slot.table);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot.state = State::kQueued;
    tail_ = (tail_ + 1) % slots_.size();
    ++count_;
  }
  expectedBytes_ += n;
  queued_.notify_one();
}

// Takes the oldest expected block off, once no worker has it.
void CompressAhead::Drop(unsigned slot) {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return slots_[slot].state == State::kDone; });
  slots_[slot].state = State::kFree;
  head_ = (head_ + 1) % slots_.size();
  --count_;
  expectedBytes_ -= slots_[slot].n;
}

void CompressAhead::Forget() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (unsigned s = next_; s != tail_; s = (s + 1) % slots_.size()) {
    slots_[s].state = State::kFree;
  }
  next_ = tail_;
  finished_.wait(lock, [this] { return running_ == 0; });
  for (unsigned s = head_; s != tail_; s = (s + 1) % slots_.size()) {
    slots_[s].state = State::kFree;
  }
  head_ = tail_;
  count_ = 0;
  expectedBytes_ = 0;
}

int16_t CompressAhead::Compress(const uint8_t* input, uint16_t n, uint8_t* output,
                                uint32_t* table) {
  if (count_ > 0) {
    const unsigned head = head_;
    Slot& slot = slots_[head];
    if (slot.n == n && std::memcmp(slot.input, input, n) == 0) {
      Drop(head);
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
