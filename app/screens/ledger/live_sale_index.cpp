#include "live_sale_index.h"

#include <QPointer>
#include <algorithm>

#include "shop_boxes.h"

namespace quilvo {

namespace {

bool keyLess(const brimlo::BoxKey& a, const brimlo::BoxKey& b) { return brimlo::defaultKeyComparator(a, b) < 0; }

}  // namespace

LiveSaleIndex::LiveSaleIndex(brimlo::BrimloImpl& root, Options options, Indexing indexing, Listener listener,
                             QObject* parent)
    : QObject(parent), root_(root), options_(options), indexing_(std::move(indexing)), listener_(std::move(listener)) {}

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
    index_.adopt(indexing_.now(*index_.base()));
    listener_.indexed(false);
    return;
  }
  walk_ = std::make_unique<SaleWalk>(
      box_, options_.walkSlice, [this](Sales sales) { startIndexing(std::move(sales)); }, [this] { stopWalking(); });
  listener_.loadingChanged();
}

void LiveSaleIndex::startIndexing(Sales sales) {
  walk_.reset();  // called from the walk, which touches nothing of itself after
  index_ = SaleIndex(std::move(sales));
  background_ = indexing_.inBackground(index_.base(), [this](Columns columns) { finishIndexing(std::move(columns)); });
}

// The box was closed under the walk (a restore): nothing more to show.
void LiveSaleIndex::stopWalking() {
  walk_.reset();
  listener_.loadingChanged();
}

void LiveSaleIndex::finishIndexing(Columns columns) {
  index_.adopt(std::move(columns));
  // Called from the work: it goes once this call has returned.
  QObject* done = background_.release();
  done->setParent(this);
  done->deleteLater();
  listener_.loadingChanged();
  if (!usable()) return;
  const bool changed = sync();
  listener_.indexed(changed);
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
  std::vector<brimlo::BoxKey> keys = std::exchange(changedKeys_, {});
  std::sort(keys.begin(), keys.end(), keyLess);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<std::optional<SaleIndex::Slot>> before;
  before.reserve(keys.size());
  for (const auto& key : keys) before.push_back(index_.find(key));
  if (!index_.refresh(*box_, keys)) return false;
  // A key whose slot changed lost its old sale, gained a new one, or both.
  Changes changes;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto after = index_.find(keys[i]);
    if (after == before[i]) continue;
    if (before[i]) changes.retired.push_back(*before[i]);
    if (after) changes.added.push_back(*after);
  }
  listener_.changed(changes);
  return true;
}

}  // namespace quilvo
