/*
 * Gives each thread a current event loop, a loop that runs its queued tasks only when asked, and a
 * way to await several futures as one.
 */
#include "brimlo/util/async.h"

namespace brimlo {

namespace {
thread_local EventLoop* currentLoop = nullptr;
}

EventLoop& EventLoop::current() {
  if (!currentLoop) throw std::logic_error("No EventLoop is current on this thread");
  return *currentLoop;
}

EventLoop* EventLoop::currentOrNull() noexcept { return currentLoop; }

void EventLoop::setCurrent(EventLoop* loop) noexcept { currentLoop = loop; }

ManualEventLoop::ManualEventLoop() : scope_(*this) {}

ManualEventLoop::~ManualEventLoop() = default;

void ManualEventLoop::post(Task task) { queue_.push_back(std::move(task)); }

bool ManualEventLoop::runOne() {
  if (queue_.empty()) return false;
  // The task leaves the queue before it runs, so it may post further tasks, which runUntilIdle()
  // then runs and counts too.
  Task task = std::move(queue_.front());
  queue_.pop_front();
  task();
  return true;
}

std::size_t ManualEventLoop::runUntilIdle() {
  std::size_t ran = 0;
  while (runOne()) ++ran;
  return ran;
}

Future<void> whenAll(std::vector<Future<void>> futures) {
  std::exception_ptr firstError;
  for (auto& f : futures) {
    try {
      co_await f;
    } catch (...) {
      // Later futures are still awaited after a failure. The error kept is the first in vector
      // order, not the first in time.
      if (!firstError) firstError = std::current_exception();
    }
  }
  if (firstError) std::rethrow_exception(firstError);
}

}  // namespace brimlo
