#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDate>
#include <QObject>
#include <QString>

namespace quilvo {

/// What the date-range picker has selected so far, within the selectable
/// days `firstDay` to `lastDay`. The first tap sets the start; a later tap on
/// or after the start sets the end; a tap before the start, or any tap once
/// both are set, starts over. Texts are Spanish.
class DateRangeSelection : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QDate firstDay READ firstDay WRITE setFirstDay NOTIFY boundsChanged)
  Q_PROPERTY(QDate lastDay READ lastDay WRITE setLastDay NOTIFY boundsChanged)
  Q_PROPERTY(QDate start READ start NOTIFY selectionChanged)
  Q_PROPERTY(QDate end READ end NOTIFY selectionChanged)
  Q_PROPERTY(bool canSave READ canSave NOTIFY selectionChanged)
  Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)
  Q_PROPERTY(int monthCount READ monthCount NOTIFY boundsChanged)

 public:
  explicit DateRangeSelection(QObject* parent = nullptr);

  QDate firstDay() const { return firstDay_; }
  void setFirstDay(QDate day);
  QDate lastDay() const { return lastDay_; }
  void setLastDay(QDate day);
  QDate start() const { return start_; }
  QDate end() const { return end_; }
  bool canSave() const { return start_.isValid(); }
  /// "Fecha de inicio – Fecha de finalización" until picked, then "5 mar – 15 mar".
  QString selectionText() const;
  /// Months from the first selectable day's to the last one's, both included.
  int monthCount() const;

  /// Forgets the selection (at each opening).
  Q_INVOKABLE void reset();
  /// Taps `day`; days outside the selectable ones are ignored.
  Q_INVOKABLE void pick(QDate day);
  Q_INVOKABLE bool isSelectable(QDate day) const;
  /// The start or the end.
  Q_INVOKABLE bool isEdge(QDate day) const { return day.isValid() && (day == start_ || day == end_); }
  /// The start, the end, or a day between them.
  Q_INVOKABLE bool isInRange(QDate day) const;
  /// First day of the month at `index` (0 = the first selectable day's month).
  Q_INVOKABLE QDate monthAt(int index) const;
  /// "enero de 2024".
  Q_INVOKABLE QString monthTitle(int index) const;
  /// The end of the range as the picker confirms it: the end, or the start
  /// when only a start was picked.
  Q_INVOKABLE QDate confirmedEnd() const { return end_.isValid() ? end_ : start_; }

 signals:
  void boundsChanged();
  void selectionChanged();

 private:
  QDate firstDay_;
  QDate lastDay_;
  QDate start_;
  QDate end_;
};

}  // namespace quilvo
