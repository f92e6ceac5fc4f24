#pragma once

// The engine's single-threaded asynchronous model.
//
// Everything runs on one thread. An EventLoop runs posted tasks one after the
// other; a Future is the completion of one asynchronous operation. Anything
// waiting on a Future (an `onComplete` callback or a coroutine suspended in
// `co_await`) is resumed by a task posted to the loop, never inside the call
// that completed the Future. A co_await therefore always yields to the loop,
// even on a Future that is already complete, which keeps every ordering
// deterministic and free of re-entrancy.
//
// Functions returning Future<T> are usually C++20 coroutines: they start
// eagerly, run up to their first co_await synchronously, and report an
// exception thrown anywhere in their body through the Future, never by
// throwing out of the call.

#include <coroutine>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace brimlo {

class EventLoop {
 public:
  using Task = std::function<void()>;
  virtual ~EventLoop() = default;

  /// Queues `task` to run after the current task and the ones already queued.
  virtual void post(Task task) = 0;

  /// The loop that Futures made on this thread deliver through. A loop
  /// becomes current by `ScopedCurrentLoop` (ManualEventLoop does it itself).
  /// Throws std::logic_error when no loop is current.
  static EventLoop& current();
  static EventLoop* currentOrNull() noexcept;
  static void setCurrent(EventLoop* loop) noexcept;
};

/// Makes `loop` the current loop of this thread for the object's lifetime.
class ScopedCurrentLoop {
 public:
  explicit ScopedCurrentLoop(EventLoop& loop) : previous_(EventLoop::currentOrNull()) { EventLoop::setCurrent(&loop); }
  ~ScopedCurrentLoop() { EventLoop::setCurrent(previous_); }
  ScopedCurrentLoop(const ScopedCurrentLoop&) = delete;
  ScopedCurrentLoop& operator=(const ScopedCurrentLoop&) = delete;

 private:
  EventLoop* previous_;
};

template <class T>
class Future;

/// A loop driven by hand: tests and command-line tools call `runUntilIdle` or
/// `await`. Becomes the thread's current loop while it lives.
class ManualEventLoop final : public EventLoop {
 public:
  ManualEventLoop();
  ~ManualEventLoop() override;
  ManualEventLoop(const ManualEventLoop&) = delete;
  ManualEventLoop& operator=(const ManualEventLoop&) = delete;

  void post(Task task) override;

  /// Runs the oldest queued task; false when the queue was empty.
  bool runOne();
  /// Runs tasks until none is queued; returns how many ran.
  std::size_t runUntilIdle();
  bool idle() const noexcept { return queue_.empty(); }

  /// Runs tasks until `future` completes, then returns its value or rethrows
  /// its failure. Throws std::logic_error if the queue empties first.
  template <class T>
  T await(const Future<T>& future);

 private:
  std::deque<Task> queue_;
  ScopedCurrentLoop scope_;
};

namespace detail {

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct FutureState {
  explicit FutureState(EventLoop& l) : loop(&l) {}

  EventLoop* loop;
  std::optional<Stored<T>> value;
  std::exception_ptr error;
  bool done = false;
  // Almost every Future has exactly one waiter: it is kept inline, so that
  // waiting costs no allocation. Waiters are resumed in the order added.
  EventLoop::Task firstWaiter;
  std::vector<EventLoop::Task> laterWaiters;

  void addWaiter(EventLoop::Task waiter) {
    if (done)
      loop->post(std::move(waiter));
    else if (!firstWaiter)
      firstWaiter = std::move(waiter);
    else
      laterWaiters.push_back(std::move(waiter));
  }
  void finish() {
    done = true;
    if (!firstWaiter) return;
    auto first = std::move(firstWaiter);
    firstWaiter = nullptr;
    auto later = std::move(laterWaiters);
    laterWaiters.clear();
    loop->post(std::move(first));
    for (auto& w : later) loop->post(std::move(w));
  }
  void setValue(Stored<T> v) {
    if (done) throw std::logic_error("Future already completed");
    value.emplace(std::move(v));
    finish();
  }
  void setError(std::exception_ptr e) {
    if (done) throw std::logic_error("Future already completed");
    error = std::move(e);
    finish();
  }
};

/// A new completion state on the current loop.
template <class T>
std::shared_ptr<FutureState<T>> makeState() {
  return std::make_shared<FutureState<T>>(EventLoop::current());
}

template <class T>
struct PromiseBase {
  std::shared_ptr<FutureState<T>> state = makeState<T>();
  template <class U>
  void return_value(U&& v) {
    state->setValue(std::forward<U>(v));
  }
};

template <>
struct PromiseBase<void> {
  std::shared_ptr<FutureState<void>> state = makeState<void>();
  void return_void() { state->setValue(std::monostate{}); }
};

}  // namespace detail

