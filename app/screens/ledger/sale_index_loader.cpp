/*
 * Runs the indexing steps in sequence on one worker thread, checking a stop flag between them, and
 * queues an early partial result and then the finished columns.
 */
#include "sale_index_loader.h"

#include <QMetaObject>

namespace quilvo {

SaleIndexLoader::SaleIndexLoader(std::shared_ptr<const SaleIndex::Sales> sales, std::size_t newestCount,
                                 OnNewest onNewest, OnDone onDone)
    : onNewest_(std::move(onNewest)), onDone_(std::move(onDone)) {
  // Started in the body, once the callbacks and stop_ that run() uses are initialised.
  worker_ =
      std::thread([this, sales = std::move(sales), newestCount]() mutable { run(std::move(sales), newestCount); });
}

SaleIndexLoader::~SaleIndexLoader() {
  stop_ = true;
  // The worker uses this object until run() returns, so the members must outlive it.
  worker_.join();
}

void SaleIndexLoader::run(std::shared_ptr<const SaleIndex::Sales> sales, std::size_t newestCount) {
  // Queued calls to this object run on its thread, and are dropped with it.
  auto columns = std::make_shared<SaleIndex::Columns>(SaleIndex::figures(*sales));
  if (stop_) return;
  auto newest = std::make_shared<std::vector<SaleIndex::Slot>>(SaleIndex::newest(*columns, newestCount));
  // Copied because the queued call may run while the worker is still changing *columns.
  const SaleTotals totals = columns->total;
  QMetaObject::invokeMethod(
      this, [this, newest, totals] { onNewest_(std::move(*newest), totals); }, Qt::QueuedConnection);
  if (stop_) return;
  SaleIndex::sortNewestFirst(*columns);
  if (stop_) return;
  SaleIndex::addTexts(*sales, *columns);
  if (stop_) return;
  auto rows = std::make_shared<std::vector<SaleIndex::Slot>>(columns->newestFirst);
  QMetaObject::invokeMethod(
      this, [this, columns, rows] { onDone_(std::move(*columns), std::move(*rows)); }, Qt::QueuedConnection);
}

}  // namespace quilvo
