#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "brimlo/box/box_base_impl.h"
#include "models/sale.h"

namespace quilvo {

/// The full Unicode lowercase mapping of a UTF-8 text (ASCII takes a fast path).
std::string lowercased(std::string_view text);

/// Revenue and profit summed from 0.
struct SaleTotals {
  double revenue = 0;
  double profit = 0;
};

/// The distinct lowercased texts (product names, comments) of a ledger, back
/// to back in one buffer, and the distinct sets of them that sales carry: a
/// shop sells the same few products again and again, so a search reads each
/// distinct text once, not once per sale, and a sale is tested by looking up
/// one flag of its set.
class SearchTexts {
 public:
  using Id = std::uint32_t;
  using SetId = std::uint32_t;

  /// The id of the lowercased form of `text`; added when new.
  Id add(std::string_view text);
  std::size_t size() const noexcept { return starts_.size() - 1; }
  /// One flag per id: 1 when `loweredSearch` (lowercased UTF-8) occurs
  /// within that text. An empty search occurs in every text.
  std::vector<std::uint8_t> matching(std::string_view loweredSearch) const;

  /// The id of the set of `texts` (ids from add(); order and repeats do not
  /// matter); added when new.
  SetId addSet(std::vector<Id> texts);
  std::size_t setCount() const noexcept { return setStarts_.size() - 1; }
  /// One flag per set id: 1 when `loweredSearch` occurs within one of the
  /// set's texts.
  std::vector<std::uint8_t> matchingSets(std::string_view loweredSearch) const;

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  using IdsByBytes = std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>;

  static constexpr SetId kNoSet = ~SetId(0);
  std::span<const Id> setTexts(SetId set) const noexcept {
    return {setTexts_.data() + setStarts_[set], setStarts_[set + 1] - setStarts_[set]};
  }
  /// The place in setTable_ where `texts` (sorted, distinct) is, or the empty
  /// place where it would go.
  std::size_t placeOfSet(std::span<const Id> texts) const noexcept;
  void growSetTable();

  std::string lowered_;
  std::vector<std::size_t> starts_{0};  // text `id` is lowered_[starts_[id], starts_[id + 1])
  IdsByBytes byText_;
  std::vector<Id> setTexts_;
  std::vector<std::uint32_t> setStarts_{0};  // set `id` is setTexts_[setStarts_[id], setStarts_[id + 1])
  // The sets by their contents: an open-addressed table of set ids, each
  // found again through its texts in setTexts_. A shop's ledger carries a set
  // of its own on most sales (hundreds of thousands in a big one), so a set
  // costs a few bytes here instead of a node and a copy of its ids.
  std::vector<SetId> setTable_;  // kNoSet where free; empty or a power of two, at most half full
};

/// A sale of the box with its key, as the index takes it.
struct StoredSale {
  brimlo::BoxKey key;
  std::shared_ptr<const Sale> sale;
};

/// What the sales screen filters and shows by: whole-day date bounds as
/// instants (`from` included, `until` excluded) and a lowercased search.
struct SaleQuery {
  std::string loweredSearch;
  std::optional<std::pair<std::int64_t, std::int64_t>> microsRange;

  bool keepsAll() const { return loweredSearch.empty() && !microsRange; }
};

/// Every sale of box "sales" as the sales screen reads it. One slot per Sale
/// object holds what the screen needs of it, worked out once: date, totals
/// and search texts. The live slots are kept in key order and newest first
/// (equal dates in key order), with totals summed in key order, so a
/// filter is one pass over flat arrays and a change costs a merge, not a sort.
///
/// Slots never change and are never reused: an edit (a new Sale object under
/// the old key) or a deletion retires the old slot, and the index keeps the
/// Sale alive as long as it lives, so a list that still shows it stays valid.
///
/// Built in steps, so that the expensive ones may run on a worker thread:
///   SaleIndex index(SaleIndex::salesOf(box));      // UI thread: the box walk
///                                                  // (or readSales in slices)
///   Columns columns = SaleIndex::figures(sales);   // any thread
///   SaleIndex::sortNewestFirst(columns); SaleIndex::addTexts(sales, columns);
///   index.adopt(std::move(columns));               // UI thread
/// Until adopt(), only sale(), key() and slotCount() may be used.
class SaleIndex {
 public:
  using Slot = std::uint32_t;
  using Sales = std::vector<StoredSale>;

