/*
 * Turns each posted task into a queued Qt event and counts it until it starts, so that drain can
 * tell when none is left. spinUntil is the shared wait loop: drain gives it the counter as its
 * condition, waitFor the readiness of a Future. What a task throws ends in printUnhandledError and
 * does not reach Qt's event dispatch.
 */
#include "platform/qt_event_loop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <iostream>
#include <stdexcept>

namespace quilvo {

QtEventLoop::QtEventLoop(QObject* parent) : QObject(parent) {}

void QtEventLoop::post(Task task) {
  // Posted events to one receiver are delivered in posting order.
  ++pending_;
  QMetaObject::invokeMethod(
      this,
      [this, task = std::move(task)] {
        // Counted off before the task runs, so a task that throws is not left in the count.
        --pending_;
        try {
          task();
        } catch (...) {
          printUnhandledError(std::current_exception());
        }
      },
      Qt::QueuedConnection);
}

void QtEventLoop::drain(int timeoutMs) {
  try {
    spinUntil([this] { return pending_ == 0; }, timeoutMs, "the engine's pending work");
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
  }
}

std::string describeError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

void printUnhandledError(const std::exception_ptr& error) {
  std::cerr << "Unhandled error: " << describeError(error) << std::endl;
}

void spinUntil(const std::function<bool()>& done, int timeoutMs, const char* what) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) throw std::runtime_error(std::string("Timed out waiting for ") + what);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

}  // namespace quilvo
