#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brimlo {

/// Helper threads that run the parts of one job at a time beside the thread
/// that owns them. A box file's replay keeps them for as long as it reads the
/// file, so a thread is started once per opening, not once per window.
///
/// Only the owning thread calls run(). The parts must not throw (they catch
/// and keep their own errors) and must not touch anything another part
/// writes. Destroying the workers waits for the threads to end.
class ReplayWorkers {
 public:
  /// Starts `helpers` threads, or as many as the system gives (none: run()
  /// does all parts itself).
  explicit ReplayWorkers(unsigned helpers);
  ~ReplayWorkers();
  ReplayWorkers(const ReplayWorkers&) = delete;
  ReplayWorkers& operator=(const ReplayWorkers&) = delete;

  /// Parts that can run at once: the helpers and the calling thread.
  std::size_t width() const noexcept { return threads_.size() + 1; }

  /// Runs part(0) .. part(parts - 1), at most width() of them, part 0 on the
  /// calling thread; returns when all have returned.
  void run(std::size_t parts, const std::function<void(std::size_t)>& part);

 private:
  void serve(std::size_t helper);

  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable finished_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t parts_ = 0;
  std::size_t running_ = 0;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace brimlo
