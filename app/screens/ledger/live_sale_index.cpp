#include "live_sale_index.h"

#include <QPointer>

#include "shop_boxes.h"

namespace quilvo {

LiveSaleIndex::LiveSaleIndex(brimlo::BrimloImpl& root, Options options, Listener listener, QObject* parent)
    : QObject(parent), root_(root), options_(options), listener_(std::move(listener)) {}

LiveSaleIndex::~LiveSaleIndex() = default;

void LiveSaleIndex::start() {
  ShopBoxes boxes(root_);
  if (boxes.salesOpen()) {
    attach(boxes.sales());
    return;
  }
  QPointer<LiveSaleIndex> self(this);
  boxes.openSales().onComplete([self](const auto& opened) {
    if (self && !opened.hasError()) self->attach(opened.get());
  });
}

void LiveSaleIndex::attach(std::shared_ptr<brimlo::BoxBaseImpl> box) {
  box_ = std::move(box);
  // Listening before reading the box: every change event from here on is a
  // change the index may not have seen. Applied once the index is adopted,
  // it is a no-op for a sale the walk read as it is now (SaleIndex::refresh).
  changes_.emplace(box_->watch().listen([this](const brimlo::BoxEvent& event) { onBoxChanged(event.key); }));
  if (box_->length() < options_.backgroundFrom) {
    index_ = SaleIndex(SaleIndex::salesOf(*box_));
    index_.adopt(SaleIndex::derive(*index_.base()));
    listener_.indexed(std::nullopt, false);
    return;
  }
  walk_ = std::make_unique<SaleWalk>(
      box_, options_.walkSlice, [this](SaleIndex::Sales sales) { startIndexing(std::move(sales)); },
      [this] { stopWalking(); });
  listener_.loadingChanged();
}

void LiveSaleIndex::startIndexing(SaleIndex::Sales sales) {
  walk_.reset();  // called from the walk, which touches nothing of itself after
  index_ = SaleIndex(std::move(sales));
  loader_ = std::make_unique<SaleIndexLoader>(
      index_.base(), options_.newestFirstShown,
      [this](std::vector<SaleIndex::Slot> newest, SaleTotals totals) {
        listener_.newestKnown(std::move(newest), totals);
      },
      [this](SaleIndex::Columns columns, std::vector<SaleIndex::Slot> newestFirst) {
        finishIndexing(std::move(columns), std::move(newestFirst));
      });
}

// The box was closed under the walk (a restore): nothing more to show.
void LiveSaleIndex::stopWalking() {
  walk_.reset();
  listener_.loadingChanged();
}

void LiveSaleIndex::finishIndexing(SaleIndex::Columns columns, std::vector<SaleIndex::Slot> newestFirst) {
  index_.adopt(std::move(columns));
  // Called from the loader: it goes once this call has returned.
  SaleIndexLoader* done = loader_.release();
  done->setParent(this);
  done->deleteLater();
  listener_.loadingChanged();
  if (!usable()) return;
  const bool changed = sync();
  listener_.indexed(std::move(newestFirst), changed);
}

void LiveSaleIndex::onBoxChanged(const brimlo::BoxKey& key) {
  changedKeys_.push_back(key);
  if (syncPosted_) return;
  // One sync for every event queued by now: a batch of writes raises one
  // event per key, all of them ahead of this task.
  syncPosted_ = true;
  brimlo::EventLoop::current().post([self = QPointer<LiveSaleIndex>(this)] {
    if (!self) return;
    self->syncPosted_ = false;
    self->sync();
  });
}

bool LiveSaleIndex::sync() {
  if (changedKeys_.empty() || !index_.adopted() || !usable()) return false;
  if (!index_.refresh(*box_, std::exchange(changedKeys_, {}))) return false;
  listener_.changed();
  return true;
}

}  // namespace quilvo
