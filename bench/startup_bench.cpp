// startup_bench: the program's start as the shop meets it. Not a test: it
// prints times, sizes and ratios.
//
//   startup_bench              the whole run: an empty ledger and one of a
//                              million sales, each started in fresh processes
//   startup_bench N            the same with N sales
//   startup_bench --fill DIR N  writes the ledger of N sales into DIR
//   startup_bench --child DIR SPAWNED_NS
//                              child: the program on DIR, to the first frame
//                              that shows a sale card (or the first frame of
//                              an empty ledger) and on until the sales
//                              screen's index is whole
//
// Each start is a process of its own, so the heap is cold as at the first
// start of the day, and its time counts from the moment the parent spawned
// it: loading the libraries and Qt's own start-up are part of what the user
// waits for. The child runs the program's window on the offscreen platform
// with the software renderer and reports its peak resident memory once the
// index is whole.
//
// The ledger is a shop's: one to five lines a sale out of a catalogue of
// product names with brands and sizes, a comment on about a third of the
// sales, dates over three years.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "brimlo/brimlo_impl.h"
#include "models/sale.h"
#include "my_app.h"
#include "platform/fake_platform.h"
#include "platform/qt_event_loop.h"
#include "start_up.h"

namespace {

using quilvo::bench::findItem;
using quilvo::bench::loadAverage;

// CLOCK_MONOTONIC is one clock for every process of the machine, so a child
// can tell how long ago its parent spawned it.
std::int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// VmHWM, not getrusage: ru_maxrss survives exec, so a child would report
// the peak of the parent that filled the ledger.
double peakResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;  // kB
  return -1;
}

// --- the ledger -------------------------------------------------------------

struct CatalogueEntry {
  const char* name;
  double price;
  double cost;
};

const CatalogueEntry kCatalogue[] = {
    {"Pan de barra", 1.10, 0.45},
    {"Barra de cuarto integral", 0.70, 0.30},
    {"Leche entera Central Lechera Asturiana 1 L", 1.05, 0.71},
    {"Leche semidesnatada 1,5 L", 1.35, 0.90},
    {"Huevos camperos docena", 3.20, 2.10},
    {"Aceite de oliva virgen extra 1 L", 9.50, 7.10},
    {"Café molido natural 250 g", 3.20, 2.05},
    {"Arroz redondo La Fallera 1 kg", 1.80, 1.02},
    {"Tomate triturado 400 g", 0.85, 0.40},
    {"Queso manchego curado (cuña 250 g)", 6.40, 4.35},
    {"Jamón serrano loncheado 100 g", 3.95, 2.40},
    {"Agua mineral 1,5 L", 0.55, 0.21},
    {"Galletas María 800 g", 1.95, 1.10},
    {"Yogur natural pack 4", 1.99, 1.10},
    {"Manzanas golden (kg)", 2.10, 1.25},
    {"Plátanos de Canarias (kg)", 2.65, 1.70},
    {"Detergente líquido 3 L", 6.75, 4.90},
    {"Papel higiénico doble capa x12", 4.50, 3.05},
    {"Cerveza Mahou 5 Estrellas pack 6", 5.40, 3.80},
    {"Vino tinto Rioja crianza 75 cl", 7.90, 4.60},
    {"Lentejas pardinas 1 kg", 2.30, 1.40},
    {"Garbanzos cocidos bote 570 g", 1.15, 0.62},
    {"Atún claro en aceite pack 3", 3.60, 2.35},
    {"Chorizo de Pamplona 250 g", 3.10, 1.95},
    {"Pechuga de pollo fileteada (bandeja)", 5.85, 4.10},
    {"Patatas nuevas malla 3 kg", 3.45, 2.05},
    {"Cebollas malla 2 kg", 2.15, 1.20},
    {"Sal fina 1 kg", 0.45, 0.18},
    {"Azúcar blanco 1 kg", 1.25, 0.85},
    {"Harina de trigo 1 kg", 0.95, 0.55},
    {"Chocolate con leche 150 g", 1.60, 0.90},
    {"Magdalenas de aceite x12", 2.40, 1.35},
    {"Zumo de naranja natural 1 L", 2.95, 1.80},
    {"Gel de ducha 750 ml", 2.85, 1.60},
    {"Pasta de dientes 75 ml", 2.20, 1.15},
    {"Bolsa de hielo 2 kg", 1.50, 0.55},
    {"Periódico local", 1.50, 1.20},
    {"Pilas AA pack 4", 4.95, 2.90},
    {"Servilletas de papel x100", 1.10, 0.52},
    {"Croquetas caseras (docena)", 6.00, 3.30},
};

