#pragma once

// The text of "Exportar informe", "informe_<first>_<last>.csv": a pure
// function of a Report, safe on any thread.

#include <QString>
#include <string>

#include "screens/reports/report.h"

namespace quilvo {

/// "informe_2024-03-01_2024-03-30.csv": the period's first and last days.
QString reportFileName(const ReportPeriod& period);

/// The whole file, with the conventions of the sales export (sales_csv.h):
/// UTF-8 without a byte-order mark, CR LF between rows and none after the
/// last, a field quoted only when it holds a comma, a quote, a CR or an LF,
/// amounts in the two-decimal form without "$".
///
/// Sections are separated by an empty row; each starts with its title row:
///
///   Informe,Desde,Hasta
///   Periodo,2024-03-01,2024-03-30
///   Periodo anterior,2024-01-31,2024-02-29
///
///   Resumen
///   Indicador,Periodo,Periodo anterior,Cambio (%)
///   Ingresos | Ganancias | Margen (%) | Ventas | Ticket medio | Unidades,...
///
///   Ingresos y ganancias
///   Desde,Hasta,Ingresos,Ganancias,Ingresos periodo anterior
///   one row per bar (day, week or month)
///
///   Productos más vendidos por <ingresos|ganancias|unidades>
///   Puesto,Producto,Ingresos,Ganancias,Unidades
///   the top ten of `order`, as the screen shows them
///
///   ¿Cuándo se vende?
///   Día,0,1,...,23
///   L..D: the revenue of each hour
///
/// Percentages (margin, change) are two-decimal numbers too, a spreadsheet
/// reads them as such; a figure that has none ("—" on screen) is an empty
/// field. An empty period holds the first section and then the row "No hay
/// ventas en este periodo" in place of the others, as the screen shows it.
std::string reportCsv(const Report& report, ProductOrder order);

/// "No hay ventas en este periodo".
inline constexpr char kNoSalesText[] = "No hay ventas en este periodo";

}  // namespace quilvo
