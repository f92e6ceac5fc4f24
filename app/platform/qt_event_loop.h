#pragma once

// Binds the engine's single-threaded event model to Qt's event loop.
//
// The engine delivers every Future continuation and change event through
// brimlo::EventLoop::current(). The program makes a QtEventLoop current on the
// UI thread before its first engine call, so engine callbacks run as ordinary
// Qt events, interleaved with input and painting, in the order posted.

#include <QObject>
#include <exception>
#include <functional>
#include <string>

#include "brimlo/util/async.h"

namespace quilvo {

/// An EventLoop whose tasks are queued Qt events on the thread that owns the
/// object. Tasks run in the order posted. A task that throws does not take the
/// program down: its error is printed like any uncaught error. Tasks still
/// queued when the object is destroyed are dropped.
class QtEventLoop final : public QObject, public brimlo::EventLoop {
  Q_OBJECT

 public:
  explicit QtEventLoop(QObject* parent = nullptr);
  void post(Task task) override;

  /// Tasks posted and not run yet.
  std::size_t pending() const noexcept { return pending_; }
  /// Runs Qt's events until no task is pending (or `timeoutMs` passed), so
  /// that box writes started just before the window closed reach the disk.
  void drain(int timeoutMs);

 private:
  std::size_t pending_ = 0;
};

/// The text of an exception for the console and for messages: what() of a
/// std::exception, "Unknown error" otherwise.
std::string describeError(const std::exception_ptr& error);

/// Prints "Unhandled error: <message>" on the debug console. Used for
/// failures that nobody handles by design (e.g. the drawer's mail link).
void printUnhandledError(const std::exception_ptr& error);

/// Lets `future` run on without anyone waiting for it; a failure is printed
/// with printUnhandledError.
template <class T>
void reportUnhandledFailure(const brimlo::Future<T>& future) {
  future.onComplete([](const brimlo::Future<T>& done) {
    if (done.hasError()) printUnhandledError(done.error());
  });
}

/// Runs Qt's event loop until `future` completes, then gives its value or
/// rethrows its failure. Throws std::runtime_error after `timeoutMs`. For
/// tools and tests only: the program itself never blocks on a Future.
void spinUntil(const std::function<bool()>& done, int timeoutMs, const char* what);

template <class T>
T waitFor(const brimlo::Future<T>& future, int timeoutMs = 10000) {
  spinUntil([&] { return future.isReady(); }, timeoutMs, "a Future");
  return future.get();
}

}  // namespace quilvo
