// Both date pickers share one calendar. In every time zone, west and east of
// UTC and across daylight-saving changes, each day sits under its own weekday
// and in its own week, and a click selects that very day: the range picker
// filters the sales screen to the days clicked.

#include <QtTest>

#include "screens/calendar_selection.h"
#include "screens/date_range_selection.h"
#include "support/accessible_tree.h"
#include "support/app_test_env.h"
#include "support/scoped_time_zone.h"
#include "support/screen_fixtures.h"

using brimlo::DateTime;
using quilvo::testing::AppTestEnvironment;
using quilvo::testing::AppTestWindow;
using quilvo::testing::item;
using quilvo::testing::makeSimpleSale;
using quilvo::testing::sceneRect;
using quilvo::testing::ScopedTimeZone;

namespace {

// Months with a DST change somewhere in the table, and a plain one.
const QDate kMonths[] = {QDate(2025, 3, 1),  QDate(2025, 4, 1),  QDate(2025, 9, 1),
                         QDate(2025, 10, 1), QDate(2025, 11, 1), QDate(2025, 12, 1)};

// Scrolls `calendar` to `month` and checks the place and number of each of its days.
void checkMonthLayout(AppTestWindow& window, QQuickItem* calendar, QDate month) {
  // The calendar's function is called by name through the meta-object system, and its argument
  // travels as a QVariant, the type an untyped QML parameter has.
  QMetaObject::invokeMethod(calendar, "showMonthOf", Q_ARG(QVariant, month.toString(Qt::ISODate)));
  // The cells of a month may appear only once the view has scrolled there, so the first day is
  // awaited before the others are looked up.
  QTRY_VERIFY(window.find("day_" + month.toString(Qt::ISODate), calendar) != nullptr);
  // The number of blank cells before day 1 in a week that starts on Monday, which Qt counts as day
  // 1. 1 March 2025 is a Saturday (6), so there are 5 blanks.
  const int lead = month.dayOfWeek() - 1;
  // Gives "marzo de 2025", the month's standalone Spanish name, whatever the machine's own locale
  // is.
  const QString title = QLocale(QLocale::Spanish, QLocale::Spain).standaloneMonthName(month.month()) + " de " +
                        QString::number(month.year());
  for (int d = 1; d <= month.daysInMonth(); ++d) {
    const QDate day(month.year(), month.month(), d);
    QQuickItem* cell = window.find("day_" + day.toString(Qt::ISODate), calendar);
    QVERIFY2(cell, qPrintable(day.toString(Qt::ISODate)));
    // Adding 0.5 rounds to the nearest column, so a cell at 2.98 widths counts as column 3 and not
    // 2. The row below is found the same way.
    const int column = int(cell->x() / cell->width() + 0.5);
    const int week = int(cell->y() / cell->height() + 0.5);
    QVERIFY2(column == day.dayOfWeek() - 1,
             qPrintable(day.toString(Qt::ISODate) + " column " + QString::number(column)));
    // With 5 blanks in March 2025, day 2 gives (5 + 1) / 7 = 0, the first row, and Monday the 3rd
    // gives (5 + 2) / 7 = 1, the second.
    QCOMPARE(week, (lead + d - 1) / 7);
    QCOMPARE(item(window, "dayNumber", cell)->property("text").toString(), QString::number(d));
    // In the block of its own month: grid, then the month's column.
    QCOMPARE(cell->parentItem()->parentItem()->objectName(), "month_" + title);
  }
}

// Does a screen reader's "press" on the shown button named `name`; false when
// there is none.
bool pressAccessible(AppTestWindow& window, const QString& name) {
  for (const auto& node : quilvo::testing::shownAccessibleNodes(&window.window())) {
    if (node.role != QAccessible::Button || node.name != name || !node.node->actionInterface()) continue;
    node.node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
  }
  return false;
}

}  // namespace

class DatePickersTest : public QObject {
  Q_OBJECT

 private slots:
  void monthCellsStartUnderTheirWeekday() {
    quilvo::DateRangeSelection selection;
    // The range covers two months, so index 0 is November and index 1 is December.
    selection.setFirstDay(QDate(2026, 11, 1));
    selection.setLastDay(QDate(2026, 12, 31));
    // 1 December 2026 is a Tuesday: one blank under "L", then the days.
    const QStringList december = selection.monthCells(1);
    QCOMPARE(december.first(), QString());
    QCOMPARE(december.at(1), QStringLiteral("2026-12-01"));
    // One blank, 31 days and three blanks at the end make five full weeks.
    QCOMPARE(december.size(), 35);
    // 1 November 2026 is a Sunday: six blanks.
    QCOMPARE(selection.monthCells(0).indexOf(QStringLiteral("2026-11-01")), 6);
    // X stands for miércoles, as is usual in Spanish calendars, to keep it apart from martes.
    QCOMPARE(selection.weekdayInitials(), (QStringList{"L", "M", "X", "J", "V", "S", "D"}));
    // A month outside the range gives the nearest end: 2019 the first index, 2030 the last.
    QCOMPARE(selection.monthIndexOf("2019-05-01"), 0);
    QCOMPARE(selection.monthIndexOf("2030-05-01"), 1);
  }

