/*
 * Hands jobs to sleeping helper threads under one mutex. run() publishes the job and raises
 * generation_, does part 0 itself, then waits for running_ to reach 0. serve() wakes when
 * generation_ differs from the value it last saw and takes the part numbered one above its helper.
 */
#include "io/replay_workers.h"

#include <algorithm>
#include <system_error>

#include "brimlo/util/block_chunks.h"
#include "brimlo/util/helper_thread.h"

namespace brimlo {

ReplayWorkers::ReplayWorkers(unsigned helpers) {
  threads_.reserve(helpers);
  try {
    for (unsigned i = 0; i < helpers; ++i) threads_.emplace_back([this, i] { serve(i); });
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started do the work, or the
    // calling thread alone.
  }
}

ReplayWorkers::~ReplayWorkers() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so a helper about to wait cannot miss it.
    stopping_ = true;
  }
  started_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ReplayWorkers::run(std::size_t parts, const std::function<void(std::size_t)>& part) {
  if (parts == 0) return;
  const std::size_t helped = std::min(parts, width()) - 1;
  if (helped > 0) {
    {
      std::lock_guard lock(mutex_);
      job_ = &part;
      parts_ = helped + 1;
      running_ = helped;
      ++generation_;
    }
    started_.notify_all();
  }
  part(0);
  if (helped == 0) return;
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return running_ == 0; });
  job_ = nullptr;
}

void ReplayWorkers::serve(std::size_t helper) {
  detail::markEngineHelperThread();
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    started_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) {
      // The frames and records this thread decoded live on in the box.
      BlockChunks::closeThreadChunk();
      return;
    }
    seen = generation_;
    const std::size_t index = helper + 1;
    // With three helpers and 2 parts only helper 0 works; the others are not counted in running_.
    if (index >= parts_) continue;
    // Stays valid unlocked, since run() cannot return before running_ is 0.
    const std::function<void(std::size_t)>& job = *job_;
    lock.unlock();
    job(index);
    lock.lock();
    if (--running_ == 0) finished_.notify_one();
  }
}

}  // namespace brimlo
