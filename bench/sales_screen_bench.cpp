// sales_screen_bench: what the sales screen costs on big ledgers, and how
// the real window behaves on one. Not a test: it prints times and ratios.
//
//   sales_screen_bench                 the whole run (spawns itself for the
//                                      start-up and window figures)
//   sales_screen_bench --reopen DIR    child: engine reopen of DIR's boxes only
//   sales_screen_bench --startup DIR   child: start-up on DIR to the first frame
//   sales_screen_bench --window DIR    child: start-up on DIR, then a session
//                                      of typing, filtering and deleting
//   sales_screen_bench --daily-copy DIR  child: start-up on DIR until the
//                                      day's automatic copy is written
//   sales_screen_bench --fill DIR N    writes N sales into DIR's boxes
//   sales_screen_bench --screen DIR    the screen's figures on DIR's boxes
//
// For 100,000 and 1,000,000 sales it prints the first load (the box walk's
// slices on the UI thread: how many, the longest, in all; until the newest
// cards and until the whole index), a load again, re-filters (a search
// typed letter by letter, cleared, a date range set and cleared), a deletion
// and the totals' update after a new sale. A frame lasts 16 ms: a slice and a
// re-filter should fit in one. For 1,000,000 sales it then starts the program in a
// real offscreen window, with a frame asked for every 16 ms, and prints the
// longest gap between two frames and the time to the first frame with cards,
// against the engine's bare reopen plus the start-up of an empty program, and
// the longest gap while the day's automatic copy of that ledger is written.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <random>

#include "bench_support.h"
#include "brimlo/brimlo_impl.h"
#include "models/producto.h"
#include "models/register_adapters.h"
#include "models/sale.h"
#include "models/settings.h"
#include "my_app.h"
#include "platform/fake_platform.h"
#include "platform/qt_event_loop.h"
#include "screens/backup/automatic_backup.h"
#include "screens/sales_screen.h"
#include "start_up.h"

