// reports_bench: what the reports screen costs on big ledgers. Not a test:
// it prints times and ratios.
//
// For 100,000 and 1,000,000 sales over six years (one to five lines from a
// small catalogue, a comment on one sale in four) it prints the sums' build
// on the worker, the first load until ready (and the longest slice of the
// box walk on the UI thread), and for each chip the UI-thread time of the
// switch (the report and every list the view binds to), against two peers
// measured in the same run: a plain pass over every sale summing the same
// period (what a report without the sums would cost), and the sales screen's
// re-filter to the same days. A frame lasts 16 ms: a switch should fit in one.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "bench_support.h"
#include "brimlo/brimlo_impl.h"
#include "models/sale.h"
#include "platform/fake_platform.h"
#include "platform/qt_event_loop.h"
#include "screens/reports/report.h"
#include "screens/reports/reports_screen.h"
#include "screens/sales_screen.h"
#include "start_up.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class F>
double bestOf(int runs, F&& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, msSince(start));
  }
  return best;
}

const QDate kToday(2024, 12, 31);

std::shared_ptr<Sale> makeSale(std::mt19937_64& random, std::int64_t from, std::int64_t span, std::size_t number) {
  return quilvo::bench::makeShopSale(random, from, span, number, 5);
}

// Sales in key order, dated in order over 2019-2024 as a shop records them.
void fillSales(brimlo::BoxBaseImpl& box, std::size_t count) {
  std::mt19937_64 random(7);
  const std::int64_t from = brimlo::DateTime::local(2019, 1, 1).microsecondsSinceEpoch();
  const std::int64_t span = brimlo::DateTime::local(2025, 1, 1).microsecondsSinceEpoch() - from;
  const std::int64_t step = span / std::int64_t(count);
  constexpr std::size_t kBatch = 20'000;
  for (std::size_t done = 0; done < count;) {
    std::vector<std::pair<brimlo::BoxKey, brimlo::Value>> batch;
    for (std::size_t i = 0; i < kBatch && done < count; ++i, ++done)
      batch.emplace_back(brimlo::BoxKey(std::int64_t(done)),
                         makeSale(random, from + std::int64_t(done) * step, step, done));
    quilvo::waitFor(box.putAll(std::move(batch)), 600'000);
  }
}

// Times each task run through the engine's event loop: the box walk's slices.
class SliceTimer : public brimlo::EventLoop {
 public:
  explicit SliceTimer(brimlo::EventLoop& inner) : inner_(inner) {}
  void post(std::function<void()> task) override {
    inner_.post([this, task = std::move(task)] {
      const auto start = Clock::now();
      task();
      longest = std::max(longest, msSince(start));
    });
  }
  double longest = 0;

 private:
  brimlo::EventLoop& inner_;
};

// A report without the sums: every sale read, its local day looked up.
double plainPass(const quilvo::SaleIndex::Sales& sales, const quilvo::DaySpan& span) {
  const std::int64_t from =
      brimlo::DateTime::local(span.first.year(), span.first.month(), span.first.day()).microsecondsSinceEpoch();
  const QDate end = span.last.addDays(1);
  const std::int64_t until = brimlo::DateTime::local(end.year(), end.month(), end.day()).microsecondsSinceEpoch();
  double revenue = 0;
  for (const auto& stored : sales) {
    const std::int64_t at = stored.sale->date().microsecondsSinceEpoch();
    if (at >= from && at < until) revenue += stored.sale->totalRevenue();
  }
  return revenue;
}

void figures(std::size_t count) {
  QTemporaryDir dir;
  quilvo::FakePlatform fakes(dir.path().toStdString());
  quilvo::waitFor(quilvo::reopenDatabase(brimlo::Brimlo(), fakes.platform), 600'000);
  auto box = brimlo::Brimlo().box<Sale>(quilvo::kSalesBox);
  fillSales(*box, count);
  std::printf("\n%zu sales over 2019-2024\n", count);

  const auto sales = quilvo::SaleIndex::salesOf(*box);
  quilvo::SalesByDay byDay;
  const double buildMs = bestOf(1, [&] { byDay = quilvo::SalesByDay::build(sales); });
  std::printf("  sums built (worker)            %8.1f ms, %zu days, %zu products\n", buildMs, byDay.days().size(),
              byDay.products().size());

  auto& loop = brimlo::EventLoop::current();
  SliceTimer slices(loop);
  double readyMs = 0;
  std::unique_ptr<quilvo::ReportsScreenState> state;
  {
    brimlo::ScopedCurrentLoop timed(slices);
    quilvo::ReportsScreenState::Options options;
    options.today = [] { return kToday; };
    const auto start = Clock::now();
    state = std::make_unique<quilvo::ReportsScreenState>(brimlo::Brimlo(), &fakes.platform, options);
    quilvo::spinUntil([&] { return state->ready(); }, 600'000, "the reports");
    readyMs = msSince(start);
  }
  std::printf("  first load until ready         %8.1f ms (longest UI-thread slice %.2f ms)\n", readyMs, slices.longest);

  quilvo::SalesScreenState salesScreen(brimlo::Brimlo());
  quilvo::spinUntil([&] { return !salesScreen.loading() && salesScreen.ready(); }, 600'000, "the sales screen");

  std::printf("  %-15s %14s %14s %14s %10s\n", "chip", "switch (UI)", "plain pass", "sales filter", "ratio");
  const QStringList names = quilvo::periodChoiceNames();
  for (int chip = 0; chip < int(quilvo::PeriodChoice::Custom); ++chip) {
    // Away and back: the switch timed is the second, the best of five.
    double one = 1e300;
    for (int i = 0; i < 5; ++i) {
      state->setPeriod(chip == 0 ? 1 : 0);
      const auto start = Clock::now();
      state->setPeriod(chip);
      one = std::min(one, msSince(start));
    }
    const quilvo::DaySpan span = state->report().period.current;
    volatile double sink = 0;
    const double plainMs = bestOf(3, [&] { sink = sink + plainPass(sales, span); });
    const double filterMs = bestOf(3, [&] {
      salesScreen.setDateRange(span.first, span.last);
      salesScreen.clearDateRange();
    });
    std::printf("  %-15s %11.3f ms %11.3f ms %11.3f ms %9.4f\n", names[chip].toUtf8().constData(), one, plainMs,
                filterMs / 2, one / plainMs);
  }
  state.reset();
  quilvo::waitFor(brimlo::Brimlo().close(), 600'000);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  quilvo::QtEventLoop loop;
  brimlo::ScopedCurrentLoop engineLoop(loop);
  std::printf("reports_bench: ratio = chip switch / plain pass over the sales (lower is better)\n");
  for (std::size_t count : {std::size_t(100'000), std::size_t(1'000'000)}) figures(count);
  return 0;
}
