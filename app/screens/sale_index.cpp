#include "sale_index.h"

#include <QString>

namespace quilvo {

namespace {

constexpr char kFieldEnd = '\0';

// Lowercases ASCII and the Latin-1 letters (two-byte sequences C3 80..9E but
// not C3 97, the multiplication sign) byte by byte. False when the text holds
// anything else that may have a lowercase form; `out` is unusable then.
bool lowercaseLatin1(std::string_view text, std::string& out) {
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out[i] = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      // U+0080..U+00BF have no lowercase forms of their own.
      const auto next = static_cast<unsigned char>(text[i + 1]);
      out[i] = char(c);
      out[i + 1] = char(c == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97 ? next + 0x20 : next);
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string lowercased(std::string_view text) {
  std::string out;
  if (lowercaseLatin1(text, out)) return out;
  return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

SaleEntry::SaleEntry(std::shared_ptr<const Sale> s)
    : sale(std::move(s)),
      dateMicros(sale->date().microsecondsSinceEpoch()),
      revenue(sale->totalRevenue()),
      profit(sale->totalProfit()) {
  for (const SaleItem& item : sale->items()) {
    searchKey += lowercased(item.productName());
    searchKey += kFieldEnd;
  }
  searchKey += lowercased(sale->comment());
  searchKey += kFieldEnd;
}

bool SaleEntry::matches(std::string_view loweredSearch) const {
  if (loweredSearch.empty()) return true;
  if (loweredSearch.find(kFieldEnd) == std::string_view::npos)
    return std::string_view(searchKey).find(loweredSearch) != std::string_view::npos;
  // A search holding the separator itself: compare field by field.
  for (const SaleItem& item : sale->items())
    if (lowercased(item.productName()).find(loweredSearch) != std::string::npos) return true;
  return lowercased(sale->comment()).find(loweredSearch) != std::string::npos;
}

const std::vector<SaleEntryPtr>& SaleIndex::inKeyOrder(const brimlo::BoxBaseImpl& box) {
  std::vector<SaleEntryPtr> next;
  next.reserve(box.length());
  std::size_t reused = 0;
  box.forEach([&](const brimlo::BoxKey&, const brimlo::Value& value) {
    if (value.kind() != brimlo::ValueKind::Record) return;
    const brimlo::Record* record = std::get<std::shared_ptr<brimlo::Record>>(value.storage()).get();
    const std::size_t position = next.size();
    // Fast path: the same object as at this position last time.
    if (position < ordered_.size() && static_cast<const brimlo::Record*>(ordered_[position]->sale.get()) == record) {
      next.push_back(ordered_[position]);
      ++reused;
      return;
    }
    if (auto found = bySale_.find(record); found != bySale_.end()) {
      next.push_back(found->second);
      return;
    }
    if (auto sale = value.recordAs<Sale>()) next.push_back(std::make_shared<const SaleEntry>(std::move(sale)));
  });
  const bool unchanged = reused == next.size() && next.size() == ordered_.size();
  ordered_ = std::move(next);
  if (!unchanged) {
    // Forget sales that left the box; the shown list keeps its own references.
    bySale_.clear();
    bySale_.reserve(ordered_.size());
    for (const auto& entry : ordered_) bySale_.emplace(static_cast<const brimlo::Record*>(entry->sale.get()), entry);
  }
  return ordered_;
}

}  // namespace quilvo
