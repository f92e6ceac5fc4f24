/*
 * Writes a finished report as CSV text, section by section, through one CsvRows builder. row()
 * opens a row and the field calls chained after it append to that row, so each row has to begin
 * with row(). The append functions each write one section with its own column titles, and
 * reportCsv fixes their order. Column counts therefore differ between sections.
 */
#include "report_csv.h"

#include "screens/calendar_selection.h"
#include "screens/export/sales_csv.h"
#include "screens/money.h"
#include "screens/reports/report_texts.h"

namespace quilvo {

namespace {

constexpr std::string_view kRowEnd = "\r\n";

// Appends the fields of one row, each after a comma but the first, starting
// a new row unless it is the file's first.
class CsvRows {
 public:
  // Moves the text out, so it is the last call on a builder.
  std::string take() { return std::move(out_); }

  CsvRows& row() {
    // The break is written when the next row opens, which is why none follows the last row.
    if (rows_ > 0) out_ += kRowEnd;
    ++rows_;
    first_ = true;
    return *this;
  }
  CsvRows& text(std::string_view field) {
    comma();
    appendCsvField(out_, field);
    return *this;
  }
  // Without this overload a literal could convert to both string_view and QString, and the call
  // could be ambiguous.
  CsvRows& text(const char* field) { return text(std::string_view(field)); }
  // The temporary std::string lives until the full expression ends, so the view stays valid while
  // the field is appended.
  CsvRows& text(const QString& field) { return text(std::string_view(field.toStdString())); }
  CsvRows& day(QDate day) { return text(isoDayText(day)); }
  CsvRows& amount(double value) {
    comma();
    appendTwoDecimals(out_, value);
    return *this;
  }
  CsvRows& amount(const std::optional<double>& value) {
    if (value) return amount(*value);
    // A missing value still writes its comma, which keeps later fields in their columns.
    comma();
    return *this;
  }
  CsvRows& count(std::int64_t value) { return text(std::to_string(value)); }

 private:
  void comma() {
    if (!first_) out_ += ',';
    first_ = false;
  }

  std::string out_;
  std::size_t rows_ = 0;
  bool first_ = true;
};

void appendSummary(CsvRows& csv, const Report& report) {
  csv.row().text("Resumen");
  csv.row().text("Indicador").text("Periodo").text("Periodo anterior").text("Cambio (%)");
  for (const SummaryFigure& figure : summaryFigures(report)) {
    // The unit goes into the name so that the value fields remain plain numbers.
    csv.row().text(figure.kind == SummaryFigure::Kind::Percent ? figure.name + QStringLiteral(" (%)") : figure.name);
    if (figure.kind == SummaryFigure::Kind::Count)
      csv.count(figure.currentCount).count(figure.previousCount);
    else
      csv.amount(figure.current).amount(figure.previous);
    csv.amount(figure.change);
  }
}

void appendChart(CsvRows& csv, const Report& report) {
  csv.row().text("Ingresos y ganancias");
  csv.row().text("Desde").text("Hasta").text("Ingresos").text("Ganancias").text("Ingresos periodo anterior");
  for (const ChartBucket& bucket : report.buckets)
    csv.row()
        .day(bucket.first)
        .day(bucket.last)
        .amount(bucket.revenue)
        .amount(bucket.profit)
        .amount(bucket.previousRevenue);
}

void appendTopProducts(CsvRows& csv, const Report& report, ProductOrder order) {
  // The names are indexed by the enum's value, so both must keep the same order.
  csv.row().text(QStringLiteral("Productos más vendidos por ") + productOrderNames()[int(order)].toLower());
  csv.row().text("Puesto").text("Producto").text("Ingresos").text("Ganancias").text("Unidades");
  int place = 0;
  // Places count up from 1 in ranking order; products with equal figures still get different
  // places.
  for (const ProductRank& product : report.top(order))
    csv.row().count(++place).text(product.name).amount(product.revenue).amount(product.profit).count(product.units);
}

void appendHours(CsvRows& csv, const Report& report) {
  csv.row().text("¿Cuándo se vende?");
  csv.row().text("Día");
  // These fields continue the row opened above: one label and 24 hours, 25 fields like each
  // weekday row below.
  for (int hour = 0; hour < 24; ++hour) csv.count(hour);
  for (int weekday = 1; weekday <= 7; ++weekday) {
    csv.row().text(weekdayInitial(weekday));
    for (double revenue : report.hourRevenue[std::size_t(weekday - 1)]) csv.amount(revenue);
  }
}

}  // namespace

QString reportFileName(const ReportPeriod& period) {
  return QStringLiteral("informe_%1_%2.csv").arg(isoDayText(period.current.first), isoDayText(period.current.last));
}

std::string reportCsv(const Report& report, ProductOrder order) {
  CsvRows csv;
  csv.row().text("Informe").text("Desde").text("Hasta");
  csv.row().text("Periodo").day(report.period.current.first).day(report.period.current.last);
  csv.row().text("Periodo anterior").day(report.period.previous.first).day(report.period.previous.last);
  // A row() without fields leaves an empty line, because the next row() adds a second line break
  // directly after this one's.
  csv.row();
  // Only the current period's sales decide this; sales in the previous period do not bring the
  // other sections back.
  if (report.empty()) {
    csv.row().text(kNoSalesText);
    return csv.take();
  }
  appendSummary(csv, report);
  csv.row();
  appendChart(csv, report);
  csv.row();
  appendTopProducts(csv, report, order);
  csv.row();
  appendHours(csv, report);
  return csv.take();
}

}  // namespace quilvo
