#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "brimlo/brimlo_impl.h"
#include "sale_index.h"
#include "sale_walk.h"

namespace quilvo {

/// The SaleIndex of box "sales", kept in line with the box for as long as
/// this object lives: it takes the box (opening it first when it is not
/// open), reads it, has its columns worked out, and then follows the box's
/// change events. The sales screen and the reports each keep one.
///
/// A small ledger is read and indexed at once. A big one is read from the
/// box in slices, one per turn of the event loop (SaleWalk), and its columns
/// are worked out off the UI thread; until they are adopted, loading()
/// holds. Change events are gathered and applied in one sync() per turn of
/// the loop. A restore closes the box under the index: from then on usable()
/// is false and nothing more is reported; the screens on it are on their way
/// out, and their successors read the restored box afresh.
///
/// Lives on the UI thread; the callbacks run there and may call back into
/// this object.
class LiveSaleIndex : public QObject {
 public:
  /// How a ledger is read.
  struct Options {
    /// From this many sales on, the box is read in slices and the columns
    /// are worked out off the UI thread.
    std::size_t backgroundFrom = 20'000;
    /// How many entries of a big ledger's box one turn of the event loop
    /// reads: about 2 ms of the UI thread, well within a frame even on a
    /// busy machine (docs/design.md has the figures).
    std::size_t walkSlice = 8'192;
  };

  using Columns = SaleIndex::Columns;
  using Sales = SaleIndex::Sales;

  /// How the owner wants the columns worked out.
  struct Indexing {
    /// A small ledger's columns, on the UI thread.
    std::function<Columns(const Sales& sales)> now;
    /// Starts working out a big ledger's columns off the UI thread; the work
    /// hands them to `done` on the UI thread. Destroying the object returned
    /// stops the work (waiting for the step its worker is in); it is
    /// destroyed after `done` has returned.
    std::function<std::unique_ptr<QObject>(std::shared_ptr<const Sales> sales, std::function<void(Columns)> done)>
        inBackground;
  };

  /// What a sync changed: the slots of the sales that left the index and
  /// of the ones that came in (an edited sale is both).
  struct Changes {
    std::vector<SaleIndex::Slot> retired;
    std::vector<SaleIndex::Slot> added;
  };

  /// What the index tells its owner.
  struct Listener {
    /// The columns are adopted (at once for a small ledger), after a sync of
    /// the changes seen while a big one was worked out; `changedSince` tells
    /// whether that sync changed anything.
    std::function<void(bool changedSince)> indexed;
    /// loading() changed.
    std::function<void()> loadingChanged;
    /// A sync changed the index (its totals may have moved).
    std::function<void(const Changes& changes)> changed;
  };

  /// On `root`, which must outlive this object. Reads nothing before start().
  LiveSaleIndex(brimlo::BrimloImpl& root, Options options, Indexing indexing, Listener listener,
                QObject* parent = nullptr);
  /// Stops a background indexing still running (see Indexing).
  ~LiveSaleIndex() override;

  /// Takes the box and reads it; for a small ledger that is open already,
  /// `indexed` is called before this returns.
  void start();

  const SaleIndex& index() const noexcept { return index_; }
  /// The box is open (a restore has not closed it).
  bool usable() const { return box_ && box_->isOpen(); }
  /// A big ledger's first load is still running.
  bool loading() const noexcept { return walk_ != nullptr || background_ != nullptr; }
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
  void startIndexing(Sales sales);
  void stopWalking();
  void finishIndexing(Columns columns);
  void onBoxChanged(const brimlo::BoxKey& key);

  brimlo::BrimloImpl& root_;
  Options options_;
  Indexing indexing_;
  Listener listener_;
  std::shared_ptr<brimlo::BoxBaseImpl> box_;
  std::optional<brimlo::EventStream<brimlo::BoxEvent>::Subscription> changes_;
  SaleIndex index_;
  std::unique_ptr<SaleWalk> walk_;
  std::unique_ptr<QObject> background_;
  std::vector<brimlo::BoxKey> changedKeys_;  // changed since the index last looked
  bool syncPosted_ = false;
};

}  // namespace quilvo
