#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "screens/ledger/sale_index.h"

namespace quilvo {

/// The distinct product names of a ledger, as written in its sale lines, each
/// under a small id given in order of first appearance.
class ProductNames {
 public:
  using Id = std::uint32_t;

  /// The id of `name`; added when new.
  Id add(const std::string& name);
  const std::string& name(Id id) const { return *names_[id]; }
  std::size_t size() const noexcept { return names_.size(); }

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, Id, NameHash, std::equal_to<>> ids_;
  std::vector<const std::string*> names_;  // the keys of ids_, which never move
};

/// Where an instant falls in the machine's local time: the calendar day (as a
/// Julian day number, QDate's) and the hour 0-23 of the clock. The hour that
/// a clock change repeats is one hour, counted once with both its halves; the
/// hour it skips has no instant.
struct LocalHour {
  std::int32_t day;
  std::uint8_t hour;
};

/// The local hour of instants, remembered per quarter of an hour: every time
/// zone in use today is offset from UTC by whole quarters, so an instant
/// shares its local hour with its whole quarter, except where a clock change
/// falls inside one, which is worked out instant by instant. One per thread.
class LocalHourCache {
 public:
  LocalHour of(std::int64_t micros);

 private:
  std::unordered_map<std::int64_t, LocalHour> byQuarter_;
};

/// The sales of a ledger summed per local day and hour, so that a report over
/// any days walks those days, never the sales: "Todo" over ten years is 3,650
/// days. Sales are identified by their SaleIndex saleSlots.
///
/// Each day keeps the saleSlots of its sales and its sums are always worked out
/// from them anew, in slot order, rather than amended: a NaN or an infinite
/// amount taken out again would leave the sum NaN. The zone is read when a
/// sale is added; a change of the machine's zone meanwhile moves no sale.
///
/// Memory: 5 bytes per sale, about 250 bytes per day with sales, and 32 bytes
/// per distinct product of each day (a ledger of 1,000,000 sales over two
/// years on a dozen products: about 5 MB plus 0.5 MB).
///
/// Not thread-safe: built on any thread, then used on one.
class SalesByDay {
 public:
  using Slot = SaleIndex::Slot;
  using SaleAt = std::function<const Sale&(Slot)>;

  struct ProductFigures {
    ProductNames::Id product = 0;
    double revenue = 0;
    double profit = 0;
    std::int64_t units = 0;
  };

  /// The sums of one day: revenue and profit of each sale (Sale::totalRevenue,
  /// totalProfit) added in slot order from 0, as the sales screen's totals;
  /// units are the quantities of the lines, added as 64-bit integers that
  /// wrap around.
  struct Day {
    double revenue = 0;
    double profit = 0;
    std::int64_t sales = 0;
    std::int64_t units = 0;
    std::array<double, 24> hourRevenue{};
    /// Line by line: price x quantity, (price - cost) x quantity, quantity;
    /// one entry per product sold that day, in product id order.
    std::vector<ProductFigures> products;
    /// The day's sales in the order summed.
    std::vector<Slot> saleSlots;
  };

  SalesByDay() = default;

  /// Every sale of `sales`, slot i being sales[i]. Safe on any thread that
  /// alone reads `sales` meanwhile.
  static SalesByDay build(const SaleIndex::Sales& sales);

  /// Takes out the sales of `retired` saleSlots and adds those of `added` ones
  /// (read through `saleAt`), then sums again the days they touch.
  void apply(const std::vector<Slot>& retired, const std::vector<Slot>& added, const SaleAt& saleAt);

  /// The days with sales, by Julian day number, in order.
  const std::map<std::int32_t, Day>& days() const noexcept { return days_; }
  const ProductNames& products() const noexcept { return names_; }

 private:
  void place(Slot slot, const Sale& sale);
  void sum(Day& day, const SaleAt& saleAt);

  std::map<std::int32_t, Day> days_;
  ProductNames names_;
  LocalHourCache hours_;
  std::vector<std::int32_t> dayOfSlot_;  // the day a slot was placed in
  std::vector<std::uint8_t> hourOfSlot_;
  std::vector<std::uint32_t> entryOfProduct_;  // scratch of sum(): a product's entry in the day, or kNone
};

}  // namespace quilvo
