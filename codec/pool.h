// pool.h: the threads and counters under the pools that work on blocks ahead of their turn
// (ahead.h compresses them, decode_ahead.h decodes them).
//
// Jobs are numbered in the order the caller publishes them; job j works in slot j % slots.
// One caller thread makes every call; a worker claims the next published job from a counter
// and runs the work function on it. No lock: each slot tells which of its jobs was last
// finished. The owner fills a slot only while Published() - Head() < slots (or fewer, when
// a job reads the slot before its own) and keeps the slots' memory alive as long as the
// pool, so it declares the pool after them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace keepsake {

class AheadPool {
 public:
  // `workers` threads (at least 1) over `slots` slots (at least 1), each job run by work.
  AheadPool(unsigned workers, unsigned slots, std::function<void(uint64_t job)> work);
  // Drops what no worker has started, waits for the rest, and ends the threads.
  ~AheadPool();
  AheadPool(const AheadPool&) = delete;
  AheadPool& operator=(const AheadPool&) = delete;

  unsigned Slots() const { return slots_; }
  // The number the next job published gets, and the oldest job not yet taken back.
  uint64_t Published() const { return published_.load(std::memory_order_relaxed); }
  uint64_t Head() const { return head_; }
  // Job Published(), its slot filled, may be claimed now.
  void Publish();
  // Waits until job Head() is finished and takes it back: Head() moves on.
  void TakeHead();
  // Drops every job not taken back: those no worker started are never run; waits for the
  // others. Head() becomes Published().
  void Forget();

 private:
  void Work();
  void Finish(uint64_t job);

  std::function<void(uint64_t)> work_;
  unsigned slots_;
  // The number of each slot's last finished job, plus one; a line each, for workers finish
  // one while the caller watches another.
  struct alignas(64) Finished {
    std::atomic<uint32_t> job{0};
  };
  std::unique_ptr<Finished[]> finished_;
  std::atomic<uint64_t> published_{0};  // jobs published so far
  std::atomic<uint64_t> claimed_{0};    // jobs taken by a worker, or dropped unstarted
  // Sleeping workers wait on signal_, which moves on at every job and at the end; the
  // caller wakes one only when some sleep, and a worker wakes the caller only when it waits.
  std::atomic<uint32_t> signal_{0};
  std::atomic<uint32_t> sleepers_{0};
  std::atomic<bool> callerWaits_{false};
  std::atomic<bool> stop_{false};
  uint64_t head_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace keepsake