const char* const kComments[] = {
    "Pagado con tarjeta",
    "Cliente habitual",
    "Pagó con billete de 50, cambio correcto",
    "Encargo para el viernes por la tarde",
    "Sra. Martínez, lo recoge su hijo",
    "Descuento del 5 % por ser cliente de la asociación",
    "Devolverá los cascos de las botellas",
    "Factura a nombre de Bar La Esquina S.L.",
    "Fiado, paga a final de mes",
    "Pedido por teléfono, llevar a domicilio (3.º B)",
    "Sin bolsa",
    "Bizum",
};

std::shared_ptr<Sale> shopSale(std::mt19937_64& random, std::int64_t from, std::int64_t span) {
  std::vector<SaleItem> items;
  const int lines = 1 + int(random() % 5);
  for (int l = 0; l < lines; ++l) {
    const CatalogueEntry& entry = kCatalogue[random() % std::size(kCatalogue)];
    items.emplace_back(entry.name, entry.price, entry.cost, 1 + std::int64_t(random() % 4));
  }
  const auto date = brimlo::DateTime::fromMicrosecondsSinceEpoch(from + std::int64_t(random() % std::uint64_t(span)));
  char id[40];
  std::snprintf(id, sizeof id, "%08x-%04x-4%03x-%04x-%012llx", unsigned(random()), unsigned(random() & 0xffff),
                unsigned(random() & 0xfff), unsigned(0x8000 | (random() & 0x3fff)),
                static_cast<unsigned long long>(random() & 0xffffffffffffULL));
  std::string comment = random() % 3 == 0 ? kComments[random() % std::size(kComments)] : "";
  return Sale::create(std::move(items), date, id, std::move(comment));
}

// Sales in the order a shop makes them: dates rise with the keys.
void fillLedger(const QString& dir, std::size_t count) {
  quilvo::FakePlatform fakes(dir.toStdString());
  quilvo::waitFor(quilvo::reopenDatabase(brimlo::Brimlo(), fakes.platform), 600'000);
  auto box = brimlo::Brimlo().box<Sale>(quilvo::kSalesBox);
  std::mt19937_64 random(7);
  const std::int64_t from = brimlo::DateTime::local(2022, 1, 1).microsecondsSinceEpoch();
  const std::int64_t step = (brimlo::DateTime::local(2025, 1, 1).microsecondsSinceEpoch() - from) /
                            std::int64_t(std::max<std::size_t>(count, 1));
  constexpr std::size_t kBatch = 20'000;
  for (std::size_t done = 0; done < count;) {
    std::vector<std::pair<brimlo::BoxKey, brimlo::Value>> batch;
    for (std::size_t i = 0; i < kBatch && done < count; ++i, ++done)
      batch.emplace_back(brimlo::BoxKey(std::int64_t(done)),
                         shopSale(random, from + std::int64_t(done) * step, std::max<std::int64_t>(step, 1)));
    quilvo::waitFor(box->putAll(std::move(batch)), 600'000);
  }
  quilvo::waitFor(brimlo::Brimlo().close(), 600'000);
}

double boxFilesMb(const QString& dir) {
  double bytes = 0;
  for (const QFileInfo& file : QDir(dir).entryInfoList({"*.brimlo"}, QDir::Files)) bytes += double(file.size());
  return bytes / (1024 * 1024);
}

// --- one start in a fresh process ------------------------------------------

// Prints "opened" (the boxes), "frame", "cards" and "indexed" (ms since the
// spawn), "openedPeakMb" (the peak when the boxes were open: the engine's
// share with the program's libraries) and "peakMb".
// An empty ledger shows no cards: its first frame is its start.
int child(int argc, char** argv, const QString& dir, std::int64_t spawnedNs) {
  auto sinceSpawn = [spawnedNs] { return double(monotonicNs() - spawnedNs) / 1e6; };
  // The program's own application object: widgets for the file dialogs.
  QApplication app(argc, argv);
  quilvo::QtEventLoop loop;
  brimlo::ScopedCurrentLoop engineLoop(loop);
  quilvo::FakePlatform fakes(dir.toStdString());
  quilvo::MyApp myApp(fakes.platform);
  myApp.applyApplicationSettings(app);
  QQmlApplicationEngine engine;
  double opened = -1, frame = -1, cards = -1, indexed = -1, openedPeakMb = -1;
  QTimer ticker;
  quilvo::openDatabase(brimlo::Brimlo(), fakes.platform).onComplete([&](const brimlo::Future<void>& done) {
    opened = sinceSpawn();
    openedPeakMb = peakResidentMb();
    if (done.hasError() || !myApp.show(engine)) QCoreApplication::exit(1);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window) QCoreApplication::exit(1);
    QObject::connect(&ticker, &QTimer::timeout, window, &QQuickWindow::update);
    ticker.start(16);
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&, window] {
      const double now = sinceSpawn();
      if (frame < 0) frame = now;
      if (cards < 0 && findItem(window->contentItem(), "saleCard_0")) cards = now;
      QQuickItem* screen = findItem(window->contentItem(), "salesScreen");
      QObject* state = screen ? screen->property("state").value<QObject*>() : nullptr;
      if (state && state->property("ready").toBool() && !state->property("loading").toBool()) {
        const bool empty = !state->property("hasSales").toBool();
        if (empty || cards >= 0) {
          indexed = now;
          QCoreApplication::exit(0);
        }
      }
    });
  });
  const int code = app.exec();
  std::printf("opened %.3f\nframe %.3f\ncards %.3f\nindexed %.3f\nopenedPeakMb %.3f\npeakMb %.3f\n", opened, frame,
              cards, indexed, openedPeakMb, peakResidentMb());
  return code;
}

