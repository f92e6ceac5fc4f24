/*
 * Groups sales by local day and hour and keeps the sums of each day. build() sorts all slots by
 * day, while apply() takes slots out of and into single days; both leave the adding up to sum(),
 * which starts a day again from its slots. The day and hour of a slot are recorded before sum()
 * runs, because it reads the hour from there. Product names become small ids that also index a
 * scratch table shared by all calls of sum().
 */
#include "sales_by_day.h"

#include <QDate>
#include <algorithm>
#include <limits>
#include <set>

namespace quilvo {

namespace {

constexpr std::int64_t kMicrosPerQuarter = 15 * 60 * std::int64_t(1'000'000);
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Rounds down where C++ division rounds towards zero: floorDiv(-1, 900'000'000) is -1, not 0.
// Instants before 1970 thus fall in the quarter that really holds them.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

LocalHour localHourAt(std::int64_t micros) {
  const auto f = brimlo::DateTime::fromMicrosecondsSinceEpoch(micros, false).fields();
  return {std::int32_t(QDate(f.year, f.month, f.day).toJulianDay()), std::uint8_t(f.hour)};
}

bool operator==(LocalHour a, LocalHour b) { return a.day == b.day && a.hour == b.hour; }

// Adds as unsigned, where overflow wraps; signed overflow would be undefined behaviour.
std::int64_t wrappingSum(std::int64_t a, std::int64_t b) { return std::int64_t(std::uint64_t(a) + std::uint64_t(b)); }

}  // namespace

ProductNames::Id ProductNames::add(const std::string& name) {
  if (auto found = ids_.find(std::string_view(name)); found != ids_.end()) return found->second;
  // The id is the index that the name is about to take in names_, so the push_back below must
  // follow each insertion.
  const auto [at, added] = ids_.emplace(name, Id(names_.size()));
  names_.push_back(&at->first);
  return at->second;
}

LocalHour LocalHourCache::of(std::int64_t micros) {
  const std::int64_t quarter = floorDiv(micros, kMicrosPerQuarter);
  if (auto found = byQuarter_.find(quarter); found != byQuarter_.end()) return found->second;
  const LocalHour hour = localHourAt(micros);
  const std::int64_t start = quarter * kMicrosPerQuarter;
  // Remembered only when the first and last microsecond of the quarter read as the same hour as
  // the instant. A quarter that fails this is worked out again at each call.
  if (localHourAt(start) == hour && localHourAt(start + kMicrosPerQuarter - 1) == hour)
    byQuarter_.emplace(quarter, hour);
  return hour;
}

SalesByDay SalesByDay::build(const SaleIndex::Sales& sales) {
  SalesByDay byDay;
  byDay.dayOfSlot_.resize(sales.size());
  byDay.hourOfSlot_.resize(sales.size());
  std::vector<std::pair<std::int32_t, Slot>> order(sales.size());
  for (Slot slot = 0; slot < sales.size(); ++slot) {
    const LocalHour at = byDay.hours_.of(sales[slot].sale->date().microsecondsSinceEpoch());
    byDay.dayOfSlot_[slot] = at.day;
    byDay.hourOfSlot_[slot] = at.hour;
    order[slot] = {at.day, slot};
  }
  // Pairs compare by day, then by slot, so each day becomes one unbroken run with its slots
  // ascending.
  std::sort(order.begin(), order.end());
  const SaleAt saleAt = [&sales](Slot slot) -> const Sale& { return *sales[slot].sale; };
  for (std::size_t i = 0; i < order.size();) {
    const std::int32_t day = order[i].first;
    // Days come in ascending order, so the end is the right hint and each insertion takes constant
    // time.
    Day& figures = byDay.days_.emplace_hint(byDay.days_.end(), day, Day{})->second;
    for (; i < order.size() && order[i].first == day; ++i) figures.saleSlots.push_back(order[i].second);
    byDay.sum(figures, saleAt);
  }
  // Live changes come a few at a time: the quarters of the whole ledger are
  // not worth their memory.
  byDay.hours_ = {};
  return byDay;
}

void SalesByDay::place(Slot slot, const Sale& sale) {
  const LocalHour at = hours_.of(sale.date().microsecondsSinceEpoch());
  // A slot beyond the end stretches both tables together, so they stay the same length.
  if (dayOfSlot_.size() <= slot) {
    dayOfSlot_.resize(slot + 1);
    hourOfSlot_.resize(slot + 1);
  }
  dayOfSlot_[slot] = at.day;
  hourOfSlot_[slot] = at.hour;
  // Slots only grow: appending keeps each day's slots in order.
  days_[at.day].saleSlots.push_back(slot);
}

// Retired slots are found through the day recorded for them, so saleAt is asked only for added
// slots and those still in a touched day. With slots 4 and 9 in a day, retiring 4 and adding 12 to
// it leaves 9 and 12, summed once.
void SalesByDay::apply(const std::vector<Slot>& retired, const std::vector<Slot>& added, const SaleAt& saleAt) {
  std::set<std::int32_t> touched;
  for (Slot slot : retired) {
    const auto day = days_.find(dayOfSlot_[slot]);
    if (day == days_.end()) continue;
    auto& saleSlots = day->second.saleSlots;
    saleSlots.erase(std::remove(saleSlots.begin(), saleSlots.end(), slot), saleSlots.end());
    touched.insert(day->first);
  }
  for (Slot slot : added) {
    place(slot, saleAt(slot));
    touched.insert(dayOfSlot_[slot]);
  }
  for (std::int32_t dayNumber : touched) {
    const auto day = days_.find(dayNumber);
    // Checked only after the additions, so a day emptied and refilled in one call keeps its entry.
    // Days left empty go, as days() lists only days with sales.
    if (day->second.saleSlots.empty())
      days_.erase(day);
    else
      sum(day->second, saleAt);
  }
}

void SalesByDay::sum(Day& day, const SaleAt& saleAt) {
  // Both vectors are moved out before the day is reset, which keeps the slots and the memory of
  // the product list.
  std::vector<Slot> saleSlots = std::move(day.saleSlots);
  std::vector<ProductFigures> products = std::move(day.products);
  products.clear();
  day = Day{};
  for (Slot slot : saleSlots) {
    const Sale& sale = saleAt(slot);
    const double revenue = sale.totalRevenue();
    day.revenue += revenue;
    day.profit += sale.totalProfit();
    day.hourRevenue[hourOfSlot_[slot]] += revenue;
    ++day.sales;
    for (const SaleItem& item : sale.items()) {
      const ProductNames::Id id = names_.add(item.productName());
      if (entryOfProduct_.size() <= id) entryOfProduct_.resize(names_.size(), kNone);
      // The first line of a product in this day opens its entry; later lines find it by position
      // without a search.
      if (entryOfProduct_[id] == kNone) {
        entryOfProduct_[id] = std::uint32_t(products.size());
        products.push_back({id});
      }
      ProductFigures& product = products[entryOfProduct_[id]];
      const double quantity = double(item.quantity());
      product.revenue += item.price() * quantity;
      product.profit += (item.price() - item.cost()) * quantity;
      product.units = wrappingSum(product.units, item.quantity());
      day.units = wrappingSum(day.units, item.quantity());
    }
  }
  // Puts back kNone only for the products met, so the next day starts clean at a cost that doesn't
  // grow with all known names.
  for (const ProductFigures& product : products) entryOfProduct_[product.product] = kNone;
  // Sorting has to wait until the lines are added, since the scratch table holds positions in the
  // unsorted list. Ids met as 5, 2, 5 fill entries 0 and 1, then end as 2, 5.
  std::sort(products.begin(), products.end(),
            [](const ProductFigures& a, const ProductFigures& b) { return a.product < b.product; });
  day.products = std::move(products);
  day.saleSlots = std::move(saleSlots);
}

}  // namespace quilvo