  /// The derived data of the slots.
  struct Columns {
    std::vector<std::int64_t> dateMicros;
    std::vector<double> revenue;
    std::vector<double> profit;
    /// A hash of each sale's id, so that looking for an id reads one flat array.
    std::vector<std::uint32_t> idHash;
    /// The set of search texts (item names and comment) of each slot.
    std::vector<SearchTexts::SetId> textSet;
    SearchTexts texts;
    std::vector<Slot> newestFirst;
    /// 1 for the slots of live sales.
    std::vector<std::uint8_t> alive;
    /// The live slots in key order.
    std::vector<Slot> byKey;
    /// In key order: checkpoints[k] holds the totals of the first
    /// k × kTotalsStride live sales (checkpoints[0] is zero), `total` those
    /// of all. A change sums again from the checkpoint before it, in the
    /// order of a full recount, so the totals are the same to the last bit;
    /// a running total per sale would cost 16 bytes a sale.
    std::vector<SaleTotals> checkpoints{SaleTotals{}};
    SaleTotals total;
  };
  static constexpr std::size_t kTotalsStride = 256;

  SaleIndex() = default;
  /// Takes `sales`, in key order, as slots 0 to sales.size() - 1.
  explicit SaleIndex(Sales sales);

  /// Every sale of `box` in key order; values that are not sales are skipped.
  static Sales salesOf(const brimlo::BoxBaseImpl& box);
  /// A piece of salesOf(): reads up to `limit` entries of the open `box` in
  /// key order after `*cursor` (from the first entry when `cursor` is
  /// empty), appends their sales to `sales` and moves `cursor` to the last
  /// key read. Gives the number of entries read; fewer than `limit` means the
  /// end of the box.
  static std::size_t readSales(const brimlo::BoxBaseImpl& box, std::optional<brimlo::BoxKey>& cursor, std::size_t limit,
                               Sales& sales);

  /// Dates, totals, summed totals and live slots of `sales` (slots in key
  /// order): every array the index keeps, so that adopting them allocates
  /// nothing on the thread that adopts.
  static Columns figures(const Sales& sales);
  /// The `count` newest of the first `columns.dateMicros.size()` slots, newest
  /// first, equal dates in slot order.
  static std::vector<Slot> newest(const Columns& columns, std::size_t count);
  /// Fills `columns.newestFirst` with every slot of figures().
  static void sortNewestFirst(Columns& columns);
  /// The search texts of `sales`.
  static void addTexts(const Sales& sales, Columns& columns);
  /// All of the above, for a ledger small enough to index on the spot.
  static Columns derive(const Sales& sales);

  /// Installs the columns worked out for the slots given at construction.
  void adopt(Columns columns);
  bool adopted() const noexcept { return adopted_; }

  std::size_t slotCount() const noexcept { return base_->size() + added_.size(); }
  const StoredSale& stored(Slot slot) const {
    return slot < base_->size() ? (*base_)[slot] : added_[slot - base_->size()];
  }
  const Sale& sale(Slot slot) const { return *stored(slot).sale; }
  const brimlo::BoxKey& key(Slot slot) const { return stored(slot).key; }
  /// The sales the index was built on; shared so that a worker may read them.
  std::shared_ptr<const Sales> base() const noexcept { return base_; }

  /// Live sales.
  std::size_t size() const noexcept { return adopted_ ? columns_.byKey.size() : base_->size(); }
  const std::vector<Slot>& inKeyOrder() const noexcept { return columns_.byKey; }
  const std::vector<Slot>& newestFirst() const noexcept { return columns_.newestFirst; }
  /// Totals of the live sales, summed in key order.
  SaleTotals totals() const noexcept { return columns_.total; }
  /// The live slot under `key`, if any.
  std::optional<Slot> find(const brimlo::BoxKey& key) const;
  /// The first live slot in key order whose sale has `id`, if any.
  std::optional<Slot> findById(std::string_view id) const;

  /// Brings the slots of `keys` in line with what the open `box` holds under
  /// them now: retires slots whose sale left, adds slots for new sale objects.
  /// Keys may repeat. True when anything changed.
  bool refresh(const brimlo::BoxBaseImpl& box, std::vector<brimlo::BoxKey> keys);

  /// The slots of `order` (a list of live slots) that pass `query`, in that
  /// order. Written into `into`, whose memory is reused: a fresh array of a
  /// million slots costs more in page faults than the filter itself.
  std::vector<Slot> select(const std::vector<Slot>& order, const SaleQuery& query, std::vector<Slot> into = {}) const;

 private:
  Slot addSlot(StoredSale stored);
  bool keyLess(Slot a, Slot b) const;
  bool newerFirst(Slot a, Slot b) const;
  /// Sums the totals again from the live sale at key-order position `from` on.
  void recomputeTotals(std::size_t from);

  std::shared_ptr<const Sales> base_ = std::make_shared<const Sales>();
  Sales added_;
  Columns columns_;
  bool adopted_ = false;
};

}  // namespace quilvo
