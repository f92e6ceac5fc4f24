#include "sale_index.h"

#include <QString>
#include <algorithm>
#include <numeric>

namespace quilvo {

namespace {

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

// Four bytes a sale are enough to pass over nearly every other sale's id.
std::uint32_t idHashOf(std::string_view id) { return std::uint32_t(std::hash<std::string_view>{}(id)); }

void appendFigures(const Sale& sale, SaleIndex::Columns& columns) {
  columns.dateMicros.push_back(sale.date().microsecondsSinceEpoch());
  columns.revenue.push_back(sale.totalRevenue());
  columns.profit.push_back(sale.totalProfit());
  columns.idHash.push_back(idHashOf(sale.id()));
}

void appendTexts(const Sale& sale, SaleIndex::Columns& columns) {
  std::vector<SearchTexts::Id> ids;
  ids.reserve(sale.items().size() + 1);
  for (const SaleItem& item : sale.items()) ids.push_back(columns.texts.add(item.productName()));
  ids.push_back(columns.texts.add(sale.comment()));
  columns.textSet.push_back(columns.texts.addSet(std::move(ids)));
}

// Room for the sales of the next months in every column: growing a column of
// a million entries on the UI thread when a sale is added would touch all of
// its memory anew, a stall of a good part of a second on a busy machine.
std::size_t withRoom(std::size_t count) { return count + count / 8 + 1024; }

bool keyLessThan(const brimlo::BoxKey& a, const brimlo::BoxKey& b) { return brimlo::defaultKeyComparator(a, b) < 0; }

}  // namespace

std::string lowercased(std::string_view text) {
  std::string out;
  if (lowercaseLatin1(text, out)) return out;
  return QString::fromUtf8(text).toLower().toStdString();
}

// --- SearchTexts ------------------------------------------------------------

SearchTexts::Id SearchTexts::add(std::string_view text) {
  if (auto found = byText_.find(text); found != byText_.end()) return found->second;
  const Id id = Id(size());
  lowered_ += lowercased(text);
  starts_.push_back(lowered_.size());
  byText_.emplace(std::string(text), id);
  return id;
}

std::vector<std::uint8_t> SearchTexts::matching(std::string_view loweredSearch) const {
  std::vector<std::uint8_t> hit(size(), loweredSearch.empty() ? 1 : 0);
  if (loweredSearch.empty()) return hit;
  // One scan of the whole buffer; a hit that runs past the end of its text
  // is no match, but a later one inside the same text may be.
  const std::string_view all(lowered_);
  for (std::size_t at = all.find(loweredSearch); at != std::string_view::npos;) {
    // The last text starting at or before `at` holds it (empty texts start
    // where the next one does).
    const auto id = Id(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin() - 1);
    const std::size_t end = starts_[id + 1];
    if (at + loweredSearch.size() <= end) {
      hit[id] = 1;
      at = all.find(loweredSearch, end);
    } else {
      at = all.find(loweredSearch, at + 1);
    }
  }
  return hit;
}

namespace {

std::size_t hashOfSet(std::span<const SearchTexts::Id> texts) noexcept {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(texts.data()), texts.size() * sizeof(SearchTexts::Id)));
}

}  // namespace

std::size_t SearchTexts::placeOfSet(std::span<const Id> texts) const noexcept {
  const std::size_t mask = setTable_.size() - 1;
  for (std::size_t at = hashOfSet(texts) & mask;; at = (at + 1) & mask) {
    const SetId set = setTable_[at];
    if (set == kNoSet || std::ranges::equal(setTexts(set), texts)) return at;
  }
}

void SearchTexts::growSetTable() {
  setTable_.assign(std::max<std::size_t>(setTable_.size() * 2, 64), kNoSet);
  for (SetId set = 0; set < setCount(); ++set) setTable_[placeOfSet(setTexts(set))] = set;
}

