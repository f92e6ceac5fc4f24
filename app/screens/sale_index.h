#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "box/box_base_impl.h"
#include "models/sale.h"

namespace quilvo {

/// What the sales screen needs of one stored sale, worked out once per Sale
/// object: its date as an instant, its two totals and its search key. Sales
/// are immutable (an edit stores a new object), so an entry never goes stale.
struct SaleEntry {
  explicit SaleEntry(std::shared_ptr<const Sale> sale);

  /// Whether `loweredSearch` (already lowercased, UTF-8) occurs in the
  /// lowercased name of one of the lines or in the lowercased comment.
  bool matches(std::string_view loweredSearch) const;

  std::shared_ptr<const Sale> sale;
  std::int64_t dateMicros;
  double revenue;
  double profit;
  /// The lowercased product names and comment, each followed by a NUL, so a
  /// match never spans two of them.
  std::string searchKey;
};

using SaleEntryPtr = std::shared_ptr<const SaleEntry>;

/// The full Unicode lowercase mapping of a UTF-8 text (ASCII takes a fast path).
std::string lowercased(std::string_view text);

/// Keeps one SaleEntry per Sale object of a box and hands out the box's
/// entries in key order. Reading a box whose sales are the same objects as
/// last time costs one pass over the box and no string work.
class SaleIndex {
 public:
  /// Every sale of `box` in key order; values that are not sales are skipped.
  const std::vector<SaleEntryPtr>& inKeyOrder(const brimlo::BoxBaseImpl& box);

 private:
  std::vector<SaleEntryPtr> ordered_;
  std::unordered_map<const brimlo::Record*, SaleEntryPtr> bySale_;
};

}  // namespace quilvo
