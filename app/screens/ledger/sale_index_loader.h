#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "sale_index.h"

namespace quilvo {

/// Works out the columns of a big SaleIndex on a worker thread, so the
/// window keeps drawing while a ledger of a million sales is indexed. Hands
/// back, on the thread that made the loader, first the newest sales with the
/// totals (as soon as the dates are read, long before the sort and the search
/// texts), then the columns with a copy of their newest-first order, ready to
/// be shown: a million rows written on the UI thread would cost it a page
/// fault every thousand of them. The worker reads nothing but `sales`, which
/// nobody changes, and calls no engine code.
///
/// Destroying the loader drops whatever it has not handed back yet and waits
/// for the worker to finish the step it is in.
class SaleIndexLoader : public QObject {
 public:
  using OnNewest = std::function<void(std::vector<SaleIndex::Slot> newest, SaleTotals totals)>;
  using OnDone = std::function<void(SaleIndex::Columns columns, std::vector<SaleIndex::Slot> newestFirst)>;

  SaleIndexLoader(std::shared_ptr<const SaleIndex::Sales> sales, std::size_t newestCount, OnNewest onNewest,
                  OnDone onDone);
  ~SaleIndexLoader() override;

 private:
  void run(std::shared_ptr<const SaleIndex::Sales> sales, std::size_t newestCount);

  OnNewest onNewest_;
  OnDone onDone_;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

}  // namespace quilvo
