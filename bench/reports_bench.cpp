// reports_bench: what the reports screen costs on big ledgers. Not a test:
// it prints times and ratios.
//
// For 100,000 and 1,000,000 sales over the six years to today (one to five
// lines from a small catalogue, a comment on one sale in four) it prints the
// sums' build on the worker, the first load until ready (and the longest
// slice of the box walk on the UI thread), and for each chip the UI-thread
// time of the switch (the report and every list the view binds to), against
// two peers measured in the same run: a plain pass over every sale summing
// the same period (what a report without the sums would cost), and the sales
// screen's re-filter to the same days. A frame lasts 16 ms: a switch should
// fit in one.
//
// Then the program's own window (MyApp, the real QML, offscreen with the
// software renderer) opens "Informes" on the same ledger, and for each chip
// it prints the UI-thread time of the switch with the view attached (the
// bindings and the delegates the new report makes), and the time from the
// switch until the window has drawn the frame that shows every new block
// (cards, chart, top ten, grid): targets 16 ms and 50 ms.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "bench_support.h"
#include "brimlo/brimlo_impl.h"
#include "models/sale.h"
#include "my_app.h"
#include "navigator.h"
#include "platform/fake_platform.h"
#include "platform/qt_event_loop.h"
#include "screens/reports/report.h"
#include "screens/reports/reports_screen.h"
#include "screens/sales_screen.h"
#include "start_up.h"

