#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace quilvo::testing {

/// Sets the process's time zone (TZ, re-read by the C library at once) until
/// destroyed, then puts the previous one back. Local dates of the engine and
/// QDate::currentDate follow it.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const QByteArray& zone) : previous_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_)
      qputenv("TZ", previous_);
    else
      qunsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  QByteArray previous_;
  bool had_;
};

}  // namespace quilvo::testing
