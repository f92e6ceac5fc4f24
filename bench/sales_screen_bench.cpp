// sales_screen_bench: what the sales screen costs on big ledgers, and how
// long the program takes to its first drawn frame. Not a test: it prints
// times and ratios.
//
//   sales_screen_bench                 the whole run (spawns itself for the
//                                      start-up figures)
//   sales_screen_bench --reopen DIR    child: engine reopen of DIR's boxes only
//   sales_screen_bench --startup DIR   child: start-up on DIR to the first frame
//
// For 100,000 and 1,000,000 sales it prints the load (sort + filter, cold and
// warm), a re-filter for a one-letter search, one back to no search and the
// totals. A frame lasts 16 ms: the re-filter should fit in one at 100,000.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>

#include "brimlo_impl.h"
#include "models/producto.h"
#include "models/register_adapters.h"
#include "models/sale.h"
#include "models/settings.h"
#include "my_app.h"
#include "platform/fake_platform.h"
#include "platform/qt_event_loop.h"
#include "screens/sales_screen.h"
#include "start_up.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class F>
double timeMs(F&& work) {
  const auto start = Clock::now();
  work();
  return msSince(start);
}

// Sales spread over 2023-2024 with one to four lines from a small catalogue
// and a comment on one sale in four.
void fillSales(brimlo::BoxBaseImpl& box, std::size_t count) {
  static const char* const kNames[] = {"Café con leche",     "Pan de masa madre", "Croissant",
                                       "Té verde",           "Zumo de naranja",   "Magdalena",
                                       "Bocadillo de jamón", "Agua mineral",      "Tarta de queso",
                                       "Empanada gallega",   "Churros",           "Chocolate caliente"};
  static const char* const kComments[] = {"para llevar", "mesa 4", "cliente habitual", "pago con tarjeta"};
  std::mt19937_64 random(42);
  const std::int64_t from = brimlo::DateTime::local(2023, 1, 1).microsecondsSinceEpoch();
  const std::int64_t span = brimlo::DateTime::local(2025, 1, 1).microsecondsSinceEpoch() - from;
  constexpr std::size_t kBatch = 20'000;
  for (std::size_t done = 0; done < count;) {
    std::vector<std::pair<brimlo::BoxKey, brimlo::Value>> batch;
    for (std::size_t i = 0; i < kBatch && done < count; ++i, ++done) {
      std::vector<SaleItem> items;
      const int lines = 1 + int(random() % 4);
      for (int l = 0; l < lines; ++l) {
        const double price = 0.5 + double(random() % 2000) / 100;
        items.emplace_back(kNames[random() % std::size(kNames)], price, price * 0.6, 1 + std::int64_t(random() % 5));
      }
      const auto date =
          brimlo::DateTime::fromMicrosecondsSinceEpoch(from + std::int64_t(random() % std::uint64_t(span)));
      char id[64];
      std::snprintf(id, sizeof id, "%08zx-0000-4000-8000-%012zx", done, done);
      std::string comment = random() % 4 == 0 ? kComments[random() % std::size(kComments)] : "";
      batch.emplace_back(brimlo::BoxKey(std::int64_t(done)),
                         std::make_shared<Sale>(std::move(items), date, id, std::move(comment)));
    }
    quilvo::waitFor(box.putAll(std::move(batch)), 600'000);
  }
}

void screenFigures(const QString& dir, std::size_t count) {
  quilvo::FakePlatform fakes(dir.toStdString());
  quilvo::waitFor(quilvo::reopenDatabase(brimlo::Brimlo(), fakes.platform), 600'000);
  auto box = brimlo::Brimlo().box<Sale>(quilvo::kSalesBox);
  const double fillMs = timeMs([&] { fillSales(*box, count); });

  // Cold figures once; warm ones as the best of kRepeats, since the machine
  // may be busy with other work.
  constexpr int kRepeats = 5;
  auto best = [&](auto&& prepare, auto&& work) {
    double fastest = 1e300;
    for (int i = 0; i < kRepeats; ++i) {
      prepare();
      fastest = std::min(fastest, timeMs(work));
    }
    return fastest;
  };
  auto nothing = [] {};
  std::unique_ptr<quilvo::SalesScreenState> state;
  const double coldLoad = timeMs([&] { state = std::make_unique<quilvo::SalesScreenState>(); });
  const double warmLoad = best(nothing, [&] { state->_loadSales(); });
  const double oneLetter = best([&] { state->setSearchText(""); }, [&] { state->setSearchText("c"); });
  const int shown = state->sales()->rowCount();
  const double twoLetters = best([&] { state->setSearchText("c"); }, [&] { state->setSearchText("ch"); });
  const double noSearch = best([&] { state->setSearchText("c"); }, [&] { state->setSearchText(""); });
  quilvo::SaleIndex index;
  index.inKeyOrder(*box);
  quilvo::SalesScreenState::Totals totals;
  const double totalsMs = best(nothing, [&] { totals = quilvo::SalesScreenState::sumTotals(index.inKeyOrder(*box)); });

  std::printf("\n%zu sales (written in %.0f ms)\n", count, fillMs);
  std::printf("  load, first (search keys made, sort, filter) %9.1f ms\n", coldLoad);
  std::printf("  load, again (sort, filter), best of %d        %9.1f ms\n", kRepeats, warmLoad);
  std::printf("  re-filter, search \"c\" (%d shown)       %9.1f ms   %.2f frames of 16 ms\n", shown, oneLetter,
              oneLetter / 16);
  std::printf("  re-filter, search \"ch\"                       %9.1f ms\n", twoLetters);
  std::printf("  re-filter, no search                         %9.1f ms\n", noSearch);
  std::printf("  totals (box walk + sums) = %.2f / %.2f  %9.1f ms\n", totals.revenue, totals.profit, totalsMs);
  state.reset();
  quilvo::waitFor(brimlo::Brimlo().close(), 600'000);
}

// Runs this program with `args` `runs` times; the median of the milliseconds it prints.
double medianChildMs(const QStringList& args, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(600'000) || child.exitCode() != 0) {
      std::cerr << "child failed: " << child.readAllStandardError().toStdString() << std::endl;
      return -1;
    }
    times.push_back(child.readAllStandardOutput().trimmed().toDouble());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void startUpFigures() {
  constexpr std::size_t kSales = 100'000;
  QTemporaryDir full, empty;
  {
    quilvo::FakePlatform fakes(full.path().toStdString());
    quilvo::waitFor(quilvo::reopenDatabase(brimlo::Brimlo(), fakes.platform), 600'000);
    fillSales(*brimlo::Brimlo().box<Sale>(quilvo::kSalesBox), kSales);
    quilvo::waitFor(brimlo::Brimlo().close(), 600'000);
  }
  constexpr int kRuns = 5;
  const double emptyStart = medianChildMs({"--startup", empty.path()}, kRuns);
  const double reopen = medianChildMs({"--reopen", full.path()}, kRuns);
  const double fullStart = medianChildMs({"--startup", full.path()}, kRuns);
  std::printf("\nstart-up to the first drawn frame (median of %d processes)\n", kRuns);
  std::printf("  empty program (no sales)                     %9.1f ms\n", emptyStart);
  std::printf("  engine alone: reopen of the 100,000-sale boxes %7.1f ms\n", reopen);
  std::printf("  program with 100,000 sales                   %9.1f ms\n", fullStart);
  std::printf("  ratio: program / (empty program + bare reopen) = %.2f\n", fullStart / (emptyStart + reopen));
  std::printf("  the sales screen's own share: %.1f ms\n", fullStart - emptyStart - reopen);
}

int childReopen(const QString& dir) {
  const auto start = Clock::now();
  brimlo::ManualEventLoop loop;
  brimlo::BrimloImpl root;
  root.init(dir.toStdString());
  registerRecordAdapters(root);
  loop.await(root.openBox<AppSettings>(quilvo::kSettingsBox));
  loop.await(root.openBox<Product>(quilvo::kProductsBox));
  loop.await(root.openBox<Sale>(quilvo::kSalesBox));
  std::printf("%.3f\n", msSince(start));
  loop.await(root.close());
  return 0;
}

int childStartUp(QGuiApplication& app, const QString& dir, Clock::time_point start) {
  quilvo::QtEventLoop loop;
  brimlo::ScopedCurrentLoop engineLoop(loop);
  quilvo::FakePlatform fakes(dir.toStdString());
  quilvo::MyApp myApp(fakes.platform);
  myApp.applyApplicationSettings(app);
  QQmlApplicationEngine engine;
  double firstFrame = -1;
  quilvo::openDatabase(brimlo::Brimlo(), fakes.platform).onComplete([&](const brimlo::Future<void>& done) {
    if (done.hasError() || !myApp.show(engine)) QCoreApplication::exit(1);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window) QCoreApplication::exit(1);
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
      if (firstFrame < 0) {
        firstFrame = msSince(start);
        QCoreApplication::exit(0);
      }
    });
  });
  const int code = app.exec();
  std::printf("%.3f\n", firstFrame);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = Clock::now();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == "--reopen") return childReopen(args[2]);
  if (args.size() == 3 && args[1] == "--startup") return childStartUp(app, args[2], start);

  quilvo::QtEventLoop loop;
  brimlo::ScopedCurrentLoop engineLoop(loop);
  for (std::size_t count : {std::size_t(100'000), std::size_t(1'000'000)}) {
    QTemporaryDir dir;
    screenFigures(dir.path(), count);
  }
  startUpFigures();
  return 0;
}