SearchTexts::SetId SearchTexts::addSet(std::vector<Id> texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  if (setTable_.empty()) growSetTable();
  std::size_t place = placeOfSet(texts);
  if (setTable_[place] != kNoSet) return setTable_[place];
  const auto id = SetId(setCount());
  setTexts_.insert(setTexts_.end(), texts.begin(), texts.end());
  setStarts_.push_back(std::uint32_t(setTexts_.size()));
  if (2 * setCount() > setTable_.size()) {
    growSetTable();  // places the new set too
  } else {
    setTable_[place] = id;
  }
  return id;
}

std::vector<std::uint8_t> SearchTexts::matchingSets(std::string_view loweredSearch) const {
  const std::vector<std::uint8_t> textHit = matching(loweredSearch);
  std::vector<std::uint8_t> hit(setCount(), 0);
  for (SetId set = 0; set < hit.size(); ++set)
    for (auto i = setStarts_[set]; i < setStarts_[set + 1] && !hit[set]; ++i) hit[set] = textHit[setTexts_[i]];
  return hit;
}

// --- building ---------------------------------------------------------------

SaleIndex::SaleIndex(Sales sales) : base_(std::make_shared<const Sales>(std::move(sales))) {}

SaleIndex::Sales SaleIndex::salesOf(const brimlo::BoxBaseImpl& box) {
  Sales sales;
  sales.reserve(box.length());
  std::optional<brimlo::BoxKey> cursor;
  readSales(box, cursor, box.length(), sales);
  return sales;
}

std::size_t SaleIndex::readSales(const brimlo::BoxBaseImpl& box, std::optional<brimlo::BoxKey>& cursor,
                                 std::size_t limit, Sales& sales) {
  // The last entry's key is copied once, not every key on the way.
  const brimlo::BoxKey* last = nullptr;
  const std::size_t read =
      box.forEachAfter(cursor ? &*cursor : nullptr, limit, [&](const brimlo::BoxKey& key, const brimlo::Value& value) {
        last = &key;
        if (auto sale = value.recordAs<Sale>()) sales.push_back({key, std::move(sale)});
      });
  if (last) cursor = *last;
  return read;
}

SaleIndex::Columns SaleIndex::figures(const Sales& sales) {
  Columns columns;
  const std::size_t room = withRoom(sales.size());
  columns.dateMicros.reserve(room);
  columns.revenue.reserve(room);
  columns.profit.reserve(room);
  columns.idHash.reserve(room);
  columns.checkpoints.reserve(withRoom(sales.size()) / kTotalsStride + 1);
  columns.alive.reserve(room);
  columns.byKey.reserve(room);
  SaleTotals sum;
  for (const StoredSale& stored : sales) {
    if (columns.revenue.size() % kTotalsStride == 0 && !columns.revenue.empty()) columns.checkpoints.push_back(sum);
    appendFigures(*stored.sale, columns);
    sum.revenue += columns.revenue.back();
    sum.profit += columns.profit.back();
  }
  columns.total = sum;
  columns.alive.assign(sales.size(), 1);
  columns.byKey.resize(sales.size());
  std::iota(columns.byKey.begin(), columns.byKey.end(), Slot(0));
  return columns;
}

std::vector<SaleIndex::Slot> SaleIndex::newest(const Columns& columns, std::size_t count) {
  std::vector<Slot> all(columns.dateMicros.size());
  std::iota(all.begin(), all.end(), Slot(0));
  count = std::min(count, all.size());
  const auto& dates = columns.dateMicros;
  std::partial_sort(all.begin(), all.begin() + std::ptrdiff_t(count), all.end(),
                    [&](Slot a, Slot b) { return dates[a] != dates[b] ? dates[a] > dates[b] : a < b; });
  // A copy of the few, so that the list of every slot goes now.
  return std::vector<Slot>(all.begin(), all.begin() + std::ptrdiff_t(count));
}

void SaleIndex::sortNewestFirst(Columns& columns) {
  // Sorting (date, slot) pairs keeps the comparisons in one flat array.
  std::vector<std::pair<std::int64_t, Slot>> order;
  order.reserve(columns.dateMicros.size());
  for (Slot slot = 0; slot < columns.dateMicros.size(); ++slot) order.emplace_back(columns.dateMicros[slot], slot);
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  columns.newestFirst.clear();
  columns.newestFirst.reserve(withRoom(order.size()));
  for (const auto& [date, slot] : order) columns.newestFirst.push_back(slot);
}

