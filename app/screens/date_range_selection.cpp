/*
 * Keeps the range as two dates, where an invalid QDate means "not picked yet". Each pick moves
 * between no date, a start alone and both; an end is never set without a start or before it.
 */
#include "date_range_selection.h"

#include <QLocale>

namespace quilvo {

namespace {

QString dayText(QDate day) {
  QString month = QLocale(QLocale::Spanish, QLocale::Spain).monthName(day.month(), QLocale::ShortFormat);
  // Locale data may abbreviate with a full stop: "mar." is cut to "mar".
  if (month.endsWith(QLatin1Char('.'))) month.chop(1);
  return QString::number(day.day()) + QLatin1Char(' ') + month;
}

}  // namespace

DateRangeSelection::DateRangeSelection(QObject* parent) : CalendarSelection(parent) { setFirstDay(QDate(2023, 1, 1)); }

QString DateRangeSelection::selectionText() const {
  const QString startText = start_.isValid() ? dayText(start_) : QStringLiteral("Fecha de inicio");
  const QString endText = end_.isValid() ? dayText(end_) : QStringLiteral("Fecha de finalización");
  return startText + QStringLiteral(" – ") + endText;
}

void DateRangeSelection::reset() {
  start_ = end_ = QDate();
  selectionWasChanged();
}

void DateRangeSelection::pick(QDate day) {
  if (!isSelectable(day)) return;
  // Picking 10 and then 15 gives 10 to 15; a further 12 starts over with 12 alone.
  if (!start_.isValid() || end_.isValid() || day < start_) {
    start_ = day;
    end_ = QDate();
  } else {
    end_ = day;
  }
  selectionWasChanged();
}

bool DateRangeSelection::isInRange(QDate day) const {
  if (!start_.isValid()) return false;
  if (!end_.isValid()) return day == start_;
  return day >= start_ && day <= end_;
}

}  // namespace quilvo
