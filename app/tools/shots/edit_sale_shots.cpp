// Shots of the edit-sale screen (lines, empty state, add-product dialog,
// delete confirmation, day picker), the news screen with a formatted
// document served from a local fixture, and the range picker west of UTC.

#include <QQuickItem>
#include <stdexcept>

#include "screenshots.h"
#include "support/scoped_time_zone.h"
#include "support/tiny_http_server.h"

namespace {

// The newest sample sale (20 March, three lines) is the first card.
QQuickItem* openSampleSale(quilvo::shots::ShotContext& shot, const char* card = "saleCard_0") {
  shot.settle(1600);
  shot.click(shot.required(card));
  shot.settle();
  if (shot.navigator().currentRoute() != QStringLiteral("/edit_sale")) throw std::runtime_error("not on /edit_sale");
  return shot.currentScreen();
}

// What the news fixture looks like when the document server sends it.
constexpr char kNewsFixture[] =
    "# Novedades de Quilvo Ventas\n"
    "\n"
    "## Versión 1.2 — diciembre\n"
    "\n"
    "- **Editar ventas**: corrige líneas, cantidades, día y comentario.\n"
    "- **Exportar a CSV** todo el libro de ventas, también con un millón de líneas.\n"
    "- ~~Sin copia de seguridad~~ Copias de seguridad en ZIP.\n"
    "\n"
    "| Función | Estado |\n"
    "|---------|--------|\n"
    "| Exportación CSV | lista |\n"
    "| Novedades | lista |\n"
    "\n"
    "- [x] Selector de fechas en español\n"
    "- [ ] Informes mensuales\n"
    "\n"
    "```\n"
    "ventas_export.csv\n"
    "```\n"
    "\n"
    "Más información en https://quilvoventas.es/novedades\n";

}  // namespace

QUILVO_SHOT(edit_sale_with_lines) {
  openSampleSale(shot);
  shot.save("edit_sale_with_lines");
}

QUILVO_SHOT(edit_sale_empty) {
  QQuickItem* screen = openSampleSale(shot, "saleCard_2");
  while (QQuickItem* line = shot.find("lineCard_0", screen)) {
    shot.click(shot.required("removeButton", line));
    shot.settle(100);
  }
  shot.settle();
  shot.save("edit_sale_empty");
}

QUILVO_SHOT(edit_sale_add_product_dialog) {
  QQuickItem* screen = openSampleSale(shot);
  shot.click(shot.required("addItemFabButton", screen));
  shot.settle();
  shot.click(shot.required("dialogPlusButton"));
  shot.click(shot.required("dialogPlusButton"));
  shot.settle();
  shot.save("edit_sale_add_product_dialog");
}

QUILVO_SHOT(edit_sale_delete_confirmation) {
  QQuickItem* screen = openSampleSale(shot);
  shot.click(shot.required("deleteSaleButton", screen));
  shot.settle();
  shot.save("edit_sale_delete_confirmation");
}

QUILVO_SHOT(edit_sale_day_picker) {
  QQuickItem* screen = openSampleSale(shot);
  shot.click(shot.required("saleDayButton", screen));
  shot.settle();
  shot.save("edit_sale_day_picker");
}

QUILVO_SHOT(news_formatted) {
  quilvo::testing::TinyHttpServer server;
  server.answer = quilvo::testing::TinyHttpServer::response(200, "OK", kNewsFixture);
  shot.app().setNewsUrl(server.url());
  shot.navigator().pushRoute("/notifications");
  shot.settle(1500);
  shot.save("news_formatted");
}

// The range picker in Mexico City (UTC-6) with 10 to 12 December 2025 picked:
// every day under its weekday, the block showing December's own days.
QUILVO_SHOT(sales_date_range_picker_west_of_utc) {
  quilvo::testing::ScopedTimeZone zone("America/Mexico_City");
  shot.click(shot.required("dateRangeButton"));
  shot.settle();
  QQuickItem* calendar = shot.required("pickerCalendar");
  QMetaObject::invokeMethod(calendar, "showMonthOf", Q_ARG(QVariant, QStringLiteral("2025-12-01")));
  shot.settle(300);
  shot.click(shot.required("day_2025-12-10", calendar));
  shot.click(shot.required("day_2025-12-12", calendar));
  shot.settle();
  shot.save("sales_date_range_picker_west_of_utc");
}