void SaleIndex::addTexts(const Sales& sales, Columns& columns) {
  columns.textSet.reserve(withRoom(sales.size()));
  for (const StoredSale& stored : sales) appendTexts(*stored.sale, columns);
}

SaleIndex::Columns SaleIndex::derive(const Sales& sales) {
  Columns columns = figures(sales);
  sortNewestFirst(columns);
  addTexts(sales, columns);
  return columns;
}

void SaleIndex::adopt(Columns columns) {
  columns_ = std::move(columns);
  adopted_ = true;
}

// --- changes ----------------------------------------------------------------

std::optional<SaleIndex::Slot> SaleIndex::find(const brimlo::BoxKey& key) const {
  const auto at =
      std::lower_bound(columns_.byKey.begin(), columns_.byKey.end(), key,
                       [this](Slot slot, const brimlo::BoxKey& k) { return keyLessThan(this->key(slot), k); });
  if (at == columns_.byKey.end() || !(this->key(*at) == key)) return std::nullopt;
  return *at;
}

std::optional<SaleIndex::Slot> SaleIndex::findById(std::string_view id) const {
  const std::uint32_t hash = idHashOf(id);
  for (Slot slot : columns_.byKey)
    if (columns_.idHash[slot] == hash && sale(slot).id() == id) return slot;
  return std::nullopt;
}

SaleIndex::Slot SaleIndex::addSlot(StoredSale stored) {
  const auto slot = Slot(slotCount());
  appendFigures(*stored.sale, columns_);
  appendTexts(*stored.sale, columns_);
  columns_.alive.push_back(1);
  added_.push_back(std::move(stored));
  return slot;
}

bool SaleIndex::keyLess(Slot a, Slot b) const { return keyLessThan(key(a), key(b)); }

bool SaleIndex::newerFirst(Slot a, Slot b) const {
  const auto& dates = columns_.dateMicros;
  return dates[a] != dates[b] ? dates[a] > dates[b] : keyLess(a, b);
}

bool SaleIndex::refresh(const brimlo::BoxBaseImpl& box, std::vector<brimlo::BoxKey> keys) {
  std::sort(keys.begin(), keys.end(), keyLessThan);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<Slot> fresh;  // in key order, since the keys are
  bool retired = false;
  for (auto& key : keys) {
    const auto old = find(key);
    std::shared_ptr<const Sale> now = box.get(key).recordAs<Sale>();
    if (old && now && &sale(*old) == now.get()) continue;
    if (old) {
      columns_.alive[*old] = 0;
      retired = true;
    }
    if (now) fresh.push_back(addSlot({std::move(key), std::move(now)}));
  }
  if (!retired && fresh.empty()) return false;

  const auto dead = [this](Slot slot) { return columns_.alive[slot] == 0; };
  const auto merge = [&](std::vector<Slot>& order, auto less) {
    if (retired) order.erase(std::remove_if(order.begin(), order.end(), dead), order.end());
    const auto kept = std::ptrdiff_t(order.size());
    order.insert(order.end(), fresh.begin(), fresh.end());
    std::sort(order.begin() + kept, order.end(), less);
    std::inplace_merge(order.begin(), order.begin() + kept, order.end(), less);
  };
  // The totals are stale from the first position that changed.
  std::size_t firstChange = columns_.byKey.size();
  if (retired)
    firstChange =
        std::size_t(std::find_if(columns_.byKey.begin(), columns_.byKey.end(), dead) - columns_.byKey.begin());
  merge(columns_.byKey, [this](Slot a, Slot b) { return keyLess(a, b); });
  if (!fresh.empty()) {
    const auto at = std::lower_bound(columns_.byKey.begin(), columns_.byKey.end(), fresh.front(),
                                     [this](Slot a, Slot b) { return keyLess(a, b); });
    firstChange = std::min(firstChange, std::size_t(at - columns_.byKey.begin()));
  }
  recomputeTotals(firstChange);
  merge(columns_.newestFirst, [this](Slot a, Slot b) { return newerFirst(a, b); });
  return true;
}

