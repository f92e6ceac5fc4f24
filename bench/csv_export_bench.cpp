// csv_export_bench: the CSV export's off-thread work (build the text of
// every sale line and write it to the file) for 100,000 and 1,000,000 lines,
// against a plain write of the same bytes with the same file writer, in the
// same run. Not a test: it prints times and ratios. Target: within 2x.
//
//   csv_export_bench [lines...]     default: 100000 1000000

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "screens/export/sales_csv.h"
#include "screens/export/sales_csv_export.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double bestOf(int runs, F&& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

// A shop's ledger in recording order: one to four lines per sale, a few
// minutes apart, names with accents and now and then a comma.
quilvo::SaleSnapshot ledger(std::size_t lines) {
  static const char* const kNames[] = {"Café con leche",   "Pan de masa madre", "Croissant",
                                       "Té verde",         "Zumo de naranja",   "Magdalena",
                                       "Bocadillo, jamón", "Agua mineral",      "Tarta de queso",
                                       "Empanada gallega", "Churros",           "Chocolate caliente"};
  std::mt19937_64 random(42);
  quilvo::SaleSnapshot sales;
  std::int64_t when = brimlo::DateTime::local(2023, 1, 1, 8).microsecondsSinceEpoch();
  for (std::size_t done = 0; done < lines;) {
    std::vector<SaleItem> items;
    const std::size_t count = std::min<std::size_t>(1 + random() % 4, lines - done);
    for (std::size_t l = 0; l < count; ++l, ++done) {
      const double price = 0.5 + double(random() % 2000) / 100;
      items.emplace_back(kNames[random() % std::size(kNames)], price, price * 0.6, 1 + std::int64_t(random() % 5));
    }
    when += std::int64_t(1 + random() % 20) * 60'000'000;
    sales.push_back(Sale::create(std::move(items), brimlo::DateTime::fromMicrosecondsSinceEpoch(when),
                                 "00000000-0000-4000-8000-000000000000", ""));
  }
  return sales;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::stoul(argv[i]));
  if (sizes.empty()) sizes = {100'000, 1'000'000};
  QTemporaryDir dir;
  const QString exported = dir.filePath("ventas_export.csv");
  const QString plain = dir.filePath("plain.csv");

  std::printf("CSV export: build the text and write it, against writing the same bytes (best of 3, ms)\n");
  std::printf("%10s %10s %10s %10s %10s %8s\n", "lines", "MiB", "build", "export", "plain", "ratio");
  for (std::size_t lines : sizes) {
    const quilvo::SaleSnapshot sales = ledger(lines);
    const std::string bytes = quilvo::salesCsv(sales);
    const double build = bestOf(3, [&] { (void)quilvo::salesCsv(sales); });
    const double exportMs = bestOf(3, [&] { (void)quilvo::SalesCsvExport::writeSalesFile(exported, sales); });
    const double plainMs = bestOf(3, [&] { (void)quilvo::SalesCsvExport::writeFile(plain, bytes); });
    std::printf("%10zu %10.1f %10.1f %10.1f %10.1f %7.2fx\n", lines, double(bytes.size()) / (1 << 20), build, exportMs,
                plainMs, exportMs / plainMs);
  }
  return 0;
}
