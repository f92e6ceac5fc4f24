#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "sale_index.h"

namespace quilvo {

/// Reads every sale of an open box in key order, `sliceSize` entries per turn
/// of the engine's event loop (brimlo::EventLoop::current()), so that the
/// window keeps drawing while a box of a million sales is read: engine calls
/// may not leave the UI thread, so the walk cannot go to a worker. The first
/// slice is read in the turn after the constructor's.
///
/// Each slice reads the box as it is in its turn, starting after the last key
/// the slice before read. So a sale added before that key while the walk is
/// under way is not read, and one changed or deleted after it was read is
/// handed back as it was: a caller that needs the box as it is at the end
/// watches its changes from before the walk starts and applies them after.
///
/// Ends by calling `onDone` with the sales read, or `onClosed` when a slice
/// finds the box closed (a restore closes the boxes); either may destroy the
/// walk. Destroying the walk stops it: neither is called then.
class SaleWalk : public QObject {
 public:
  using OnDone = std::function<void(SaleIndex::Sales sales)>;
  using OnClosed = std::function<void()>;

  SaleWalk(std::shared_ptr<brimlo::BoxBaseImpl> box, std::size_t sliceSize, OnDone onDone, OnClosed onClosed);

 private:
  void postSlice();
  void readSlice();

  std::shared_ptr<brimlo::BoxBaseImpl> box_;
  std::size_t sliceSize_;
  OnDone onDone_;
  OnClosed onClosed_;
  std::optional<brimlo::BoxKey> cursor_;  // the last key read
  SaleIndex::Sales sales_;
};

}  // namespace quilvo