  void rangePicker_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("UTC") << QByteArray("UTC") << QDate(2025, 12, 10) << QDate(2025, 12, 12);
    QTest::newRow("Europe/Madrid, DST starts")
        << QByteArray("Europe/Madrid") << QDate(2025, 3, 30) << QDate(2025, 3, 31);
    QTest::newRow("America/Mexico_City") << QByteArray("America/Mexico_City") << QDate(2025, 12, 10)
                                         << QDate(2025, 12, 12);
    QTest::newRow("America/New_York, DST ends")
        << QByteArray("America/New_York") << QDate(2025, 11, 2) << QDate(2025, 11, 3);
    QTest::newRow("Asia/Tokyo") << QByteArray("Asia/Tokyo") << QDate(2025, 12, 1) << QDate(2025, 12, 1);
    QTest::newRow("Pacific/Auckland, DST starts")
        << QByteArray("Pacific/Auckland") << QDate(2025, 9, 28) << QDate(2025, 9, 30);
    // Santiago moves its clocks at midnight: 7 September 2025 has no 00:00.
    QTest::newRow("America/Santiago, midnight DST")
        << QByteArray("America/Santiago") << QDate(2025, 9, 7) << QDate(2025, 9, 8);
  }
  void rangePicker() {
    QFETCH(QByteArray, zone);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    ScopedTimeZone tz(zone);
    AppTestEnvironment env;
    const auto noon = [](QDate d) { return DateTime::local(d.year(), d.month(), d.day(), 12); };
    env.await(env.salesBox()->add(makeSimpleSale("antes", 1, "before", noon(first.addDays(-1)))));
    env.await(env.salesBox()->add(makeSimpleSale("primero", 1, "first", noon(first))));
    env.await(env.salesBox()->add(
        makeSimpleSale("ultimo", 1, "last", DateTime::local(last.year(), last.month(), last.day(), 23, 30))));
    env.await(env.salesBox()->add(makeSimpleSale("despues", 1, "after", noon(last.addDays(1)))));
    AppTestWindow window(env);
    window.click(item(window, "dateRangeButton"));
    QObject* picker = window.currentScreen()->property("datePicker").value<QObject*>();
    QVERIFY(picker);
    QTRY_VERIFY(picker->property("opened").toBool());
    QQuickItem* calendar = item(window, "pickerCalendar");
    for (const QDate& month : kMonths) {
      checkMonthLayout(window, calendar, month);
      if (QTest::currentTestFailed()) return;
    }

    QMetaObject::invokeMethod(calendar, "showMonthOf", Q_ARG(QVariant, first.toString(Qt::ISODate)));
    QTRY_VERIFY(window.find("day_" + first.toString(Qt::ISODate), calendar) != nullptr);
    window.click(item(window, "day_" + first.toString(Qt::ISODate), calendar));
    window.click(item(window, "day_" + last.toString(Qt::ISODate), calendar));
    window.click(item(window, "pickerSaveButton"));
    QTRY_VERIFY(!picker->property("visible").toBool());

    const auto shortDate = [](QDate d) { return QString::number(d.day()) + "/" + QString::number(d.month()); };
    QCOMPARE(item(window, "rangeLabel")->property("text").toString(),
             "Filtrado: " + shortDate(first) + " - " + shortDate(last));
    const auto shownIds = [&] {
      QStringList shown;
      QQuickItem* list = item(window, "salesList");
      for (int row = 0; row < list->property("count").toInt(); ++row)
        if (QQuickItem* card = window.find("saleCard_" + QString::number(row)))
          shown << card->property("saleId").toString();
      return shown;
    };
    QTRY_COMPARE(shownIds(), (QStringList{"first", "last"}));
  }

  // The range picker opens on the current month with today in view, and a
  // screen reader finds each day as one button named by its date, and no
  // button without a name (the blanks before the 1st).
  void rangePickerOpensOnTodayForScreenReaders() {
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSimpleSale("pan", 1, "s")));
    AppTestWindow window(env);
    window.click(item(window, "dateRangeButton"));
    QObject* picker = window.currentScreen()->property("datePicker").value<QObject*>();
    QVERIFY(picker);
    QTRY_VERIFY(picker->property("opened").toBool());
    const QDate today = QDate::currentDate();
    QQuickItem* months = item(window, "calendarMonths");
    QTRY_VERIFY(window.find("day_" + today.toString(Qt::ISODate), months) != nullptr);
    QQuickItem* cell = item(window, "day_" + today.toString(Qt::ISODate), months);
    QTRY_VERIFY2(sceneRect(months).contains(sceneRect(cell)), qPrintable(today.toString(Qt::ISODate)));

    const QString spokenToday =
        QLocale(QLocale::Spanish, QLocale::Spain).toString(today, QStringLiteral("dddd, d 'de' MMMM 'de' yyyy"));
    QStringList buttons;
    QStringList dayNumbers;
    QStringList monthTitles;
    for (const auto& node : quilvo::testing::shownAccessibleNodes(&window.window())) {
      if (node.role == QAccessible::Button) buttons << node.name;
      if (node.role == QAccessible::StaticText && node.name == QString::number(today.day())) dayNumbers << node.name;
      if (node.role == QAccessible::StaticText && node.name.contains(QRegularExpression(" de \\d{4}$")))
        monthTitles << node.name;
    }
    const QString thisMonth = QLocale(QLocale::Spanish, QLocale::Spain).standaloneMonthName(today.month()) + " de " +
                              QString::number(today.year());
    // Read top to bottom, as they show: the month of today last.
    QVERIFY2(monthTitles.size() >= 2 && monthTitles.last() == thisMonth, qPrintable(monthTitles.join(" | ")));
    QVERIFY(buttons.contains(spokenToday));
    QVERIFY2(!buttons.contains(QString()), qPrintable(buttons.join(" | ")));
    QVERIFY2(dayNumbers.isEmpty(), "a day is read twice, as its button and as its number");

    // Today picked and saved with a screen reader's presses alone.
    QVERIFY(pressAccessible(window, spokenToday));
    QVERIFY(pressAccessible(window, QStringLiteral("Guardar")));
    QTRY_VERIFY(!picker->property("visible").toBool());
    const QString day = QString::number(today.day()) + "/" + QString::number(today.month());
    QCOMPARE(item(window, "rangeLabel")->property("text").toString(), "Filtrado: " + day + " - " + day);
    window.click(item(window, "dateRangeButton"));
    QTRY_VERIFY(picker->property("opened").toBool());
    QVERIFY(pressAccessible(window, QStringLiteral("Cerrar")));
    QTRY_VERIFY(!picker->property("visible").toBool());
    QVERIFY(window.currentScreen()->property("state").value<QObject*>()->property("rangeSet").toBool());
  }

  // The day picker of the edit screen uses the same calendar: same layout,
  // and the day clicked is the day given back, in every zone.
  void dayPicker_data() {
    QTest::addColumn<QByteArray>("zone");
    for (const char* zone :
         {"UTC", "Europe/Madrid", "America/Mexico_City", "America/New_York", "Asia/Tokyo", "Pacific/Auckland"})
      QTest::newRow(zone) << QByteArray(zone);
  }
  void dayPicker() {
    QFETCH(QByteArray, zone);
    ScopedTimeZone tz(zone);
    AppTestEnvironment env;
    env.await(env.salesBox()->add(makeSimpleSale("x", 1, "s", DateTime::local(2025, 10, 26, 2, 30))));
    AppTestWindow window(env);
    clickOnceShown(window, "saleCard_0");
    QVERIFY(waitForRoute(window, "/edit_sale"));
    QObject* picker = window.currentScreen()->property("dayPicker").value<QObject*>();
    QVERIFY(picker);
    window.click(item(window, "saleDayButton"));
    QTRY_VERIFY(picker->property("opened").toBool());
    QQuickItem* calendar = item(window, "dayPickerCalendar");
    // The sale's day is chosen and in view.
    QTRY_VERIFY(window.find("day_2025-10-26", calendar) != nullptr);
    QCOMPARE(item(window, "day_2025-10-26", calendar)->property("edge").toBool(), true);
    for (const QDate& month : kMonths) {
      checkMonthLayout(window, calendar, month);
      if (QTest::currentTestFailed()) return;
    }
    QMetaObject::invokeMethod(calendar, "showMonthOf", Q_ARG(QVariant, QStringLiteral("2025-03-30")));
    QTRY_VERIFY(window.find("day_2025-03-30", calendar) != nullptr);
    window.click(item(window, "day_2025-03-30", calendar));
    QCOMPARE(item(window, "dayPickerSelectionText")->property("text").toString(),
             QStringLiteral("dom, 30 de marzo de 2025"));
    window.click(item(window, "dayPickerAcceptButton"));
    QTRY_VERIFY(!picker->property("visible").toBool());
    QCOMPARE(item(window, "saleDayText")->property("text").toString(), QStringLiteral("2025-03-30"));
  }
};

// The date pickers need real windows and events, and this macro supplies the application object
// for them before it runs the slots.
QTEST_MAIN(DatePickersTest)
#include "date_pickers_test.moc"
