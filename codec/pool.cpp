// pool.cpp: the threads and counters of the pools that work ahead (contract in pool.h).
#include "codec/pool.h"

namespace keepsake {

namespace {

// Checks of a job not yet finished before the caller sleeps on it, and of the queue before
// a worker sleeps: a block takes tens of microseconds, so a short spin saves most wake-ups.
constexpr int kSpins = 4000;

}  // namespace

AheadPool::AheadPool(unsigned workers, unsigned slots, std::function<void(uint64_t job)> work)
    : work_(std::move(work)),
      slots_(slots < 1 ? 1 : slots),
      finished_(std::make_unique<Finished[]>(slots_)) {
  for (unsigned i = 0; i < (workers < 1 ? 1 : workers); ++i) {
    threads_.emplace_back([this] { Work(); });
  }
}

AheadPool::~AheadPool() {
  Forget();
  stop_.store(true);
  signal_.fetch_add(1);
  signal_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void AheadPool::Work() {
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
    work_(job);
    std::atomic<uint32_t>& finished = finished_[job % slots_].job;
    finished.store(static_cast<uint32_t>(job + 1));
    if (callerWaits_.load()) finished.notify_one();
  }
}

void AheadPool::Publish() {
  published_.store(published_.load(std::memory_order_relaxed) + 1);
  signal_.fetch_add(1);
  if (sleepers_.load() > 0) signal_.notify_one();
}

// Waits until no worker has the job any more. A slot's jobs come slots_ apart, so the
// difference of the low 32 bits tells an earlier job from this one.
void AheadPool::Finish(uint64_t job) {
  std::atomic<uint32_t>& finished = finished_[job % slots_].job;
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

void AheadPool::TakeHead() {
  Finish(head_);
  ++head_;
}

void AheadPool::Forget() {
  const uint64_t end = published_.load(std::memory_order_relaxed);
  uint64_t started = claimed_.load();
  while (started < end && !claimed_.compare_exchange_weak(started, end)) {
  }
  for (uint64_t job = head_; job < started; ++job) Finish(job);
  head_ = end;
}

}  // namespace keepsake
