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
  QMetaObject::invokeMethod(
      this,
      [task = std::move(task)] {
        try {
          task();
        } catch (...) {
          printUnhandledError(std::current_exception());
        }
      },
      Qt::QueuedConnection);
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
