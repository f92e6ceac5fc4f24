#include "sales_csv.h"

#include <algorithm>
#include <charconv>

#include "screens/money.h"

namespace quilvo {

namespace {

constexpr std::string_view kHeader = "Fecha,Producto,Cantidad,Precio,Costo,Subtotal,Ganancia";
constexpr std::string_view kRowEnd = "\r\n";

void appendPadded(std::string& out, int value, int width) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(std::size_t(std::max<std::ptrdiff_t>(0, width - (end - digits))), '0');
  out.append(digits, end);
}

// Same fields as isoDay, appended.
void appendIsoDay(std::string& out, const brimlo::DateTime& date) {
  const auto f = date.fields();
  if (f.year < 0 || f.year > 9999) {
    // Six-digit signed years: the date part of the engine's ISO text.
    const std::string text = date.toString();
    out.append(text, 0, text.find(' '));
    return;
  }
  appendPadded(out, f.year, 4);
  out += '-';
  appendPadded(out, f.month, 2);
  out += '-';
  appendPadded(out, f.day, 2);
}

// The local day of a whole run of sales: asking the C library for the local
// time of each sale costs more than the rest of its row. A computed day is
// reused for every instant of the same day, once both ends of that day are
// confirmed to read as it (a day with a clock change is not cached).
class DayTexts {
 public:
  const std::string& of(const brimlo::DateTime& date) {
    const std::int64_t at = date.microsecondsSinceEpoch();
    if (valid_ && date.isUtc() == utc_ && at >= from_ && at < until_) return text_;
    text_.clear();
    appendIsoDay(text_, date);
    const auto f = date.fields();
    const std::int64_t intoDay =
        ((std::int64_t(f.hour) * 60 + f.minute) * 60 + f.second) * 1'000'000 + f.millisecond * 1000 + f.microsecond;
    from_ = at - intoDay;
    until_ = from_ + 86'400'000'000;
    utc_ = date.isUtc();
    valid_ = sameDay(from_, f) && sameDay(until_ - 1, f);
    return text_;
  }

 private:
  bool sameDay(std::int64_t at, const brimlo::DateTime::Fields& day) const {
    const auto f = brimlo::DateTime::fromMicrosecondsSinceEpoch(at, utc_).fields();
    return f.year == day.year && f.month == day.month && f.day == day.day;
  }

  bool valid_ = false;
  bool utc_ = false;
  std::int64_t from_ = 0;
  std::int64_t until_ = 0;
  std::string text_;
};

}  // namespace

void appendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string isoDay(const brimlo::DateTime& date) {
  std::string out;
  appendIsoDay(out, date);
  return out;
}

bool writeSalesCsv(const SaleSnapshot& sales, const CsvSink& sink) {
  std::string out(kHeader);
  // A row is about 60 bytes: the buffer never needs to grow past its first size.
  out.reserve(kCsvPieceBytes + 4096);

  DayTexts days;
  for (const auto& sale : sales) {
    if (sale->items().empty()) continue;
    const std::string& day = days.of(sale->date());
    for (const SaleItem& item : sale->items()) {
      const double quantity = double(item.quantity());
      out += kRowEnd;
      out += day;
      out += ',';
      appendCsvField(out, item.productName());
      out += ',';
      char digits[24];
      out.append(digits, std::to_chars(digits, digits + sizeof digits, item.quantity()).ptr);
      out += ',';
      appendTwoDecimals(out, item.price());
      out += ',';
      appendTwoDecimals(out, item.cost());
      out += ',';
      appendTwoDecimals(out, item.price() * quantity);
      out += ',';
      appendTwoDecimals(out, (item.price() - item.cost()) * quantity);
      if (out.size() >= kCsvPieceBytes) {
        if (!sink(out)) return false;
        out.clear();
      }
    }
  }
  return out.empty() || sink(out);
}

std::string salesCsv(const SaleSnapshot& sales) {
  std::string text;
  writeSalesCsv(sales, [&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return text;
}

}  // namespace quilvo
