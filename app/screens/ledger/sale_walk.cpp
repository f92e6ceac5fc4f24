#include "sale_walk.h"

#include <QPointer>
#include <algorithm>

namespace quilvo {

SaleWalk::SaleWalk(std::shared_ptr<brimlo::BoxBaseImpl> box, std::size_t sliceSize, OnDone onDone, OnClosed onClosed)
    : box_(std::move(box)),
      sliceSize_(std::max<std::size_t>(sliceSize, 1)),
      onDone_(std::move(onDone)),
      onClosed_(std::move(onClosed)) {
  // Room for the sales added while the walk is under way: growing the array
  // would move every sale read so far within one slice.
  sales_.reserve(box_->length() + 1024);
  postSlice();
}

void SaleWalk::postSlice() {
  brimlo::EventLoop::current().post([self = QPointer<SaleWalk>(this)] {
    if (self) self->readSlice();
  });
}

// The callbacks are moved out before they are called, and nothing of the
// walk is touched after: they may destroy it.
void SaleWalk::readSlice() {
  if (!box_->isOpen()) {
    const OnClosed closed = std::move(onClosed_);
    closed();
    return;
  }
  if (SaleIndex::readSales(*box_, cursor_, sliceSize_, sales_) == sliceSize_) {
    postSlice();
    return;
  }
  const OnDone done = std::move(onDone_);
  done(std::move(sales_));
}

}  // namespace quilvo
