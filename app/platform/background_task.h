#pragma once

// Long work (ZIP writing and reading) off the UI thread.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "brimlo/util/async.h"

namespace quilvo {

/// Runs `work` on Qt's global thread pool and completes the returned Future
/// on the UI thread (the thread that called this, which must run Qt's event
/// loop and have the engine's loop current) with its result or exception.
/// `work` must not touch the engine, QML or any object of the UI thread.
template <class T>
brimlo::Future<T> runInBackground(std::function<T()> work) {
  // Completed only on the UI thread: the engine's Futures are single-threaded.
  auto* promise = new brimlo::Promise<T>();
  brimlo::Future<T> future = promise->future();
  QThreadPool::globalInstance()->start([work = std::move(work), promise]() mutable {
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        value = true;
      } else {
        value = work();
      }
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [promise, failure, value = std::move(value)]() mutable {
          std::unique_ptr<brimlo::Promise<T>> owned(promise);
          if (failure) {
            owned->reject(failure);
          } else if constexpr (std::is_void_v<T>) {
            owned->resolve();
          } else {
            owned->resolve(std::move(*value));
          }
        },
        Qt::QueuedConnection);
  });
  return future;
}

}  // namespace quilvo

#include <QTimer>

namespace quilvo {

/// Completes after `ms` milliseconds of Qt's event loop.
inline brimlo::Future<void> delay(int ms) {
  auto promise = std::make_shared<brimlo::Promise<void>>();
  QTimer::singleShot(ms, QCoreApplication::instance(), [promise] { promise->resolve(); });
  return promise->future();
}

}  // namespace quilvo
