// Shots of the reports screen: "30 días", "Todo" and the table view on a ledger of three
// years of daily sales, and a period without sales.

#include <QDate>
#include <random>

#include "screenshots.h"
#include "support/screen_fixtures.h"

namespace {

/// Three years of sales up to today, a few a day, more at the weekend and
/// in the evening, so that every block of the report has something to show.
void threeYearsOfSales(quilvo::shots::ShotContext& shot) {
  struct Line {
    const char* name;
    double price;
    double cost;
  };
  static const Line lines[] = {{"Pan", 1.5, 0.6},       {"Café", 2.2, 0.7},    {"Croissant", 1.8, 0.8},
                               {"Tarta", 18.0, 9.0},    {"Zumo", 2.5, 1.1},    {"Empanada", 3.2, 1.5},
                               {"Magdalena", 0.9, 0.3}, {"Baguette", 1.2, 0.5}};
  std::mt19937 random(7);
  const QDate today = QDate::currentDate();
  auto box = shot.env().salesBox();
  int id = 0;
  for (QDate day = today.addYears(-3); day <= today; day = day.addDays(1)) {
    const int count = 2 + int(random() % 3) + (day.dayOfWeek() >= 5 ? 3 : 0) + int(day.month() == 12) * 2;
    for (int i = 0; i < count; ++i) {
      const Line& line = lines[random() % std::size(lines)];
      const int hour = 8 + int(random() % 6) + (random() % 2 ? int(random() % 6) : 0);
      const auto date = brimlo::DateTime::local(day.year(), day.month(), day.day(), hour, int(random() % 60));
      box->add(quilvo::testing::makeSale({SaleItem(line.name, line.price, line.cost, 1 + int(random() % 3))}, date,
                                         "r" + std::to_string(++id)));
    }
  }
  shot.env().await(box->add(quilvo::testing::makeSimpleSale(
      "Pan", 1.5, "last", brimlo::DateTime::local(today.year(), today.month(), today.day(), 9))));
}

void pressChip(quilvo::shots::ShotContext& shot, int chip) {
  shot.click(shot.required("periodChip_" + QString::number(chip), shot.currentScreen()));
  shot.settle();
}

}  // namespace

QUILVO_SHOT(reports_30_days) {
  threeYearsOfSales(shot);
  shot.navigator().pushRoute("/reports");
  shot.settle(1500);
  shot.save("reports_30_days");
  shot.scrollToEnd("reportsBody");
  shot.save("reports_30_days_bottom");
}

QUILVO_SHOT(reports_all_years) {
  threeYearsOfSales(shot);
  shot.navigator().pushRoute("/reports");
  shot.settle(1500);
  pressChip(shot, 5);  // "Todo"
  shot.save("reports_all_years");
}

QUILVO_SHOT(reports_empty_period) {
  // The sample shop's sales are of March 2024: today has none.
  shot.navigator().pushRoute("/reports");
  shot.settle(1500);
  pressChip(shot, 0);  // "Hoy"
  shot.save("reports_empty_period");
}

QUILVO_SHOT(reports_table_view) {
  threeYearsOfSales(shot);
  shot.navigator().pushRoute("/reports");
  shot.settle(1500);
  pressChip(shot, 1);  // "7 días"
  shot.click(shot.required("chartTableSwitch", shot.currentScreen()));
  shot.settle();
  shot.save("reports_table_view");
}
