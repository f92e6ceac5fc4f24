#include "date_range_selection.h"

#include <QLocale>

namespace quilvo {

namespace {

QLocale spanish() { return QLocale(QLocale::Spanish, QLocale::Spain); }

QString dayText(QDate day) {
  QString month = spanish().monthName(day.month(), QLocale::ShortFormat);
  if (month.endsWith(QLatin1Char('.'))) month.chop(1);
  return QString::number(day.day()) + QLatin1Char(' ') + month;
}

}  // namespace

DateRangeSelection::DateRangeSelection(QObject* parent)
    : QObject(parent), firstDay_(2023, 1, 1), lastDay_(QDate::currentDate()) {}

void DateRangeSelection::setFirstDay(QDate day) {
  if (day == firstDay_) return;
  firstDay_ = day;
  emit boundsChanged();
}

void DateRangeSelection::setLastDay(QDate day) {
  if (day == lastDay_) return;
  lastDay_ = day;
  emit boundsChanged();
}

QString DateRangeSelection::selectionText() const {
  const QString startText = start_.isValid() ? dayText(start_) : QStringLiteral("Fecha de inicio");
  const QString endText = end_.isValid() ? dayText(end_) : QStringLiteral("Fecha de finalización");
  return startText + QStringLiteral(" – ") + endText;
}

int DateRangeSelection::monthCount() const {
  if (!firstDay_.isValid() || !lastDay_.isValid() || lastDay_ < firstDay_) return 0;
  return (lastDay_.year() - firstDay_.year()) * 12 + lastDay_.month() - firstDay_.month() + 1;
}

void DateRangeSelection::reset() {
  start_ = end_ = QDate();
  emit selectionChanged();
}

void DateRangeSelection::pick(QDate day) {
  if (!isSelectable(day)) return;
  if (!start_.isValid() || end_.isValid() || day < start_) {
    start_ = day;
    end_ = QDate();
  } else {
    end_ = day;
  }
  emit selectionChanged();
}

bool DateRangeSelection::isSelectable(QDate day) const { return day.isValid() && day >= firstDay_ && day <= lastDay_; }

bool DateRangeSelection::isInRange(QDate day) const {
  if (!start_.isValid()) return false;
  if (!end_.isValid()) return day == start_;
  return day >= start_ && day <= end_;
}

QDate DateRangeSelection::monthAt(int index) const {
  return QDate(firstDay_.year(), firstDay_.month(), 1).addMonths(index);
}

QString DateRangeSelection::monthTitle(int index) const {
  const QDate month = monthAt(index);
  return spanish().standaloneMonthName(month.month()) + QStringLiteral(" de ") + QString::number(month.year());
}

}  // namespace quilvo
