#pragma once

#include <coroutine>
#include <new>
#include <type_traits>
#include <utility>

#include "brimlo/util/async.h"

namespace brimlo {

/// Puts the file work of one backend into call order.
///
/// A task is a callable taking no arguments that returns either a Future<T>
/// or a plain T (work that finishes synchronously). It never starts inside
/// the call that queues it: at the earliest it runs in a later turn of the
/// event loop, after the tasks it must follow. A task that fails still
/// releases the tasks queued behind it; its failure goes only to its own
/// result.
///
/// Not copyable. The queued tasks keep running after the object is gone, so
/// a task must keep alive whatever it uses.
class ReadWriteSync {
 public:
  ReadWriteSync() = default;
  ReadWriteSync(const ReadWriteSync&) = delete;
  ReadWriteSync& operator=(const ReadWriteSync&) = delete;

  /// Runs `task` after every earlier write and read-write.
  template <class Task>
  auto syncWrite(Task task) {
    Promise<void> done;
    Future<void> previousWrite = std::exchange(writeTask_, done.future());
    if constexpr (isSynchronous<Task>) {
      if (settled(previousWrite)) return runNextTurn(std::move(done), std::move(task));
    }
    return run<Task>(Future<void>(), std::move(previousWrite), std::move(done), std::move(task));
  }

  /// Runs `task` after every earlier read, write and read-write.
  template <class Task>
  auto syncReadWrite(Task task) {
    Promise<void> done;
    Future<void> previousRead = std::exchange(readTask_, done.future());
    Future<void> previousWrite = std::exchange(writeTask_, done.future());
    if constexpr (isSynchronous<Task>) {
      if (settled(previousRead) && settled(previousWrite)) return runNextTurn(std::move(done), std::move(task));
    }
    return run<Task>(std::move(previousRead), std::move(previousWrite), std::move(done), std::move(task));
  }

 private:
  template <class R>
  struct ResultOf {
    using type = R;
  };
  template <class T>
  struct ResultOf<Future<T>> {
    using type = T;
  };
  template <class Task>
  using Result = typename ResultOf<std::invoke_result_t<Task&>>::type;

  template <class Task>
  static constexpr bool isSynchronous = !std::is_same_v<std::invoke_result_t<Task&>, Future<Result<Task>>>;

  /// An invalid Future stands for "nothing to wait for".
  static bool settled(const Future<void>& previous) noexcept { return !previous.valid() || previous.isReady(); }

  /// Completes `done` on every way out of a task, failure included.
  struct Release {
    Promise<void> done;
    ~Release() {
      if (!done.completed()) done.resolve();
    }
  };

  /// Resumes the awaiting coroutine from the event loop.
  struct NextLoopTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
      EventLoop::current().post([waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
  };

  // The handles never fail, so awaiting them cannot throw. An invalid Future
  // stands for "nothing to wait for"; a task still waits one loop turn.
  template <class Task>
  static Future<Result<Task>> run(Future<void> previousRead, Future<void> previousWrite, Promise<void> done,
                                  Task task) {
    if (previousRead.valid() && !previousRead.isReady()) co_await previousRead;
    if (previousWrite.valid() && !previousWrite.isReady()) {
      co_await previousWrite;
    } else {
      co_await NextLoopTurn{};
    }
    Release release{std::move(done)};
    if constexpr (std::is_same_v<std::invoke_result_t<Task&>, Future<Result<Task>>>) {
      co_return co_await task();
    } else if constexpr (std::is_void_v<Result<Task>>) {
      task();
    } else {
      co_return task();
    }
  }

  /// A synchronous task and the two Futures it completes, run by one posted
  /// call. They complete in the order run() completes them: on success the
  /// result before `done`, on failure `done` before the result (run()'s
  /// Release is destroyed while the failure leaves its body).
  template <class Task>
  struct PendingCall {
    Promise<Result<Task>> result;
    Promise<void> done;
    Task task;

    void run() {
      try {
        if constexpr (std::is_void_v<Result<Task>>) {
          task();
          result.resolve();
        } else {
          result.resolve(task());
        }
      } catch (...) {
        done.resolve();
        result.reject(std::current_exception());
        return;
      }
      done.resolve();
    }
  };

  // Nothing unfinished is ahead of a synchronous task (the usual case: one
  // write at a time), so it needs no coroutine. The call lives in a small
  // block, as a coroutine frame would, and the loop is handed only its
  // address: a posted callable that large would cost an allocation of its own.
  template <class Task>
  static Future<Result<Task>> runNextTurn(Promise<void> done, Task task) {
    using Call = PendingCall<Task>;
    void* block = SmallBlockCache::allocate(sizeof(Call));
    Call* call = new (block) Call{Promise<Result<Task>>(), std::move(done), std::move(task)};
    Future<Result<Task>> future = call->result.future();
    const auto finish = [](Call* c) noexcept {
      c->~Call();
      SmallBlockCache::deallocate(c, sizeof(Call));
    };
    try {
      EventLoop::current().post([call, finish] {
        call->run();
        finish(call);
      });
    } catch (...) {
      finish(call);
      throw;
    }
    return future;
  }

  Future<void> readTask_;
  Future<void> writeTask_;
};

}  // namespace brimlo