// The medians of `runs` fresh starts on `dir`.
std::map<std::string, double> medianStarts(const QString& dir, int runs) {
  std::map<std::string, std::vector<double>> all;
  for (int i = 0; i < runs; ++i) {
    QProcess process;
    const std::int64_t spawned = monotonicNs();
    process.start(QCoreApplication::applicationFilePath(), {"--child", dir, QString::number(spawned)});
    if (!process.waitForFinished(600'000) || process.exitCode() != 0) {
      std::cerr << "start failed: " << process.readAllStandardError().toStdString() << std::endl;
      std::exit(1);
    }
    quilvo::bench::addNamedFigures(process.readAllStandardOutput(), all);
  }
  return quilvo::bench::mediansOf(all);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  if (argc == 4 && std::string(argv[1]) == "--child") return child(argc, argv, argv[2], std::atoll(argv[3]));

  QCoreApplication app(argc, argv);
  quilvo::QtEventLoop loop;
  brimlo::ScopedCurrentLoop engineLoop(loop);
  if (argc == 4 && std::string(argv[1]) == "--fill") {
    fillLedger(argv[2], std::strtoull(argv[3], nullptr, 10));
    return 0;
  }
  const std::size_t count = argc == 2 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  QTemporaryDir empty, full;
  fillLedger(empty.path(), 0);
  fillLedger(full.path(), count);
  const double fileMb = boxFilesMb(full.path());

  constexpr int kRuns = 5;
  const double loadBefore = loadAverage();
  // Alternating would mix the page cache's state into both; the ledger was
  // just written, so its file is cached for every start alike.
  auto emptyStart = medianStarts(empty.path(), kRuns);
  auto fullStart = medianStarts(full.path(), kRuns);
  const double ratio = fullStart["cards"] / emptyStart["frame"];
  const double memory = fullStart["peakMb"] / fileMb;

  std::printf("\n== the program's start-up, fresh processes (median of %d), offscreen window ==\n", kRuns);
  std::printf("  ledger: %zu sales, box files %.1f MB (%.0f bytes a sale)\n", count, fileMb,
              count ? fileMb * 1024 * 1024 / double(count) : 0.0);
  std::printf("  empty program, spawn to first frame               %8.1f ms   peak %.1f MB\n", emptyStart["frame"],
              emptyStart["peakMb"]);
  std::printf("  %zu sales, spawn to the boxes opened          %8.1f ms (empty: %.1f ms)\n", count, fullStart["opened"],
              emptyStart["opened"]);
  std::printf("  %zu sales, spawn to first frame with cards   %8.1f ms\n", count, fullStart["cards"]);
  std::printf("  %zu sales, spawn to the whole index           %8.1f ms\n", count, fullStart["indexed"]);
  std::printf("  start-up ratio: cards / empty = %.2fx   [target <= 1.50x]%s\n", ratio, ratio <= 1.5 ? "" : "  MISSED");
  std::printf("  peak memory %.1f MB = %.2fx the box files   [target <= 2.00x]%s\n", fullStart["peakMb"], memory,
              memory <= 2.0 ? "" : "  MISSED");
  // A small ledger cannot meet the memory target: the empty program alone
  // takes more than twice its box files.
  std::printf(
      "    of which at the boxes opened %.1f MB (the empty program's whole peak: %.1f MB = %.2fx the box files)\n",
      fullStart["openedPeakMb"], emptyStart["peakMb"], emptyStart["peakMb"] / fileMb);
  std::printf("  machine load (1-minute average) %.2f before, %.2f after, on %d cores\n", loadBefore, loadAverage(),
              QThread::idealThreadCount());
  return 0;
}
