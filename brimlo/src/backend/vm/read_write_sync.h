#pragma once

#include <coroutine>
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
    return run<Task>(Future<void>(), std::move(previousWrite), std::move(done), std::move(task));
  }

  /// Runs `task` after every earlier read, write and read-write.
  template <class Task>
  auto syncReadWrite(Task task) {
    Promise<void> done;
    Future<void> previousRead = std::exchange(readTask_, done.future());
    Future<void> previousWrite = std::exchange(writeTask_, done.future());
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

  Future<void> readTask_;
  Future<void> writeTask_;
};

}  // namespace brimlo