/// The completion of an asynchronous operation: eventually a value of type T
/// (nothing for void) or an exception. Copies share the same completion.
template <class T>
class Future {
 public:
  using State = detail::FutureState<T>;

  Future() = default;
  explicit Future(std::shared_ptr<State> state) : state_(std::move(state)) {}

  static Future ready(detail::Stored<T> value = {}) {
    auto s = detail::makeState<T>();
    s->setValue(std::move(value));
    return Future(std::move(s));
  }
  static Future failed(std::exception_ptr error) {
    auto s = detail::makeState<T>();
    s->setError(std::move(error));
    return Future(std::move(s));
  }
  template <class E>
  static Future failed(E error) {
    return failed(std::make_exception_ptr(std::move(error)));
  }

  bool valid() const noexcept { return state_ != nullptr; }
  bool isReady() const noexcept { return state_ && state_->done; }
  bool hasError() const noexcept { return isReady() && state_->error != nullptr; }
  std::exception_ptr error() const { return state_ ? state_->error : nullptr; }

  /// The value of a completed Future; rethrows its failure.
  /// Throws std::logic_error when it has not completed yet.
  T get() const {
    if (!isReady()) throw std::logic_error("Future is not complete");
    return resultOf(*state_);
  }

  /// Runs `callback(*this)` from the loop once the Future has completed
  /// (at the earliest in the next loop turn, even if complete already).
  void onComplete(std::function<void(const Future&)> callback) const {
    Future self = *this;
    state_->addWaiter([self, cb = std::move(callback)] { cb(self); });
  }

  // Coroutine support: a coroutine returning Future<T>.
  struct promise_type : detail::PromiseBase<T> {
    Future get_return_object() { return Future(this->state); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { this->state->setError(std::current_exception()); }
  };

  // Holds the state itself: GCC 12 may end the awaited temporary before the
  // coroutine resumes.
  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
      state->addWaiter([h] { h.resume(); });
    }
    T await_resume() const { return resultOf(*state); }
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

 private:
  /// The value or the failure of a completed state.
  static T resultOf(const State& state) {
    if (state.error) std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>) return *state.value;
  }

  std::shared_ptr<State> state_;
};

/// The producer side of a Future.
template <class T>
class Promise {
 public:
  Promise() : state_(detail::makeState<T>()) {}

  Future<T> future() const { return Future<T>(state_); }
  bool completed() const noexcept { return state_->done; }

  template <class U = T>
  requires(!std::is_void_v<U>) void resolve(U value) { state_->setValue(std::move(value)); }
  template <class U = T>
  requires std::is_void_v<U>
  void resolve() { state_->setValue(std::monostate{}); }
  void reject(std::exception_ptr error) { state_->setError(std::move(error)); }

 private:
  std::shared_ptr<typename Future<T>::State> state_;
};

/// Completes when all `futures` have completed: with the first failure among
/// them (in list order) or with success.
Future<void> whenAll(std::vector<Future<void>> futures);

template <class T>
T ManualEventLoop::await(const Future<T>& future) {
  while (!future.isReady()) {
    if (!runOne()) throw std::logic_error("ManualEventLoop::await: the loop went idle before the future completed");
  }
  return future.get();
}

}  // namespace brimlo
