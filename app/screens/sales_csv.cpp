#include "sales_csv.h"

#include <algorithm>
#include <charconv>

#include "money.h"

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

std::string salesCsv(const SaleSnapshot& sales) {
  std::string out(kHeader);
  // About 60 bytes per line; one reservation saves the doublings.
  std::size_t lines = 0;
  for (const auto& sale : sales) lines += sale->items().size();
  out.reserve(kHeader.size() + lines * 64);

  std::string day;
  for (const auto& sale : sales) {
    if (sale->items().empty()) continue;
    day.clear();
    appendIsoDay(day, sale->date());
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
    }
  }
  return out;
}

}  // namespace quilvo
