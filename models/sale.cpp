#include "models/sale.h"

#include <cstddef>

#include "models/producto.h"

SaleItem SaleItem::fromProduct(const Product& product, std::int64_t quantity) {
  return SaleItem(product.name(), product.price(), product.cost().value_or(0.0), quantity);
}

double Sale::totalRevenue() const noexcept {
  double total = 0.0;
  for (const SaleItem& item : items_) total += item.price() * static_cast<double>(item.quantity());
  return total;
}

double Sale::totalProfit() const noexcept {
  double total = 0.0;
  for (const SaleItem& item : items_) total += (item.price() - item.cost()) * static_cast<double>(item.quantity());
  return total;
}

namespace {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
         c == 0xFEFF;
}

// Decodes the well-formed UTF-8 sequence at `pos`; 0 length when malformed.
struct Decoded {
  char32_t code;
  std::size_t length;
};

Decoded decodeAt(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  std::size_t length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || pos + length > s.size()) return {0, 0};
  char32_t code = length == 1 ? b0 : b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    code = (code << 6) | (b & 0x3F);
  }
  return {code, length};
}

// Start of the code point that ends just before `end`, or `end` when the
// bytes there are not a whole code point.
std::size_t previousCodePoint(std::string_view s, std::size_t end) {
  std::size_t start = end;
  while (start > 0 && end - start < 4) {
    --start;
    if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) break;
  }
  return start;
}

}  // namespace

std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decodeAt(text, begin);
    if (d.length == 0 || !isWhiteSpace(d.code)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previousCodePoint(text, end);
    const Decoded d = decodeAt(text, start);
    if (d.length != end - start || !isWhiteSpace(d.code)) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}