namespace {

using quilvo::bench::findItem;
using quilvo::bench::loadAverage;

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

// The CPU time of the calling thread: with the software renderer the UI
// thread draws the frames too, so this tells the window's own work between
// two frames from the time it waited for a core.
double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs what is queued on the event loop now, and what that queues in turn.
void drainEvents() {
  for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
}

// Lets Qt and the engine work until `done` holds.
void spinUntil(const std::function<bool()>& done) { quilvo::spinUntil(done, 600'000, "the benchmark"); }

std::shared_ptr<Sale> makeSale(std::mt19937_64& random, std::int64_t from, std::int64_t span, std::size_t number) {
  return quilvo::bench::makeShopSale(random, from, span, number, 4);
}

// Sales spread over 2023-2024 with one to four lines from a small catalogue
// and a comment on one sale in four.
void fillSales(brimlo::BoxBaseImpl& box, std::size_t count) {
  std::mt19937_64 random(42);
  const std::int64_t from = brimlo::DateTime::local(2023, 1, 1).microsecondsSinceEpoch();
  const std::int64_t span = brimlo::DateTime::local(2025, 1, 1).microsecondsSinceEpoch() - from;
  constexpr std::size_t kBatch = 20'000;
  for (std::size_t done = 0; done < count;) {
    std::vector<std::pair<brimlo::BoxKey, brimlo::Value>> batch;
    for (std::size_t i = 0; i < kBatch && done < count; ++i, ++done)
      batch.emplace_back(brimlo::BoxKey(std::int64_t(done)), makeSale(random, from, span, done));
    quilvo::waitFor(box.putAll(std::move(batch)), 600'000);
  }
}

void fillDirectory(const QString& dir, std::size_t count) {
  quilvo::FakePlatform fakes(dir.toStdString());
  quilvo::waitFor(quilvo::reopenDatabase(brimlo::Brimlo(), fakes.platform), 600'000);
  const double fillMs = timeMs([&] { fillSales(*brimlo::Brimlo().box<Sale>(quilvo::kSalesBox), count); });
  quilvo::waitFor(brimlo::Brimlo().close(), 600'000);
  std::printf("\n%zu sales (written in %.0f ms)\n", count, fillMs);
}

// Times each task run through the engine's event loop, passing it on to the
// loop it wraps. A big ledger's box walk runs as such tasks, one slice each;
// while the first load runs, nothing else goes through the loop.
struct TaskTimes {
  double longest = 0;
  double mostBusy = 0;  // the most CPU time of the UI thread in one task
  double total = 0;
  int count = 0;
  Clock::time_point lastEnd;
};

// Tasks still queued when the loop goes record into times that outlive it.
class TimedLoop final : public brimlo::EventLoop {
 public:
  explicit TimedLoop(brimlo::EventLoop& inner) : inner_(inner) {}
  void post(Task task) override {
    inner_.post([times = times_, task = std::move(task)] {
      const auto start = Clock::now();
      const double busyBefore = threadCpuMs();
      task();
      times->lastEnd = Clock::now();
      const double ms = std::chrono::duration<double, std::milli>(times->lastEnd - start).count();
      times->longest = std::max(times->longest, ms);
      times->mostBusy = std::max(times->mostBusy, threadCpuMs() - busyBefore);
      times->total += ms;
      ++times->count;
    });
  }
  TaskTimes& times() { return *times_; }

 private:
  brimlo::EventLoop& inner_;
  std::shared_ptr<TaskTimes> times_ = std::make_shared<TaskTimes>();
};

void screenFigures(const QString& dir) {
  TimedLoop timed(brimlo::EventLoop::current());
  brimlo::ScopedCurrentLoop timedScope(timed);
  quilvo::FakePlatform fakes(dir.toStdString());
  quilvo::waitFor(quilvo::reopenDatabase(brimlo::Brimlo(), fakes.platform), 600'000);
  auto box = brimlo::Brimlo().box<Sale>(quilvo::kSalesBox);

  // Cold figures once; warm ones as the median and the worst of kRepeats
  // runs, since the machine may be busy with other work. Each run includes
  // the work it posts to the event loop.
  constexpr int kRepeats = 9;
  struct Runs {
    double median, worst, worstBusy;
  };
  auto runs = [&](auto&& prepare, auto&& work) {
    std::vector<double> times;
    double worstBusy = 0;
    for (int i = 0; i < kRepeats; ++i) {
      prepare();
      drainEvents();
      const double busyBefore = threadCpuMs();
      times.push_back(timeMs([&] {
        work();
        drainEvents();
      }));
      worstBusy = std::max(worstBusy, threadCpuMs() - busyBefore);
    }
    std::sort(times.begin(), times.end());
    return Runs{times[times.size() / 2], times.back(), worstBusy};
  };
  auto nothing = [] {};
  std::unique_ptr<quilvo::SalesScreenState> state;
  drainEvents();
  timed.times() = {};
  const auto start = Clock::now();
  const double onUiThread = timeMs([&] { state = std::make_unique<quilvo::SalesScreenState>(); });
  spinUntil([&] { return state->ready(); });
  const double newestShown = msSince(start);
  spinUntil([&] { return !state->loading(); });
  const double indexed = msSince(start);
  const TaskTimes walk = timed.times();
  const double walkUntilLast =
      walk.count > 0 ? std::chrono::duration<double, std::milli>(walk.lastEnd - start).count() : 0;
  const Runs warmLoad = runs(nothing, [&] { state->_loadSales(); });
  auto search = [&](const char* text) { state->setSearchText(QString::fromUtf8(text)); };
  const Runs oneLetter = runs([&] { search(""); }, [&] { search("c"); });
  const int shown = state->sales()->rowCount();
  const Runs twoLetters = runs([&] { search("c"); }, [&] { search("ch"); });
  const Runs threeLetters = runs([&] { search("ch"); }, [&] { search("cho"); });
  const Runs backspace = runs([&] { search("cho"); }, [&] { search("ch"); });
  const Runs noSearch = runs([&] { search("cho"); }, [&] { search(""); });
  const QDate first(2024, 3, 1), last(2024, 3, 31);
  const Runs setRange = runs([&] { state->clearDateRange(); }, [&] { state->setDateRange(first, last); });
  const Runs clearRange = runs([&] { state->setDateRange(first, last); }, [&] { state->clearDateRange(); });
  state->_loadSales();
  const Runs deletion = runs(nothing, [&] {
    state->_deleteSale(state->sales()->data(state->sales()->index(0), quilvo::SalesListModel::SaleIdRole).toString());
  });
  std::mt19937_64 random(7);
  const Runs added = runs(nothing, [&] {
    const double before = state->totalRevenue();
    box->add(makeSale(random, 0, 1, 99'999'999));
    spinUntil([&] { return state->totalRevenue() != before; });
  });

  const auto line = [](const std::string& what, Runs r) {
    std::printf("  %-50s %8.1f / %5.1f / %.1f ms\n", what.c_str(), r.median, r.worst, r.worstBusy);
  };
  std::printf("  first load, on the UI thread at once               %8.1f ms\n", onUiThread);
  std::printf("  first load, box walk on the UI thread in %3d turns %8.1f ms (%.1f ms until the last)\n", walk.count,
              walk.total, walkUntilLast);
  std::printf("  first load, longest slice / most CPU time in one   %8.1f / %.1f ms (a frame lasts 16 ms)\n",
              walk.longest, walk.mostBusy);
  std::printf("  first load, until the newest cards show            %8.1f ms\n", newestShown);
  std::printf("  first load, until the whole index is ready         %8.1f ms\n", indexed);
  std::printf("  warm figures of %d runs: median / worst / most CPU time of the UI thread in one run\n", kRepeats);
  line("load again (the screen comes back)", warmLoad);
  line("re-filter, search \"c\" (" + std::to_string(shown) + " shown)", oneLetter);
  line("re-filter, search \"ch\"", twoLetters);
  line("re-filter, search \"cho\"", threeLetters);
  line("re-filter, backspace to \"ch\"", backspace);
  line("re-filter, no search", noSearch);
  line("re-filter, date range set", setRange);
  line("re-filter, date range cleared", clearRange);
  line("deletion of the top card (find, delete, load)", deletion);
  line("a new sale reaches the totals (write and event)", added);
  const std::vector<Runs> refilters = {oneLetter, twoLetters, threeLetters, backspace, noSearch, setRange, clearRange};
  double median = 0, worst = 0;
  for (const Runs& r : refilters) {
    median = std::max(median, r.median);
    worst = std::max(worst, r.worst);
  }
  std::printf("  a frame lasts 16 ms: re-filter %.2f frames (slowest median), %.2f (worst run)\n", median / 16,
              worst / 16);
  std::printf("  machine load (1-minute average)                    %8.2f on %d cores\n", loadAverage(),
              QThread::idealThreadCount());
  state.reset();
  quilvo::waitFor(brimlo::Brimlo().close(), 600'000);
}

// Runs this program with `args` `runs` times; the median of each figure it
// prints as "name value" lines.
std::map<std::string, double> medianChildFigures(const QStringList& args, int runs) {
  std::map<std::string, std::vector<double>> all;
  for (int i = 0; i < runs; ++i) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(600'000) || child.exitCode() != 0) {
      std::cerr << "child failed: " << child.readAllStandardError().toStdString() << std::endl;
      return {};
    }
    quilvo::bench::addNamedFigures(child.readAllStandardOutput(), all);
  }
  return quilvo::bench::mediansOf(all);
}

void windowFigures(const QString& full, std::size_t count) {
  QTemporaryDir empty;
  constexpr int kRuns = 3;
  const double emptyStart = medianChildFigures({"--startup", empty.path()}, kRuns)["frame"];
  const double reopen = medianChildFigures({"--reopen", full}, kRuns)["reopen"];
  auto session = medianChildFigures({"--window", full}, kRuns);
  const double cards = session["cards"];
  std::printf("\nthe program on %zu sales in an offscreen window (median of %d processes)\n", count, kRuns);
  std::printf("  empty program, first frame                         %8.1f ms\n", emptyStart);
  std::printf("  engine alone: reopen of the boxes                  %8.1f ms\n", reopen);
  std::printf("  first frame with cards                             %8.1f ms\n", cards);
  std::printf("  ratio: cards / (empty program + bare reopen) = %.2f (target 1.5)\n", cards / (emptyStart + reopen));
  std::printf("  whole index ready                                  %8.1f ms\n", session["indexed"]);
  std::printf("  longest gap between frames after the first         %8.1f ms (target 50)\n", session["gap"]);
  std::printf("    while the index loads / during the session       %8.1f / %.1f ms\n", session["loadGap"],
              session["sessionGap"]);
  std::printf("    of which the UI thread ran (the rest it waited)  %8.1f / %.1f ms\n", session["loadGapBusy"],
              session["sessionGapBusy"]);
  std::printf("  most UI-thread work between two frames             %8.1f / %.1f ms (load / session)\n",
              session["loadMostBusy"], session["sessionMostBusy"]);
  auto copy = medianChildFigures({"--daily-copy", full}, kRuns);
  std::printf("  longest gap between frames while the day's copy runs %6.1f ms (target 50; the copy took %.0f ms)\n",
              copy["copyGap"], copy["copyMs"]);
  std::printf("    of which the UI thread ran / most UI-thread work  %8.1f / %.1f ms\n", copy["copyGapBusy"],
              copy["copyMostBusy"]);
  std::printf("  machine load (1-minute average) at the end         %8.2f on %d cores\n", loadAverage(),
              QThread::idealThreadCount());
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
  std::printf("reopen %.3f\n", msSince(start));
  loop.await(root.close());
  return 0;
}

// The gaps between frames of one phase: the longest, the UI thread's CPU
// time within it, and the most CPU time the UI thread spent between two frames.
struct FrameGaps {
  double longest = 0;
  double longestBusy = 0;
  double mostBusy = 0;

  void add(double gap, double busy) {
    if (gap > longest) {
      longest = gap;
      longestBusy = busy;
    }
    mostBusy = std::max(mostBusy, busy);
  }
  void print(const char* phase) const {
    std::printf("%sGap %.3f\n%sGapBusy %.3f\n%sMostBusy %.3f\n", phase, longest, phase, longestBusy, phase, mostBusy);
  }
};

// The session of --window, one step every 150 ms once the index is ready:
// "caf" typed, cleared, a date range set and cleared, the top card deleted.
class Session {
 public:
  Session(QQuickWindow& window, QObject& state) : window_(window), state_(state) {}

  void start() {
    QTimer::singleShot(kStepMs, &state_, [this] { step(); });
  }

 private:
  static constexpr int kStepMs = 150;

  void step() {
    QQuickItem* field = findItem(window_.contentItem(), "searchField");
    switch (next_++) {
      case 0:
        field->forceActiveFocus();
        QTest::keyClick(&window_, 'c');
        break;
      case 1:
        QTest::keyClick(&window_, 'a');
        break;
      case 2:
        QTest::keyClick(&window_, 'f');
        break;
      case 3:
        QTest::keyClick(&window_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&window_, Qt::Key_Backspace);
        break;
      case 4:
        QMetaObject::invokeMethod(&state_, "setDateRange", Q_ARG(QDate, QDate(2024, 3, 1)),
                                  Q_ARG(QDate, QDate(2024, 3, 31)));
        break;
      case 5:
        QMetaObject::invokeMethod(&state_, "clearDateRange");
        break;
      case 6: {
        auto* sales = state_.property("sales").value<QAbstractItemModel*>();
        const QString id = sales->data(sales->index(0, 0), quilvo::SalesListModel::SaleIdRole).toString();
        QMetaObject::invokeMethod(&state_, "_deleteSale", Q_ARG(QString, id));
        break;
      }
      default:
        QCoreApplication::exit(0);
        return;
    }
    QTimer::singleShot(kStepMs, &state_, [this] { step(); });
  }

  QQuickWindow& window_;
  QObject& state_;
  int next_ = 0;
};

// What a --startup, --window or --daily-copy child runs to.
enum class Child { FirstFrame, Session, DailyCopy };

// Start-up to the first frame (FirstFrame), on to the first frame with cards
// and through a Session (Session), or on until the automatic copy that starts
// after the first cards is written (DailyCopy), asking for a frame every 16 ms.
int childStartUp(QGuiApplication& app, const QString& dir, Clock::time_point start, Child child) {
  const bool withSession = child == Child::Session;
  quilvo::QtEventLoop loop;
  brimlo::ScopedCurrentLoop engineLoop(loop);
  quilvo::FakePlatform fakes(dir.toStdString());
  quilvo::MyApp myApp(fakes.platform);
  myApp.applyApplicationSettings(app);
  // Each run makes the day's copy anew.
  QDir(QString::fromStdString(quilvo::automaticBackupFolder(dir.toStdString()))).removeRecursively();
  quilvo::AutomaticBackup dailyCopy(brimlo::Brimlo(), fakes.platform);
  double copyStart = -1, copyEnd = -1;
  FrameGaps copyGaps;
  if (child == Child::DailyCopy) {
    myApp.setAutomaticBackup(&dailyCopy);
    QObject::connect(&myApp, &quilvo::MyApp::firstCardsShown, &app, [&] { copyStart = msSince(start); });
    QObject::connect(&dailyCopy, &quilvo::AutomaticBackup::written, &app, [&] { copyEnd = msSince(start); });
    QObject::connect(&dailyCopy, &quilvo::AutomaticBackup::failed, &app, [](const QString& message) {
      std::cerr << message.toStdString() << std::endl;
      QCoreApplication::exit(1);
    });
  }
  QQmlApplicationEngine engine;
  double firstFrame = -1, cards = -1, indexed = -1, lastFrame = -1, lastBusy = 0;
  FrameGaps loadGaps, sessionGaps;
  bool sessionStarted = false;
  QObject* state = nullptr;
  std::unique_ptr<Session> session;
  QTimer ticker;
  quilvo::openDatabase(brimlo::Brimlo(), fakes.platform).onComplete([&](const brimlo::Future<void>& done) {
    if (done.hasError() || !myApp.show(engine)) QCoreApplication::exit(1);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window) QCoreApplication::exit(1);
    window->requestActivate();
    QObject::connect(&ticker, &QTimer::timeout, window, &QQuickWindow::update);
    ticker.start(16);
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&, window] {
      const double now = msSince(start);
      const double busy = threadCpuMs();
      if (firstFrame < 0) {
        firstFrame = now;
        if (child == Child::FirstFrame) QCoreApplication::exit(0);
      } else {
        (sessionStarted ? sessionGaps : loadGaps).add(now - lastFrame, busy - lastBusy);
        // Every frame gap that overlaps the copy.
        if (copyStart >= 0 && lastFrame < (copyEnd < 0 ? now : copyEnd)) copyGaps.add(now - lastFrame, busy - lastBusy);
      }
      lastFrame = now;
      lastBusy = busy;
      if (child == Child::DailyCopy && copyEnd >= 0 && now > copyEnd) QCoreApplication::exit(0);
      if (!withSession) return;
      if (!state) {
        QQuickItem* screen = findItem(window->contentItem(), "salesScreen");
        state = screen ? screen->property("state").value<QObject*>() : nullptr;
      }
      if (cards < 0 && findItem(window->contentItem(), "saleCard_0")) cards = now;
      if (!sessionStarted && cards >= 0 && state && !state->property("loading").toBool()) {
        indexed = now;
        sessionStarted = true;
        session = std::make_unique<Session>(*window, *state);
        session->start();
      }
    });
  });
  const int code = app.exec();
  ticker.stop();
  if (child == Child::DailyCopy) {
    copyGaps.print("copy");
    std::printf("copyMs %.3f\n", copyEnd - copyStart);
  } else if (withSession) {
    std::printf("cards %.3f\nindexed %.3f\n", cards, indexed);
    loadGaps.print("load");
    sessionGaps.print("session");
    std::printf("gap %.3f\n", std::max(loadGaps.longest, sessionGaps.longest));
  } else {
    std::printf("frame %.3f\n", firstFrame);
  }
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
  if (args.size() == 3 && args[1] == "--startup") return childStartUp(app, args[2], start, Child::FirstFrame);
  if (args.size() == 3 && args[1] == "--window") return childStartUp(app, args[2], start, Child::Session);
  if (args.size() == 3 && args[1] == "--daily-copy") return childStartUp(app, args[2], start, Child::DailyCopy);

  quilvo::QtEventLoop loop;
  brimlo::ScopedCurrentLoop engineLoop(loop);
  if (args.size() == 4 && args[1] == "--fill") {
    fillDirectory(args[2], args[3].toULongLong());
    return 0;
  }
  if (args.size() == 3 && args[1] == "--screen") {
    screenFigures(args[2]);
    return 0;
  }
  for (std::size_t count : {std::size_t(100'000), std::size_t(1'000'000)}) {
    QTemporaryDir dir;
    fillDirectory(dir.path(), count);
    screenFigures(dir.path());
    if (count == 1'000'000) windowFigures(dir.path(), count);
  }
  return 0;
}
