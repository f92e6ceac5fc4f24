#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace quilvo {

/// "2024-03-05" for a valid day, "" otherwise.
QString isoDayText(QDate day);
/// The day written as yyyy-MM-dd, or an invalid QDate.
QDate dayFromIsoText(const QString& text);

/// The calendar behind both date pickers (one day, a range): the selectable
/// days `firstDay` to `lastDay`, the month pages between them laid out in
/// weeks from Monday, and what is selected. Subclasses decide what a tap does.
///
/// Days cross into QML only as "yyyy-MM-dd" texts, never as JavaScript dates:
/// a JavaScript Date is an instant, and reading a calendar day back from it in
/// another time zone than it was made in gives the day before or after.
class CalendarSelection : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("A calendar is a DaySelection or a DateRangeSelection")
  Q_PROPERTY(QString firstIsoDay READ firstIsoDay WRITE setFirstIsoDay NOTIFY boundsChanged)
  Q_PROPERTY(QString lastIsoDay READ lastIsoDay WRITE setLastIsoDay NOTIFY boundsChanged)
  Q_PROPERTY(int monthCount READ monthCount NOTIFY boundsChanged)
  Q_PROPERTY(QStringList weekdayInitials READ weekdayInitials CONSTANT)
  Q_PROPERTY(bool canSave READ canSave NOTIFY selectionChanged)
  Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)
  /// Changes with every selection change: bindings that read it follow the selection.
  Q_PROPERTY(int revision READ revision NOTIFY selectionChanged)

 public:
  explicit CalendarSelection(QObject* parent = nullptr);

  QDate firstDay() const { return firstDay_; }
  void setFirstDay(QDate day);
  QDate lastDay() const { return lastDay_; }
  void setLastDay(QDate day);
  QString firstIsoDay() const { return isoDayText(firstDay_); }
  void setFirstIsoDay(const QString& day) { setFirstDay(dayFromIsoText(day)); }
  QString lastIsoDay() const { return isoDayText(lastDay_); }
  void setLastIsoDay(const QString& day) { setLastDay(dayFromIsoText(day)); }

  /// Months from the first selectable day's to the last one's, both included.
  int monthCount() const;
  /// "L", "M", "X", "J", "V", "S", "D": the columns, Monday first.
  QStringList weekdayInitials() const;
  int revision() const { return revision_; }
  bool isSelectable(QDate day) const { return day.isValid() && day >= firstDay_ && day <= lastDay_; }

  /// A tap on `day`; days that are not selectable are ignored.
  virtual void pick(QDate day) = 0;
  /// Drawn as a chosen day (a filled circle).
  virtual bool isEdge(QDate day) const = 0;
  /// Drawn inside the chosen range (a band).
  virtual bool isInRange(QDate day) const = 0;
  virtual bool canSave() const = 0;
  virtual QString selectionText() const = 0;

  /// First day of the month at `index` (0 = the first selectable day's month).
  QDate monthAt(int index) const;
  /// The page of `day`'s month, clamped to the pages there are.
  Q_INVOKABLE int monthIndexOf(const QString& isoDay) const;
  /// "enero de 2024".
  Q_INVOKABLE QString monthTitle(int index) const;
  /// The cells of the page at `index`, whole weeks from Monday: blanks ("")
  /// before the 1st and after the last day, then "yyyy-MM-dd" for each day.
  Q_INVOKABLE QStringList monthCells(int index) const;

  // The same for QML, with days as "yyyy-MM-dd".
  Q_INVOKABLE void pickDay(const QString& isoDay) { pick(dayFromIsoText(isoDay)); }
  Q_INVOKABLE bool selectableDay(const QString& isoDay) const { return isSelectable(dayFromIsoText(isoDay)); }
  Q_INVOKABLE bool edgeDay(const QString& isoDay) const { return isEdge(dayFromIsoText(isoDay)); }
  Q_INVOKABLE bool inRangeDay(const QString& isoDay) const { return isInRange(dayFromIsoText(isoDay)); }
  /// The day `days` after `isoDay` (before it for a negative count) when it
  /// is selectable, "" otherwise: where an arrow key moves the focus.
  Q_INVOKABLE QString movedDay(const QString& isoDay, int days) const;
  /// `isoDay` when it is selectable, else the selectable day nearest to it
  /// (the last one for a day that is not valid).
  Q_INVOKABLE QString nearestDay(const QString& isoDay) const;
  /// "sábado, 5 de diciembre de 2026": a day as a screen reader says it.
  Q_INVOKABLE QString spokenDay(const QString& isoDay) const;
  /// Sets the last selectable day to today (local), for each opening.
  Q_INVOKABLE void endToday() { setLastDay(QDate::currentDate()); }

 signals:
  void boundsChanged();
  void selectionChanged();

 protected:
  void selectionWasChanged();

 private:
  QDate firstDay_;
  QDate lastDay_;
  int revision_ = 0;
};

/// One day, for the edit-sale screen's "Fecha:". A tap chooses the day.
class DaySelection : public CalendarSelection {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString selectedIsoDay READ selectedIsoDay NOTIFY selectionChanged)

 public:
  explicit DaySelection(QObject* parent = nullptr);

  QDate selected() const { return selected_; }
  QString selectedIsoDay() const { return isoDayText(selected_); }
  /// Starts with `day` chosen, or with nothing chosen when it is not selectable.
  void preselect(QDate day);
  Q_INVOKABLE void preselectDay(const QString& isoDay) { preselect(dayFromIsoText(isoDay)); }

  void pick(QDate day) override;
  bool isEdge(QDate day) const override { return day.isValid() && day == selected_; }
  bool isInRange(QDate) const override { return false; }
  bool canSave() const override { return selected_.isValid(); }
  /// "jue, 5 de marzo de 2026", or "Elige un día" while none is chosen.
  QString selectionText() const override;

 private:
  QDate selected_;
};

}  // namespace quilvo
