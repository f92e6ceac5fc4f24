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
  /// Whether a named zone set here reaches the local time of the C library
  /// and of Qt. Not on Windows: its TZ takes no zone names ("Europe/Madrid")
  /// and Qt reads the system's zone there, so a test of a named zone's
  /// offsets or clock changes skips on Windows.
#ifdef _WIN32
  static constexpr bool kNamedZonesApply = false;
#else
  static constexpr bool kNamedZonesApply = true;
#endif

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

/// Skips a Qt test function that needs a named zone's offsets (see
/// ScopedTimeZone::kNamedZonesApply), saying why.
#define QUILVO_SKIP_WITHOUT_NAMED_TIME_ZONES()                                  \
  do {                                                                          \
    if (!quilvo::testing::ScopedTimeZone::kNamedZonesApply)                     \
      QSKIP("named time zones cannot be set for one process on this platform"); \
  } while (false)