namespace {

using quilvo::bench::findItem;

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

// The ledger ends today, so that the window's report, which counts from the
// real day, shows every chip's sales as the sums' own figures do.
const QDate kToday = QDate::currentDate();

std::shared_ptr<Sale> makeSale(std::mt19937_64& random, std::int64_t from, std::int64_t span, std::size_t number) {
  return quilvo::bench::makeShopSale(random, from, span, number, 5);
}

// Sales in key order, dated in order over the six years to today as a shop records them.
void fillSales(brimlo::BoxBaseImpl& box, std::size_t count) {
  std::mt19937_64 random(7);
  const QDate first = kToday.addYears(-6), end = kToday.addDays(1);
  const std::int64_t from = brimlo::DateTime::local(first.year(), first.month(), first.day()).microsecondsSinceEpoch();
  const std::int64_t span = brimlo::DateTime::local(end.year(), end.month(), end.day()).microsecondsSinceEpoch() - from;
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

// The chips timed: each period chip, and "Personalizado" over the last 365
// days (what "Este año" shows at the end of December, whatever the day of the run).
int chipsTimed() { return int(quilvo::PeriodChoice::Custom) + 1; }

void choose(quilvo::ReportsScreenState& state, int chip) {
  if (chip == int(quilvo::PeriodChoice::Custom))
    state.setCustomRange(kToday.addDays(-364), kToday);
  else
    state.setPeriod(chip);
}

QString chipName(int chip) {
  const QString name = quilvo::periodChoiceNames()[chip];
  return chip == int(quilvo::PeriodChoice::Custom) ? name + " 365" : name;
}

// Counts the frames the window has drawn.
class FrameCounter {
 public:
  explicit FrameCounter(QQuickWindow& window) {
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { ++frames_; });
  }
  int frames() const { return frames_; }

 private:
  int frames_ = 0;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Whether the view shows `state`'s report: a card each, a bar per bucket, a row per product.
bool viewShows(QQuickItem* screen, const quilvo::ReportsScreenState& state) {
  const auto last = [&](const char* prefix, qsizetype count) {
    return count == 0 || findItem(screen, prefix + QString::number(count - 1)) != nullptr;
  };
  return last("summaryCard_", state.cards().size()) && last("chartBar_", state.buckets().size()) &&
         last("topProduct_", state.topProducts().size()) &&
         !findItem(screen, "chartBar_" + QString::number(state.buckets().size()));
}

// "Informes" in the program's window on the open ledger: per chip, the
// switch's UI-thread time with the view attached and the time until the
// frame that shows the new report is drawn (medians and worst of five).
void windowFigures(quilvo::Platform& platform) {
  quilvo::MyApp myApp(platform);
  QQmlApplicationEngine engine;
  if (!myApp.show(engine)) {
    std::printf("  the window did not open\n");
    return;
  }
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
  FrameCounter counter(*window);
  myApp.navigator()->pushRoute("/reports");
  QQuickItem* screen = nullptr;
  quilvo::ReportsScreenState* state = nullptr;
  quilvo::spinUntil(
      [&] {
        screen = findItem(window->contentItem(), "reportsScreen");
        state = screen ? screen->property("state").value<quilvo::ReportsScreenState*>() : nullptr;
        return state && state->ready();
      },
      600'000, "the reports in the window");
  // The sales screen under it indexes the ledger on a worker: done before the figures.
  QObject* sales = findItem(window->contentItem(), "salesScreen")->property("state").value<QObject*>();
  quilvo::spinUntil([&] { return !sales->property("loading").toBool(); }, 600'000, "the sales screen");
  // Past the screen's entrance: its fade ends within a second.
  const auto waitFrames = [&](int frames) {
    const int until = counter.frames() + frames;
    quilvo::spinUntil(
        [&] {
          window->update();
          return counter.frames() >= until;
        },
        10'000, "a frame");
  };
  const auto start = Clock::now();
  while (msSince(start) < 1200) waitFrames(1);

  std::printf("  in the window (%dx%d, software renderer), load %.2f\n", window->width(), window->height(),
              quilvo::bench::loadAverage());
  std::printf("  %-18s %22s %26s\n", "chip", "switch (UI, with view)", "until every block drawn");
  double worstSwitch = 0, worstDrawn = 0;
  for (int chip = 0; chip < chipsTimed(); ++chip) {
    std::vector<double> switches, drawn;
    for (int i = 0; i < 5; ++i) {
      choose(*state, chip == 0 ? 1 : 0);
      waitFrames(2);
      const int before = counter.frames();
      const auto switched = Clock::now();
      choose(*state, chip);
      switches.push_back(msSince(switched));
      quilvo::spinUntil([&] { return counter.frames() > before; }, 10'000, "the frame of the switch");
      drawn.push_back(msSince(switched));
      if (!viewShows(screen, *state)) std::printf("  (the frame after the switch lacks blocks of the report)\n");
    }
    const double worstOfSwitches = *std::max_element(switches.begin(), switches.end());
    const double worstOfDrawn = *std::max_element(drawn.begin(), drawn.end());
    worstSwitch = std::max(worstSwitch, worstOfSwitches);
    worstDrawn = std::max(worstDrawn, worstOfDrawn);
    std::printf("  %-18s %9.2f ms (worst %5.2f) %13.2f ms (worst %5.2f)\n", chipName(chip).toUtf8().constData(),
                median(switches), worstOfSwitches, median(drawn), worstOfDrawn);
  }
  std::printf("  worst of all chips: switch %.2f ms (target 16), drawn %.2f ms (target 50); load %.2f\n", worstSwitch,
              worstDrawn, quilvo::bench::loadAverage());
}

void figures(std::size_t count) {
  QTemporaryDir dir;
  quilvo::FakePlatform fakes(dir.path().toStdString());
  quilvo::waitFor(quilvo::reopenDatabase(brimlo::Brimlo(), fakes.platform), 600'000);
  auto box = brimlo::Brimlo().box<Sale>(quilvo::kSalesBox);
  fillSales(*box, count);
  std::printf("\n%zu sales over the six years to %s (load %.2f on %d cores)\n", count,
              kToday.toString(Qt::ISODate).toUtf8().constData(), quilvo::bench::loadAverage(),
              QThread::idealThreadCount());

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

  std::printf("  %-18s %14s %14s %14s %10s\n", "chip", "switch (UI)", "plain pass", "sales filter", "ratio");
  for (int chip = 0; chip < chipsTimed(); ++chip) {
    // Away and back: the switch timed is the second, the best of five.
    double one = 1e300;
    for (int i = 0; i < 5; ++i) {
      choose(*state, chip == 0 ? 1 : 0);
      const auto start = Clock::now();
      choose(*state, chip);
      one = std::min(one, msSince(start));
    }
    const quilvo::DaySpan span = state->report().period.current;
    volatile double sink = 0;
    const double plainMs = bestOf(3, [&] { sink = sink + plainPass(sales, span); });
    const double filterMs = bestOf(3, [&] {
      salesScreen.setDateRange(span.first, span.last);
      salesScreen.clearDateRange();
    });
    std::printf("  %-18s %11.3f ms %11.3f ms %11.3f ms %9.4f\n", chipName(chip).toUtf8().constData(), one, plainMs,
                filterMs / 2, one / plainMs);
  }
  state.reset();
  windowFigures(fakes.platform);
  quilvo::waitFor(brimlo::Brimlo().close(), 600'000);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  quilvo::QtEventLoop loop;
  brimlo::ScopedCurrentLoop engineLoop(loop);
  std::printf("reports_bench: ratio = chip switch / plain pass over the sales (lower is better)\n");
  for (std::size_t count : {std::size_t(100'000), std::size_t(1'000'000)}) figures(count);
  return 0;
}
