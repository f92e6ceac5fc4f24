#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDate>
#include <QObject>
#include <QString>

#include "calendar_selection.h"

namespace quilvo {

/// What the date-range picker has selected so far, within the selectable
/// days. The first tap sets the start; a later tap on or after the start sets
/// the end; a tap before the start, or any tap once both are set, starts over.
/// Texts are Spanish.
class DateRangeSelection : public CalendarSelection {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString startIsoDay READ startIsoDay NOTIFY selectionChanged)
  Q_PROPERTY(QString confirmedEndIsoDay READ confirmedEndIsoDay NOTIFY selectionChanged)

 public:
  explicit DateRangeSelection(QObject* parent = nullptr);

  QDate start() const { return start_; }
  QDate end() const { return end_; }
  /// The end of the range as the picker confirms it: the end, or the start
  /// when only a start was picked.
  QDate confirmedEnd() const { return end_.isValid() ? end_ : start_; }
  QString startIsoDay() const { return isoDayText(start_); }
  QString confirmedEndIsoDay() const { return isoDayText(confirmedEnd()); }

  /// Forgets the selection (at each opening).
  Q_INVOKABLE void reset();

  void pick(QDate day) override;
  /// The start or the end.
  bool isEdge(QDate day) const override { return day.isValid() && (day == start_ || day == end_); }
  /// The start, the end, or a day between them.
  bool isInRange(QDate day) const override;
  bool canSave() const override { return start_.isValid(); }
  /// "Fecha de inicio – Fecha de finalización" until picked, then "5 mar – 15 mar".
  QString selectionText() const override;

 private:
  QDate start_;
  QDate end_;
};

}  // namespace quilvo
