/*
 * Does the date arithmetic of a calendar running from firstDay_ to lastDay_ and words its days in
 * Spanish. Pages are counted from the first day's month, and monthAt turns an index back into a
 * month for the title and the cells. Days arrive from QML as texts, and one that does not parse
 * gives an empty text or a fallback. DaySelection adds one chosen day and announces it through
 * selectionWasChanged.
 */
#include "calendar_selection.h"

#include <QLocale>
#include <algorithm>

namespace quilvo {

namespace {

QLocale spanish() { return QLocale(QLocale::Spanish, QLocale::Spain); }

}  // namespace

QString isoDayText(QDate day) { return day.isValid() ? day.toString(Qt::ISODate) : QString(); }

QDate dayFromIsoText(const QString& text) { return QDate::fromString(text, Qt::ISODate); }

// firstDay_ starts invalid, so monthCount() is 0 until a first day is set.
CalendarSelection::CalendarSelection(QObject* parent) : QObject(parent), lastDay_(QDate::currentDate()) {}

void CalendarSelection::setFirstDay(QDate day) {
  if (day == firstDay_) return;
  firstDay_ = day;
  emit boundsChanged();
}

void CalendarSelection::setLastDay(QDate day) {
  if (day == lastDay_) return;
  lastDay_ = day;
  emit boundsChanged();
}

void CalendarSelection::selectionWasChanged() {
  // Raised before the signal, so that a binding woken by it reads the new number.
  ++revision_;
  emit selectionChanged();
}

int CalendarSelection::monthCount() const {
  if (!firstDay_.isValid() || !lastDay_.isValid() || lastDay_ < firstDay_) return 0;
  // Only year and month count: 2023-11-20 to 2024-02-03 gives 12 + 2 - 11 + 1 = 4 pages.
  return (lastDay_.year() - firstDay_.year()) * 12 + lastDay_.month() - firstDay_.month() + 1;
}

QStringList CalendarSelection::weekdayInitials() const {
  QStringList initials;
  for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday)
    initials << spanish().standaloneDayName(weekday, QLocale::NarrowFormat).toUpper();
  return initials;
}

QDate CalendarSelection::monthAt(int index) const {
  // Counts from the 1st because addMonths shortens a day the target month lacks, such as a 31st.
  return QDate(firstDay_.year(), firstDay_.month(), 1).addMonths(index);
}

int CalendarSelection::monthIndexOf(const QString& isoDay) const {
  const QDate day = dayFromIsoText(isoDay);
  if (!day.isValid() || monthCount() == 0) return 0;
  const int index = (day.year() - firstDay_.year()) * 12 + day.month() - firstDay_.month();
  return std::clamp(index, 0, monthCount() - 1);
}

QString CalendarSelection::monthTitle(int index) const {
  const QDate month = monthAt(index);
  return spanish().standaloneMonthName(month.month()) + QStringLiteral(" de ") + QString::number(month.year());
}

QStringList CalendarSelection::monthCells(int index) const {
  const QDate first = monthAt(index);
  if (!first.isValid()) return {};
  QStringList cells;
  // March 2024 starts on a Friday: four blanks and 31 days fill 35 cells, so no blanks follow.
  for (int blank = Qt::Monday; blank < first.dayOfWeek(); ++blank) cells << QString();
  for (int day = 0; day < first.daysInMonth(); ++day) cells << isoDayText(first.addDays(day));
  while (cells.size() % 7 != 0) cells << QString();
  return cells;
}

QString CalendarSelection::movedDay(const QString& isoDay, int days) const {
  // An unreadable text stays invalid through addDays, and isSelectable then refuses it.
  const QDate moved = dayFromIsoText(isoDay).addDays(days);
  return isSelectable(moved) ? isoDayText(moved) : QString();
}

QString CalendarSelection::nearestDay(const QString& isoDay) const {
  const QDate day = dayFromIsoText(isoDay);
  if (!day.isValid() || day > lastDay_) return isoDayText(lastDay_);
  return isoDayText(std::max(day, firstDay_));
}

QString CalendarSelection::spokenDay(const QString& isoDay) const {
  const QDate day = dayFromIsoText(isoDay);
  if (!day.isValid()) return {};
  // The quotes keep "de" literal; a bare d would print the day number.
  return spanish().toString(day, QStringLiteral("dddd, d 'de' MMMM 'de' yyyy"));
}

DaySelection::DaySelection(QObject* parent) : CalendarSelection(parent) {}

void DaySelection::preselect(QDate day) {
  // A day out of bounds clears the earlier choice here, whereas pick keeps it.
  selected_ = isSelectable(day) ? day : QDate();
  selectionWasChanged();
}

void DaySelection::pick(QDate day) {
  if (!isSelectable(day)) return;
  selected_ = day;
  selectionWasChanged();
}

QString DaySelection::selectionText() const {
  if (!selected_.isValid()) return QStringLiteral("Elige un día");
  QString weekday = spanish().dayName(selected_.dayOfWeek(), QLocale::ShortFormat);
  // The locale may abbreviate with a full stop, which would give "jue.," before the day number.
  if (weekday.endsWith(QLatin1Char('.'))) weekday.chop(1);
  return weekday + QStringLiteral(", ") + QString::number(selected_.day()) + QStringLiteral(" de ") +
         spanish().monthName(selected_.month()) + QStringLiteral(" de ") + QString::number(selected_.year());
}

}  // namespace quilvo