void SaleIndex::recomputeTotals(std::size_t from) {
  auto& checkpoints = columns_.checkpoints;
  const std::size_t first = std::min(from / kTotalsStride, checkpoints.size() - 1);
  checkpoints.resize(first + 1);
  SaleTotals sum = checkpoints[first];
  for (std::size_t i = first * kTotalsStride; i < columns_.byKey.size(); ++i) {
    if (i % kTotalsStride == 0 && i != first * kTotalsStride) checkpoints.push_back(sum);
    sum.revenue += columns_.revenue[columns_.byKey[i]];
    sum.profit += columns_.profit[columns_.byKey[i]];
  }
  columns_.total = sum;
}

// --- filtering --------------------------------------------------------------

namespace {

// Whether a slot passes a query, with no branch on the data: a filter keeps
// a sale or not at random as far as the processor can tell, and a
// mispredicted branch per sale costs more than the test itself.
template <bool kRange, bool kSearch>
struct SlotTest {
  const std::int64_t* dates;
  std::uint64_t from;
  std::uint64_t span;  // the range is [from, from + span), as unsigned offsets
  const SearchTexts::SetId* textSet;
  const std::uint8_t* setHit;

  bool operator()(SaleIndex::Slot slot) const {
    bool pass = true;
    if constexpr (kRange) pass = std::uint64_t(dates[slot]) - from < span;
    if constexpr (kSearch) pass &= setHit[textSet[slot]] != 0;
    return pass;
  }
};

// Writes the slots of [first, last) that pass `test` to `out`, in order;
// gives their number.
template <class Test>
std::size_t keepPassing(const SaleIndex::Slot* first, const SaleIndex::Slot* last, SaleIndex::Slot* out,
                        const Test& test) {
  std::size_t kept = 0;
  for (; first != last; ++first) {
    out[kept] = *first;
    kept += test(*first) ? 1 : 0;
  }
  return kept;
}

}  // namespace

std::vector<SaleIndex::Slot> SaleIndex::select(const std::vector<Slot>& order, const SaleQuery& query,
                                               std::vector<Slot> into) const {
  if (query.keepsAll()) {
    into.assign(order.begin(), order.end());
    return into;
  }
  const bool searching = !query.loweredSearch.empty();
  const std::vector<std::uint8_t> setHit =
      searching ? columns_.texts.matchingSets(query.loweredSearch) : std::vector<std::uint8_t>();
  std::uint64_t from = 0, span = 0;
  if (query.microsRange && query.microsRange->first < query.microsRange->second) {
    from = std::uint64_t(query.microsRange->first);
    span = std::uint64_t(query.microsRange->second) - from;
  }
  const auto run = [&](const auto& test) {
    std::vector<Slot> kept = std::move(into);
    kept.resize(order.size());
    if (&order != &columns_.newestFirst) {
      // Key order and the results of earlier filters are (close to) slot
      // order: the columns are read front to back.
      kept.resize(keepPassing(order.data(), order.data() + order.size(), kept.data(), test));
      return kept;
    }
    // Newest first jumps across the columns: decide in slot order first,
    // then walk the order testing one byte per slot.
    std::vector<std::uint8_t> pass(slotCount());
    for (Slot slot = 0; slot < pass.size(); ++slot) pass[slot] = columns_.alive[slot] & std::uint8_t(test(slot));
    kept.resize(keepPassing(order.data(), order.data() + order.size(), kept.data(),
                            [&](Slot slot) { return pass[slot] != 0; }));
    return kept;
  };
  const std::int64_t* dates = columns_.dateMicros.data();
  const SearchTexts::SetId* textSet = columns_.textSet.data();
  if (!query.microsRange) return run(SlotTest<false, true>{dates, from, span, textSet, setHit.data()});
  if (!searching) return run(SlotTest<true, false>{dates, from, span, textSet, setHit.data()});
  return run(SlotTest<true, true>{dates, from, span, textSet, setHit.data()});
}

}  // namespace quilvo
