#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "brimlo/brimlo_impl.h"
#include "sale_index.h"
#include "sale_index_loader.h"
#include "sale_walk.h"

namespace quilvo {

/// The SaleIndex of box "sales", kept in line with the box for as long as
/// this object lives: it takes the box (opening it first when it is not
/// open), reads it, and then follows the box's change events.
///
/// A small ledger is indexed at once. A big one is read from the box in
/// slices, one per turn of the event loop (SaleWalk), and then indexed on a
/// worker thread (SaleIndexLoader); until it is complete, loading() holds.
/// Change events are gathered and applied in one sync() per turn of the
/// loop. A restore closes the box under the index: from then on usable() is
/// false and nothing more is reported; the screens on it are on their way
/// out, and their successors read the restored box afresh.
///
/// Lives on the UI thread; the callbacks run there and may call back into
/// this object.
class LiveSaleIndex : public QObject {
 public:
  /// How a ledger is loaded.
  struct Options {
    /// From this many sales on, the box is read in slices and the index is
    /// worked out on a worker thread.
    std::size_t backgroundFrom = 20'000;
    /// How many of the newest sales show before the index is complete.
    std::size_t newestFirstShown = 60;
    /// How many entries of a big ledger's box one turn of the event loop
    /// reads: about 2 ms of the UI thread, well within a frame even on a
    /// busy machine (docs/design.md has the figures).
    std::size_t walkSlice = 8'192;
  };

  /// What the index tells its owner.
  struct Listener {
    /// The whole index is there: at once for a small ledger; for a big one
    /// with the newest-first order the worker worked out, and whether the
    /// changes seen meanwhile changed the index since (the order is then
    /// stale).
    std::function<void(std::optional<std::vector<SaleIndex::Slot>> newestFirst, bool changedSince)> indexed;
    /// A big ledger's newest sales and totals, before the index is complete.
    std::function<void(std::vector<SaleIndex::Slot> newest, SaleTotals totals)> newestKnown;
    /// loading() changed.
    std::function<void()> loadingChanged;
    /// A sync changed the index (its totals may have moved).
    std::function<void()> changed;
  };

  /// On `root`, which must outlive this object. Reads nothing before start().
  LiveSaleIndex(brimlo::BrimloImpl& root, Options options, Listener listener, QObject* parent = nullptr);
  /// Waits for a worker still indexing (see SaleIndexLoader).
  ~LiveSaleIndex() override;

  /// Takes the box and reads it; for a small ledger that is open already,
  /// `indexed` is called before this returns.
  void start();

  const SaleIndex& index() const noexcept { return index_; }
  /// The box is open (a restore has not closed it).
  bool usable() const { return box_ && box_->isOpen(); }
  /// A big ledger's first load is still running.
  bool loading() const noexcept { return walk_ != nullptr || loader_ != nullptr; }
  /// The box, for writes; only while usable().
  brimlo::BoxBaseImpl& box() const { return *box_; }

  /// Applies the changes seen since the index last looked; true (after
  /// `changed`) when the index changed. Does nothing while loading.
  bool sync();
  /// `key` was written by the owner itself: the next sync looks at it even
  /// before its change event arrives.
  void noteWritten(const brimlo::BoxKey& key) { changedKeys_.push_back(key); }

 private:
  void attach(std::shared_ptr<brimlo::BoxBaseImpl> box);
  void startIndexing(SaleIndex::Sales sales);
  void stopWalking();
  void finishIndexing(SaleIndex::Columns columns, std::vector<SaleIndex::Slot> newestFirst);
  void onBoxChanged(const brimlo::BoxKey& key);

  brimlo::BrimloImpl& root_;
  Options options_;
  Listener listener_;
  std::shared_ptr<brimlo::BoxBaseImpl> box_;
  std::optional<brimlo::EventStream<brimlo::BoxEvent>::Subscription> changes_;
  SaleIndex index_;
  std::unique_ptr<SaleWalk> walk_;
  std::unique_ptr<SaleIndexLoader> loader_;
  std::vector<brimlo::BoxKey> changedKeys_;  // changed since the index last looked
  bool syncPosted_ = false;
};

}  // namespace quilvo
